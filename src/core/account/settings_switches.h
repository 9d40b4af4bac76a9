#pragma once

#include <QString>

// The switches of the settings page that the server keeps per user: "moneycolor", "thousands",
// "billtimeon", "billflag", "billimageon", "couponon", "baoxiaoon", "asseton2", "mcurrency".
class SettingsSwitches
{
public:
    // Saves one switch: on the device at once (UserApiConfigs, 1 or 0), then the named event
    // (when given) with the value, then, for a logged-in user, on the server without waiting
    // for it. Every later read on the device sees the new value.
    static void _onUpdateSwitch(const QString &key, const QString &eventName, bool value);
};
