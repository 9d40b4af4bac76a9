#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/settings_switches.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/kv/kv.h"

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
        QCOMPARE(KV::getUserInt(QStringLiteral("confu_") + key), std::optional<qint64>(value ? 1 : 0));
        QCOMPARE(payloads, event.isEmpty() ? QVariantList() : QVariantList{value});
        if (!loggedIn) {
            QTest::qWait(50);
            QCOMPARE(server->requests().size(), 0);
            return;
        }
        QTRY_COMPARE(server->count(QStringLiteral("user/updateconfig")), 1);
        const RecordedRequest request = server->last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(request.formValue(QStringLiteral("v")), QStringLiteral("{\"%1\":%2}").arg(key).arg(value ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TstSettingsSwitches)
#include "tst_settings_switches.moc"
