// The observable multi-currency switch: its first value is the stored switch of the user
// logged in, saving the switch writes it and tells its listeners, and another user's value
// stays apart.
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/multi_currency_provider.h"
#include "core/account/settings_switches.h"
#include "core/config/user_api_configs.h"

#include <QTest>

class TstMultiCurrencyProvider : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    }
    void cleanup() { env.reset(); }

    void startsFromTheStoredSwitch()
    {
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        QVERIFY(multiCurrencyProvider().value());
        QVERIFY(multiCurrencyProvider(QStringLiteral("u1")).value());
        QVERIFY(!multiCurrencyProvider(QStringLiteral("u2")).value());
        QVERIFY(!multiCurrencyProvider(QString()).value());
    }

    void savingTheSwitchNotifies()
    {
        QVERIFY(!multiCurrencyProvider().value());
        int changes = 0;
        QObject::connect(&multiCurrencyProvider(), &ChangeNotifier::changed, [&] { ++changes; });
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), true);
        QVERIFY(multiCurrencyProvider().value());
        QVERIFY(UserApiConfigs::isMultiCurrencyOpen());
        QCOMPARE(changes, 1);
        // Another switch leaves it alone; the same value again tells nobody.
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("thousands"), QString(), false);
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), true);
        QCOMPARE(changes, 1);
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), false);
        QVERIFY(!multiCurrencyProvider().value());
        QCOMPARE(changes, 2);
        QVERIFY(!multiCurrencyProvider(QStringLiteral("u2")).value());
    }
};

QTEST_GUILESS_MAIN(TstMultiCurrencyProvider)
#include "tst_multi_currency_provider.moc"
