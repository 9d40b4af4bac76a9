// The images of the bill entry page, driven as a person does: the image chip with its count,
// the image panel over the keypad opened and closed by the chip, the close refused while an
// image uploads or has failed, Enter with the panel open (it closes the panel first and saves
// nothing when the close is refused), the saved bill's image keys, an edited bill's images,
// and the chip following the bill-image switch.

#include "bill_page_fixture.h"

#include "bill_fixtures.h"
#include "../common/upload_fixture.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "platform/gui/image_picker.h"
#include "ui/bill/submit_bill_image_chip.h"
#include "ui/common/imagepanel/image_panel_widget.h"

using namespace BillPage;

class TstSubmitBillImages : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;
    FakeImagePicker *picker = nullptr;
    FakeObjectStore *store = nullptr;
    QList<std::shared_ptr<UploadGate>> gates;

    // The logged-in user, the server's upload token, a store whose uploads the test opens, and
    // a picker that hands out a picture per pick.
    void world()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        f->server->reply(QStringLiteral("common/uploadtoken"),
                         FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("tok-img")}}));
        auto fakeStore = std::make_unique<FakeObjectStore>();
        store = fakeStore.get();
        store->handler = [this](const FakeObjectStore::Call &call) -> QCoro::Task<ObjectUploadResult> {
            auto gate = std::make_shared<UploadGate>();
            gate->key = call.key;
            gates.append(gate);
            co_await qCoro(&gate->opened, &ChangeNotifier::changed);
            if (gate->fail)
                co_return ObjectUploadResult::failed(QStringLiteral("refused"));
            co_return ObjectUploadResult::stored(gate->key);
        };
        ObjectStore::setInstance(std::move(fakeStore));
        auto fakePicker = std::make_unique<FakeImagePicker>();
        picker = fakePicker.get();
        ImagePicker::setInstance(std::move(fakePicker));
    }

    QString picture(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = f->ui.env.path(name);
        return image.save(path, "PNG") ? path : QString();
    }

    SubmitBillPage *openLoaded(SubmitBillOptions options = {})
    {
        SubmitBillPage *page = f->open(std::move(options));
        if (!QTest::qWaitFor(
                [page] { return page->categoryPage(0) ? page->categoryPage(0)->state().isLoaded() : true; }))
            return nullptr;
        return page;
    }

    // Picks a picture through the panel's gallery tile; true once its upload is under way.
    bool pickOne(SubmitBillPage *page, const QString &name)
    {
        ImagePanelWidget *panel = page->imagePanel();
        if (!panel || panel->tiles().isEmpty())
            return false;
        const int before = int(gates.size());
        picker->pickFiles({picture(name)});
        tap(panel->tiles().last());
        return QTest::qWaitFor([&] { return gates.size() == before + 1; });
    }

    bool hasToast(const QString &text) const { return f->ui.env.toasts().texts().contains(text); }

private Q_SLOTS:
    void cleanup()
    {
        for (const auto &gate : std::as_const(gates)) {
            if (!gate->isOpen)
                gate->open(true);
        }
        QTest::qWait(0);
        gates.clear();
        f.reset();
        FileUploadProcessor::resetForTests();
        ObjectStore::setInstance(nullptr);
        ImagePicker::setInstance(nullptr);
    }

    // The chip reads "图片" for none and "图片(n)"; open, it is bold in the accent colour with a
    // done mark and reads "关闭图片面板". Its tap lays the panel over the keypad (closing an
    // open coupon input) and takes it away again.
    void chipOpensAndClosesThePanel()
    {
        world();
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        SubmitBillImageChip *chip = page->imageChip();
        QVERIFY(chip && chip->isVisible());
        QCOMPARE(chip->label(), QStringLiteral("图片"));
        QCOMPARE(chip->toolTip(), QStringLiteral("添加图片"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("添加图片"));
        QVERIFY(!chip->isBold() && !chip->hasTrailingIcon());

        tap(page->couponChip());
        QVERIFY(page->form().couponCheckProvider.value());
        tap(chip);
        QVERIFY(page->form().imageCheckNotifier.value());
        QTRY_VERIFY(page->imagePanel() && page->imagePanel()->isVisible());
        QVERIFY(!page->keypad()->isVisible());
        QVERIFY(!page->form().couponCheckProvider.value());
        QVERIFY(chip->isBold() && chip->hasTrailingIcon());
        QCOMPARE(chip->labelColor(), ThemeManager::current().scheme.secondary);
        QCOMPARE(chip->accessibleName(), QStringLiteral("关闭图片面板"));
        // The panel lies in the keypad's area.
        const QRect keypadArea = page->keypad()->parentWidget()->geometry();
        QCOMPARE(page->imagePanel()->parentWidget(), page->keypad()->parentWidget());
        QVERIFY(keypadArea.height() > 0);

        tap(chip);
        QVERIFY(!page->form().imageCheckNotifier.value());
        QTRY_VERIFY(!page->imagePanel());
        QVERIFY(page->keypad()->isVisible());
        QCOMPARE(chip->label(), QStringLiteral("图片"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("添加图片"));
        QVERIFY(!chip->isBold() && !chip->hasTrailingIcon());
    }

    // An image still uploading (or failed) keeps the panel open: the chip and Enter both show
    // "图片还在上传中" and nothing is stored. Once uploaded (or the failed one removed), Enter
    // closes the panel, the chip counts the image, and the bill is stored with its key.
    void enterClosesThePanelFirst_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("uploaded") << false;
        QTest::newRow("failed, then removed") << true;
    }
    void enterClosesThePanelFirst()
    {
        QFETCH(bool, fail);
        world();
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        Fixture::typeKeys(QStringLiteral("12"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("12"));
        tap(page->imageChip());
        QTRY_VERIFY(page->imagePanel() && page->imagePanel()->isVisible());
        QVERIFY(pickOne(page, QStringLiteral("a.png")));
        QVERIFY(!page->imagePanel()->isImagePrepared());

        Fixture::pressOnFocus(Qt::Key_Return);
        QVERIFY(hasToast(QStringLiteral("图片还在上传中")));
        QVERIFY(page->imagePanel() && page->imagePanel()->isVisible());
        QVERIFY(f->bills().isEmpty());
        tap(page->imageChip());
        QCOMPARE(f->ui.env.toasts().texts().count(QStringLiteral("图片还在上传中")), 2);
        QVERIFY(page->imagePanel());

        gates.first()->open(fail);
        if (fail) {
            QTRY_COMPARE(page->imagePanel()->items().first()->status, int(FileItem::Failed));
            Fixture::pressOnFocus(Qt::Key_Return);
            QCOMPARE(f->ui.env.toasts().texts().count(QStringLiteral("图片还在上传中")), 3);
            QVERIFY(f->bills().isEmpty());
            // Removing the failed image lets the panel close; a second picture is uploaded.
            tap(page->imagePanel()->cells().first()->removeButton());
            QTRY_VERIFY(page->imagePanel()->items().isEmpty());
            QVERIFY(pickOne(page, QStringLiteral("b.png")));
            gates.last()->open();
        }
        QTRY_VERIFY(page->imagePanel()->isImagePrepared());
        const QString key = page->imagePanel()->items().first()->fileKey;
        QVERIFY(key.startsWith(kUid + u'_'));

        QPointer<SubmitBillPage> guard(page);
        Fixture::pressOnFocus(Qt::Key_Return);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().images, std::optional<QStringList>(QStringList{key}));
        QCOMPARE(bills.first().money, std::optional<double>(12));
        QTRY_VERIFY(!guard);
    }

    // Closing the panel hands its images to the page: the chip counts them, a new opening shows
    // them again, and the saved bill holds their keys in order.
    void closedPanelGivesThePageItsImages()
    {
        world();
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        tap(page->imageChip());
        QTRY_VERIFY(page->imagePanel());
        QVERIFY(pickOne(page, QStringLiteral("a.png")));
        QVERIFY(pickOne(page, QStringLiteral("b.png")));
        for (const auto &gate : std::as_const(gates))
            gate->open();
        QTRY_VERIFY(page->imagePanel()->isImagePrepared());
        const QStringList keys{page->imagePanel()->items().at(0)->fileKey, page->imagePanel()->items().at(1)->fileKey};
        // While open, the chip still counts the page's images (none yet).
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片"));
        tap(page->imageChip());
        QTRY_VERIFY(!page->imagePanel());
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片(2)"));
        QCOMPARE(page->form().imageKeys.value(), keys);
        tap(page->imageChip());
        QTRY_VERIFY(page->imagePanel());
        QCOMPARE(page->imagePanel()->cells().size(), 2);
        QCOMPARE(page->imagePanel()->getImageKeys(), std::optional<QStringList>(keys));
        // A tap on the amount closes the panel as the chip does.
        tap(page->amountLabel());
        QTRY_VERIFY(!page->imagePanel());
        Fixture::typeKeys(QStringLiteral("5"));
        Fixture::pressOnFocus(Qt::Key_Return);
        QCOMPARE(f->bills().size(), 1);
        QCOMPARE(f->bills().first().images, std::optional<QStringList>(keys));
    }

    // An edited bill with two images: the chip reads "图片(2)", the panel shows both from the
    // store, and a save without opening the panel keeps both keys.
    void editedBillKeepsItsImages()
    {
        world();
        Bill bill = BillFixtures::bill(6002, Bill::INCOME, 30, QStringLiteral("2025-03-05T10:00:00+08:00"));
        bill.userid = kUid;
        bill.bookId = -1;
        bill.cateid = 101;
        bill.assetid = A;
        bill.images = QStringList{QStringLiteral("u1_k1"), QStringLiteral("u1_k2")};
        QVERIFY(BillDao().insert(bill));
        SubmitBillOptions options;
        options.editBill = bill;
        SubmitBillPage *page = openLoaded(options);
        QVERIFY(page);
        QPointer<SubmitBillPage> guard(page);
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片(2)"));
        tap(page->imageChip());
        QTRY_VERIFY(page->imagePanel());
        QVERIFY(page->imagePanel()->isImagePrepared());
        QCOMPARE(page->imagePanel()->cells().size(), 2);
        QVERIFY(page->imagePanel()->cells().first()->networkImage());
        tap(page->imageChip());
        QTRY_VERIFY(!page->imagePanel());
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片(2)"));
        Fixture::pressOnFocus(Qt::Key_Return);
        QTRY_VERIFY(!guard);
        QCOMPARE(BillDao().findById(qint64(6002))->images, bill.images);
    }

    // Without the bill-image switch, or with nobody logged in, there is no image chip.
    void noChipWithoutTheSwitch()
    {
        world();
        UserApiConfigs::updateUserSwitch(QStringLiteral("billimageon"), 0);
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        QVERIFY(!page->imageChip());
        QVERIFY(!page->findChild<SubmitBillImageChip *>());
    }
};

QTEST_MAIN(TstSubmitBillImages)
#include "tst_submit_bill_images.moc"
