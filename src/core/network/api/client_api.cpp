/*
 * Posts the start-up request; "newinstall" goes out as 1 or not at all, so a later start sends no
 * 0.
 */
#include "core/network/api/client_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"

QCoro::Task<APIResult> ClientAPI::init(const QString &uid, qint64 configVersion, bool newInstall)
{
    return ApiParams::request(QStringLiteral("client"), QStringLiteral("init"))
        .userId(uid)
        .value(configVersion)
        .param(QStringLiteral("newinstall"), newInstall ? std::optional<int>(1) : std::nullopt)
        .post();
}
