/*
 * Runs LoginTokenRefresher against a local FakeServer and checks what an attempt leaves in its own
 * flags, in the token AccountManager holds and in the credential store. Each test starts from a
 * fresh environment whose API host points at that server, then restores a user who has no token.
 * It scripts the answer for account/refreshtoken, waits for the coroutine and compares the
 * results. The account manager is a shared singleton, so the order of restoring, logging in and
 * logging out decides what needRefresh() answers.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/login_token_refresher.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "platform/credential_store.h"

#include <QTest>

namespace {
// Counts the callbacks, so a test can tell one report per attempt from none or two, after a
// failure as well as after a success.
struct CountingView : ITokenRefreshView
{
    int finished = 0;
    void onRefreshFinished() override { ++finished; }
};
} // namespace

class TstLoginTokenRefresher : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    AccountManager &account() { return AccountManager::instance(); }

    // A user restored at start whose token is missing.
    void restoreUserWithoutToken()
    {
        // The record has to be in KV before init() reads it back. No credential is written for u1,
        // which leaves a user without a token.
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"u1\"}"));
        QVERIFY(QCoro::waitFor(account().init()));
        // A failed check in this helper returns from the helper alone; the calling test runs on,
        // already marked as failed.
        QVERIFY(account().token().isEmpty());
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        server->setVerifySignatures(true);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }

    void cleanup()
    {
        // Released in the reverse order of creation. The "no server" row has already reset the
        // server, and resetting an empty pointer does nothing.
        server.reset();
        env.reset();
    }

    void needsARenewalOnlyForAUserWithoutToken()
    {
        LoginTokenRefresher refresher;
        QVERIFY(!refresher.hasToken());
        QVERIFY(!refresher.needRefresh()); // logged out
        restoreUserWithoutToken();
        QVERIFY(refresher.needRefresh());
        // The third state after "no user" and "user without token": the same user with a token,
        // for whom no renewal is due.
        QVERIFY(account().onPreLogin(account().user(), QStringLiteral("t")));
        QVERIFY(refresher.hasToken());
        QVERIFY(!refresher.needRefresh());
    }

    void storesTheRenewedToken()
    {
        restoreUserWithoutToken();
        server->reply(QStringLiteral("account/refreshtoken"),
                      FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("fresh")}}));
        CountingView view;
        LoginTokenRefresher refresher(&view);

        // A second start while the first runs sends nothing.
        auto first = refresher.startRefreshToken();
        // The call has run up to its first suspension when it returns, so the flag is set before
        // the event loop turns.
        QVERIFY(refresher.refreshing);
        QCoro::waitFor(refresher.startRefreshToken());
        QCoro::waitFor(first);

        QCOMPARE(server->count(QStringLiteral("account/refreshtoken")), 1);
        const RecordedRequest r = server->last();
        QVERIFY(r.signatureOk);
        QCOMPARE(r.body, QByteArray("uid=u1&fr=u1"));
        // The user has no token yet, so the request goes out without that header.
        QVERIFY(!r.hasHeader("utoken"));
        // The ignored second start does not report to the view either.
        QCOMPARE(view.finished, 1);
        QVERIFY(!refresher.refreshing);
        QVERIFY(!refresher.failed);
        QVERIFY(!refresher.needRefresh());
        QCOMPARE(account().token(), QStringLiteral("fresh"));
        QCOMPARE(QCoro::waitFor(env->credentials().read(QStringLiteral("u_actok_u1"))),
                 std::optional<QString>(QStringLiteral("fresh")));
    }

    void aFailedRenewalKeepsNoToken_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: the server does not answer
        QTest::addColumn<int>("status");
        QTest::newRow("server code") << QByteArray("{\"ec\":500,\"em\":\"稍后再试\"}") << 200;
        // A success code is not enough: the attempt counts as failed unless the reply carries a
        // token that is not empty.
        QTest::newRow("success without token") << QByteArray("{\"ec\":200,\"data\":{}}") << 200;
        QTest::newRow("empty token") << QByteArray("{\"ec\":200,\"data\":{\"v\":\"\"}}") << 200;
        QTest::newRow("HTTP error") << QByteArray("gateway") << 502;
        // Status 0 is a marker for the test body, which then destroys the server instead of
        // scripting a reply.
        QTest::newRow("no server") << QByteArray() << 0;
    }

    void aFailedRenewalKeepsNoToken()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        restoreUserWithoutToken();
        if (status == 0)
            server.reset();
        else
            server->reply(QStringLiteral("account/refreshtoken"), FakeReply::text(body, status));
        CountingView view;
        LoginTokenRefresher refresher(&view);
        QCoro::waitFor(refresher.startRefreshToken());
        QVERIFY(refresher.failed);
        QVERIFY(!refresher.refreshing);
        QVERIFY(refresher.needRefresh());
        QVERIFY(account().token().isEmpty());
        // Nothing is written on failure, not even an empty token under the user's key.
        QCOMPARE(env->credentials().size(), 0);
        QCOMPARE(view.finished, 1);

        // The view's retry starts a new attempt, which clears the failure when it succeeds.
        if (!server)
            return;
        server->reply(QStringLiteral("account/refreshtoken"),
                      FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("again")}}));
        QCoro::waitFor(refresher.startRefreshToken());
        QVERIFY(!refresher.failed);
        QCOMPARE(account().token(), QStringLiteral("again"));
        QCOMPARE(view.finished, 2);
    }

    void aTokenArrivingAfterALogoutIsNotKept()
    {
        restoreUserWithoutToken();
        // The logout happens while the request is being answered, so the user is already gone when
        // the refresher receives the token "late".
        server->handle(QStringLiteral("account/refreshtoken"), [this](const RecordedRequest &) {
            account().onLogout();
            return FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("late")}});
        });
        CountingView view;
        LoginTokenRefresher refresher(&view);
        QCoro::waitFor(refresher.startRefreshToken());
        QVERIFY(!account().isLogin());
        QVERIFY(account().token().isEmpty());
        QCOMPARE(env->credentials().size(), 0);
        QVERIFY(refresher.failed);
        // Unlike the other failures, this one asks for no retry, because nobody is logged in any
        // more.
        QVERIFY(!refresher.needRefresh());
        QCOMPARE(view.finished, 1);
    }
};

QTEST_GUILESS_MAIN(TstLoginTokenRefresher)
#include "tst_login_token_refresher.moc"
