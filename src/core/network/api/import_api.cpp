/*
 * Drives the import of bill files: submit sends the key of an uploaded file, and the resulting
 * pack is then settled by confirmResult or keep, or removed by deletePack. confirmResult tries
 * once, while keep repeats the same request after time-outs. importSubmitErrorCallback builds the
 * handler for submit's onError and uses innerCode to look inside the error message.
 */
#include "core/network/api/import_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/import_parsers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kCodeImportedBefore = 8001;

const QString kCtrl = QStringLiteral("import");

// The inner code of an 8888 message; 0 when the message is not a JSON object holding an
// integer "code".
qint64 innerCode(const QString &em)
{
    // Text that fails to parse gives a null document, so the isObject test covers broken JSON too.
    const QJsonDocument doc = QJsonDocument::fromJson(em.toUtf8());
    if (!doc.isObject())
        return 0;
    const QJsonValue code = doc.object().value(QStringLiteral("code"));
    // Qt reports every JSON number as a double. The text "8001" in quotes gives 0, and so does
    // 8001.5, which has no integer form.
    return code.isDouble() ? code.toInteger(0) : 0;
}
} // namespace

QCoro::Task<APIResult> ImportAPI::platforms(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("platforms"))
        .userId(uid)
        .dataParser(std::make_shared<ImportPlatformListParser>())
        .post();
}

QCoro::Task<APIResult> ImportAPI::packs(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("packs"))
        .userId(uid)
        .dataParser(std::make_shared<ImportPackListParser>())
        .post();
}

QCoro::Task<APIResult> ImportAPI::submit(const QString &uid, qint64 bookId, const QString &fileKey,
                                         const QString &fileName, qint64 sourceId, qint64 accountId,
                                         AbsRequest::ErrorCallback onError, const QString &dateOrder,
                                         const QString &spendCategory, const QString &incomeCategory)
{
    // Turns an empty text into no value, so that the optional parameters are left out.
    const auto given = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    return ApiParams::request(kCtrl, QStringLiteral("submitfile"))
        .userId(uid)
        .bookId(bookId)
        .value(fileKey)
        .param(QStringLiteral("pt"), sourceId)
        .param(QStringLiteral("filename"), fileName)
        .param(QStringLiteral("assetid"), ApiParams::positive(accountId))
        .param(QStringLiteral("dateorder"), given(dateOrder))
        .param(QStringLiteral("spendcate"), given(spendCategory))
        .param(QStringLiteral("incomecate"), given(incomeCategory))
        .onRequestError(std::move(onError))
        .dataParser(std::make_shared<ImportPackParser>())
        .post(kTimeOutInSec);
}

QCoro::Task<APIResult> ImportAPI::confirmResult(const QString &uid, qint64 packId, bool keep,
                                                const QList<qint64> &keptDuplicates)
{
    // Ids 5 and 9 become "5,9"; an empty list leaves "keep" out.
    QStringList kept;
    for (const qint64 id : keptDuplicates)
        kept << QString::number(id);
    return ApiParams::request(kCtrl, QStringLiteral("confirmresult"))
        .userId(uid)
        .value(keep ? 1 : 0)
        .dataId(packId)
        .param(QStringLiteral("keep"), kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.join(u',')))
        .dataParser(std::make_shared<ImportResultParser>())
        .post(kTimeOutInSec);
}

// A coroutine that builds and awaits one request per try. uid is a reference read again on later
// tries, so the caller must keep it alive until the task ends. With 20 tries of up to 60 seconds,
// the wait can reach about 20 minutes.
QCoro::Task<APIResult> ImportAPI::keep(const QString &uid, qint64 packId, const QList<qint64> &keptDuplicates,
                                       std::function<void(int tries)> onStillWaiting)
{
    QStringList kept;
    for (const qint64 id : keptDuplicates)
        kept << QString::number(id);
    // Built once before the loop, so each try sends the same ids.
    const std::optional<QString> keptParam = kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.join(u','));
    for (int tries = 1;; ++tries) {
        // Skips the first try, so the first number reported is 2.
        if (tries > 1 && onStillWaiting)
            onStillWaiting(tries);
        // Captured by the failure handler below, which claims time-outs except on the last try.
        const bool last = tries >= kKeepTries;
        // A time-out of any but the last try is no failure: the server is at work.
        const CommonRequest request =
            ApiParams::request(kCtrl, QStringLiteral("confirmresult"))
                .userId(uid)
                .value(1)
                .dataId(packId)
                .param(QStringLiteral("keep"), keptParam)
                .dataParser(std::make_shared<ImportResultParser>())
                .onDeviceFailure([last](const APIResult &failure) { return failure.timedOut && !last; });
        const APIResult result = co_await request.post(kTimeOutInSec);
        // Success and failures other than a time-out leave at once; the last try returns whatever
        // it got, which is what ends the loop.
        if (!result.timedOut || last)
            co_return result;
    }
}

QCoro::Task<APIResult> ImportAPI::deletePack(const QString &uid, qint64 packId)
{
    return ApiParams::request(kCtrl, QStringLiteral("deletepack"))
        .userId(uid)
        .dataId(packId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

AbsRequest::ErrorCallback importSubmitErrorCallback(std::function<void()> onImportedBefore)
{
    return [onImportedBefore = std::move(onImportedBefore)](int ec, const QString &em) {
        // The outer code is tested first, so the message is parsed only when it is expected to
        // hold JSON.
        if (ec != APIResult::kCodeMessageInJson || innerCode(em) != kCodeImportedBefore)
            return false;
        // The code is claimed even when no notice function was given.
        if (onImportedBefore)
            onImportedBefore();
        return true;
    };
}
