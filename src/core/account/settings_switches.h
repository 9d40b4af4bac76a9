#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

// The switches of the settings page that the server keeps per user: "moneycolor", "thousands",
// "billtimeon", "billflag", "billimageon", "couponon", "baoxiaoon", "asseton2", "mcurrency".
//
// A switch the server did not take stays as the user set it: it is kept as unsent (the latest
// value per key and user) and sent again before the next client configuration or login stores
// the server's "userconfigs"; until the server has it, it wins over the server's value.
class SettingsSwitches
{
public:
    // Saves one switch: on the device at once (UserApiConfigs, 1 or 0), then the named event
    // (when given) with the value, then, for a logged-in user, on the server without waiting
    // for it. Every later read on the device sees the new value.
    static void _onUpdateSwitch(const QString &key, const QString &eventName, bool value);

    // The user's switches that the server has not taken yet, key → 1 or 0.
    static QJsonObject unsentSwitches(const QString &userId);
    // Sends the user's unsent switches again in one "user/updateconfig"; those the server
    // takes (and that were not changed meanwhile) are no longer unsent.
    static QCoro::Task<void> resendUnsent(QString userId);
    // The server's "userconfigs" of the user with every unsent switch's own value in place of
    // the server's.
    static QJsonObject withUnsent(const QString &userId, QJsonObject userconfigs);

    static void resetForTests();
};
