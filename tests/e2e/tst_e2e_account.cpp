// The client's request layer and session against the real local server: registration with the
// code from the server's console, login, client configuration, token renewal, logout.

#include "checked_build.h"
#include "local_server_process.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/login_token_refresher.h"
#include "core/config/configs.h"
#include "core/network/api/account_api.h"
#include "core/network/api/client_api.h"
#include "core/network/parser/account_parsers.h"
#include "core/utils/digest.h"
#include "platform/credential_store.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

class TstE2eAccount : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    // Registers the account with the code the server printed on its console; the login data.
    LoginData registerAccount(const QString &account, const QString &password)
    {
        const APIResult code = QCoro::waitFor(AccountAPI::getVerifyCode(account, AccountAPI::CODE_REGISTER));
        [&] { QCOMPARE(code.ec, 200); }();
        RegisterProfile profile;
        profile.name = QStringLiteral("Ann");
        profile.password = password;
        profile.account = account;
        profile.code = server->codeFor(account);
        const APIResult reply = QCoro::waitFor(AccountAPI::registerAccount(profile));
        if (reply.ec != 200)
            qWarning().noquote() << "registration failed:" << reply.ec << env->toasts().texts() << server->log();
        const LoginData *data = reply.dataAs<LoginData>();
        return data ? *data : LoginData();
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void registerWithTheLoggedCodeThenLogIn()
    {
        const QString account = QStringLiteral("ann@example.com");
        const LoginData registered = registerAccount(account, QStringLiteral(" secret1 "));
        QVERIFY(registered.user);
        QVERIFY(registered.token && !registered.token->isEmpty());
        QCOMPARE(registered.user->email.value_or(QString()), account);
        QCOMPARE(registered.user->platform.value_or(0), AccountAPI::PT_EMAIL);

        // The password was sent as its digest of the trimmed text: the trimmed text logs in.
        const APIResult login = QCoro::waitFor(AccountAPI::login(account, QStringLiteral("secret1")));
        QCOMPARE(login.ec, 200);
        const LoginData *data = login.dataAs<LoginData>();
        QVERIFY(data && data->user && data->token);
        QCOMPARE(data->user->id, registered.user->id);
        QVERIFY(env->toasts().texts().isEmpty());

        QVERIFY(AccountManager::instance().onPreLogin(data->user, *data->token));
        QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));
        const APIResult config = QCoro::waitFor(ClientAPI::init(AccountManager::instance().userId(), -1, true));
        QCOMPARE(config.ec, 200);
        QCOMPARE(config.json->value(QStringLiteral("userinfo")).toObject().value(QStringLiteral("id")).toString(),
                 registered.user->id.value_or(QString()));

        // Nothing secret reached the log: neither token nor password digest.
        const QString log = server->log();
        QVERIFY(!log.contains(*data->token));
        QVERIFY(!log.contains(*registered.token));
        QVERIFY(!log.contains(encodePwd(QStringLiteral("secret1"))));
    }

    void wrongPasswordShowsTheServersMessage()
    {
        registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("secret1"));
        env->toasts().clear();
        const APIResult login =
            QCoro::waitFor(AccountAPI::login(QStringLiteral("ann@example.com"), QStringLiteral("nope")));
        QCOMPARE(login.ec, 400);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("账号或密码错误")});
    }

    // Another account of this machine (the same loopback address) knows Ann's e-mail and guesses
    // at her account until it makes every try wait. The program that registered her (or logged
    // in before) shows the key it got then and still gets in; without that key the same try is
    // refused like the stranger's.
    void aStrangerOnThisMachineDoesNotKeepTheOwnerOut()
    {
        const QString account = QStringLiteral("ann@example.com");
        registerAccount(account, QStringLiteral("secret1"));
        const QString keyName = AccountAPI::deviceKeyName(account);
        const std::optional<QString> key = QCoro::waitFor(CredentialStore::instance().read(keyName));
        QVERIFY(key && key->size() == 64);

        // The stranger's tries carry no key of Ann's device.
        QVERIFY(QCoro::waitFor(CredentialStore::instance().remove(keyName)));
        const auto guess = [&](int i) {
            return QCoro::waitFor(AccountAPI::login(account, QStringLiteral("guess%1").arg(i))).ec;
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(guess(i), 400);
        // Two more after their waits (1 s, 2 s): the next try waits 4 s.
        QTest::qWait(1100);
        QCOMPARE(guess(5), 400);
        QTest::qWait(2100);
        QCOMPARE(guess(6), 400);
        QCOMPARE(QCoro::waitFor(AccountAPI::login(account, QStringLiteral("secret1"))).ec, 429);

        // Ann's program, with its key.
        QVERIFY(QCoro::waitFor(CredentialStore::instance().write(keyName, *key)));
        const APIResult login = QCoro::waitFor(AccountAPI::login(account, QStringLiteral("secret1")));
        QCOMPARE(login.ec, 200);
        QCOMPARE(QCoro::waitFor(CredentialStore::instance().read(keyName)), key); // the same device, password
    }

    void renewalAndLogoutEndTheOldToken()
    {
        const LoginData in = registerAccount(QStringLiteral("13800138000"), QStringLiteral("secret1"));
        QVERIFY(in.user && in.token);
        QVERIFY(AccountManager::instance().onPreLogin(in.user, *in.token));
        QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));

        const APIResult renewed = QCoro::waitFor(AccountAPI::refreshToken(in.user->id.value_or(QString())));
        QCOMPARE(renewed.ec, 200);
        const auto *token = renewed.dataAs<std::optional<QString>>();
        QVERIFY(token && *token && !(*token)->isEmpty() && **token != *in.token);
        QVERIFY(QCoro::waitFor(AccountManager::instance().refreshToken(**token)));

        QCOMPARE(QCoro::waitFor(AccountAPI::logout(in.user->id.value_or(QString()))).ec, 200);
        // The ended session is no longer valid: the request layer ends it on the device too.
        QSignalSpy loggedOut(&AccountManager::instance(), &AccountManager::logoutFinished);
        const APIResult after = QCoro::waitFor(AccountAPI::getLoginRecords(in.user->id.value_or(QString())));
        QCOMPARE(after.ec, 8888);
        QVERIFY(loggedOut.wait(CheckedBuild::waitMs(5000)) || loggedOut.size() == 1);
        QVERIFY(!AccountManager::instance().isLogin());
        QCOMPARE(env->toasts().texts().last(), QStringLiteral("登录已失效，请重新登录"));
    }

    // A start that finds the user in the settings but no token in the credential store: the
    // user id and the device id stand in the plain settings file, and they must not be enough
    // for a new session. The renewal fails and the program logs out.
    void aDeviceThatLostItsTokenIsNotRenewedByItsIds()
    {
        const LoginData in = registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("secret1"));
        QVERIFY(in.user && in.token);
        QVERIFY(AccountManager::instance().onPreLogin(in.user, *in.token));
        QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));
        const QString uid = in.user->id.value_or(QString());
        QVERIFY(QCoro::waitFor(env->credentials().remove(AccountManager::kTokenKeyPrefix + uid)));
        AccountManager::resetForTests();
        QVERIFY(QCoro::waitFor(AccountManager::instance().init()));

        LoginTokenRefresher refresher;
        QVERIFY(refresher.needRefresh());
        env->toasts().clear();
        QCoro::waitFor(refresher.startRefreshToken());
        QVERIFY(refresher.failed);
        QVERIFY(AccountManager::instance().token().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!AccountManager::instance().isLogin(), CheckedBuild::waitMs(5000));
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("登录已失效，请重新登录")});
        // The server refused it: no new token was handed out.
        QCOMPARE(server->log().count(QStringLiteral("POST account/refreshtoken -> 8888")), 1);
    }
};

QTEST_GUILESS_MAIN(TstE2eAccount)
#include "tst_e2e_account.moc"
