// The login page as a person uses it, against a fake server: the password login with its checks
// and remembered account, a failing first load, a reply after the page closed, the social
// buttons by system, the desktop gate, and each social flow through the scripted services.

#include "account_fixture.h"

#include "core/account/login_completion.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/loading_dialog.h"

#include <QLabel>

using namespace AccountTest;

namespace {
// Names come back in the order socialButtons() gives them, so a comparison with a list checks the
// order of the buttons as well as which ones are there.
QStringList buttonNames(const LoginPage *page)
{
    QStringList names;
    for (const SocialLoginButton *button : page->socialButtons())
        names << button->objectName();
    return names;
}

// isVisibleTo(root) asks whether a label would show if root were shown, so a label inside a hidden
// container is left out even though it was never hidden itself. Empty labels are skipped. Callers
// look texts up with contains(), so the order of the list does not matter.
QStringList visibleTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}
} // namespace

// Every test row starts from the state that init() builds: a new window, a new fake server and a
// new scripted social service. A test sets the system and the scripted answers first, then opens
// the page, then acts and compares what the server, the store and the toasts recorded.
class TstLoginPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Reset after ui in cleanup(), so the pages go away while the server they talk to still
    // exists.
    std::unique_ptr<FakeServer> server;
    // Not owned: it points into the object handed to SocialLogin::setInstance(). It may be used
    // only while that object is the installed instance, so a test that installs another one sets
    // this to null.
    FakeSocialLogin *social = nullptr;
    FakeDeviceInfo *device = nullptr;

    // Call this before openLogin(), as the tests here do, so that the page sees the chosen system
    // from its start. The default version, 16.1, lies above the iOS 13 limit for the Apple login;
    // only tests about that limit need to pass another.
    void useOs(OsKind os, const QString &version = QStringLiteral("16.1"))
    {
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = os;
        info->systemVersionText = version;
        // Taken before the move, because info is empty once setInstance() has the object.
        device = info.get();
        DeviceInfo::setInstance(std::move(info));
    }

    // Pushes a new page and runs the event loop briefly so that it can settle. The pointer is good
    // only while the page is open: a completed login closes the page, so tests stop using it after
    // that.
    LoginPage *openLogin()
    {
        auto *page = new LoginPage;
        ui->navigator()->push(page);
        QTest::qWait(1);
        return page;
    }

    // Asks the navigator instead of a page pointer, so the answer is still valid once the page has
    // been deleted.
    bool loginPageOpen() const { return pageCount<LoginPage>(ui->navigator()) > 0; }

    // A missing button marks the test as failed, but QVERIFY2 returns only from this helper; the
    // caller goes on with its next line.
    void tapSocial(LoginPage *page, const char *name)
    {
        auto *button = page->findChild<SocialLoginButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        tap(button);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so rows share no
    // window, server or recorded calls.
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        // The server must be running before the next line asks for its base URL.
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Scripts the requests that follow a successful login. A test that wants the first load to
        // fail sets another reply for one of them afterwards.
        replyFirstData(*server);
        auto fake = std::make_unique<FakeSocialLogin>();
        social = fake.get();
        // Installed before any page exists, because the page registers with the services and
        // listens to them from the time it opens.
        SocialLogin::setInstance(std::move(fake));
        device = nullptr;
    }
    void cleanup()
    {
        ui.reset();
        server.reset();
        social = nullptr;
    }

    // The e-mail row has a blank on each side to show that the account is trimmed before it is
    // sent and stored. The kind is the number expected under kLoginPlatformKey: 6 for the address,
    // 2 for the phone number.
    void passwordLoginRemembersAccountAndKind_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("kind");
        QTest::newRow("e-mail address") << " ann@example.com "
                                        << "ann@example.com" << 6;
        QTest::newRow("phone number") << "13800138000"
                                      << "13800138000" << 2;
    }
    void passwordLoginRemembersAccountAndKind()
    {
        QFETCH(QString, typed);
        QFETCH(QString, account);
        QFETCH(int, kind);
        QJsonObject data = loginData();
        // A setting placed inside the login reply; the test later reads USD back from
        // UserApiConfigs to see that the reply's settings were applied.
        data.insert(QStringLiteral("userconfigs"), QJsonObject{{QStringLiteral("basecur"), QStringLiteral("USD")}});
        server->reply(kLogin, FakeReply::envelope(data));
        // Has to exist before the login starts, or the change event would pass uncounted.
        EventCounter changes(Events::accountChange);

        LoginPage *page = openLogin();
        QCOMPARE(page->accountField()->text(), QString());
        typeInto(page->accountField(), typed);
        pressEnter(page->accountField()); // "next": the password field takes the focus
        QVERIFY(edit(page->passwordField())->hasFocus());
        // The blanks around the password are typed on purpose: the digest compared below is that
        // of "secret1" without them.
        QTest::keyClicks(edit(page->passwordField()), QStringLiteral(" secret1 "));
        tap(page->loginButton());
        // Checked straight after the tap with no wait between, so the page has to enter its
        // loading state at once and not when the request is answered.
        QVERIFY(page->isLoading());
        QVERIFY(page->loginButton()->isLoading());
        // The page closes itself on success, which makes its absence the sign that the whole
        // login, first load included, is done.
        QTRY_VERIFY(!loginPageOpen());

        // Sent: the trimmed account and the digest of the trimmed password.
        QCOMPARE(forms(*server, kLogin), (QList<QList<QPair<QString, QString>>>{
                                             {{QStringLiteral("v"), account},
                                              {QStringLiteral("pwd"), md5_encode(QStringLiteral("secret1"))}}}));
        // The first data went as the new user with the new token.
        const RecordedRequest categories = server->requestsTo(kCategories).value(0);
        // If no such request was made, value(0) gives an empty record and these comparisons fail
        // instead of reading past the list.
        QCOMPARE(categories.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(categories.header("utoken"), QByteArray("t1"));
        QVERIFY(AccountManager::instance().isLogin());
        // Comparing the whole list proves exactly one event, with the payload true.
        QCOMPARE(changes.payloads, QList<QVariant>{true});
        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), account);
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(kind));
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("USD"));

        // The next login page starts with the remembered account.
        AccountManager::instance().onLogout();
        // The logout is waited for, so that the second page opens in the logged-out state.
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QCOMPARE(openLogin()->accountField()->text(), account);
    }

    // The login request itself succeeds and only the load after it fails. The test holds that such
    // a half-finished login leaves nothing behind: no event, no token, no remembered account, and
    // a page that can be used again.
    void aFailingFirstLoadKeepsThePageUsable()
    {
        server->reply(kLogin, FakeReply::envelope(loginData()));
        server->reply(kCategories, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器内部错误")));
        EventCounter changes(Events::accountChange);
        LoginPage *page = openLogin();
        typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        typeInto(page->passwordField(), QStringLiteral("secret1"));
        tap(page->loginButton());
        // Waits for the loading state to end, since here the page must stay open and its closing
        // cannot serve as the signal.
        QTRY_VERIFY(!page->isLoading());

        QVERIFY(loginPageOpen());
        QVERIFY(!page->loginButton()->isLoading());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!AccountManager::instance().isLogin());
        // The login reply did carry a token, and the first load is sent with it, so an empty token
        // here means it was taken back after the failure.
        QVERIFY(AccountManager::instance().token().isEmpty());
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
        // Exactly one toast, the server's own text. The social logins add a second, general one in
        // the same case.
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("服务器内部错误")});

        // The page is usable: a second try goes out.
        server->reply(kCategories, FakeReply::envelope(categoryList()));
        // Nothing is typed again: the fields must still hold the account and password. The count
        // of 2 below is the failed try plus this one.
        tap(page->loginButton());
        QTRY_VERIFY(!loginPageOpen());
        QCOMPARE(server->count(kLogin), 2);
    }

    // Three starts are made, two by the button and one by Enter in the password field, and only
    // the first may reach the server. The refusal as a reply keeps the page open, so its fields
    // can still be used and the end of loading can be seen.
    void aSecondStartWhileWaitingSendsNothing()
    {
        server->reply(kLogin, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("账号或密码错误")));
        LoginPage *page = openLogin();
        typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        typeInto(page->passwordField(), QStringLiteral("secret1"));
        tap(page->loginButton());
        tap(page->loginButton());
        pressEnter(page->passwordField());
        QTRY_VERIFY(!page->isLoading());
        // Leaves time for a stray second request to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(server->count(kLogin), 1);
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("账号或密码错误")});
    }

    // A null error text means that the field is expected to show no error. The first row types
    // nine characters, "  12345  ", of which five are left after trimming, one short of the
    // minimum of six, so the length has to be measured on the trimmed password.
    void invalidFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("accountError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("five characters in blanks") << "ann@example.com"
                                                   << "  12345  " << QString() << "密码长度至少为6位";
        QTest::newRow("blank account") << "   "
                                       << "secret1"
                                       << "账号不能为空" << QString();
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "账号不能为空"
                                    << "密码长度至少为6位";
    }
    // Both fields are checked on each submit, not just up to the first error: the row with both
    // empty expects both messages together.
    void invalidFieldsSendNothing()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, accountError);
        QFETCH(QString, passwordError);
        LoginPage *page = openLogin();
        typeInto(page->accountField(), account);
        typeInto(page->passwordField(), password);
        pressEnter(page->passwordField()); // "done" submits as the button does
        QTest::qWait(50);
        QCOMPARE(page->accountField()->errorText(), accountError);
        QCOMPARE(page->passwordField()->errorText(), passwordError);
        // The error label must be visible exactly when an account error is expected, so a label
        // left showing without a text fails too.
        QVERIFY(page->accountField()->findChild<QLabel *>(QStringLiteral("accountInputError"))->isVisible() ==
                !accountError.isNull());
        // A wrong account takes the focus back from the password field, where Enter was pressed.
        if (!accountError.isNull())
            QVERIFY(edit(page->accountField())->hasFocus());
        QVERIFY(!page->isLoading());
        QVERIFY(server->requests().isEmpty());
    }

    // Of 25 characters entered, 20 stay; the field cuts the input and does not refuse it as a
    // whole.
    void thePasswordFieldTakesTwentyCharacters()
    {
        LoginPage *page = openLogin();
        typeInto(page->passwordField(), QString(25, u'p'));
        QCOMPARE(edit(page->passwordField())->text(), QString(20, u'p'));
        QCOMPARE(edit(page->passwordField())->echoMode(), QLineEdit::Password);
    }

    void aReplyAfterThePageClosedChangesNothing()
    {
        // A guarded pointer, because the page is deleted during the test; it turns null then, and
        // the wait below looks for that.
        QPointer<LoginPage> page = openLogin();
        // The handler runs when the request has arrived and before its reply is made, so the page
        // closes exactly while the login is waiting.
        server->handle(kLogin, [&](const RecordedRequest &) {
            closeRoute(page); // the user closed the page while waiting
            return FakeReply::envelope(loginData());
        });
        typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        typeInto(page->passwordField(), QStringLiteral("secret1"));
        tap(page->loginButton());
        QTRY_COMPARE(server->count(kLogin), 1);
        QTRY_VERIFY(!page);
        // Time for the late reply to be delivered; without it the checks below could pass before
        // anything had a chance to go wrong.
        QTest::qWait(100);
        QCOMPARE(server->count(kCategories), 0);
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
    }

    // The two links differ in what they hand over: the forgotten-password page receives the typed
    // account, trimmed, while registration starts with an empty field.
    void linksOpenTheVerificationPage()
    {
        LoginPage *page = openLogin();
        typeInto(page->accountField(), QStringLiteral(" ann@example.com "));
        tap(page->findChild<QWidget *>(QStringLiteral("loginForgetPassword")));
        auto *find = topPage<RegisterVerifyPage>(ui->navigator());
        QVERIFY(find);
        QCOMPARE(find->mode(), RegisterVerifyPage::Mode::FindPassword);
        QCOMPARE(find->accountField()->text(), QStringLiteral("ann@example.com"));
        // Closes the first verification page so that the login page is on top again for the second
        // link.
        closeRoute(find);

        tap(page->findChild<QWidget *>(QStringLiteral("loginRegister")));
        auto *reg = topPage<RegisterVerifyPage>(ui->navigator());
        QVERIFY(reg);
        QCOMPARE(reg->mode(), RegisterVerifyPage::Mode::Register);
        QCOMPARE(reg->accountField()->text(), QString());
    }

    // The caption for third-party login is expected here because the scripted services can
    // complete a login; with services that cannot, it is hidden.
    void screenShowsTheFormAndGreeting()
    {
        LoginPage *page = openLogin();
        const QStringList texts = visibleTexts(page);
        for (const char *text : {"登录", "嗨！", "欢迎使用Pennora", "开始登录", "忘记密码？", "注册账号", "第三方登录"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QCOMPARE(page->accountField()->label(), QStringLiteral("账号"));
        QCOMPARE(edit(page->accountField())->placeholderText(), QStringLiteral("手机号码 或 邮箱"));
        QCOMPARE(page->passwordField()->label(), QStringLiteral("密码"));
        QCOMPARE(edit(page->passwordField())->placeholderText(), QStringLiteral("请输入你的密码"));
    }

    // The two widths lie on either side of the switch: at 375 the greeting is one line, one pixel
    // wider it is two.
    void smallPhoneGreetsOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("375") << 375 << QStringList{QStringLiteral("嗨！欢迎使用Pennora")};
        QTest::newRow("376") << 376 << QStringList{QStringLiteral("嗨！"), QStringLiteral("欢迎使用Pennora")};
    }
    void smallPhoneGreetsOnOneLine()
    {
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        // Resized before the page opens; the lines are then retried until the layout has taken the
        // new width.
        ui->window.resize(width, 812);
        LoginPage *page = openLogin();
        QTRY_COMPARE(page->findChild<WelcomeGreeting *>()->lines(), lines);
    }

    // Each list is in the order of the row on screen. Only phones drop the WeChat button when
    // WeChat is not installed: the desktop rows have false there and still expect it. Android
    // offers neither Apple nor QQ.
    void socialButtonsBySystem_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("weChatInstalled");
        QTest::addColumn<QStringList>("buttons");
        const QString apple = QStringLiteral("loginApple"), weChat = QStringLiteral("loginWeChat"),
                      qq = QStringLiteral("loginQQ"), weibo = QStringLiteral("loginWeibo");
        QTest::newRow("iOS with WeChat") << int(OsKind::IOS) << true << QStringList{apple, weChat, qq, weibo};
        QTest::newRow("iOS without WeChat") << int(OsKind::IOS) << false << QStringList{apple, qq, weibo};
        QTest::newRow("Android with WeChat") << int(OsKind::Android) << true << QStringList{weChat, weibo};
        QTest::newRow("Android without WeChat") << int(OsKind::Android) << false << QStringList{weibo};
        QTest::newRow("macOS") << int(OsKind::MacOS) << false << QStringList{apple, weChat, qq, weibo};
        QTest::newRow("Linux") << int(OsKind::Linux) << false << QStringList{weChat, qq, weibo};
        QTest::newRow("Windows") << int(OsKind::Windows) << false << QStringList{weChat, qq, weibo};
    }
    void socialButtonsBySystem()
    {
        QFETCH(int, os);
        QFETCH(bool, weChatInstalled);
        QFETCH(QStringList, buttons);
        useOs(OsKind(os));
        social->weChatInstalled = weChatInstalled;
        LoginPage *page = openLogin();
        // Retried, because the WeChat button may join the row only after the page has opened.
        QTRY_COMPARE(buttonNames(page), buttons);
        // Registered with every service, asking WeChat about itself only on phones.
        QVERIFY(social->called(QStringLiteral("registerWeibo")));
        QVERIFY(social->called(QStringLiteral("registerWeChat")));
        QVERIFY(social->called(QStringLiteral("registerQQ")));
        // Compares two truth values, so it fails both when a phone does not ask and when a desktop
        // does.
        QCOMPARE(social->called(QStringLiteral("isWeChatInstalled")),
                 OsKind(os) == OsKind::IOS || OsKind(os) == OsKind::Android);
    }

    // Where no social login can complete (this desktop's services), the page shows no button
    // and no "第三方登录" caption (a tap could only fail); the hint for computers reads as a quiet
    // line where the row was, under the links and above the server's link.
    void noSocialButtonsWhereNoneCompletes()
    {
        useOs(OsKind::Linux);
        // The fake installed by init() is replaced here, which is why social is cleared on the
        // next line.
        SocialLogin::setInstance(std::make_unique<DesktopSocialLogin>());
        social = nullptr;
        LoginPage *page = openLogin();
        // Gives a button that would appear late the time to do so, so that the empty row below
        // means something.
        QTest::qWait(50);
        QVERIFY(page->socialButtons().isEmpty());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("loginSocialRow"))->isVisibleTo(page));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("loginByThirdCaption"))->isVisibleTo(page));
        QVERIFY(!visibleTexts(page).contains(QStringLiteral("第三方登录")));
        QVERIFY(page->loginButton()->isVisibleTo(page));

        QLabel *hint = page->desktopHint();
        QVERIFY(hint && hint->isVisibleTo(page));
        QCOMPARE(hint->text(), QStringLiteral("电脑端暂不支持第三方登录，可以在Pennora手机端，进入资料页，绑定邮箱后，"
                                              "再在电脑端通过邮箱登录"));
        QCOMPARE(hint->palette().color(QPalette::WindowText), buildHintTextStyle().color);
        // Positions are mapped to the page because the widgets can have different parents, whose
        // own coordinates could not be compared.
        const auto top = [page](const QWidget *w) { return w->mapTo(page, QPoint(0, 0)).y(); };
        QVERIFY(top(hint) > top(page->findChild<QWidget *>(QStringLiteral("loginRegister"))));
        QVERIFY(top(hint) < top(page->findChild<QWidget *>(QStringLiteral("loginServer"))));
        // The hint is one long sentence; it has to wrap and stay within the page instead of
        // running past its edge.
        QVERIFY(hint->wordWrap());
        QVERIFY(hint->width() <= page->width());
    }

    // Where the services complete a login, the row shows and the hint does not.
    void noHintWhereTheServicesComplete()
    {
        useOs(OsKind::Android);
        LoginPage *page = openLogin();
        QTest::qWait(50);
        QVERIFY(!page->socialButtons().isEmpty());
        // The hint label exists on a phone as well and is only hidden, so desktopHint() can be
        // used there without a null check.
        QVERIFY(!page->desktopHint()->isVisibleTo(page));
    }

    void registrationWithTheServicesUsesTheBuildSettings()
    {
        useOs(OsKind::IOS);
        openLogin();
        // The filter keeps the calls whose text contains "register". Since the whole list is
        // compared, an extra registration, a missing one or another order fails: Weibo, WeChat,
        // QQ.
        QCOMPARE(social->calls.filter(QStringLiteral("register")),
                 (QStringList{QStringLiteral("registerWeibo(%1,[],%2,%3)")
                                  .arg(QString::fromUtf8(BuildSettings::weiboAppKey),
                                       QString::fromUtf8(BuildSettings::weiboUniversalLink),
                                       QString::fromUtf8(BuildSettings::weiboRedirectUrl)),
                              QStringLiteral("registerWeChat(%1,%2)")
                                  .arg(QString::fromUtf8(BuildSettings::weChatAppId),
                                       QString::fromUtf8(BuildSettings::weChatUniversalLink)),
                              QStringLiteral("registerQQ(%1)").arg(QString::fromUtf8(BuildSettings::qqAppId))}));
        QVERIFY(social->calls.contains(QStringLiteral("setQQPermissionGranted(1)")));
    }

    // On a desktop whose services could complete a login, the WeChat, QQ and Weibo buttons
    // still show the hint first and start nothing.
    void desktopGateStartsNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("WeChat") << "loginWeChat";
        QTest::newRow("QQ") << "loginQQ";
        QTest::newRow("Weibo") << "loginWeibo";
    }
    void desktopGateStartsNothing()
    {
        QFETCH(QString, button);
        useOs(OsKind::Windows);
        LoginPage *page = openLogin();
        tapSocial(page, qPrintable(button));
        // Guarded, because the route may be deleted when its dialog closes; further down, either a
        // null pointer or a closed route counts as closed.
        QPointer<Route> top = ui->navigator()->topModal();
        QVERIFY(top);
        auto *dialog = qobject_cast<PNDialogReact *>(top->widget());
        QVERIFY(dialog);
        const QStringList texts = visibleTexts(dialog);
        QVERIFY(texts.contains(QStringLiteral("提示")));
        QVERIFY(texts.contains(QStringLiteral("电脑端暂不支持第三方登录，可以在Pennora手机端，进入资料页，绑定邮箱后，"
                                              "再在电脑端通过邮箱登录")));
        // The hint only informs, so it has a confirm button and no way to cancel.
        QVERIFY(!dialog->cancelButton());
        tap(dialog->confirmButton());
        QTRY_VERIFY(!top || !top->isOpen());
        QTest::qWait(50);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());
        QVERIFY(loginPageOpen());
        QVERIFY(!social->called(QStringLiteral("requestWeChatAuth")));
        QVERIFY(!social->called(QStringLiteral("requestQQLogin")));
        QVERIFY(!social->called(QStringLiteral("requestWeiboAuth")));
    }

    // Taps all three buttons on the same page, one after another, to show that the hint comes up
    // every time and not just for the first tap. The dialogs are closed through the route, without
    // their button.
    void desktopGateWithTheDouble()
    {
        useOs(OsKind::Windows);
        LoginPage *page = openLogin();
        for (const char *name : {"loginWeChat", "loginQQ", "loginWeibo"}) {
            tapSocial(page, name);
            QVERIFY(ui->navigator()->topModal());
            ui->navigator()->topModal()->close();
        }
        // Looks at the start of every recorded call, so a request to any service would be caught,
        // not only those named in the test above.
        for (const QString &call : social->calls)
            QVERIFY2(!call.startsWith(QStringLiteral("request")), qPrintable(call));
    }

    // The test plays the service's part: it emits the answers itself, and the page reacts as it
    // would to a real one.
    void weChatLogin()
    {
        useOs(OsKind::Android);
        // An account remembered from an earlier password login; the last line checks that the
        // WeChat login removed it.
        KV::saveSysString(LoginCompletion::kLoginAccountKey, QStringLiteral("old@example.com"));
        server->reply(QStringLiteral("account/loginwx"), FakeReply::envelope(loginData()));
        LoginPage *page = openLogin();
        // The button is offered only once the page knows that WeChat is installed, so the tap has
        // to wait for that.
        QTRY_VERIFY(page->isWeChatOffered());
        tapSocial(page, "loginWeChat");
        QVERIFY(social->calls.contains(QStringLiteral("requestWeChatAuth(snsapi_userinfo,auth)")));

        // A refused or empty answer is ignored.
        Q_EMIT social->weChatAuthResponse({-2, QString()});
        // A code of zero alone is not enough: without an authorisation code there is nothing to
        // send, and the page stays quiet, with no toast.
        Q_EMIT social->weChatAuthResponse({0, QString()});
        QTest::qWait(50);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());

        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("wx-code-1")});
        // Checked right after the signal, so the loading dialog must be up before the server has
        // answered.
        QVERIFY(qobject_cast<LoadingDialog *>(ui->navigator()->topModal()->widget()));
        QTRY_VERIFY(!loginPageOpen());
        QCOMPARE(forms(*server, QStringLiteral("account/loginwx")),
                 (QList<QList<QPair<QString, QString>>>{{{QStringLiteral("wxcode"), QStringLiteral("wx-code-1")}}}));
        QVERIFY(!ui->navigator()->topModal());
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(7));
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
    }

    // No button is tapped: the page listens from the time it opens, so an answer reaches it
    // without one. Two toasts are expected in this order, the server's reason and then the page's
    // general message.
    void weChatRefusedByTheServer()
    {
        useOs(OsKind::IOS);
        server->reply(QStringLiteral("account/loginwx"),
                      FakeReply::envelope(QJsonObject(), 400, QStringLiteral("微信授权已过期")));
        openLogin();
        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("wx-code-1")});
        QTRY_COMPARE(ui->env.toasts().texts(),
                     (QStringList{QStringLiteral("微信授权已过期"), QStringLiteral("微信 登录失败，请稍后重试")}));
        QVERIFY(!ui->navigator()->topModal());
        QVERIFY(loginPageOpen());
    }

    // The age is counted back from a fixed clock. A lifetime of 7200 s is 7,200,000 ms, so a token
    // of exactly that age already counts as expired and is not sent. The failed row has a fresh
    // token, which leaves the result code as the only reason to refuse it.
    void qqLogin_data()
    {
        QTest::addColumn<int>("ret");
        QTest::addColumn<qint64>("ageMs"); // of the token, which lives 7200 s
        QTest::addColumn<bool>("sent");
        QTest::newRow("fresh token") << 0 << qint64(1000) << true;
        QTest::newRow("token at its end") << 0 << qint64(7200 * 1000) << false;
        QTest::newRow("failed") << -1 << qint64(1000) << false;
    }
    void qqLogin()
    {
        QFETCH(int, ret);
        QFETCH(qint64, ageMs);
        QFETCH(bool, sent);
        useOs(OsKind::IOS);
        // With the clock fixed, the token times are exact: 1699999999000 for the fresh token and
        // 1699992800000 for the one at its end.
        Clock::setNowMs(1700000000000);
        server->reply(QStringLiteral("account/bind"), FakeReply::envelope(loginData()));
        LoginPage *page = openLogin();
        tapSocial(page, "loginQQ");
        QVERIFY(social->calls.contains(QStringLiteral("requestQQLogin(get_simple_userinfo)")));
        Q_EMIT social->qqLoginResponse(
            {ret, QStringLiteral("open-1"), QStringLiteral("qq-token"), 7200, Clock::nowMs() - ageMs});
        if (!sent) {
            QTRY_COMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("QQ 登录失败，请稍后重试")});
            QVERIFY(server->requests().isEmpty());
            QVERIFY(loginPageOpen());
            return;
        }
        QTRY_VERIFY(!loginPageOpen());
        QCOMPARE(
            forms(*server, QStringLiteral("account/bind")),
            (QList<QList<QPair<QString, QString>>>{{{QStringLiteral("pt"), QStringLiteral("5")},
                                                    {QStringLiteral("ptuid"), QStringLiteral("open-1")},
                                                    {QStringLiteral("access_token"), QStringLiteral("qq-token")}}}));
        // The stored kind is the same number as the "pt" value sent to the server.
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(5));
    }

    // The service's own error text is shown when there is one; an empty text falls back to the
    // general message.
    void qqThatCannotStart_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with its text") << "QQ 未安装"
                                       << "QQ 未安装";
        QTest::newRow("without text") << ""
                                      << "QQ 登录失败，请稍后重试";
    }
    void qqThatCannotStart()
    {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        useOs(OsKind::IOS);
        social->qqStart = QQLoginStart{false, error};
        LoginPage *page = openLogin();
        tapSocial(page, "loginQQ");
        // Compared without waiting: a login that cannot start must show its toast within the tap
        // itself.
        QCOMPARE(ui->env.toasts().texts(), QStringList{shown});
    }

    // Cancelling has its own message, while another error code gives the general failure text. A
    // null toast marks the row that logs in.
    void weiboLogin_data()
    {
        QTest::addColumn<int>("errCode");
        QTest::addColumn<QString>("toast"); // null: logged in
        QTest::newRow("authorised") << 0 << QString();
        QTest::newRow("cancelled") << -1 << "微博登录取消";
        QTest::newRow("failed") << -3 << "微博 登录失败，请稍后重试";
    }
    void weiboLogin()
    {
        QFETCH(int, errCode);
        QFETCH(QString, toast);
        useOs(OsKind::Android);
        server->reply(QStringLiteral("account/bind"), FakeReply::envelope(loginData()));
        LoginPage *page = openLogin();
        tapSocial(page, "loginWeibo");
        QVERIFY(social->calls.contains(QStringLiteral("requestWeiboAuth(%1,[],%2)")
                                           .arg(QString::fromUtf8(BuildSettings::weiboAppKey),
                                                QString::fromUtf8(BuildSettings::weiboRedirectUrl))));
        // The user id and token are filled in for the failing rows too, so the error code alone
        // has to stop the login.
        Q_EMIT social->weiboAuthResponse({errCode, QStringLiteral("wb-1"), QStringLiteral("wb-token")});
        if (!toast.isNull()) {
            QTRY_COMPARE(ui->env.toasts().texts(), QStringList{toast});
            QVERIFY(server->requests().isEmpty());
            return;
        }
        QTRY_VERIFY(!loginPageOpen());
        QCOMPARE(
            forms(*server, QStringLiteral("account/bind")),
            (QList<QList<QPair<QString, QString>>>{{{QStringLiteral("pt"), QStringLiteral("3")},
                                                    {QStringLiteral("ptuid"), QStringLiteral("wb-1")},
                                                    {QStringLiteral("access_token"), QStringLiteral("wb-token")}}}));
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(3));
    }

    // The bind request succeeds and the load after it fails. Unlike the password login, which
    // shows only the server's text, this flow adds its own message as a second toast.
    void weiboFirstLoadFails()
    {
        useOs(OsKind::Android);
        server->reply(QStringLiteral("account/bind"), FakeReply::envelope(loginData()));
        server->reply(kCategories, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器内部错误")));
        openLogin();
        Q_EMIT social->weiboAuthResponse({0, QStringLiteral("wb-1"), QStringLiteral("wb-token")});
        QTRY_COMPARE(ui->env.toasts().texts(),
                     (QStringList{QStringLiteral("服务器内部错误"), QStringLiteral("微博 登录失败，请稍后重试")}));
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(loginPageOpen());
    }

    // The version limit holds for iOS alone: macOS 10.15.7 proceeds although its number is below
    // 13. The row "13.0" is the lowest version let through here, and "16" shows that a version
    // without a dot is read correctly.
    void appleLogin_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("iOS 12.5.1") << int(OsKind::IOS) << "12.5.1" << false;
        QTest::newRow("iOS 13.0") << int(OsKind::IOS) << "13.0" << true;
        QTest::newRow("iOS 16") << int(OsKind::IOS) << "16" << true;
        QTest::newRow("macOS") << int(OsKind::MacOS) << "10.15.7" << true;
    }
    void appleLogin()
    {
        QFETCH(int, os);
        QFETCH(QString, version);
        QFETCH(bool, proceeds);
        useOs(OsKind(os), version);
        // The last member, the given name, is left null and must be sent as a JSON null, not as an
        // empty string or a missing key.
        social->appleCredential =
            AppleIdCredential{QStringLiteral("apple-1"), QStringLiteral("auth-1"), QStringLiteral("id-token"), {}};
        server->reply(QStringLiteral("account/loginapple"), FakeReply::envelope(loginData()));
        LoginPage *page = openLogin();
        tapSocial(page, "loginApple");
        if (!proceeds) {
            // No wait is needed: the refusal comes within the tap, before the service is asked for
            // a credential.
            QCOMPARE(ui->env.toasts().texts(),
                     QStringList{QStringLiteral("请升级到 iOS 13 及以上才可以使用 Apple 登录")});
            QVERIFY(!social->called(QStringLiteral("requestAppleIdCredential")));
            QTest::qWait(50);
            QVERIFY(server->requests().isEmpty());
            return;
        }
        QTRY_VERIFY(!loginPageOpen());
        QVERIFY(social->calls.contains(QStringLiteral("requestAppleIdCredential(fullName)")));
        // Compared as text, not as parsed JSON, so the order of the keys and the compact form
        // without blanks are part of what is checked.
        QCOMPARE(server->requestsTo(QStringLiteral("account/loginapple")).value(0).formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"userIdentifier":"apple-1","authorizationCode":"auth-1",)"
                                R"("identityToken":"id-token","givenName":null})"));
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(10));
    }

    // In the cancelled row the fake is given no credential, so the flow ends before any request
    // and the reply scripted for it is never used.
    void appleFailures_data()
    {
        QTest::addColumn<bool>("credential");
        QTest::addColumn<int>("ec");
        QTest::newRow("cancelled") << false << 200;
        QTest::newRow("refused by the server") << true << 400;
    }
    void appleFailures()
    {
        QFETCH(bool, credential);
        QFETCH(int, ec);
        useOs(OsKind::MacOS);
        if (credential)
            social->appleCredential = AppleIdCredential{QStringLiteral("apple-1"), QStringLiteral("auth-1"),
                                                        QStringLiteral("id-token"), QStringLiteral("Ann")};
        server->reply(QStringLiteral("account/loginapple"),
                      FakeReply::envelope(QJsonObject(), ec, QStringLiteral("无效")));
        LoginPage *page = openLogin();
        tapSocial(page, "loginApple");
        // Uses contains() because the row refused by the server may show the server's text as well
        // as this message.
        QTRY_VERIFY(ui->env.toasts().texts().contains(QStringLiteral("登录失败，请稍后重试")));
        QCOMPARE(server->count(QStringLiteral("account/loginapple")), credential ? 1 : 0);
        QVERIFY(!ui->navigator()->topModal());
        QVERIFY(loginPageOpen());
    }

    // The three answers are complete and fresh, so on an open page each would start a login. After
    // the close they must find no listener, since one left behind would act for a deleted page.
    void closingThePageEndsTheSubscriptions()
    {
        useOs(OsKind::Android);
        LoginPage *page = openLogin();
        closeRoute(page);
        // The signals may go out only once the page has left the navigator; sent earlier, they
        // could still reach a page that is closing.
        QTRY_VERIFY(!loginPageOpen());
        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("wx-code-1")});
        Q_EMIT social->weiboAuthResponse({0, QStringLiteral("wb-1"), QStringLiteral("t")});
        Q_EMIT social->qqLoginResponse({0, QStringLiteral("q"), QStringLiteral("t"), 7200, Clock::nowMs()});
        QTest::qWait(50);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }
};

// Supplies main() with an application object and runs the slots above. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order
// to link.
QTEST_MAIN(TstLoginPage)
#include "tst_login_page.moc"
