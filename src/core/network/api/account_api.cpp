#include "core/network/api/account_api.h"

#include "core/network/common_request.h"
#include "core/network/parser/value_parsers.h"

QCoro::Task<APIResult> AccountAPI::refreshToken(const QString &uid)
{
    return CommonRequest()
        .path(QStringLiteral("account"), QStringLiteral("refreshtoken"))
        .userId(uid)
        .dataParser(std::make_shared<StringValueParser>())
        .post();
}
