// common/*: upload tokens of the object store.

#include "base/ids.h"
#include "controllers/controllers.h"

ApiReply CommonController::uploadToken(ApiCall &call)
{
    const qint64 kind = call.requireInt(QStringLiteral("dt"));
    if (kind < 1 || kind > 3)
        throw ApiError::badInput(QStringLiteral("参数 dt 无效"));
    // There is no object store on this machine: the token only has the form the client expects.
    return ApiReply::ok({{QStringLiteral("v"), QString(QStringLiteral("local-") + Ids::randomHex(16))}});
}
