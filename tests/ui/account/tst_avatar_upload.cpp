// The avatar view's picture of the device, through the picker and crop doubles and the fake
// server's token and upload address: what the upload carries, the new avatar, the tips sheet's
// reminder, and the ways it ends without a change (nothing picked, a cancelled crop, a refused
// token, a failed upload, a closed view), never leaving a temporary file behind.

#include "account_page_fixture.h"

#include "core/kv/throttle.h"
#include "core/utils/app_paths.h"
#include "platform/gui/image_picker.h"
#include "platform/object_store.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/image_tips.h"

#include <QCoroTimer>
#include <QDir>
#include <QImageReader>

using namespace AccountPageTest;

namespace {
// Drives the avatar view from a tap on its device button to the new avatar, with the picker and
// the cropper replaced and a fake server or a fake store taking the upload. A test prepares the
// picker, the token reply and the store, opens the view and taps; the picture then goes through
// crop, token and upload, and the view reports its new avatar through onChange into a list the
// tests compare. The fixture members are rebuilt for each test, and the doubles installed globally
// are taken out again afterwards. Tests that upload or break off also check that the two temporary
// folders end up empty.
const QString kUploadToken = QStringLiteral("upload-token-1");

// A folder that does not exist gives an empty list too, so the checks below also hold when nothing
// ever created it.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files);
}
} // namespace

class TstAvatarUpload : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    // Borrowed: init() hands the object over to ImagePicker, so this pointer must not be used once
    // cleanup() has replaced the instance.
    FakeImagePicker *picker = nullptr;
    QStringList cropInputs;
    // Read by the test cropper at each crop, so a test can set it after init() has installed the
    // cropper.
    bool cropCancels = false;
    QStringList reported;

    // The page is pushed onto the navigator and the view is its child. A timeout is recorded with
    // qFail(), as the QFAIL macro returns without a value and cannot be used in a function that
    // returns a pointer; the view is still returned.
    AvatarChangeWidget *openView(const QString &avatar)
    {
        auto *page = new QWidget;
        auto *view = new AvatarChangeWidget({.avatar = avatar,
                                             .withDevicePicture = true,
                                             .onChange = [this](const QString &a) { reported << a; }},
                                            page);
        view->move(100, 100);
        ui->navigator()->push(page);
        if (!QTest::qWaitFor([view] { return view->isVisible(); }))
            QTest::qFail("the view did not show", __FILE__, __LINE__);
        return view;
    }
    // Writes a 900×600 picture, a size the crop result is worked out from. Repeated calls
    // overwrite the same file, so each pick gets a freshly written one.
    QString picture()
    {
        const QString path = ui->env.path(QStringLiteral("me.jpg"));
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(QColor(0x6A8CAF));
        image.save(path, "JPEG");
        return path;
    }
    // Any ec other than 200 makes a refusal whose message is the toast that the "token refused"
    // row expects.
    void serveToken(int ec = 200)
    {
        server->reply(kToken, FakeReply::envelope(QJsonObject{{QStringLiteral("v"), kUploadToken}}, ec,
                                                  ec == 200 ? QString() : QStringLiteral("暂不能上传")));
    }
    // Uses the real HTTP store against the fake server, so the multipart request itself can be
    // examined. On success the handler answers with the key it was sent; any other status gives an
    // error body without a key.
    void serveUploads(int status = 200)
    {
        server->handlePost(QStringLiteral("/upload"), [status](const RecordedRequest &r) {
            if (status != 200)
                return FakeReply{status, QByteArray(R"({"error":"bad token"})"), "application/json", false};
            return FakeReply::json(
                QJsonObject{{QStringLiteral("key"), QString::fromUtf8(r.part(QStringLiteral("key"))->data)}});
        });
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(server->baseUrl() + "upload")));
    }
    // Taps the device button and acknowledges the tips sheet when it comes.
    void chooseDevicePicture(AvatarChangeWidget *view, bool expectTips)
    {
        // The sheet is looked up straight after the tap, without waiting, so it has to open
        // synchronously. A failed comparison leaves only this helper, not the calling test.
        tap(view->deviceButton());
        UploadImageTipsSheet *tips = topModalContent<UploadImageTipsSheet>(ui->navigator());
        QCOMPARE(tips != nullptr, expectTips);
        if (tips)
            tap(tips->confirmButton());
    }
    QString pickedDir() const { return QDir(AppPaths::cacheDir()).filePath(QStringLiteral("picked")); }
    void noTemporaryFileStays()
    {
        // The crop folder is polled because its file may go a little after the upload has ended;
        // the picked folder is then checked once.
        QTRY_COMPARE(filesIn(ImageCropPage::cropFolder()), QStringList());
        QCOMPARE(filesIn(pickedDir()), QStringList());
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        pinAvatars({3, 5});
        QVERIFY(logInAs(userJson({.platform = 6, .email = QStringLiteral("ann@example.com")})));
        auto fake = std::make_unique<FakeImagePicker>();
        picker = fake.get();
        ImagePicker::setInstance(std::move(fake));
        cropInputs.clear();
        cropCancels = false;
        reported.clear();
        // Stands in for the crop page without any interaction, but still cuts a real file. The
        // requested size is noted first, so a cancelled crop is noted as well.
        ImageCropPage::setCropperForTests(
            [this](QString path, int width, int height) -> QCoro::Task<ImageCropPage::Result> {
                cropInputs << QStringLiteral("%1x%2").arg(width).arg(height);
                if (cropCancels)
                    co_return std::nullopt;
                // The rectangle is in fractions of the picture: of 900×600 it keeps 0.6 × 900 =
                // 540 by 600 pixels, which already fits into 720×720.
                co_return ImageCropPage::cropToFile(path, QRectF(0.2, 0, 0.6, 1), QSize(width, height),
                                                    ImageCropPage::cropFolder());
            });
    }
    // Runs after a failed test as well, so no double reaches the next one. The window goes before
    // the server its pages talk to.
    void cleanup()
    {
        ImagePicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        ImageCropPage::setCropperForTests({});
        RandomAvatarGenerator::setNumberSourceForTests({});
        ui.reset();
        server.reset();
    }

    void aViewWithoutDevicePicturesHasOnlyTheRandomButton()
    {
        auto *page = new QWidget;
        auto *view = new AvatarChangeWidget({.avatar = QStringLiteral("https://x.example/a.png")}, page);
        ui->navigator()->push(page);
        QTRY_VERIFY(view->randomButton()->isVisible());
        QVERIFY(!view->deviceButton());
    }

    void anUploadedPictureBecomesTheAvatar()
    {
        serveToken();
        serveUploads();
        picker->pickFile(picture());
        AvatarChangeWidget *view = openView(RandomAvatarGenerator::builtInAddress(1));
        QVERIFY(view->isCreditShown());
        chooseDevicePicture(view, true);
        // The report comes at the end of the chain, so waiting for it covers crop, token and
        // upload, and most checks after it need no wait of their own.
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(cropInputs, QStringList{QStringLiteral("720x720")});
        QVERIFY(ui->env.toasts().texts().contains(QStringLiteral("上传头像...")));

        // The token of kind 2, and the upload under a key of the user's with that token.
        QCOMPARE(server->requestsTo(kToken).value(0).formValue(QStringLiteral("dt")), QStringLiteral("2"));
        const QList<RecordedRequest> uploads = [&] {
            QList<RecordedRequest> out;
            for (const RecordedRequest &r : server->requests())
                if (r.path == QStringLiteral("/upload"))
                    out << r;
            return out;
        }();
        QCOMPARE(uploads.size(), 1);
        const QString key = QString::fromUtf8(uploads[0].part(QStringLiteral("key"))->data);
        // The prefix "u1_" has 3 characters and 32 more follow, 35 in all.
        QVERIFY2(key.startsWith(QStringLiteral("u1_")) && key.size() == 3 + 32, qPrintable(key));
        QCOMPARE(QString::fromUtf8(uploads[0].part(QStringLiteral("token"))->data), kUploadToken);
        const QImage sent = QImage::fromData(uploads[0].part(QStringLiteral("file"))->data);
        QCOMPARE(sent.size(), QSize(540, 600)); // the cut part, never larger than 720 × 720

        const QString address = RandomAvatarGenerator::assembleUploadUserAvatar(key);
        QCOMPARE(reported, QStringList{address});
        QCOMPARE(view->avatar(), address);
        QVERIFY(!view->isCreditShown());
        QVERIFY(!view->isUploading());
        noTemporaryFileStays();
        // The tips were acknowledged: they rest for their interval.
        QVERIFY(!isExpired(ThrottleKeys::showUploadTips, ThrottleIntervals::showUploadTips));
        // A second pick proves the rest period from the user's side: no sheet opens, yet the
        // upload still goes through.
        picker->pickFile(picture());
        chooseDevicePicture(view, false);
        QTRY_COMPARE(reported.size(), 2);
    }

    // Each way ends with the avatar as it was and nothing left behind.
    void endsWithoutAChange_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("tokenRequests");
        QTest::addColumn<QString>("toast"); // the last toast; empty: none
        QTest::newRow("nothing picked") << "cancel" << 0 << QString();
        QTest::newRow("picker failed") << "fail" << 0 << "图片选择失败";
        QTest::newRow("crop cancelled") << "crop" << 0 << QString();
        QTest::newRow("token refused") << "token" << 1 << "暂不能上传";
        QTest::newRow("upload failed") << "upload" << 1 << "上传头像...";
    }
    void endsWithoutAChange()
    {
        QFETCH(QString, way);
        QFETCH(int, tokenRequests);
        QFETCH(QString, toast);
        serveToken(way == QStringLiteral("token") ? 500 : 200);
        serveUploads(way == QStringLiteral("upload") ? 401 : 200);
        if (way == QStringLiteral("cancel"))
            picker->cancel();
        else if (way == QStringLiteral("fail"))
            picker->fail();
        else
            picker->pickFile(picture());
        cropCancels = way == QStringLiteral("crop");
        // Marks the tips as just shown, so the sheet does not come between the tap and the picker.
        recordExpire(ThrottleKeys::showUploadTips);

        const QString before = RandomAvatarGenerator::builtInAddress(1);
        AvatarChangeWidget *view = openView(before);
        chooseDevicePicture(view, false);
        QTRY_COMPARE(picker->pickCount, 1);
        // Waiting for a count of 0 would succeed at once and prove nothing. For the other rows
        // this wait matters, because isUploading() may still be false before the work has begun.
        if (tokenRequests > 0)
            QTRY_COMPARE(server->count(kToken), tokenRequests);
        QTRY_VERIFY(!view->isUploading());
        // Leaves time for a surplus token request or a late change to show up before the state is
        // compared.
        QTest::qWait(50);
        QCOMPARE(server->count(kToken), tokenRequests);
        QCOMPARE(view->avatar(), before);
        QCOMPARE(reported, QStringList());
        QVERIFY(view->isCreditShown());
        const QStringList toasts = ui->env.toasts().texts();
        QCOMPARE(toasts.isEmpty() ? QString() : toasts.last(), toast);
        noTemporaryFileStays();
    }

    // An upload that ends after a newer choice, or after its view closed, changes nothing.
    void aLateUploadChangesNothing()
    {
        serveToken();
        serveUploads();
        auto store = std::make_unique<FakeObjectStore>();
        FakeObjectStore *fakeStore = store.get();
        // Shared by the test and the handler, so the flag stays alive while a suspended upload
        // still polls it every 10 ms.
        auto gate = std::make_shared<bool>(false);
        fakeStore->handler = [gate](const FakeObjectStore::Call &call) -> QCoro::Task<ObjectUploadResult> {
            while (!*gate)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return ObjectUploadResult::stored(call.key);
        };
        // Replaces the HTTP store that serveUploads() has just installed; uploads now stop at the
        // gate until the test opens it.
        ObjectStore::setInstance(std::move(store));
        recordExpire(ThrottleKeys::showUploadTips);
        picker->pickFile(picture());
        AvatarChangeWidget *view = openView(RandomAvatarGenerator::builtInAddress(1));
        chooseDevicePicture(view, false);
        QTRY_COMPARE(fakeStore->calls.size(), 1);
        QVERIFY(view->isUploading());
        tap(view->randomButton()); // the user's newer choice
        // 3 is the first number pinned in init(), so the random button must yield this address.
        const QString random = RandomAvatarGenerator::builtInAddress(3);
        QCOMPARE(view->avatar(), random);
        *gate = true;
        QTRY_VERIFY(!view->isUploading());
        QTest::qWait(50);
        QCOMPARE(view->avatar(), random);
        // One entry only: the held upload finished after the random choice and was dropped without
        // a report.
        QCOMPARE(reported, QStringList{random});
        noTemporaryFileStays();

        // The view closes while its upload runs.
        *gate = false;
        picker->pickFile(picture());
        chooseDevicePicture(view, false);
        QTRY_COMPARE(fakeStore->calls.size(), 2);
        closeRoute(view);
        // One page remains below the closed one. The view must not be touched from here on, so
        // only the reports and the folders are checked.
        QTRY_VERIFY(ui->navigator()->pages().size() == 1);
        *gate = true;
        // About ten polls of the gate, enough for the held upload to finish and for a wrong report
        // to appear.
        QTest::qWait(100);
        QCOMPARE(reported, QStringList{random});
        noTemporaryFileStays();
    }
};

QTEST_MAIN(TstAvatarUpload)
#include "tst_avatar_upload.moc"
