/*
 * Runs refresh_client_configs against a fake server that answers client/init, and checks where
 * each part of the reply ends up: the config version and tips on the device, the profile in
 * AccountManager, and the user's settings under keys that carry the user id. Other tests cover the
 * four-hour throttle, malformed or failed replies, and a session that ends while the request is
 * under way. The order in init matters: the server has to listen before its address can become the
 * API host, and the clock is fixed so that stamps can be compared exactly. The failure table
 * starts from the same full reply and spoils one section at a time.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/client_configs_refresh.h"
#include "core/config/api_configs.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QTest>

namespace {
const QString kRoute = QStringLiteral("client/init");

// The id matches the user that logIn() sets up, while the name "Ann" differs from "Old" there, so
// an applied profile shows in the name. Likewise "USD" differs from "CNY", which the failure rows
// expect when no currency was stored.
QJsonObject fullReply()
{
    return QJsonObject{
        {QStringLiteral("configs"),
         QJsonObject{{QStringLiteral("version"), 7}, {QStringLiteral("fbtips"), QStringLiteral("hi")}}},
        {QStringLiteral("userinfo"),
         QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("name"), QStringLiteral("Ann")}}},
        {QStringLiteral("userconfigs"),
         QJsonObject{{QStringLiteral("thousands"), 1}, {QStringLiteral("basecur"), QStringLiteral("USD")}}},
    };
}
} // namespace

class TstClientConfigsRefresh : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // Opens a session directly through AccountManager, without going through the login requests. A
    // failing QVERIFY here returns from this helper only; the calling test is marked as failed but
    // runs on.
    void logIn(const QString &uid)
    {
        User user;
        user.id = uid;
        user.name = QStringLiteral("Old");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // A fixed time lets the first test compare the stamp with this very number, and makes
        // advanceMs the sole source of elapsed time.
        Clock::setNowMs(1700000000000);
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void storesEverythingTheReplyCarries()
    {
        logIn(QStringLiteral("u1"));
        server->reply(kRoute, FakeReply::envelope(fullReply()));
        int refreshes = 0;
        // Registered after logIn(), so that just the events of the refresh are counted.
        eventBus().addListener(QString::fromLatin1(Events::accountRefresh), [&](const QVariant &) { ++refreshes; });

        QCoro::waitFor(refresh_client_configs(true));

        // First call of the installation: the stored version is none yet.
        QCOMPARE(server->count(kRoute), 1);
        const RecordedRequest request = server->last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(request.formValue(QStringLiteral("v")), QStringLiteral("-1"));
        QCOMPARE(request.formValue(QStringLiteral("newinstall")), QStringLiteral("1"));

        QCOMPARE(KV::getSysInt(ClientConfigKeys::clientConfigVersion), std::optional<qint64>(7));
        QCOMPARE(ApiConfigs::getString(QStringLiteral("fbtips")), QStringLiteral("hi"));
        QCOMPARE(AccountManager::instance().user()->name, std::optional(QStringLiteral("Ann")));
        QCOMPARE(refreshes, 1);
        // User settings live in the system store under "<uid>_confu_<name>"; with nobody logged in
        // the prefix is dropped, as the session test at the end relies on.
        QCOMPARE(KV::getSysString(QStringLiteral("u1_confu_basecur")), QStringLiteral("USD"));
        QVERIFY(UserApiConfigs::isThousandsEnabled());
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_time_refresh_client_configs")), std::optional<qint64>(1700000000000));
        // Once this is set, later calls leave out "newinstall".
        QVERIFY(KV::getSysBool(ClientConfigKeys::appHasInstalled));
    }

    void withoutNotifyNoRefreshEventIsSent()
    {
        logIn(QStringLiteral("u1"));
        server->reply(kRoute, FakeReply::envelope(fullReply()));
        int refreshes = 0;
        eventBus().addListener(QString::fromLatin1(Events::accountRefresh), [&](const QVariant &) { ++refreshes; });
        // The argument silences the event alone; the profile is still stored, as the name shows.
        QCoro::waitFor(refresh_client_configs(false));
        QCOMPARE(AccountManager::instance().user()->name, std::optional(QStringLiteral("Ann")));
        QCOMPARE(refreshes, 0);
    }

    void asksAtMostEveryFourHoursPerUser()
    {
        server->reply(kRoute, FakeReply::envelope(fullReply()));
        QCoro::waitFor(refresh_client_configs(true)); // logged out: the bare key serves
        QCOMPARE(server->count(kRoute), 1);

        // Exactly 14400000 ms: still fresh, since a stamp expires only once it is older than the
        // interval.
        Clock::advanceMs(4 * 3600 * 1000);
        QCoro::waitFor(refresh_client_configs(true));
        QCOMPARE(server->count(kRoute), 1);

        logIn(QStringLiteral("u1")); // another user's stamp: asked at once
        QCoro::waitFor(refresh_client_configs(true));
        QCOMPARE(server->count(kRoute), 2);

        // The stamp of u1 is now 1 ms old and the bare one 14400001 ms. If both sessions shared
        // one stamp, the next call would be skipped and the count would stay at 2.
        Clock::advanceMs(1);
        AccountManager::instance().onPreLogin(std::nullopt, QString()); // logged out again
        QVERIFY(!AccountManager::instance().isLogin());                 // the bare stamp is now 4 hours and 1 ms old
        QCoro::waitFor(refresh_client_configs(true));
        QCOMPARE(server->count(kRoute), 3);
        // Later calls send the stored version and no longer announce an installation.
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("7"));
        QVERIFY(!server->last().hasForm(QStringLiteral("newinstall")));
    }

    void theStoredVersionIsSentBackWhole()
    {
        // Larger than 2147483647, the greatest 32-bit int: a version squeezed through an int would
        // come back as 705032704 instead.
        const QJsonObject reply{
            {QStringLiteral("configs"), QJsonObject{{QStringLiteral("version"), qint64(5000000000)}}}};
        server->reply(kRoute, FakeReply::envelope(reply));
        QCoro::waitFor(refresh_client_configs(true));
        QCOMPARE(KV::getSysInt(ClientConfigKeys::clientConfigVersion), std::optional<qint64>(5000000000));

        Clock::advanceMs(4 * 3600 * 1000 + 1);
        QCoro::waitFor(refresh_client_configs(true));
        QCOMPARE(server->count(kRoute), 2);
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("5000000000"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("ec");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("reachable");
        // The stamp and the installation mark are independent: an error reply from the server sets
        // the mark but no stamp, so the next call asks again without announcing an installation.
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("userName");     // after the call
        QTest::addColumn<QString>("baseCurrency"); // after the call

        // The version is a JSON string instead of a number. The profile and settings sections stay
        // valid, so "Old" and "CNY" in its row prove that they were not applied either.
        QJsonObject noVersion = fullReply();
        noVersion[QStringLiteral("configs")] = QJsonObject{{QStringLiteral("version"), QStringLiteral("7")}};
        // An array where an object belongs. Only this section is lost: the settings are still
        // stored and the call counts as a success.
        QJsonObject badUser = fullReply();
        badUser[QStringLiteral("userinfo")] = QJsonArray{1, 2};

        // The error reply carries the full data on purpose, to show that data is ignored when the
        // code reports a failure.
        QTest::newRow("server error") << 500 << fullReply() << true << false << true << "Old"
                                      << "CNY";
        // The 200 and the data play no part here, because the server is gone before the call.
        QTest::newRow("no server") << 200 << fullReply() << false << false << false << "Old"
                                   << "CNY";
        // A malformed reply ends the refresh: nothing stored, the installation announced again.
        QTest::newRow("version not a number") << 200 << noVersion << true << false << false << "Old"
                                              << "CNY";
        // A reply without any section is a success with nothing to store, so it stamps and marks
        // the installation.
        QTest::newRow("empty data") << 200 << QJsonObject() << true << true << true << "Old"
                                    << "CNY";
        QTest::newRow("profile not a user") << 200 << badUser << true << true << true << "Old"
                                            << "USD";
    }
    void failures()
    {
        QFETCH(int, ec);
        QFETCH(QJsonObject, data);
        QFETCH(bool, reachable);
        QFETCH(bool, stamped);
        QFETCH(bool, installed);
        QFETCH(QString, userName);
        QFETCH(QString, baseCurrency);
        logIn(QStringLiteral("u1"));
        server->reply(kRoute, FakeReply::envelope(data, ec, QStringLiteral("busy")));
        // The API host still names the port of the destroyed server, so the request finds nobody
        // listening. The reset in cleanup then meets an empty pointer, which is harmless.
        if (!reachable)
            server.reset();

        QCoro::waitFor(refresh_client_configs(true));

        QCOMPARE(KV::containsSysKey(QStringLiteral("u1_time_refresh_client_configs")), stamped);
        QCOMPARE(KV::getSysBool(ClientConfigKeys::appHasInstalled), installed);
        QCOMPARE(AccountManager::instance().user()->name, std::optional(userName));
        QCOMPARE(UserApiConfigs::getBaseCurrency(), baseCurrency);
    }

    void aSessionThatChangedKeepsOnlyTheDevicePart()
    {
        logIn(QStringLiteral("u1"));
        // The handler runs after the request was sent as u1 and before its reply is delivered,
        // which places the logout exactly in between.
        server->handle(kRoute, [](const RecordedRequest &) {
            // The user logs out while the request is under way.
            AccountManager::instance().onPreLogin(std::nullopt, QString());
            return FakeReply::envelope(fullReply());
        });
        QCoro::waitFor(refresh_client_configs(true));

        QVERIFY(!AccountManager::instance().isLogin());
        // The config version belongs to the device, not to a user, so it is kept although the
        // session has changed.
        QCOMPARE(KV::getSysInt(ClientConfigKeys::clientConfigVersion), std::optional<qint64>(7));
        // Settings applied after the logout would land under this bare key, handing the data of u1
        // to the logged-out state.
        QVERIFY(!KV::containsSysKey(QStringLiteral("confu_basecur")));
        // Neither the old session nor the new one is stamped, so the next refresh is not held back
        // by this call.
        QVERIFY(!KV::containsSysKey(QStringLiteral("time_refresh_client_configs")));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_time_refresh_client_configs")));
    }
};

QTEST_GUILESS_MAIN(TstClientConfigsRefresh)
#include "tst_client_configs_refresh.moc"
