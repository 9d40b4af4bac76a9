#pragma once

#include "core/identity/upload_file_key.h"
#include "platform/object_store.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// Uploading a file to the cloud object store as every upload of the program does it: an
// upload token of the file's kind from the server, a new object key of that kind, and the
// upload through the store (ObjectStore). Progress and the outcome are logged; the token and
// the store's raw answer never are.
class ObjectUpload
{
public:
    // The key the store reports for the stored file; none when the server refused the token or
    // the upload failed (the request layer has shown the server's reason; an upload failure is
    // only logged).
    static QCoro::Task<std::optional<QString>> uploadFile(QString uid, UploadFileKind kind, QString filePath,
                                                          UploadProgress onProgress = {});

    // The progress steps that are logged: 0, 25, 50, 75 and 100 per cent, each once. Gives the
    // step reached by sent of total when it is above the last logged one, else none.
    static std::optional<int> progressStep(qint64 sent, qint64 total, int lastLogged);
};
