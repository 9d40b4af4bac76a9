/*
 * Follows a settings switch from the local write to the server. _onUpdateSwitch stores the value
 * at once, tells listeners when an event name is given and, for a logged-in user, posts the change
 * to user/updateconfig in the background. A change the server refuses is kept per user as unsent,
 * and the next client refresh or login sends it again before it takes over the server's switches.
 * The tests watch this through UserApiConfigs, the KV rows, the event bus and the requests
 * FakeServer recorded, polling wherever the network is involved.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/client_configs_refresh.h"
#include "core/account/login_completion.h"
#include "core/account/settings_switches.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/kv/kv.h"

#include <QJsonDocument>
#include <QTest>

class TstSettingsSwitches : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // The default answer accepts every change; tests that need a refusal or a delay install
        // their own handler for the same path.
        server->reply(QStringLiteral("user/updateconfig"), FakeReply::envelope());
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void savingASwitch_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("key");
        // An empty event name means that no listener is added and no payload is expected.
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("value");

        QTest::newRow("money colour off, logged in")
            << true << QStringLiteral("moneycolor") << QStringLiteral("money_color_switch") << false;
        QTest::newRow("thousands on, logged in") << true << QStringLiteral("thousands") << QString() << true;
        QTest::newRow("bill time on, logged out") << false << QStringLiteral("billtimeon") << QString() << true;
    }
    void savingASwitch()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, key);
        QFETCH(QString, event);
        QFETCH(bool, value);
        if (loggedIn) {
            User user;
            user.id = QStringLiteral("u1");
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        QVariantList payloads;
        if (!event.isEmpty())
            eventBus().addListener(event, [&](const QVariant &payload) { payloads << payload; });

        SettingsSwitches::_onUpdateSwitch(key, event, value);

        // On the device at once, read through the caches too.
        QCOMPARE(UserApiConfigs::getBool(key, !value), value);
        // The row is an integer under "confu_" plus the key: thousands switched on gives
        // confu_thousands = 1.
        QCOMPARE(KV::getUserInt(QStringLiteral("confu_") + key), std::optional<qint64>(value ? 1 : 0));
        QCOMPARE(payloads, event.isEmpty() ? QVariantList() : QVariantList{value});
        if (!loggedIn) {
            // That nothing is sent can only be seen by letting the event loop run for a while, so
            // that a queued request would have time to arrive.
            QTest::qWait(50);
            QCOMPARE(server->requests().size(), 0);
            return;
        }
        QTRY_COMPARE(server->count(QStringLiteral("user/updateconfig")), 1);
        const RecordedRequest request = server->last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The value travels as a number and not as a JSON boolean: moneycolor switched off is sent
        // as {"moneycolor":0}.
        QCOMPARE(request.formValue(QStringLiteral("v")), QStringLiteral("{\"%1\":%2}").arg(key).arg(value ? 1 : 0));
    }
    // A switch the server did not take stays as set, goes again before the next client
    // configuration (or login) stores "userconfigs", and wins over the server's value until the
    // server has it.
    void aFailedSwitchIsSentAgain_data()
    {
        QTest::addColumn<bool>("resendFails");
        QTest::addColumn<bool>("throughLogin");
        QTest::newRow("resent, then the refresh") << false << false;
        QTest::newRow("resend fails too, then the refresh") << true << false;
        QTest::newRow("resent, then the login reply") << false << true;
        QTest::newRow("resend fails too, then the login reply") << true << true;
    }
    void aFailedSwitchIsSentAgain()
    {
        QFETCH(bool, resendFails);
        QFETCH(bool, throughLogin);
        // The server keeps what it takes; its "userconfigs" are what it kept.
        QJsonObject kept{{QStringLiteral("billtimeon"), 0}, {QStringLiteral("thousands"), 0}};
        // The handler captures this by reference and reads it at each request, so changing it
        // later changes the answers without a new handler.
        bool failing = true;
        server->handle(QStringLiteral("user/updateconfig"), [&](const RecordedRequest &request) {
            if (failing)
                return FakeReply::envelope(QJsonObject(), 500, QStringLiteral("稍后再试"));
            // Only accepted changes reach this point, so "kept" still says billtimeon 0 after a
            // refusal.
            const QJsonObject changes =
                QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
                kept.insert(it.key(), it.value());
            return FakeReply::envelope();
        });
        // Answers with "kept" as it is at the time of the request: billtimeon is 1 after a
        // successful resend and 0 after a refused one.
        server->handle(QStringLiteral("client/init"), [&](const RecordedRequest &) {
            return FakeReply::envelope(QJsonObject{{QStringLiteral("userconfigs"), kept}});
        });
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));

        SettingsSwitches::_onUpdateSwitch(QStringLiteral("billtimeon"), QString(), true);
        // The unsent record has the same shape as the "v" field, a key with 1 or 0. It is polled
        // because the request runs in the background.
        QTRY_COMPARE(SettingsSwitches::unsentSwitches(QStringLiteral("u1")),
                     (QJsonObject{{QStringLiteral("billtimeon"), 1}}));
        QVERIFY(UserApiConfigs::isBillTimeOpen());
        // Nobody else's switch.
        QCOMPARE(SettingsSwitches::unsentSwitches(QStringLiteral("u2")), QJsonObject());

        failing = resendFails;
        // Forgets the first, refused request, so that the count and first() below speak of the
        // resend alone.
        server->clearRequests();
        if (throughLogin) {
            // This copy is taken before the resend, so it says billtimeon 0 even in the row where
            // the resend succeeds. The local value has to survive that stale 0 as well.
            const QJsonObject reply{{QStringLiteral("userconfigs"), kept}};
            QCoro::waitFor(LoginCompletion::_onLoginSuccess(6, reply, QStringLiteral("a@b.c")));
        } else {
            QCoro::waitFor(refresh_client_configs(false));
        }
        // Sent again, alone, before anything stored the server's switches.
        QVERIFY(server->count(QStringLiteral("user/updateconfig")) == 1);
        // The order is the point: a client/init sent first would bring back the old 0 before the
        // server had heard of the change.
        QCOMPARE(server->requests().first().path, QStringLiteral("/user/updateconfig"));
        QCOMPARE(server->requests().first().formValue(QStringLiteral("v")), QStringLiteral("{\"billtimeon\":1}"));
        QCOMPARE(UserApiConfigs::isBillTimeOpen(), true);
        QCOMPARE(KV::getUserInt(QStringLiteral("confu_billtimeon")), std::optional<qint64>(1));
        // An accepted resend clears the record; a refused one leaves it for another attempt.
        QCOMPARE(SettingsSwitches::unsentSwitches(QStringLiteral("u1")).isEmpty(), !resendFails);
        QCOMPARE(kept.value(QStringLiteral("billtimeon")).toInt(), resendFails ? 0 : 1);
    }

    // An answer about an older change does not undo a newer one's outcome.
    void anOlderAnswerDoesNotCount()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        int calls = 0;
        server->handle(QStringLiteral("user/updateconfig"), [&](const RecordedRequest &) {
            ++calls;
            // The first answer is slow and a failure; the second fast and a success.
            return calls == 1 ? FakeReply::drip("{\"ec\":500,\"em\":\"x\",\"data\":{}}", 300, 64) : FakeReply::envelope();
        });
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("couponon"), QString(), true);
        // The first request must have reached the server before the second change is made,
        // otherwise the slow failure could go to the wrong change.
        QTRY_COMPARE(calls, 1);
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("couponon"), QString(), false);
        QTRY_COMPARE(calls, 2);
        // Leaves time for the slow failure to arrive after the fast success; without the wait, the
        // check below could pass before the old answer is handled.
        QTest::qWait(700);
        QCOMPARE(SettingsSwitches::unsentSwitches(QStringLiteral("u1")), QJsonObject());
    }
};

QTEST_GUILESS_MAIN(TstSettingsSwitches)
#include "tst_settings_switches.moc"
