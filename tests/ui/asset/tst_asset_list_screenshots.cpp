// Screenshots of the account list (an over-limit card with installments, a folded group, an
// account not counted), the hidden accounts with rows and empty, the order page and the
// information sheet, at 1200 × 700 and 375 × 812, light and dark.
#include "asset_ui_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/currency_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/asset/preview/asset_sort_page.h"
#include "ui/asset/preview/hide_asset_list_page.h"
#include "ui/base/base.h"

using namespace AssetUi;

namespace {
// Builds an account of type 2, the type that is drawn with a credit bar. What is owed goes in as a
// negative balance, and payDay is a day of the month.
Asset creditCard(qint64 id, const QString &name, double money, double limit, int payDay)
{
    Asset a = account(id, name, 2, money);
    CreditInfo info;
    info.limit = limit;
    info.paydate = payDay;
    a.creditInfo = info;
    return a;
}

// Status 2 is the number under which shots() saves the hidden accounts, so this card belongs to
// that list and not to shownAccounts(), which is saved under 0.
Asset hiddenCard()
{
    Asset a = creditCard(12, QStringLiteral("停用信用卡"), -30, 2000, 3);
    a.status = 2;
    return a;
}

QList<Asset> shownAccounts()
{
    // Over the limit only through the plan below: 1000 - 900 leaves 100, and the open installment
    // of 300 turns that into -200.
    Asset over = creditCard(1, QStringLiteral("招商银行信用卡"), -900, 1000, 8);
    Installment plan;
    plan.dataId = 77;
    plan.userid = kUid;
    plan.assetid = 1;
    plan.money = 300;
    plan.fee = 0;
    plan.inCount = 1;
    plan.status = 0;
    over.installmentList = QList<Installment>{plan};
    Asset fine = creditCard(2, QStringLiteral("中信信用卡"), -120.5, 5000, 20);
    Asset fund = account(3, QStringLiteral("现金"), 1, 1280.3);
    Asset wallet = account(4, QStringLiteral("支付宝"), 1, 356);
    Asset prepaid = account(5, QStringLiteral("公交卡"), 3, 48);
    Asset invest = account(6, QStringLiteral("基金定投"), 4, 20000);
    // 0 marks the account as not counted, which gives its row a tag.
    invest.incount = 0;
    Asset debt = account(7, QStringLiteral("向小李借"), 5, -500);
    debt.stype = 51;
    return {over, fine, fund, wallet, prepaid, invest, debt};
}
} // namespace

class TstAssetListScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crosses 2 sizes, 2 looks and 5 scenes into 20 rows. The row name carries all three, as in
    // asset_list_375x812_dark, so a single picture can be run by name.
    void shots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene :
                     {"asset_list", "asset_hidden", "asset_hidden_empty", "asset_sort", "asset_info_sheet"})
                    QTest::addRow("%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << size << dark << QString::fromLatin1(scene);
            }
        }
    }
    // Each scene starts from the same stored accounts. Its branch then opens a page or sheet, and
    // the shared end takes the picture.
    void shots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        FakeServer server;
        UiFixture ui(size, dark);
        useServer(server);
        logIn();
        Currency cny;
        cny.symbol = QStringLiteral("CNY");
        cny.name = QStringLiteral("人民币");
        cny.baseprice = 1;
        cny.type = 1;
        // Currencies and accounts are stored and marked as just fetched, so the account list is
        // drawn from the database and does not hang on a server answer.
        QVERIFY(CurrencyDao().saveAll({cny}));
        recordExpire(ThrottleKeys::currencyList);
        QVERIFY(AssetDao().savePreviewList(kUid, shownAccounts(), 0));
        recordExpire(ThrottleKeys::assetList);
        // In the empty hidden scene nothing is saved under status 2 and that page's throttle is
        // not recorded, so a call from it gets this empty list.
        server.reply(QStringLiteral("asset/list"), listReply(QList<Asset>{}));

        if (scene == QStringLiteral("asset_list")) {
            KV::saveUserBool(AssetStat::_visibleTypeKey(3), false); // the prepaid group folded
            auto *page = new AssetListPage;
            gotoPage(ui.context(), page);
            QTRY_VERIFY(page->hasLoaded());
        } else if (scene.startsWith(QStringLiteral("asset_hidden"))) {
            if (scene == QStringLiteral("asset_hidden")) {
                QVERIFY(AssetDao().savePreviewList(
                    kUid, {account(11, QStringLiteral("旧工资卡"), 1, 12, 2), hiddenCard()}, 2));
                // The hidden list has a throttle key of its own. Left unrecorded, a call could
                // bring the empty list from above in place of these two rows.
                recordExpire(HideAssetListPage::throttleKey());
            }
            auto *page = new HideAssetListPage;
            gotoPage(ui.context(), page);
            QTRY_VERIFY(page->hasLoaded());
        } else if (scene == QStringLiteral("asset_sort")) {
            auto *page = new AssetSortPage(1, -1, 0);
            gotoPage(ui.context(), page);
            // The list has to exist before a move can be reported to it. onReorder() is called
            // directly, without a drag, and the picture shows the order afterwards.
            QTRY_VERIFY(page->reorderableList());
            page->onReorder(0, 2);
        } else {
            // The sheet is handed this account itself, with its extra filled in, so the row need
            // not be stored first.
            Asset bankCard = account(3, QStringLiteral("工商银行储蓄卡"), 1, 1280.3);
            bankCard.stype = 12;
            AssetExtra extra;
            extra.bank = QStringLiteral("工商银行");
            extra.initmoney = 1000;
            bankCard.extra = extra;
            buildAssetInfoSheet(ui.context(), bankCard, [] {});
        }
        // A fixed pause lets animations and late repaints end before the window is grabbed.
        QTest::qWait(200);
        // Checks only that there is a picture; how it looks is left to the eye.
        QVERIFY(!saveWindowShot(ui.window).isNull());
    }
};

// A Q_OBJECT class in a .cpp file needs its generated meta-object code included after it, hence
// the .moc line below.
QTEST_MAIN(TstAssetListScreenshots)
#include "tst_asset_list_screenshots.moc"
