/*
 * Uploads one file as a chain of awaited steps: fetch a token, build the object key, run the local
 * server proof where the store's address needs it, then hand the file to the store. A step that
 * fails logs a warning and ends the upload with none, so the later steps do not run. Progress
 * reports go on to the caller's callback unfiltered, while the log gets only new quarter steps.
 */
#include "core/network/object_upload.h"

#include "core/network/api/common_api.h"
#include "core/network/http_client.h"
#include "core/network/local_server_proof.h"

#include <QDebug>
#include <QNetworkAccessManager>

#include <memory>

std::optional<int> ObjectUpload::progressStep(qint64 sent, qint64 total, int lastLogged)
{
    // A total of zero has no percentage and would divide by zero below.
    if (total <= 0 || sent < 0)
        return std::nullopt;
    const int percent = int(qMin<qint64>(100, sent * 100 / total));
    // Integer division rounds down to a quarter: 70 of 200 is 35 per cent, which gives step 25.
    const int step = percent / 25 * 25;
    if (step <= lastLogged)
        return std::nullopt;
    return step;
}

QCoro::Task<std::optional<QString>> ObjectUpload::uploadFile(QString uid, UploadFileKind kind, QString filePath,
                                                             UploadProgress onProgress)
{
    const APIResult tokenResult = co_await CommonAPI::getUploadToken(uid, kind);
    const std::optional<QString> *token = tokenResult.dataAs<std::optional<QString>>();
    if (!tokenResult.isSuccess() || !token || !*token || (*token)->isEmpty()) {
        qWarning().noquote() << "========= upload: no upload token, code" << tokenResult.ec;
        co_return std::nullopt;
    }
    const QString key = getUploadFileKey(int(kind));
    // Starting at -1 lets step 0 pass the test against the last logged step. The count is shared
    // because the lambda cannot change its own captures and copies of it must count together.
    auto logged = std::make_shared<int>(-1);
    const UploadProgress progress = [logged, onProgress](qint64 sent, qint64 total) {
        if (const std::optional<int> step = progressStep(sent, total, *logged)) {
            *logged = *step;
            qDebug().noquote() << "========= upload progress:" << *step << "%";
        }
        if (onProgress)
            onProgress(sent, total);
    };
    ObjectStore &store = ObjectStore::instance();
    const QUrl address = store.address();
    if (LocalServerProof::isNeeded(address)) {
        // The file and the token go only to the user's own server on this machine.
        const OwnNetworkManager manager(new QNetworkAccessManager);
        const LocalServerProof::Result proof =
            co_await LocalServerProof::check(manager.get(), address, HttpClient::kDefaultTimeoutMs);
        if (!proof.mayGoOn()) {
            qWarning().noquote() << "========= upload not sent:" << proof.detail;
            co_return std::nullopt;
        }
    }
    const ObjectUploadResult result = co_await store.upload(filePath, key, **token, progress);
    if (!result.isSuccess()) {
        qWarning().noquote() << "========= upload failed:" << result.error;
        co_return std::nullopt;
    }
    qDebug().noquote() << "========= upload done:" << *result.key;
    co_return result.key;
}
