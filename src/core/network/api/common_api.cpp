/*
 * Requests an upload token; the file kind is sent as its enum number, so renumbering
 * UploadFileKind changes what is asked for.
 */
#include "core/network/api/common_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/value_parsers.h"

QCoro::Task<APIResult> CommonAPI::getUploadToken(const QString &uid, UploadFileKind kind)
{
    return ApiParams::request(QStringLiteral("common"), QStringLiteral("uploadtoken"))
        .userId(uid)
        .param(QStringLiteral("dt"), int(kind))
        .dataParser(std::make_shared<StringValueParser>())
        .post();
}
