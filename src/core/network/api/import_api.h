#pragma once

#include "core/network/abs_request.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

#include <functional>

// Calls of the "import" controller: bill files exported by other tools are uploaded to the
// object store, read by the server into a pack, then kept or discarded. Reading and
// confirming a file may take long: those two calls wait up to 60 seconds.
class ImportAPI
{
public:
    static constexpr int kTimeOutInSec = 60;

    // import/platforms: the tools whose files can be read; data QList<ImportPlatform>.
    static QCoro::Task<APIResult> platforms(const QString &uid);
    // import/packs: the past imports; data QList<ImportPack>.
    static QCoro::Task<APIResult> packs(const QString &uid);
    // import/submitfile: the uploaded file (its object-store key and name) of one source,
    // into the book (-1 none chosen) and, for an accountId above 0, linked to that account.
    // onError may claim a server code (see importSubmitErrorCallback); data the ImportPack
    // read from the file (std::optional<ImportPack>). dateOrder ("md", "dm") answers the
    // server's question of a file whose dates read both ways; spendCategory and
    // incomeCategory name the category of a statement's bills that come without one. Empty
    // texts send nothing.
    static QCoro::Task<APIResult> submit(const QString &uid, qint64 bookId, const QString &fileKey,
                                         const QString &fileName, qint64 sourceId, qint64 accountId,
                                         AbsRequest::ErrorCallback onError = nullptr,
                                         const QString &dateOrder = QString(), const QString &spendCategory = QString(),
                                         const QString &incomeCategory = QString());
    // import/confirmresult: keeps or discards the pack's bills, with the ids of the bills
    // marked as stored already that the user keeps too (none sends no "keep"); data ImportResult.
    static QCoro::Task<APIResult> confirmResult(const QString &uid, qint64 packId, bool keep,
                                                const QList<qint64> &keptDuplicates = {});
    // import/confirmresult keeping the pack, waiting as long as the server works on it: a try
    // that times out (the server still keeping a large file, or its answer lost) is made again,
    // and the server answers a keep made again with the answer it kept the pack with, up to
    // kKeepTries tries. onStillWaiting is told before each try after the first; the time-outs
    // show no toast. Any other failure ends it as confirmResult does.
    static constexpr int kKeepTries = 20;
    static QCoro::Task<APIResult> keep(const QString &uid, qint64 packId, const QList<qint64> &keptDuplicates,
                                       std::function<void(int tries)> onStillWaiting);
    // import/deletepack.
    static QCoro::Task<APIResult> deletePack(const QString &uid, qint64 packId);
};

// The error callback the import page gives to ImportAPI::submit. A reply with code 8888
// whose message is {"code": 8001, ...} means the file was imported before: onImportedBefore
// shows the page's notice and the code is claimed, so the request layer shows no toast. Any
// other code, another inner code, or a message that is not a JSON object is not claimed.
AbsRequest::ErrorCallback importSubmitErrorCallback(std::function<void()> onImportedBefore);
