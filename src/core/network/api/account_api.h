#pragma once

#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// Calls of the "account" controller.
class AccountAPI
{
public:
    // account/refreshtoken: a new session token for the user ("" when nobody is logged in);
    // the result's data is the token (std::optional<QString>, data "v").
    static QCoro::Task<APIResult> refreshToken(const QString &uid);
};
