// common/*: upload tokens of the object store (controllers/objects.h).

#include "controllers/controllers.h"
#include "controllers/objects.h"

ApiReply CommonController::uploadToken(ApiCall &call)
{
    const qint64 kind = call.requireInt(QStringLiteral("dt"));
    if (kind < 1 || kind > 3)
        throw ApiError::badInput(QStringLiteral("参数 dt 无效"));
    // The token lets the user's device store files of the kind in this server's object store.
    return ApiReply::ok({{QStringLiteral("v"), Objects::issueToken(call, int(kind))}});
}
