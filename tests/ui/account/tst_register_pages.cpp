// The verification-code page in its four modes, the profile page of a registration and the
// set-password page, as a person uses them against a fake server: code requests, the Next
// step, registration, binding and password reset; and the avatar view of the profile page.

#include "account_fixture.h"

#include "core/account/login_completion.h"
#include "core/kv/kv.h"
#include "pennora/build_settings.h"
#include "ui/account/account_widgets.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/login_page.h"
#include "ui/account/register_info_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/account/set_pwd_page.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/activity_indicator.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>

using namespace AccountTest;
using Mode = RegisterVerifyPage::Mode;

namespace {
const QString kGetCode = QStringLiteral("account/getverifycode");
const QString kRegister = QStringLiteral("account/register");
const QString kBind = QStringLiteral("account/bindaccount");
const QString kSetPwd = QStringLiteral("account/setpwd");
const QString kEmptyDigest = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// Every reply to a code request carries this value under "v". It is distinctive enough for
// nothingSecretReachesTheLog() to search for it in the log lines.
const QString kCheckValue = QStringLiteral("0f3c9a7e5b21d4c8a6e0f1b2c3d4e5f6");

QJsonObject checkValue()
{
    return QJsonObject{{QStringLiteral("v"), kCheckValue}};
}

// A message handler is a plain function that cannot capture anything, so the lines are kept in a
// static list. The list lives through the whole run and has to be cleared before use.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

// While this is installed, messages are stored instead of printed. Type and context are dropped,
// since the test searches the text alone.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged() << message;
}

// Every message of every category, whatever the logging rules of the run say.
void enableAllMessages(QLoggingCategory *category)
{
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        category->setEnabled(type, true);
}
} // namespace

// The server answers code requests from init() on; a test adds the other replies it needs, or
// replaces that one. The pages send through the real API code, so the tests check both what is on
// the screen and the form that arrived.
class TstRegisterPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // The account is the text the page starts with, as when the login page hands over what was
    // typed there.
    RegisterVerifyPage *openVerify(Mode mode, const QString &account = QString())
    {
        auto *page = new RegisterVerifyPage(mode, account);
        ui->navigator()->push(page);
        QTest::qWait(1);
        return page;
    }

    // Types the account, asks for a code and waits for the reply.
    void askCode(RegisterVerifyPage *page, const QString &account)
    {
        // The request starts within the tap, so isRequesting() is already true when the wait
        // begins. On a timeout the macro returns from this helper only, and the calling test goes
        // on with its own checks.
        typeInto(page->accountField(), account);
        tap(page->getCodeButton());
        QTRY_VERIFY(!page->isRequesting());
    }

    // Makes a session without the login page: the user and the token are set first, then
    // afterLogin() finishes the login. waitFor runs the event loop meanwhile, so the session is
    // complete when this returns.
    void logInAs(const QJsonObject &userJson)
    {
        AccountManager &session = AccountManager::instance();
        QVERIFY(session.onPreLogin(User::fromJson(userJson), QStringLiteral("t1")));
        QVERIFY(QCoro::waitFor(session.afterLogin()));
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        server->reply(kGetCode, FakeReply::envelope(checkValue()));
        // Fixes the random pictures in order: the first one drawn is 3, the next 5, then 2. The
        // avatar tests below name these numbers.
        pinAvatars({3, 5, 2});
    }
    void cleanup()
    {
        // The source is static, so it would stay pinned for whatever runs next.
        RandomAvatarGenerator::setNumberSourceForTests({});
        ui.reset();
        server.reset();
    }

    void screenByMode_data()
    {
        // Only registration greets the user, and only finding a password takes either kind of
        // account, as its label says. The given account must be in the field in each mode.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accountLabel");
        QTest::addColumn<bool>("greeting");
        QTest::newRow("register") << int(Mode::Register) << "注册账号"
                                  << "邮箱" << true;
        QTest::newRow("find password") << int(Mode::FindPassword) << "找回密码"
                                       << "手机号码 或 邮箱" << false;
        QTest::newRow("bind phone") << int(Mode::BindPhone) << "绑定手机"
                                    << "手机号码" << false;
        QTest::newRow("bind e-mail") << int(Mode::BindEmail) << "绑定邮箱"
                                     << "邮箱" << false;
    }
    void screenByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, accountLabel);
        QFETCH(bool, greeting);
        RegisterVerifyPage *page = openVerify(Mode(mode), QStringLiteral("ann@example.com"));
        QCOMPARE(page->title(), title);
        QCOMPARE(page->accountField()->label(), accountLabel);
        QCOMPARE(page->accountField()->text(), QStringLiteral("ann@example.com"));
        QCOMPARE(page->codeField()->label(), QStringLiteral("验证码"));
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("greetingHi")).size() == 1, greeting);
        QVERIFY(edit(page->accountField())->hasFocus());
        QVERIFY(page->getCodeButton()->isVisible());
        // Next stays hidden until a code request has been answered with success.
        QVERIFY(!page->nextButton()->isVisible());
    }

    void codeRequestSendsThePurposeOfTheMode_data()
    {
        QTest::addColumn<int>("mode");
        // t is the purpose of the code in text form, as it stands in the form sent. Both bind
        // modes send 3.
        QTest::addColumn<QString>("t");
        QTest::newRow("register") << int(Mode::Register) << "1";
        QTest::newRow("find password") << int(Mode::FindPassword) << "2";
        QTest::newRow("bind phone") << int(Mode::BindPhone) << "3";
        QTest::newRow("bind e-mail") << int(Mode::BindEmail) << "3";
    }
    void codeRequestSendsThePurposeOfTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, t);
        RegisterVerifyPage *page = openVerify(Mode(mode));
        // Binding a phone refuses an e-mail address before anything is sent, so that mode needs a
        // number here.
        const QString account =
            Mode(mode) == Mode::BindPhone ? QStringLiteral("13800138000") : QStringLiteral("ann@example.com");
        // The blanks round the account must not reach the server; the form below expects the
        // trimmed text.
        typeInto(page->accountField(), QStringLiteral(" ") + account + QStringLiteral(" "));
        tap(page->getCodeButton());
        // While the request runs the indicator stands where the button was.
        QVERIFY(page->isRequesting());
        QVERIFY(page->requestIndicator()->isVisible());
        QVERIFY(!page->getCodeButton()->isVisible());
        QTRY_VERIFY(!page->isRequesting());
        // The comparison covers the number of requests, the order of the fields and their values
        // at once: exactly one request with v first and t second.
        QCOMPARE(forms(*server, kGetCode),
                 (QList<QList<QPair<QString, QString>>>{{{QStringLiteral("v"), account}, {QStringLiteral("t"), t}}}));
        QVERIFY(page->getCodeButton()->isVisible());
        QVERIFY(page->nextButton()->isVisible());
    }

    void aSecondRequestWhileOneRunsSendsNothing()
    {
        RegisterVerifyPage *page = openVerify(Mode::Register);
        typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        tap(page->getCodeButton());
        // The button is hidden while a request runs, so a mouse tap could not reach it. Calling
        // its click directly goes past that, and the page itself has to refuse the second request.
        QMetaObject::invokeMethod(page->getCodeButton(), "click"); // the hidden button, by a shortcut
        QTRY_VERIFY(!page->isRequesting());
        // Gives a wrongly sent second request time to arrive before the requests are counted.
        QTest::qWait(50);
        QCOMPARE(server->count(kGetCode), 1);

        // A new request hides Next until its reply.
        server->reply(kGetCode,
                      FakeReply::envelope(QJsonObject(), 429, QStringLiteral("验证码发送过于频繁，请一分钟后再试")));
        tap(page->getCodeButton());
        // Next was visible from the first, successful request. It has to go at once when a new
        // request starts, and the check after the refusal shows that the earlier success does not
        // bring it back.
        QVERIFY(!page->nextButton()->isVisible());
        QTRY_VERIFY(!page->isRequesting());
        QVERIFY(!page->nextButton()->isVisible());
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码发送过于频繁，请一分钟后再试")});
    }

    void requestRefusals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("toast"); // null: the request goes out
        QTest::newRow("no account") << int(Mode::Register) << "   "
                                    << "请输入账号";
        QTest::newRow("bind e-mail, @ first") << int(Mode::BindEmail) << "@example.com"
                                              << "请输入正确的邮箱";
        QTest::newRow("bind e-mail, no @") << int(Mode::BindEmail) << "13800138000"
                                           << "请输入正确的邮箱";
        QTest::newRow("bind e-mail, address") << int(Mode::BindEmail) << "a@b" << QString();
        QTest::newRow("bind phone, address") << int(Mode::BindPhone) << "ann@example.com"
                                             << "请输入正确的手机号";
        // Here the "@" is the first character, so the text does not count as an e-mail address and
        // the phone mode lets it through to the server.
        QTest::newRow("bind phone, @ first") << int(Mode::BindPhone) << "@13800138000" << QString();
        QTest::newRow("bind phone, number") << int(Mode::BindPhone) << "13800138000" << QString();
    }
    void requestRefusals()
    {
        QFETCH(int, mode);
        QFETCH(QString, account);
        QFETCH(QString, toast);
        RegisterVerifyPage *page = openVerify(Mode(mode));
        typeInto(page->accountField(), account);
        tap(page->getCodeButton());
        QTRY_VERIFY(!page->isRequesting());
        QTest::qWait(20);
        // A null toast in the table stands for an accepted account: one request and no message. A
        // refused account gives no request and exactly one toast.
        QCOMPARE(server->count(kGetCode), toast.isNull() ? 1 : 0);
        QCOMPARE(ui->env.toasts().texts(), toast.isNull() ? QStringList() : QStringList{toast});
        QVERIFY(page->getCodeButton()->isVisible());
    }

    void nextRefusesWhatNoCodeWasSentFor_data()
    {
        // A code is good only for the account it was asked for. The first row never asked, the
        // second changes the account afterwards, and both get the same toast. The third has a
        // matching account but a blank code, which is an error at the field and not a toast.
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("typedAfter"); // null: the account stays
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("codeError");
        QTest::newRow("no code asked") << false << QString() << "123456"
                                       << "验证码错误" << QString();
        QTest::newRow("account changed after the code came") << true << "bob@example.com"
                                                             << "123456"
                                                             << "验证码错误" << QString();
        QTest::newRow("empty code") << true << QString() << "  " << QString() << "验证码不能为空";
    }
    void nextRefusesWhatNoCodeWasSentFor()
    {
        QFETCH(bool, ask);
        QFETCH(QString, typedAfter);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        QFETCH(QString, codeError);
        RegisterVerifyPage *page = openVerify(Mode::Register);
        if (ask)
            askCode(page, QStringLiteral("ann@example.com"));
        else
            typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        if (!typedAfter.isNull())
            typeInto(page->accountField(), typedAfter);
        typeInto(page->codeField(), code);
        // Refusals happen inside this call without a request, so the error and the toast can be
        // compared right away.
        pressEnter(page->codeField()); // "done" runs Next
        QCOMPARE(page->codeField()->errorText(), codeError);
        QCOMPARE(ui->env.toasts().texts(), toast.isNull() ? QStringList() : QStringList{toast});
        QCOMPARE(topPage<RegisterVerifyPage>(ui->navigator()), page);
        QCOMPARE(server->count(kRegister), 0);
    }

    void cannotGetCodeShowsTheSupportMessage()
    {
        RegisterVerifyPage *page = openVerify(Mode::Register);
        tap(page->cannotGetCodeLink());
        auto *dialog = qobject_cast<PNDialogReact *>(ui->navigator()->topModal()->widget());
        QVERIFY(dialog);
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("提示")));
        QVERIFY(texts.contains(QString::fromUtf8(BuildSettings::supportMessengerMessage)));
        // The dialog only informs, so it has no cancel button.
        QVERIFY(!dialog->cancelButton());
    }

    // Login page → verification page → profile page; all three close on the new session.
    void registrationLogsTheNewUserIn()
    {
        // The reply must be set before the last step, because the login is built from what the
        // server returns: user u7 and token t7, not from anything typed.
        server->reply(kRegister, FakeReply::envelope(loginData(QStringLiteral("u7"), QStringLiteral("t7"))));
        // The counter has to listen before the login happens, or it would miss the event.
        EventCounter changes(Events::accountChange);
        ui->navigator()->push(new LoginPage);
        RegisterVerifyPage *verify = openVerify(Mode::Register);
        // Account and code are typed with blanks round them. The request and the stored login
        // account below must both have them trimmed.
        askCode(verify, QStringLiteral(" ann@example.com "));
        typeInto(verify->codeField(), QStringLiteral(" 482913 "));
        tap(verify->nextButton());

        // In this mode Next sends nothing, so the profile page is on top right after the tap and
        // no wait is needed.
        auto *profile = topPage<RegisterInfoPage>(ui->navigator());
        QVERIFY(profile);
        QTRY_VERIFY(edit(profile->nicknameField())->hasFocus());
        // The random avatar shown at the start was reported; a new one replaces it.
        QCOMPARE(profile->avatar(), std::optional<QString>(RandomAvatarGenerator::builtInAddress(3)));
        tap(profile->avatarWidget()->randomButton());
        // 5 is the second pinned number. The request below must carry this picture and not the
        // first one, 3.
        QCOMPARE(profile->avatar(), std::optional<QString>(RandomAvatarGenerator::builtInAddress(5)));

        QTest::keyClicks(edit(profile->nicknameField()), QStringLiteral(" Ann "));
        typeInto(profile->passwordField(), QStringLiteral(" secret1 "));
        tap(profile->doneButton());
        QVERIFY(profile->isLoading());
        // One page is left, the one below the login page. The login, verification and profile
        // pages all have to be gone.
        QTRY_VERIFY(ui->navigator()->pages().size() == 1);

        const QString sent = server->requestsTo(kRegister).value(0).formValue(QStringLiteral("v"));
        // The whole profile travels as one JSON text in the field v. The key order and the string
        // "1" for gender are part of the comparison, and the password appears only as the digest
        // of its trimmed text.
        QCOMPARE(sent, QStringLiteral(R"({"name":"Ann","gender":"1","pwd":"%1","code":"482913",)"
                                      R"("account":"ann@example.com","avatar":"%2"})")
                           .arg(md5_encode(QStringLiteral("secret1")), RandomAvatarGenerator::builtInAddress(5)));
        QCOMPARE(AccountManager::instance().userId(), QStringLiteral("u7"));
        QCOMPARE(AccountManager::instance().token(), QStringLiteral("t7"));
        // Comparing the whole list of payloads also proves that the event came exactly once.
        QCOMPARE(changes.payloads, QList<QVariant>{true});
        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), QStringLiteral("ann@example.com"));
        // The kind remembered for the next login follows from the account: it contains an "@", so
        // it is 6.
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(6));
        // No first data is loaded by a registration.
        QCOMPARE(server->count(kCategories), 0);
    }

    // Check values, codes, passwords and their digests never reach the developer log.
    void nothingSecretReachesTheLog()
    {
        server->reply(kRegister, FakeReply::envelope(loginData()));
        // The refusal keeps the set-password page open. After a success the page would close, and
        // setPwd could not be asked about its loading state further down.
        server->reply(kSetPwd, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("验证码错误")));
        logged().clear();
        // The filter in use is kept so that it can be put back. Without the filter, categories
        // switched off by the logging rules would stay silent and a leak there would go unnoticed.
        const QLoggingCategory::CategoryFilter rules = QLoggingCategory::installFilter(enableAllMessages);
        qInstallMessageHandler(keepMessage);
        RegisterVerifyPage *verify = openVerify(Mode::Register);
        askCode(verify, QStringLiteral("ann@example.com"));
        typeInto(verify->codeField(), QStringLiteral("482913"));
        tap(verify->nextButton());
        auto *profile = topPage<RegisterInfoPage>(ui->navigator());
        typeInto(profile->nicknameField(), QStringLiteral("Ann"));
        typeInto(profile->passwordField(), QStringLiteral("secret1"));
        tap(profile->doneButton());
        // The new session closes the registration pages. Waiting for it here keeps that from
        // mixing with the page pushed next.
        QTRY_VERIFY(AccountManager::instance().isLogin());
        auto *setPwd =
            new SetPwdPage(SetPwdPage::Mode::Reset, QStringLiteral("ann@example.com"), QStringLiteral("593024"));
        ui->navigator()->push(setPwd);
        typeInto(setPwd->passwordField(), QStringLiteral("newer1"));
        tap(setPwd->nextButton());
        // First the request has to arrive, then the page has to finish with the reply. Both are
        // needed so that the lines written for request and reply are collected before the handler
        // is taken out.
        QTRY_COMPARE(server->count(kSetPwd), 1);
        QTRY_VERIFY(!setPwd->isLoading());
        qInstallMessageHandler(nullptr);
        QLoggingCategory::installFilter(rules);
        // Without this the search below would pass on an empty log.
        QVERIFY(logged().size() > 10);
        for (const QString &line : std::as_const(logged())) {
            // The digests are searched for as well as the plain passwords, because the digest is
            // what is sent and so is the more likely one to turn up in a logged request.
            for (const QString &secret : {kCheckValue, QStringLiteral("482913"), QStringLiteral("593024"),
                                          QStringLiteral("secret1"), md5_encode(QStringLiteral("secret1")),
                                          QStringLiteral("newer1"), md5_encode(QStringLiteral("newer1"))})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void aRegistrationReplyAfterThePageClosedChangesNothing()
    {
        // The page is deleted during the test, so it is held by a QPointer, which turns null
        // instead of dangling.
        QPointer<RegisterInfoPage> profile =
            new RegisterInfoPage(QStringLiteral("ann@example.com"), QStringLiteral("482913"));
        ui->navigator()->push(profile);
        // Closing the route inside the handler puts the close between request and reply: the
        // request has been sent, and the reply can only come when the page is already closed.
        server->handle(kRegister, [&](const RecordedRequest &) {
            closeRoute(profile);
            return FakeReply::envelope(loginData());
        });
        typeInto(profile->nicknameField(), QStringLiteral("Ann"));
        typeInto(profile->passwordField(), QStringLiteral("secret1"));
        tap(profile->doneButton());
        QTRY_VERIFY(!profile);
        QTest::qWait(50);
        QCOMPARE(server->count(kRegister), 1);
        // The reply held a complete login. It must be dropped with the page, and neither a session
        // nor the remembered account may be left behind.
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
    }

    void aRefusedRegistrationKeepsTheProfilePage()
    {
        server->reply(kRegister, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("验证码错误")));
        auto *profile = new RegisterInfoPage(QStringLiteral("13800138000"), QStringLiteral("000000"));
        ui->navigator()->push(profile);
        typeInto(profile->nicknameField(), QStringLiteral("Ann"));
        typeInto(profile->passwordField(), QStringLiteral("secret1"));
        // Enter in the password field has to do the same as the button.
        pressEnter(profile->passwordField());
        QTRY_VERIFY(!profile->isLoading());
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码错误")});
        QCOMPARE(topPage<RegisterInfoPage>(ui->navigator()), profile);
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
        // Usable again.
        tap(profile->doneButton());
        // A second request shows that the refusal released the page: had the loading state stayed
        // on, the tap would do nothing.
        QTRY_COMPARE(server->count(kRegister), 2);
    }

    void profileChecks_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nicknameError");
        QTest::addColumn<QString>("passwordError");
        // Each row breaks one field only, and the other must show no error. " 12345 " has 7
        // characters but only 5 after trimming, one short of the minimum.
        QTest::newRow("blank nickname") << "  "
                                        << "secret1"
                                        << "填写昵称" << QString();
        QTest::newRow("short password") << "Ann"
                                        << " 12345 " << QString() << "密码长度至少为6位";
    }
    void profileChecks()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, password);
        QFETCH(QString, nicknameError);
        QFETCH(QString, passwordError);
        auto *profile = new RegisterInfoPage(QStringLiteral("ann@example.com"), QStringLiteral("1"));
        ui->navigator()->push(profile);
        typeInto(profile->nicknameField(), nickname);
        typeInto(profile->passwordField(), password);
        tap(profile->doneButton());
        QCOMPARE(profile->nicknameField()->errorText(), nicknameError);
        QCOMPARE(profile->passwordField()->errorText(), passwordError);
        QTest::qWait(20);
        // The checks run before any request, so after a short wait the server must have seen
        // nothing on any path.
        QVERIFY(server->requests().isEmpty());
    }

    // A registration answered 200 without a token is no login: back to the login page.
    void aRegistrationWithoutTokenIsNoLogin()
    {
        // The envelope has the code for success and a user, but no token. The user alone must not
        // open a session.
        server->reply(kRegister,
                      FakeReply::envelope(QJsonObject{{QStringLiteral("user"), user(QStringLiteral("u7"))}}));
        EventCounter changes(Events::accountChange);
        auto *login = new LoginPage;
        ui->navigator()->push(login);
        RegisterVerifyPage *verify = openVerify(Mode::Register);
        askCode(verify, QStringLiteral("13800138000"));
        typeInto(verify->codeField(), QStringLiteral("482913"));
        tap(verify->nextButton());
        auto *profile = topPage<RegisterInfoPage>(ui->navigator());
        typeInto(profile->nicknameField(), QStringLiteral("Ann"));
        typeInto(profile->passwordField(), QStringLiteral("secret1"));
        tap(profile->doneButton());

        QTRY_COMPARE(topPage<LoginPage>(ui->navigator()), login);
        QCOMPARE(pageCount<RegisterVerifyPage>(ui->navigator()), 0);
        QCOMPARE(pageCount<RegisterInfoPage>(ui->navigator()), 0);
        // The account just registered is filled in on the login page, so only the password is left
        // to type.
        QCOMPARE(login->accountField()->text(), QStringLiteral("13800138000"));
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("请先登录")});
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(AccountManager::instance().token().isEmpty());
        // Nobody was logged in, so the rest of the app must not be told of a change.
        QCOMPARE(changes.count(), 0);
        // The kind of the account is remembered even though no session began. The number has no
        // "@", so it is 2.
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(2));
    }

    void aReplyAfterThePageClosedChangesNothing()
    {
        QPointer<RegisterVerifyPage> page = openVerify(Mode::Register);
        // The page closes while its request is being answered. The reply itself is a success, so
        // what is tested is that it is dropped, not that it failed.
        server->handle(kGetCode, [&](const RecordedRequest &) {
            closeRoute(page);
            return FakeReply::envelope(checkValue());
        });
        typeInto(page->accountField(), QStringLiteral("ann@example.com"));
        tap(page->getCodeButton());
        QTRY_VERIFY(!page);
        QTest::qWait(50);
        QCOMPARE(server->count(kGetCode), 1);
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }

    // Find password: the set-password page resets; "account.setpwd.success" comes once, after
    // that page closed; the verification page closes on it and the login page stays.
    void passwordReset()
    {
        server->reply(kSetPwd, FakeReply::envelope());
        auto *login = new LoginPage;
        ui->navigator()->push(login);
        RegisterVerifyPage *verify = openVerify(Mode::FindPassword, QStringLiteral("ann@example.com"));
        askCode(verify, QStringLiteral("ann@example.com"));
        typeInto(verify->codeField(), QStringLiteral("482913"));
        tap(verify->nextButton());
        auto *setPwd = topPage<SetPwdPage>(ui->navigator());
        QVERIFY(setPwd);
        QCOMPARE(setPwd->mode(), SetPwdPage::Mode::Reset);
        QTRY_VERIFY(edit(setPwd->passwordField())->hasFocus());

        // Notes how many set-password pages are open at the moment of the event, which a count
        // taken afterwards could not tell.
        QList<int> setPwdPagesAtEvent;
        EventCounter successes(Events::accountSetpwdSuccess);
        const auto id =
            eventBus().addListener(QString::fromLatin1(Events::accountSetpwdSuccess), [&](const QVariant &) {
                setPwdPagesAtEvent << pageCount<SetPwdPage>(ui->navigator());
            });
        typeInto(setPwd->passwordField(), QStringLiteral(" newer1 "));
        tap(setPwd->nextButton());
        QTRY_COMPARE(successes.count(), 1);
        // The listener refers to variables of this test, so it has to be removed before they go
        // out of scope.
        eventBus().removeListener(QString::fromLatin1(Events::accountSetpwdSuccess), id);

        // One entry with the value 0: the event came once, and by then the page was no longer
        // open.
        QCOMPARE(setPwdPagesAtEvent, QList<int>{0});
        QTRY_COMPARE(topPage<LoginPage>(ui->navigator()), login);
        QCOMPARE(pageCount<RegisterVerifyPage>(ui->navigator()), 0);
        // The account and the code were typed on the verification page and handed on; only the
        // password comes from this page, trimmed and as a digest.
        QCOMPARE(forms(*server, kSetPwd), (QList<QList<QPair<QString, QString>>>{
                                              {{QStringLiteral("account"), QStringLiteral("ann@example.com")},
                                               {QStringLiteral("code"), QStringLiteral("482913")},
                                               {QStringLiteral("pwd"), md5_encode(QStringLiteral("newer1"))}}}));
        // A reset does not log the user in; the login page is left to do that with the new
        // password.
        QVERIFY(!AccountManager::instance().isLogin());
    }

    void aRefusedResetKeepsThePage()
    {
        server->reply(kSetPwd, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("验证码错误")));
        EventCounter successes(Events::accountSetpwdSuccess);
        auto *setPwd = new SetPwdPage(SetPwdPage::Mode::Reset, QStringLiteral("ann@example.com"), QStringLiteral("1"));
        ui->navigator()->push(setPwd);
        // Five characters are too few, so the error stands at the field and nothing is sent. The
        // second half, with six characters, gets as far as the server and is refused there.
        typeInto(setPwd->passwordField(), QStringLiteral("12345"));
        tap(setPwd->nextButton());
        QCOMPARE(setPwd->passwordField()->errorText(), QStringLiteral("密码长度至少为6位"));
        QTest::qWait(20);
        QVERIFY(server->requests().isEmpty());

        typeInto(setPwd->passwordField(), QStringLiteral("newer1"));
        pressEnter(setPwd->passwordField());
        // The count is part of the condition because a page that is not loading yet would satisfy
        // the second half on its own.
        QTRY_VERIFY(server->count(kSetPwd) == 1 && !setPwd->isLoading());
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码错误")});
        QCOMPARE(topPage<SetPwdPage>(ui->navigator()), setPwd);
        QCOMPARE(successes.count(), 0);
    }

    // A user who has a phone number or an e-mail address binds at once, confirmed by code
    // alone; a user with neither chooses a password on the set-password page.
    void bindModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("account");
        // atOnce says whether Next itself binds. It is true as soon as the user has one of the
        // two, whichever is being bound; the empty texts in the last row stand for a user who has
        // neither.
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("e-mail for a phone user") << int(Mode::BindEmail) << ""
                                                 << "13800138000"
                                                 << "ann@example.com" << true;
        QTest::newRow("phone for an e-mail user") << int(Mode::BindPhone) << "ann@example.com"
                                                  << ""
                                                  << "13900139000" << true;
        QTest::newRow("e-mail for a social user") << int(Mode::BindEmail) << ""
                                                  << ""
                                                  << "ann@example.com" << false;
    }
    void bindModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, account);
        QFETCH(bool, atOnce);
        logInAs(user(QStringLiteral("u1"), email, phone));
        // The server answers with the whole user, the new address or number already in it. The
        // session must end up with that value.
        QJsonObject bound = user(QStringLiteral("u1"), email, phone);
        bound.insert(Mode(mode) == Mode::BindEmail ? QStringLiteral("email") : QStringLiteral("phone"), account);
        server->reply(kBind, FakeReply::envelope(QJsonObject{{QStringLiteral("user"), bound}}));
        EventCounter refreshes(Events::accountRefresh);

        // A bare page marks the place the flow has to return to, whichever of the two ways it
        // took.
        QWidget *accountPage = new QWidget; // where the binding starts
        ui->navigator()->push(accountPage);
        RegisterVerifyPage *verify = openVerify(Mode(mode));
        askCode(verify, account);
        typeInto(verify->codeField(), QStringLiteral("482913"));
        tap(verify->nextButton());

        // The pwd expected when no password was chosen. The other way replaces it below with the
        // digest of the trimmed password.
        QString pwd = kEmptyDigest;
        if (!atOnce) {
            // The verification page gives way to the set-password page.
            QTRY_VERIFY(topPage<SetPwdPage>(ui->navigator()));
            // The verification page is replaced, not covered, so closing the set-password page
            // leads straight back to the account page.
            QCOMPARE(pageCount<RegisterVerifyPage>(ui->navigator()), 0);
            auto *setPwd = topPage<SetPwdPage>(ui->navigator());
            QCOMPARE(setPwd->mode(), SetPwdPage::Mode::Bind);
            // Nothing may be bound before the password is chosen, since account, code and password
            // go out in one request.
            QCOMPARE(server->count(kBind), 0);
            typeInto(setPwd->passwordField(), QStringLiteral(" chosen1 "));
            tap(setPwd->nextButton());
            pwd = md5_encode(QStringLiteral("chosen1"));
        }
        QTRY_COMPARE(ui->navigator()->pages().last(), accountPage);
        // One request whose five fields are compared in order. The account and the code must be
        // the same whether the verification page or the set-password page sends them.
        QCOMPARE(forms(*server, kBind),
                 (QList<QList<QPair<QString, QString>>>{{{QStringLiteral("uid"), QStringLiteral("u1")},
                                                         {QStringLiteral("account"), account},
                                                         {QStringLiteral("code"), QStringLiteral("482913")},
                                                         {QStringLiteral("pwd"), pwd},
                                                         {QStringLiteral("fr"), QStringLiteral("u1")}}}));
        const std::optional<User> &now = AccountManager::instance().user();
        QCOMPARE(Mode(mode) == Mode::BindEmail ? now->email.value_or(QString()) : now->phone.value_or(QString()),
                 account);
        // Pages that show the user reload on this event, so one binding must raise it exactly
        // once.
        QCOMPARE(refreshes.count(), 1);
    }

    void aRefusedBindingKeepsThePage()
    {
        // The user has a phone number, so Next binds straight from the verification page and the
        // refusal arrives there.
        logInAs(user(QStringLiteral("u1"), QString(), QStringLiteral("13800138000")));
        server->reply(kBind, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("验证码错误")));
        RegisterVerifyPage *verify = openVerify(Mode::BindEmail);
        askCode(verify, QStringLiteral("ann@example.com"));
        typeInto(verify->codeField(), QStringLiteral("000000"));
        tap(verify->nextButton());
        // The first tap has started the request and its reply has not been handled yet, so this
        // one must be ignored. The count of 1 below holds that rule.
        tap(verify->nextButton()); // a second tap while the binding runs
        QTRY_VERIFY(!verify->nextButton()->isLoading());
        QCOMPARE(server->count(kBind), 1);
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码错误")});
        QCOMPARE(topPage<RegisterVerifyPage>(ui->navigator()), verify);
        // The session's user must not get the address from the form; it changes only with a
        // binding the server accepted.
        QVERIFY(!AccountManager::instance().user()->email);
    }

    void aLoginElsewhereClosesTheVerificationPage()
    {
        // Nothing is done on the page itself. The login made beside it is enough to close it,
        // because a finished login leaves nothing to verify here.
        RegisterVerifyPage *verify = openVerify(Mode::Register);
        Q_UNUSED(verify)
        logInAs(user());
        QTRY_COMPARE(pageCount<RegisterVerifyPage>(ui->navigator()), 0);
    }

    void avatarViewWithoutAddressShowsAndReportsABuiltInPicture()
    {
        QStringList reported;
        // The list is declared before the view and so outlives it, which the callback's reference
        // needs.
        AvatarChangeWidget view({.onChange = [&](const QString &address) { reported << address; }});
        view.show();
        // Without an address the view draws a picture by itself and reports it without a tap, so
        // its owner knows the avatar even if the user never touches it.
        QCOMPARE(reported, QStringList{RandomAvatarGenerator::builtInAddress(3)});
        QCOMPARE(view.avatar(), RandomAvatarGenerator::builtInAddress(3));
        QVERIFY(view.isCreditShown());
        // The address is known at once, but the picture may come later, hence the wait.
        QTRY_VERIFY(view.avatarView()->hasPicture());
        // Only the random-picture button: no picture from the device here.
        QCOMPARE(view.findChildren<PNButtonBase *>().size(), 1);
        tap(view.randomButton());
        // A new draw is reported after the first one, and the view must show the same address that
        // it reported.
        QCOMPARE(reported.last(), RandomAvatarGenerator::builtInAddress(5));
        QCOMPARE(view.avatarView()->address(), RandomAvatarGenerator::builtInAddress(5));
    }

    void avatarCreditOnlyForBuiltInPictures_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::newRow("uploaded") << false;
        QTest::newRow("built-in") << true;
    }
    void avatarCreditOnlyForBuiltInPictures()
    {
        QFETCH(bool, credit);
        // The addresses as the server in use names them.
        const QString avatar = credit ? RandomAvatarGenerator::builtInAddress(2)
                                      : RandomAvatarGenerator::assembleUploadUserAvatar(QStringLiteral("u1_ab"));
        QStringList reported;
        AvatarChangeWidget view({.avatar = avatar, .onChange = [&](const QString &a) { reported << a; }});
        view.show();
        // The owner already knows an address it passed in. Only a change made in the view is
        // reported.
        QVERIFY(reported.isEmpty()); // a given address is not reported
        QCOMPARE(view.isCreditShown(), credit);
        // In the uploaded case this size is taken while the credit is hidden. It must equal the
        // size after the credit appears, so the page round the view does not jump.
        const QSize withCredit = view.sizeHint();
        tap(view.randomButton());
        // The button always brings a built-in picture, so the credit shows after the tap in both
        // rows, also where it was hidden before.
        QVERIFY(view.isCreditShown());
        QCOMPARE(view.sizeHint(), withCredit); // the credit keeps its room
    }

    void foldedAvatarView()
    {
        // Folded, the view shows the picture with its badge and hides the button. A tap on the
        // picture opens it, and another one folds it again.
        AvatarChangeWidget view({.avatar = RandomAvatarGenerator::builtInAddress(2), .startFolded = true});
        view.show();
        QVERIFY(view.isFolded());
        QVERIFY(view.badge()->isVisible());
        QVERIFY(!view.randomButton()->isVisible());
        tap(view.avatarView());
        QVERIFY(!view.isFolded());
        QVERIFY(!view.badge()->isVisible());
        QVERIFY(view.randomButton()->isVisible());
        tap(view.avatarView());
        QVERIFY(view.isFolded());

        // A view that did not start folded stays open.
        AvatarChangeWidget open({.avatar = RandomAvatarGenerator::builtInAddress(2)});
        open.show();
        // Folding belongs to views that started folded. The same tap that folds the first view
        // must leave this one open and without a badge.
        tap(open.avatarView());
        QVERIFY(!open.isFolded());
        QVERIFY(!open.badge()->isVisible());
    }
};

QTEST_MAIN(TstRegisterPages)
#include "tst_register_pages.moc"
