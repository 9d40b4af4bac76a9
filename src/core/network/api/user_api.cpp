/*
 * Posts changed user data as JSON text in the "v" parameter. Both functions build the same request
 * and differ only in the action name; the map is serialised before post() is called.
 */
#include "core/network/api/user_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"

QCoro::Task<APIResult> UserAPI::updateInfo(const QString &uid, const JsonMap &changes)
{
    return ApiParams::request(QStringLiteral("user"), QStringLiteral("update"))
        .userId(uid)
        .value(changes.toJsonText())
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> UserAPI::updateConfig(const QString &uid, const JsonMap &changes)
{
    return ApiParams::request(QStringLiteral("user"), QStringLiteral("updateconfig"))
        .userId(uid)
        .value(changes.toJsonText())
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
