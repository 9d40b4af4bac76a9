#pragma once

#include "core/identity/upload_file_key.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// Upload tokens for the cloud object store.
class CommonAPI
{
public:
    // common/uploadtoken for one kind of file; data the token (std::optional<QString>), a
    // secret that is never logged or shown.
    static QCoro::Task<APIResult> getUploadToken(const QString &uid, UploadFileKind kind);
};
