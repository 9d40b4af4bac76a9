#pragma once

#include "core/bean/ibean.h"

// One device on which the user account is signed in.
class LoginRecord
{
public:
    std::optional<qint64> id;
    std::optional<qint64> time; // seconds
    std::optional<QString> deviceid;
    bool iscurrent = false; // the server marks this device's login with 1
    std::optional<QString> name;

    static std::optional<LoginRecord> fromJson(const QJsonObject &map, ReadError *error = nullptr);

    // Marked current by the server, or the device id this run has already obtained is this
    // record's.
    bool isCurrentLogin() const;
};
