// Offscreen pictures of the bill entry page in the light and the dark look, at a desktop and a
// phone size: the spending, income and transfer tabs, the fee line open on a transfer, and an
// edited bill (with a remark, a coupon and reimbursements on).
// The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.

#include "bill_page_fixture.h"

#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/bill/submit_bill_rows.h"

// Renders the bill entry page once per data row and saves a picture of the window. scenes_data()
// crosses look, window size and scene; scenes() builds a fresh fixture for the row, stores the
// user's data and switches, opens the page with options chosen by the scene, types what the scene
// needs and takes the shot. The only checks on the picture itself are that it exists and has the
// window's size.
class TstSubmitBillScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("scene");
        // Two looks, two sizes and five scenes give 20 rows, with names such as
        // "submit_bill_fee_375x812_dark".
        for (bool dark : {false, true}) {
            for (QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                for (const char *scene : {"spending", "income", "transfer", "fee", "edit"})
                    QTest::addRow("submit_bill_%s_%dx%d_%s", scene, size.width(), size.height(),
                                  dark ? "dark" : "light")
                        << dark << size << QString::fromLatin1(scene);
            }
        }
    }
    void scenes()
    {
        using namespace BillPage;
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, scene);
        Fixture f(size, dark);
        f.logIn();
        f.storeCategories(12);
        UserApiConfigs::updateUserSwitch(QStringLiteral("baoxiaoon"), 1);
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), 1);
        KV::saveUserBool(SubmitBillState::KEY_COUPON_TIPS, true);

        SubmitBillOptions options;
        if (scene == QLatin1String("income"))
            options.initType = 1;
        // Type 2 needs the logged-in user from above; without one the page has no transfer tab and
        // falls back to spending.
        if (scene == QLatin1String("transfer") || scene == QLatin1String("fee"))
            options.initType = 2;
        if (scene == QLatin1String("spending"))
            options.initAssetId = A;
        if (scene == QLatin1String("edit")) {
            Bill bill;
            bill.id = 7001;
            bill.userid = kUid;
            bill.bookId = -1;
            bill.type = Bill::SPEND;
            bill.cateid = 3;
            bill.assetid = A;
            bill.money = 12.5;
            bill.remark = QStringLiteral("午饭 和同事");
            bill.time = 1741000000;
            bill.status = Bill::STATUS_SYNCED;
            BillExtra extra;
            extra.transfee = -2.5;
            bill.extra = extra;
            QVERIFY(BillDao().insert(bill));
            options.editBill = bill;
        }
        // A tab without a category grid gives null here and has nothing to wait for; otherwise the
        // shot must not precede the loaded categories.
        SubmitBillPage *page = f.open(options);
        if (page->categoryPage(page->currentIndex()))
            QTRY_VERIFY(page->categoryPage(page->currentIndex())->state().isLoaded());
        // No Enter follows, so the amount still shows the expression and no bill is saved.
        if (scene == QLatin1String("spending") || scene == QLatin1String("transfer"))
            Fixture::typeKeys(QStringLiteral("35+2.5"));
        // The order matters: 100 is typed before the fee line opens, 1 after it. The shot then
        // waits until the line rests at its parent's origin.
        if (scene == QLatin1String("fee")) {
            Fixture::typeKeys(QStringLiteral("100"));
            tap(page->feeChip());
            Fixture::typeKeys(QStringLiteral("1"));
            QTRY_COMPARE(page->feeLine()->pos(), QPoint(0, 0));
        }
        QTest::qWait(100);
        const QImage shot = saveWindowShot(f.ui.window);
        QVERIFY(!shot.isNull());
        // Image sizes count device pixels: at ratio 2, a 1200x700 window gives 2400x1400, which
        // divides back to 1200x700.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), size);
    }
};

QTEST_MAIN(TstSubmitBillScreenshots)
#include "tst_submit_bill_screenshots.moc"
