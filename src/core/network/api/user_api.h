#pragma once

#include "core/bean/json_map.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// Calls of the "user" controller: the user's profile and the per-user settings the server
// keeps.
class UserAPI
{
public:
    // user/update with the changed profile fields ("name", "avatar").
    static QCoro::Task<APIResult> updateInfo(const QString &uid, const JsonMap &changes);
    // user/updateconfig with the changed per-user settings, e.g. {"basecur": "USD"}.
    static QCoro::Task<APIResult> updateConfig(const QString &uid, const JsonMap &changes);
};
