// Offscreen pictures of the account page (an e-mail and a phone user), its nickname dialog, the
// avatar view folded and unfolded, the three deletion pages and the login-device list with its
// tips, at 1200×700 and 375×812, light and dark. The pictures go to $PENNORA_SCREENSHOT_DIR,
// else to "screenshots" beside the test.

#include "account_page_fixture.h"

#include "ui/account/account_info_page.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/delete/delete_account_by_auth.h"
#include "ui/account/delete/delete_account_by_pwd.h"
#include "ui/account/delete/delete_accoutn_step1.h"
#include "ui/account/loginrecord/login_record_manage_page.h"

using namespace AccountPageTest;

// Runs one data-driven test that brings a page into a chosen state against a fake server and
// captures the window. Each row gives a theme, a scene and a window size. The body first sets the
// host, the avatar, the device id and the logged-in user, then branches on the scene to push a
// page and drive it, and the branches meet again at a common wait and capture. The picture is only
// checked for existing and for its pixel size, so its looks have to be judged by eye.
class TstAccountPageScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two sizes, two themes and nine scenes give 36 rows, tagged like nickname_375x812_dark. A
    // scene added here needs its own branch in scenes(), since an unknown name falls into the last
    // else and shows the login records.
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene : {"account_email", "account_phone", "nickname", "avatar_unfolded", "delete_risk",
                                          "delete_password", "delete_auth", "login_records", "login_record_tips"})
                    QTest::addRow("%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        UiFixture ui(size, dark);
        FakeServer server;
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        useSocialDouble();
        pinAvatars({4});
        // The same text is the deviceid of the first login record below; it is stored before
        // getDeviceID() is called.
        KV::saveSysString(QStringLiteral("local_device_id"), QStringLiteral("this-device"));
        Configs::getDeviceID();
        const bool phoneUser = scene == u"account_phone" || scene == u"delete_auth";
        TestProfile profile{.platform = phoneUser ? 2 : 6,
                      .email = phoneUser ? QString() : QStringLiteral("ann@example.com"),
                      .phone = QStringLiteral("13800138000"),
                      .avatar = RandomAvatarGenerator::builtInAddress(4)};
        // delete_auth counts as a phone user above, so it keeps the empty e-mail while its
        // platform changes from 2 to 3. This must happen before logInAs() takes the profile.
        if (scene == u"delete_auth")
            profile.platform = 3;
        QVERIFY(logInAs(userJson(profile)));

        if (scene.startsWith(u"account") || scene == u"nickname" || scene == u"avatar_unfolded") {
            auto *page = new AccountInfoPage;
            ui.navigator()->push(page);
            // Nothing on the page is tapped until it reports itself ready; the two account scenes
            // need no further step.
            QTRY_VERIFY(page->isReady());
            if (scene == u"nickname") {
                tap(page->row("accountNicknameRow"));
                QTRY_VERIFY(topModal(ui.navigator()));
            } else if (scene == u"avatar_unfolded") {
                tap(page->avatarView()->avatarView());
            }
        } else if (scene == u"delete_risk") {
            ui.navigator()->push(new DeleteAccoutnStep1);
        } else if (scene == u"delete_password") {
            auto *page = new DeleteAccountByPwd;
            ui.navigator()->push(page);
            QTest::qWait(10);
            QTest::mouseClick(page->passwordField()->lineEdit(), Qt::LeftButton);
            QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("secret1"));
        } else if (scene == u"delete_auth") {
            ui.navigator()->push(new DeleteAccountByAuth);
        } else {
            // The records below all pass 0 for iscurrent, so only the deviceid can tie one of them
            // to this device. The time is built as local time, so its epoch value depends on the
            // machine's time zone.
            const auto record = [](qint64 id, const char *device, const char *name, int current) {
                return QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("deviceid"), QString::fromLatin1(device)},
                                   {QStringLiteral("name"), QString::fromUtf8(name)},
                                   {QStringLiteral("time"), QDateTime(QDate(2024, 3, 8), QTime(9, 41)).toSecsSinceEpoch()},
                                   {QStringLiteral("iscurrent"), current}};
            };
            // The reply is in place before the page is pushed, and the wait for three rows keeps
            // the tips tap and the picture from coming while the list is still empty.
            server.reply(kRecords,
                         FakeReply::envelope(QJsonObject{
                             {QStringLiteral("list"), QJsonArray{record(1, "this-device", "Linux 桌面", 0),
                                                                 record(2, "phone", "iPhone 15", 0),
                                                                 record(3, "tablet", "小米平板 6", 0)}}}));
            auto *page = new LoginRecordManagePage;
            ui.navigator()->push(page);
            QTRY_COMPARE(page->rows().size(), 3);
            if (scene == u"login_record_tips") {
                tap(page->tipsAction());
                QTRY_VERIFY(topModal(ui.navigator()));
            }
        }
        QTest::qWait(300); // sheets and dialogs open with an animation; the avatar comes from the cache
        const QImage shot = saveWindowShot(ui.window);
        QVERIFY(!shot.isNull());
        // The image is measured in device pixels: at a ratio of 2, a 375×812 window must give
        // 750×1624.
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
        RandomAvatarGenerator::setNumberSourceForTests({});
    }
};

QTEST_MAIN(TstAccountPageScreenshots)
#include "tst_account_page_screenshots.moc"
