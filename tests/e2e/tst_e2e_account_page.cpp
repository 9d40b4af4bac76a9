// The account page and its neighbours against the real local server: a new nickname and an
// avatar uploaded to the server's object store; two devices of one user that each list both
// logins, one removing the other, whose session then ends at its next request; and a deletion
// by password after which the account no longer logs in.

#include "../ui/ui_fixture.h"
#include "checked_build.h"
#include "e2e_helpers.h"

#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/network/image_cache.h"
#include "pennora/build_settings.h"
#include "platform/gui/image_picker.h"
#include "platform/object_store.h"
#include "ui/account/account_info_page.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/account/delete/delete_account_by_pwd.h"
#include "ui/account/loginrecord/login_record_manage_page.h"
#include "ui/base/base.h"
#include "ui/imagecrop/crop_view.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {
// Drives the account pages through taps and key presses and checks the result on screen, in
// AccountManager and in the server's own replies. One server process lives for a whole test, while
// startDevice swaps the window and local data beneath it, so calling it again plays the part of
// moving to another device. A session does not survive that swap: useSession has to follow
// startDevice before a page that needs the user is pushed. The image picker and object store are
// process-wide instances, which cleanup takes away again.
const QString kAnn = QStringLiteral("ann@example.com");
const QString kPassword = QStringLiteral("secret1");

QWidget *topModal(UiFixture &ui)
{
    // A route that is already closed counts as no modal, so callers that poll do not pick up a
    // dialog on its way out.
    Route *route = ui.navigator()->topModal();
    return route && route->isOpen() ? route->widget() : nullptr;
}

void confirmDialog(UiFixture &ui)
{
    QWidget *modal = topModal(ui);
    QVERIFY(modal);
    auto *confirm = modal->findChild<QWidget *>(QStringLiteral("pnDialogConfirm"));
    QVERIFY(confirm);
    tap(confirm);
}

// The user as the server keeps it, read through a new login.
std::optional<User> userOnServer()
{
    const APIResult login = QCoro::waitFor(AccountAPI::login(kAnn, kPassword));
    const LoginData *data = login.dataAs<LoginData>();
    // A reply that carries no login data gives nullopt, the same result as login data without a
    // user.
    return data ? data->user : std::nullopt;
}

QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    // findChildren searches the whole subtree, so labels nested deep inside a row are found too.
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}
} // namespace

class TstE2eAccountPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

    // A device of its own: a fresh window, settings and database, with the device id.
    void startDevice(const QString &deviceId)
    {
        // The old fixture is destroyed first. With the assignment alone the new one would be built
        // while the old one was still alive.
        ui.reset();
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        KV::saveSysString(QStringLiteral("local_device_id"), deviceId);
        QCOMPARE(Configs::getDeviceID(), deviceId);
        // The settings are new as well, so the address of the running server has to be set for
        // every device, not once per test.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void useSession(const E2eUser &user)
    {
        QVERIFY(E2e::actAs(user));
        QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));
    }
    // Pushes the records page and waits up to ten seconds for the expected number of rows. The
    // wait reports through qFail because QVERIFY returns without a value, which a function
    // returning a pointer cannot do; the page is returned even after a failure.
    LoginRecordManagePage *openRecords(int expectedRows)
    {
        auto *page = new LoginRecordManagePage;
        ui->navigator()->push(page);
        if (!QTest::qWaitFor([&] { return page->rows().size() == expectedRows; }, 10000))
            QTest::qFail("the list did not come", __FILE__, __LINE__);
        return page;
    }
    // Each row as "name-less device id | current or delete".
    static QStringList rowMarks(LoginRecordManagePage *page)
    {
        QStringList out;
        // Rows and records are matched by index: the device id comes from the record, while the
        // two marks are read from the widgets of the row at the same position.
        for (qsizetype i = 0; i < page->records()->size(); ++i) {
            const LoginRecord &r = page->records()->at(i);
            const bool deletable = page->rows()[i]->findChild<QWidget *>(QStringLiteral("loginRecordDelete"));
            const bool current = labelTexts(page->rows()[i]).contains(QStringLiteral("当前设备"));
            out << r.deviceid.value_or(QString()) + (current ? QStringLiteral(" 当前设备") : QString()) +
                       (deletable ? QStringLiteral(" 删除") : QString());
        }
        // Sorted so that the comparison does not depend on the order in which the logins are
        // listed.
        out.sort();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // Only the server is started here. The window waits for startDevice, which needs the
        // server's address and the device id of the test.
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
    }
    void cleanup()
    {
        ImagePicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        RandomAvatarGenerator::setNumberSourceForTests({});
        // The window goes before the server, so the pages are gone by the time the process they
        // talk to stops.
        ui.reset();
        server.reset();
    }

    void changeTheNicknameAndUploadAnAvatar()
    {
        startDevice(QStringLiteral("dev-A"));
        const E2eUser ann = E2e::registerUser(*server, kAnn, kPassword);
        QVERIFY(!ann.id().isEmpty());
        useSession(ann);
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(server->baseUrl() + QStringLiteral("upload"))));
        auto picker = std::make_unique<FakeImagePicker>();
        const QString picture = ui->env.path(QStringLiteral("me.jpg"));
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(QColor(0xC0705A));
        QVERIFY(image.save(picture, "JPEG"));
        // The file is queued before the picker is handed over, since the move below leaves this
        // pointer empty.
        picker->pickFile(picture);
        ImagePicker::setInstance(std::move(picker));

        auto *page = new AccountInfoPage;
        ui->navigator()->push(page);
        QTRY_VERIFY(page->isReady());

        // The nickname.
        tap(page->row("accountNicknameRow"));
        PNTextField *field = nullptr;
        // The assignment sits inside the retried condition, so the modal and its field are looked
        // up afresh until both exist.
        QTRY_VERIFY(topModal(*ui) && (field = topModal(*ui)->findChild<PNTextField *>()));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Typed with a space on both sides; the name expected below is "Annie", so the spaces must
        // be gone by the time it is saved.
        QTest::keyClicks(field, QStringLiteral(" Annie "));
        confirmDialog(*ui);
        QTRY_COMPARE_WITH_TIMEOUT(AccountManager::instance().user()->name.value_or(QString()), QStringLiteral("Annie"),
                                  10000);
        // The dialog has to be closed before the avatar steps, because the tips sheet is looked up
        // through topModal too.
        QTRY_VERIFY(!ui->navigator()->topModal());

        // The avatar: tips, picker, the crop page, the upload.
        AvatarChangeWidget *avatar = page->avatarView();
        tap(avatar->avatarView());
        tap(avatar->deviceButton());
        UploadImageTipsSheet *tips = topModal(*ui) ? topModal(*ui)->findChild<UploadImageTipsSheet *>() : nullptr;
        QVERIFY(tips);
        tap(tips->confirmButton());
        ImageCropPage *crop = nullptr;
        // The cast gives null while another page is on top, so this waits for the crop page itself
        // and not for just any route.
        QTRY_VERIFY((crop = qobject_cast<ImageCropPage *>(ui->navigator()->topRoute()->widget())));
        // Saving waits until the view has a crop area to cut.
        QTRY_VERIFY(crop->cropView()->area());
        tap(crop->saveButton());
        // Under the uploaded pictures' folder of the server in use.
        const QString prefix =
            Configs::builtInAddress(QString::fromUtf8(BuildSettings::userImageHost)) + QLatin1Char('/');
        QVERIFY(prefix.startsWith(server->baseUrl()) || !prefix.startsWith(QStringLiteral("http://127.0.0.1:")));
        QTRY_VERIFY_WITH_TIMEOUT(avatar->avatar().startsWith(prefix), 10000);
        const QString address = avatar->avatar();
        QVERIFY(address.endsWith(QStringLiteral("!pennorawebp")));
        // The address is prefix, key and style suffix. For example, prefix + "u1_x!pennorawebp"
        // loses the prefix through mid and the 12 characters of the suffix through chopped,
        // leaving "u1_x".
        const QString key = address.mid(prefix.size()).chopped(QStringLiteral("!pennorawebp").size());
        QVERIFY(key.startsWith(ann.id() + QLatin1Char('_')));
        // The cut picture is a temporary file, and none may be left in the crop folder once the
        // upload is done.
        QCOMPARE(QDir(ImageCropPage::cropFolder()).entryList(QDir::Files), QStringList());
        // The server keeps the picture under the key, as it was cut.
        const QImage stored = QImage::fromData(E2e::httpGet(server->baseUrl() + QStringLiteral("objects/") + key, ann.token).body);
        // The source was 1200 by 900, so a square of 720 shows that the cut reached the server and
        // not the picked file.
        QCOMPARE(stored.size(), QSize(720, 720));

        // Saved when the page closes.
        QPointer<AccountInfoPage> guard(page);
        closeRoute(page);
        QTRY_VERIFY(!guard);
        QCOMPARE(AccountManager::instance().user()->avatar.value_or(QString()), address);
        // The server is polled because the save may arrive after the page is gone; each retry logs
        // in again to read the user.
        QTRY_VERIFY_WITH_TIMEOUT(userOnServer()->avatar.value_or(QString()) == address, 10000);
        const std::optional<User> onServer = userOnServer();
        // The avatar was saved after the nickname, so this also shows that the later save did not
        // bring the old name back.
        QCOMPARE(onServer->name.value_or(QString()), QStringLiteral("Annie"));
    }

    void twoDevicesSeeEachOtherAndOneRemovesTheOther()
    {
        startDevice(QStringLiteral("dev-A"));
        // Registering while dev-A is the device id creates the first of the two logins.
        const E2eUser onA = E2e::registerUser(*server, kAnn, kPassword);
        QVERIFY(!onA.id().isEmpty());

        startDevice(QStringLiteral("dev-B"));
        const APIResult login = QCoro::waitFor(AccountAPI::login(kAnn, kPassword));
        const LoginData *data = login.dataAs<LoginData>();
        QVERIFY(data && data->user && data->token);
        // Built from the login reply, so this session has a token of its own beside the one from
        // the registration.
        const E2eUser onB{*data->user, *data->token};
        useSession(onB);
        LoginRecordManagePage *page = openRecords(2);
        QCOMPARE(rowMarks(page), (QStringList{QStringLiteral("dev-A 删除"), QStringLiteral("dev-B 当前设备")}));

        // Back on dev-A with a fresh database but the earlier token: the same login as before, not
        // a third one, which is why two rows are still expected.
        startDevice(QStringLiteral("dev-A"));
        useSession(onA);
        page = openRecords(2);
        QCOMPARE(rowMarks(page), (QStringList{QStringLiteral("dev-A 当前设备"), QStringLiteral("dev-B 删除")}));

        // Device B removes device A.
        startDevice(QStringLiteral("dev-B"));
        useSession(onB);
        page = openRecords(2);
        // Only the row of the other device has a delete button, as the marks checked on dev-B
        // above show, so this loop taps once.
        for (QWidget *row : page->rows()) {
            if (QWidget *remove = row->findChild<QWidget *>(QStringLiteral("loginRecordDelete")))
                tap(remove);
        }
        QTRY_VERIFY(topModal(*ui));
        confirmDialog(*ui);
        QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 1, 10000);
        QCOMPARE(rowMarks(page), QStringList{QStringLiteral("dev-B 当前设备")});

        // Device A's next request ends its session.
        startDevice(QStringLiteral("dev-A"));
        useSession(onA);
        // The spy is set up before the request because the logout may finish while the reply is
        // still awaited. The check below therefore accepts a signal already counted or one yet to
        // come.
        QSignalSpy loggedOut(&AccountManager::instance(), &AccountManager::logoutFinished);
        const APIResult after = QCoro::waitFor(AccountAPI::getLoginRecords(onA.id()));
        QCOMPARE(after.ec, 8888);
        QVERIFY(loggedOut.size() == 1 || loggedOut.wait(CheckedBuild::waitMs(5000)));
        QVERIFY(!AccountManager::instance().isLogin());
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("登录已失效，请重新登录"));
    }

    void afterADeletionByPasswordTheAccountCannotLogIn()
    {
        startDevice(QStringLiteral("dev-A"));
        const E2eUser ann = E2e::registerUser(*server, kAnn, kPassword);
        QVERIFY(!ann.id().isEmpty());
        useSession(ann);
        auto *page = new DeleteAccountByPwd;
        ui->navigator()->push(page);
        QTRY_VERIFY(page->isVisible());
        // Watches for the page's deletion, which is expected only after the right password.
        QPointer<DeleteAccountByPwd> guard(page);

        // A wrong password is refused and changes nothing.
        QTest::mouseClick(page->passwordField()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("wrong-one"));
        tap(page->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("密码错误"));
        QVERIFY(AccountManager::instance().isLogin());

        // The selection makes the typed password replace whatever is in the field; otherwise it
        // would be added to the text left from the first try.
        page->passwordField()->lineEdit()->selectAll();
        QTest::keyClicks(page->passwordField()->lineEdit(), kPassword);
        tap(page->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(!AccountManager::instance().isLogin(), 10000);
        QTRY_VERIFY(!guard);
        // Calls the API directly with the password that was right until now, so the refusal can
        // only come from the account being gone.
        const APIResult login = QCoro::waitFor(AccountAPI::login(kAnn, kPassword));
        QCOMPARE(login.ec, 400);
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("账号或密码错误"));
    }
};

QTEST_MAIN(TstE2eAccountPage)
#include "tst_e2e_account_page.moc"
