// Offscreen pictures of the login page, the verification page (register and bind), the profile
// page, the set-password page and the login tips, at 1200×700 and 375×812, light and dark; the
// login page of a desktop, where no social login can complete, at 1280×800 and 760×560.
// The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.

#include "account_fixture.h"

#include "platform/social_login.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_page.h"
#include "ui/account/login_tips_widget.h"
#include "ui/account/register_info_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/account/set_pwd_page.h"

#include <QVBoxLayout>

using namespace AccountTest;

class TstAccountScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene :
                     {"login", "login_errors", "verify_register", "verify_bind", "profile", "set_password", "tips"})
                    QTest::addRow("%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
        // The login page of this system, where no social login can complete, in the window's
        // desktop sizes.
        for (const QSize size : {QSize(1280, 800), QSize(760, 560)})
            QTest::addRow("login_desktop_%dx%d_light", size.width(), size.height())
                << false << QStringLiteral("login_desktop") << size;
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        UiFixture ui(size, dark);
        pinAvatars({4});
        // A phone's set of social buttons, from the scripted services.
        auto social = std::make_unique<FakeSocialLogin>();
        social->completes = scene != u"login_desktop";
        SocialLogin::setInstance(std::move(social));

        if (scene == u"login_desktop") {
            auto *page = new LoginPage;
            ui.navigator()->push(page);
            page->setAccount(QStringLiteral("ann@example.com"));
        } else if (scene == u"login" || scene == u"login_errors") {
            auto *page = new LoginPage;
            ui.navigator()->push(page);
            if (scene == u"login_errors") {
                typeInto(page->accountField(), QStringLiteral("ann@example.com"));
                typeInto(page->passwordField(), QStringLiteral("123"));
                tap(page->loginButton());
            } else {
                page->setAccount(QStringLiteral("ann@example.com"));
            }
        } else if (scene == u"verify_register") {
            auto *page = new RegisterVerifyPage(RegisterVerifyPage::Mode::Register, QStringLiteral("ann@example.com"));
            ui.navigator()->push(page);
        } else if (scene == u"verify_bind") {
            auto *page = new RegisterVerifyPage(RegisterVerifyPage::Mode::BindEmail);
            ui.navigator()->push(page);
            typeInto(page->accountField(), QStringLiteral("ann@example.com"));
            page->codeField()->validate(); // the error under the empty code field
        } else if (scene == u"profile") {
            auto *page = new RegisterInfoPage(QStringLiteral("ann@example.com"), QStringLiteral("482913"));
            ui.navigator()->push(page);
            typeInto(page->nicknameField(), QStringLiteral("Ann"));
        } else if (scene == u"set_password") {
            ui.navigator()->push(
                new SetPwdPage(SetPwdPage::Mode::Reset, QStringLiteral("ann@example.com"), QStringLiteral("482913")));
        } else {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(buildLoginTips(page));
            column->addWidget(new LoginTipsWidget, 1);
            ui.navigator()->push(page);
        }
        QTest::qWait(60); // the avatar picture comes from the image cache on the event loop
        const QImage shot = saveWindowShot(ui.window);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), ui.window.size() * shot.devicePixelRatio());
        RandomAvatarGenerator::setNumberSourceForTests({});
    }
};

QTEST_MAIN(TstAccountScreenshots)
#include "tst_account_screenshots.moc"
