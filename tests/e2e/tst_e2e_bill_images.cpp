// Bill images against the real local server: a picture picked into the image panel is
// compressed, uploaded with a bill-image token of the server's, served back by the server
// under its key, and kept in the image cache so it is shown without a download; a bill saved
// from the entry page with a picked picture stores its key, and the server keeps it. The server
// shows a picture to its owner and the members of the owner's books only.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/login_completion.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/category/category_presenter.h"
#include "core/db/bill_dao.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/book_api.h"
#include "core/network/object_upload.h"
#include "core/utils/clock.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/network/image_cache.h"
#include "core/network/upload_token_cache.h"
#include "platform/gui/image_picker.h"
#include "platform/object_store.h"
#include "ui/base/base.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_image_chip.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/common/upload/file_upload_processor.h"
#include "ui/widget/network_image.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>

class TstE2eBillImages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(server->baseUrl() + QStringLiteral("upload"))));
    }
    void cleanup()
    {
        FileUploadProcessor::resetForTests();
        ImagePicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        server.reset();
        ui.reset();
    }

    void pickedImageIsStoredAndServed()
    {
        QImage picture(90, 60, QImage::Format_RGB32);
        picture.fill(QColor(220, 60, 60));
        const QString png = ui->env.path(QStringLiteral("receipt.png"));
        QVERIFY(picture.save(png, "PNG"));
        auto picker = std::make_unique<FakeImagePicker>();
        picker->pickFiles({png});
        ImagePicker::setInstance(std::move(picker));

        auto *panel = new ImagePanelWidget;
        gotoPage(ui->context(), panel);
        QTRY_VERIFY(panel->isVisible());
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        tap(panel->tiles().value(0));
        QTRY_COMPARE(panel->items().size(), 1);
        QVERIFY(!panel->isImagePrepared());
        QTRY_COMPARE_WITH_TIMEOUT(cleaned.size(), 1, 15000);
        QVERIFY(panel->isImagePrepared());
        const std::optional<QStringList> keys = panel->getImageKeys();
        QVERIFY(keys && keys->size() == 1);
        const QString key = keys->first();
        QVERIFY(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(ann.id()) + QStringLiteral("_[0-9a-f]{32}$"))
                    .match(key)
                    .hasMatch());
        // The token came from the server and is kept for Ann.
        QCOMPARE(KV::getSysString(UploadTokenCache::kUserKey), ann.id());

        // The server serves the JPEG that the PNG became, in both styles.
        const QByteArray served = E2e::httpGet(server->baseUrl() + QStringLiteral("objects/") + key + QStringLiteral("!webporigin"), ann.token).body;
        QVERIFY(served.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(served).size(), QSize(90, 60));
        QCOMPARE(E2e::httpGet(server->baseUrl() + QStringLiteral("objects/") + key + QStringLiteral("!webpsmall240"), ann.token).body, served);
        // The cache holds it under the full-size address: no download to show it.
        QCOMPARE(ImageCache::instance().lookup(Bill::getImageUrls(key, false)), std::optional<QByteArray>(served));
    }

    // A bill picture goes to no one without a session; the program sends its session and
    // shows the picture to its owner (also once the device forgot it) and to a member of the
    // owner's book, not to a user who shares no book with the owner.
    void aBillPictureShowsToItsOwnerAndTheBookMembersOnly()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        const QString png = ui->env.path(QStringLiteral("taxi.png"));
        QVERIFY(picture.save(png, "PNG"));
        const std::optional<QString> key =
            QCoro::waitFor(ObjectUpload::uploadFile(ann.id(), UploadFileKind::BillImage, png));
        QVERIFY(key);
        const QString address = server->baseUrl() + QStringLiteral("objects/") + *key + QStringLiteral("!webporigin");
        QCOMPARE(E2e::httpGet(address).status, 401);
        QCOMPARE(E2e::httpGet(address, ann.token).status, 200);

        // Ann's book, which Bob joins; Carol shares none with her.
        const E2eUser bob = E2e::registerUser(*server, QStringLiteral("bob@example.com"));
        const E2eUser carol = E2e::registerUser(*server, QStringLiteral("carol@example.com"));
        QVERIFY(!bob.id().isEmpty() && !carol.id().isEmpty());
        BookForm form;
        form.name = QStringLiteral("家庭");
        form.cover = QStringLiteral("-");
        form.type = 1;
        const APIResult saved = QCoro::waitFor(BookAPI::submit(ann.id(), form));
        const auto *book = saved.dataAs<std::optional<Book>>();
        QVERIFY(book && *book);
        const APIResult code = QCoro::waitFor(BookAPI::getInviteCode(ann.id(), (*book)->bookid.value_or(0)));
        const auto *codeText = code.dataAs<std::optional<QString>>();
        QVERIFY(codeText && *codeText);
        QVERIFY(E2e::actAs(bob));
        QCOMPARE(QCoro::waitFor(BookAPI::joinBookByCode(bob.id(), **codeText)).ec, 200);

        // Shown in a page by each user in turn, from a device that has not kept it.
        const auto shown = [&](const E2eUser &user) {
            if (!E2e::actAs(user))
                return false;
            QFile::remove(ImageCache::instance().filePath(address));
            auto *image = new NetworkImage(address, QSize(80, 60));
            QSignalSpy loaded(image, &NetworkImage::loaded);
            gotoPage(ui->context(), image);
            return loaded.wait(5000) && image->image().pixelColor(0, 0) == QColor(30, 90, 200);
        };
        QVERIFY(shown(ann));
        QVERIFY(shown(bob));
        QVERIFY(!shown(carol));
        QCOMPARE(E2e::httpGet(address, carol.token).status, 404);
    }

    // The entry page: a picture picked into its panel; Enter while it uploads is refused with
    // "图片还在上传中"; once uploaded, Enter closes the panel and stores the bill with the
    // key; the upload marks it synced, the server lists it with the key and serves the image.
    void billFromTheEntryPageKeepsItsImage()
    {
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
        ManagePresenter presenter;
        QCoro::waitFor(presenter.refresh(-1, 0));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(40, 160, 90));
        const QString png = ui->env.path(QStringLiteral("lunch.png"));
        QVERIFY(picture.save(png, "PNG"));
        auto picker = std::make_unique<FakeImagePicker>();
        picker->pickFiles({png});
        ImagePicker::setInstance(std::move(picker));

        QVERIFY(QTest::qWaitForWindowActive(&ui->window));
        SubmitBillPage::open(ui->context());
        QPointer<SubmitBillPage> page;
        QTRY_VERIFY((page = qobject_cast<SubmitBillPage *>(ui->navigator()->pages().last())));
        QTRY_VERIFY_WITH_TIMEOUT(page->categoryPage(0)->state().isLoaded(), 10000);
        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
        for (const char c : QByteArray("18"))
            QTest::keyClick(QApplication::focusWidget(), c);

        QVERIFY(page->imageChip());
        tap(page->imageChip());
        QTRY_VERIFY(page->imagePanel() && page->imagePanel()->isVisible());
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        tap(page->imagePanel()->tiles().value(0));
        QTRY_COMPARE(page->imagePanel()->items().size(), 1);
        if (!page->imagePanel()->isImagePrepared()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(ui->env.toasts().texts().contains(QStringLiteral("图片还在上传中")));
            QVERIFY(page->imagePanel());
            QVERIFY(BillDao().listAll().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(cleaned.size(), 1, 15000);
        QVERIFY(page->imagePanel()->isImagePrepared());
        const QString key = page->imagePanel()->items().first()->fileKey;
        QVERIFY(!key.isEmpty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const QList<Bill> bills = BillDao().listAll();
        QCOMPARE(bills.size(), 1);
        const Bill bill = bills.first();
        QCOMPARE(bill.images, std::optional<QStringList>(QStringList{key}));
        QCOMPARE(bill.money, std::optional<double>(18));
        QTRY_VERIFY(!page);

        QTRY_COMPARE_WITH_TIMEOUT(BillDao().findById(*bill.id, false)->status, std::optional<int>(Bill::STATUS_SYNCED),
                                  10000);
        const QDate day = Clock::fromSeconds(*bill.time).date();
        const APIResult month =
            QCoro::waitFor(BillAPI::list(ann.id(), -1, day.year(), day.month(), std::nullopt, {}, {}, false));
        const auto *list = month.dataAs<std::shared_ptr<MonthBillList>>();
        QVERIFY(list && *list);
        const QList<Bill> listed = (*list)->dayList.bills();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().images, std::optional<QStringList>(QStringList{key}));
        const QByteArray served = E2e::httpGet(server->baseUrl() + QStringLiteral("objects/") + key + QStringLiteral("!webporigin"), ann.token).body;
        QVERIFY(served.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(served).size(), QSize(64, 48));
    }
};

QTEST_MAIN(TstE2eBillImages)
#include "tst_e2e_bill_images.moc"
