/*
 * Runs the bill image upload queue as a chain of coroutines. addUploadFiles wraps items in
 * uploader tasks and starts scheduleTask, which obtains a token and launches runSingleTask for
 * waiting items. That compresses the picture into a temporary file where it can, uploads it,
 * reports the final status, starts another pass and hands the file to _onTaskFinished, which fills
 * the image cache before deleting it. Passes coordinate through m_tasks and the status of the
 * items. The queue can be destroyed while a coroutine is suspended, so its members are touched
 * after a co_await only once a QPointer guard has been checked.
 */
#include "ui/common/upload/file_upload_processor.h"

#include "core/bean/bill.h"
#include "core/identity/current_user.h"
#include "core/identity/upload_file_key.h"
#include "core/network/api/common_api.h"
#include "core/network/object_upload.h"
#include "core/network/upload_token_cache.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"
#include "platform/device_info.h"
#include "platform/gui/image_compressor.h"
#include "platform/object_store.h"
#include "ui/common/local_file_cache_manager.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
// instance() and resetForTests() share this slot; as a function-local static it is made at the
// first call, whatever the order in which other statics are set up.
std::unique_ptr<FileUploadProcessor> &processorSlot()
{
    static std::unique_ptr<FileUploadProcessor> slot;
    return slot;
}

CompressFormat mobileFormat()
{
    return DeviceInfo::instance().os() == OsKind::Android ? CompressFormat::WebP : CompressFormat::Jpeg;
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}
} // namespace

PN_REGISTER_TEST_RESET(FileUploadProcessor, [] { FileUploadProcessor::resetForTests(); })

// ---- ImageFileProcess ---------------------------------------------------------------------------

QString ImageFileProcess::tempFolder()
{
    return QDir(AppPaths::cacheDir()).filePath(QStringLiteral("upload"));
}

// QTemporaryFile fills in the XXXXXX when it opens the file, so two files made in the same second
// get different names: 1700000000 gives 1700000000XXXXXX_pntmp.jpg here. The .jpg ending is fixed,
// even when the bytes are WebP.
QString ImageFileProcess::tempTemplate(qint64 nowSeconds)
{
    return QDir(tempFolder()).filePath(QString::number(nowSeconds) + QStringLiteral("XXXXXX_pntmp.jpg"));
}

std::unique_ptr<QTemporaryFile> ImageFileProcess::createFile(const QByteArray &bytes)
{
    if (!QDir().mkpath(tempFolder())) {
        qWarning().noquote() << "========= upload: the temporary folder cannot be made";
        return nullptr;
    }
    auto file = std::make_unique<QTemporaryFile>(tempTemplate(Clock::nowSeconds()));
    file->setAutoRemove(true);
    // A short write counts as a failure too. Returning then destroys the object, and auto-remove
    // takes a half-written file with it.
    if (!file->open() || file->write(bytes) != bytes.size()) {
        qWarning().noquote() << "========= upload: the temporary file cannot be written:" << file->errorString();
        return nullptr;
    }
    file->close(); // the name stays, and the file goes with the object
    return file;
}

QCoro::Task<std::optional<QByteArray>> ImageFileProcess::compressImageForMobile(QString path)
{
    QElapsedTimer timer;
    timer.start();
    const CompressFormat format = mobileFormat();
    std::optional<QByteArray> bytes = co_await ImageCompressor::instance().compressFile(
        path, kMobileQuality, kMobileMinWidth, kMobileMinHeight, format);
    qDebug().noquote() << "========= compress:" << timer.elapsed() << "ms, quality" << kMobileQuality << "min"
                       << kMobileMinWidth << "x" << kMobileMinHeight
                       << (format == CompressFormat::WebP ? "webp" : "jpeg");
    co_return bytes;
}

// Gives an empty pointer when the picture cannot be read or compressed, or the temporary file
// cannot be written; runSingleTask then leaves item->path alone and uploads the picked file.
QCoro::Task<std::unique_ptr<QTemporaryFile>> ImageFileProcess::preProcessFile(FileItemPtr item)
{
    const QString path = item->path;
    qDebug().noquote() << "========= compress: file size" << fileSize(path);
    std::optional<QByteArray> bytes;
    if (DeviceUtils::isPCDevice()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray original = file.readAll();
            // Closed before the wait, so the picked file is not held open while the compression
            // runs.
            file.close();
            bytes = co_await ImageCompressor::instance().compressBytes(original, kDesktopQuality);
        }
    } else {
        bytes = co_await compressImageForMobile(path);
    }
    if (!bytes || bytes->isEmpty()) {
        qWarning().noquote() << "========= compress: nothing came of it; the picked file is uploaded";
        co_return std::unique_ptr<QTemporaryFile>();
    }
    std::unique_ptr<QTemporaryFile> file = createFile(*bytes);
    if (file)
        qDebug().noquote() << "========= compress: wrote" << bytes->size() << "bytes to" << file->fileName();
    co_return file;
}

// ---- QiniuFileUploader --------------------------------------------------------------------------

QCoro::Task<bool> QiniuFileUploader::startUpload(QString token, UploadProgressListener onProgress)
{
    const FileItemPtr target = item();
    // Asked for on each call, so a retry with a new token does not reuse the key of the refused
    // attempt.
    const QString key = getUploadFileKey(int(UploadFileKind::BillImage));
    // Shared, because the progress callback may be copied and all copies must see the last step
    // logged; -1 lies below every percentage.
    auto logged = std::make_shared<int>(-1);
    const UploadProgress progress = [target, onProgress, logged](qint64 sent, qint64 total) {
        if (const std::optional<int> step = ObjectUpload::progressStep(sent, total, *logged)) {
            *logged = *step;
            qDebug().noquote() << "========= upload progress:" << *step << "%";
        }
        // An unknown total (0 or less) is reported as 0.0 instead of being divided by; otherwise
        // 512 of 2048 bytes gives 0.25, and a sent count above the total is capped at 1.0.
        if (onProgress)
            onProgress(target, total > 0 ? qBound(0.0, double(sent) / double(total), 1.0) : 0.0);
    };
    const ObjectUploadResult result = co_await ObjectStore::instance().upload(target->path, key, token, progress);
    // Written after every attempt, successful or not, so tokenRefused() describes the latest one
    // when runSingleTask decides on a retry.
    setTokenRefused(result.tokenRefused);
    if (!result.isSuccess()) {
        qWarning().noquote() << "========= upload failed:" << result.error;
        co_return false;
    }
    // Set only on success: from here isUrl() is true for the item, even before its status becomes
    // Done.
    target->fileKey = key;
    co_return true;
}

// ---- ImageFileSuccessInterceptor ----------------------------------------------------------------

QCoro::Task<void> ImageFileSuccessInterceptor::onUploadSuccess(FileItemPtr item)
{
    // Copies, since the item is shared and could change while this coroutine is suspended.
    const QString path = item->path;
    const QString key = item->fileKey;
    if (path.isEmpty() || key.isEmpty())
        co_return;
    // Addresses and flags are named: g++ 12 mishandles temporaries inside co_await expressions.
    LocalFileCacheManager cache;
    const std::optional<QString> storeKey = key;
    const QString thumbnail = Bill::getImageUrls(storeKey, true);
    const QString fullSize = Bill::getImageUrls(storeKey, false);
    // Bill rows and the detail sheet ask for the thumbnail address on every system, so desktops
    // keep a small copy too (as JPEG).
    const CompressFormat format = DeviceUtils::isPCDevice() ? CompressFormat::Jpeg : mobileFormat();
    // The path is usually the temporary file, which _onTaskFinished keeps alive until this
    // coroutine ends. A failed compression skips just the thumbnail; the full-size picture is
    // still stored below.
    const std::optional<QByteArray> small = co_await ImageCompressor::instance().compressFile(path, 60, 240, 240, format);
    if (small && !small->isEmpty())
        co_await cache.cacheImageData(*small, thumbnail);
    co_await cache.cacheImage(path, fullSize);
}

// ---- FileUploadProcessor ------------------------------------------------------------------------

FileUploadProcessor &FileUploadProcessor::instance()
{
    auto &slot = processorSlot();
    if (!slot)
        slot = std::make_unique<FileUploadProcessor>();
    return *slot;
}

void FileUploadProcessor::resetForTests()
{
    // Destroying the queue turns the QPointer guards null, so coroutines still suspended stop at
    // their next check instead of using it.
    processorSlot().reset();
}

bool FileUploadProcessor::addUploadFiles(const QList<FileItemPtr> &items)
{
    if (items.isEmpty())
        return false;
    for (const FileItemPtr &item : items) {
        // Null items are skipped, yet a list holding nothing else still returns true.
        if (item)
            m_tasks.append(std::make_shared<QiniuFileUploader>(item));
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    scheduleTask();
    return true;
}

void FileUploadProcessor::addCallback(const void *owner, StatusListener listener)
{
    if (!owner || !listener)
        return;
    for (const auto &entry : m_callbacks) {
        if (entry.first == owner)
            return;
    }
    m_callbacks.emplace_back(owner, std::move(listener));
}

void FileUploadProcessor::removeCallback(const void *owner)
{
    // The owner is compared, not dereferenced, and an owner that was never registered changes
    // nothing.
    std::erase_if(m_callbacks, [owner](const auto &entry) { return entry.first == owner; });
}

QList<FileItemPtr> FileUploadProcessor::queuedItems() const
{
    QList<FileItemPtr> items;
    for (const auto &task : m_tasks)
        items.append(task->item());
    return items;
}

void FileUploadProcessor::notify(const FileItemPtr &item)
{
    // A listener may remove itself (its panel closing): the list as it stood is called.
    const auto listeners = m_callbacks;
    for (const auto &entry : listeners)
        entry.second(item);
}

std::unique_ptr<AbsFileProcessor> FileUploadProcessor::getFileProcessor(const FileItemPtr &)
{
    return std::make_unique<ImageFileProcess>();
}

QCoro::Task<void> FileUploadProcessor::scheduleTask()
{
    QPointer guard(this);
    int uploading = 0;
    QList<std::shared_ptr<AbsFileUploader>> waiting;
    // Running tasks stay in m_tasks until they end, so one walk both counts them and collects the
    // waiting ones in queue order. Once the limit is reached the rest of the list does not matter.
    for (const auto &task : std::as_const(m_tasks)) {
        if (task->item()->status == FileItem::Uploading) {
            if (++uploading >= kMaxUploads)
                break;
        } else if (task->item()->status == FileItem::Waiting) {
            waiting.append(task);
        }
    }
    if (waiting.isEmpty())
        co_return;
    const std::optional<QString> token = co_await getUploadToken();
    if (!guard)
        co_return;
    // The items keep their Waiting status and their place in m_tasks, so a later pass, started by
    // new files or by a task that ends, picks them up again.
    if (!token) {
        toast(QStringLiteral("Pennora: upload token error."));
        co_return;
    }
    // With 8 waiting and 4 uploading this starts min(8, 6 - 4) = 2. The counts date from before
    // the token wait, so runSingleTask checks each status again.
    const int start = qMin(int(waiting.size()), kMaxUploads - uploading);
    for (int i = 0; i < start; ++i)
        runSingleTask(*token, waiting.at(i));
}

QCoro::Task<void> FileUploadProcessor::runSingleTask(QString token, std::shared_ptr<AbsFileUploader> uploader)
{
    const FileItemPtr item = uploader->item();
    // Each image is started once: a pass that overlapped another finds it taken.
    if (item->status != FileItem::Waiting)
        co_return;
    // No co_await lies between the check above and this line, so another pass cannot take the same
    // item in between.
    item->status = FileItem::Uploading;
    QPointer guard(this);
    QElapsedTimer timer;
    timer.start();

    // Named: g++ 12 destroys a temporary of a co_await expression twice.
    const std::unique_ptr<AbsFileProcessor> processor = getFileProcessor(item);
    // Owning this object keeps the file on disk. It has to outlive the upload, the retry and the
    // caching, which is why it is moved into _onTaskFinished at the end.
    std::unique_ptr<QTemporaryFile> temporary = co_await processor->preProcessFile(item);
    if (!guard)
        co_return;
    if (temporary)
        item->path = temporary->fileName();

    // Holds the guard rather than a bare this, because the store may still report progress after
    // the queue is gone.
    const UploadProgressListener onProgress = [guard](const FileItemPtr &reported, double value) {
        if (!guard)
            return;
        reported->status = FileItem::Uploading;
        reported->percent = value;
        guard->notify(reported);
    };
    bool success = co_await uploader->startUpload(token, onProgress);
    if (!guard)
        co_return;
    if (!success && uploader->tokenRefused()) {
        // The kept token is used up or gone on the server: a new one, once.
        qDebug().noquote() << "========= upload token refused: asking for a new one";
        const std::optional<QString> fresh = co_await requestUploadToken();
        if (!guard)
            co_return;
        // Without a new token success stays false and the item ends as Failed. A second refusal is
        // not retried.
        if (fresh)
            success = co_await uploader->startUpload(*fresh, onProgress);
        if (!guard)
            co_return;
    }
    // Set before notify, so listeners read the final status; item->path is still filled at that
    // moment.
    item->status = success ? FileItem::Done : FileItem::Failed;
    qDebug().noquote() << "========= upload" << (success ? "done" : "failed") << "in" << timer.elapsed() << "ms";
    notify(item);
    // The task leaves the list on failure as well, so later passes do not try it again.
    m_tasks.removeOne(uploader);
    // Starts the next pass before the clean-up: filling the cache does not hold up waiting
    // uploads.
    scheduleTask();
    _onTaskFinished(item, success, std::move(temporary));
}

QCoro::Task<void> FileUploadProcessor::_onTaskFinished(FileItemPtr item, bool success,
                                                       std::unique_ptr<QTemporaryFile> temporary)
{
    // The item and the temporary file belong to this coroutine, so the clean-up finishes even if
    // the queue is destroyed meanwhile; only the signal needs the guard.
    QPointer guard(this);
    if (success) {
        ImageFileSuccessInterceptor interceptor;
        co_await interceptor.onUploadSuccess(item);
    }
    // The temporary file goes now; the picked file itself is never deleted.
    temporary.reset();
    // Cleared only after the interceptor has run, because it reads the picture from this path.
    item->path.clear();
    if (guard)
        Q_EMIT guard->taskCleanedUp(item);
}

QCoro::Task<std::optional<QString>> FileUploadProcessor::getUploadToken()
{
    QPointer guard(this);
    // Tries the kept token first, then up to two requests. If the queue disappears during a wait,
    // whatever is in hand is returned and nothing more is requested.
    std::optional<QString> token = co_await UploadTokenCache::cached(CurrentUser::id());
    if (token || !guard)
        co_return token;
    token = co_await requestUploadToken();
    if (token || !guard)
        co_return token;
    co_return co_await requestUploadToken();
}

QCoro::Task<std::optional<QString>> FileUploadProcessor::requestUploadToken()
{
    // Read before the request, because the logged-in user may change while it runs; the comparison
    // below relies on this earlier value.
    const QString uid = CurrentUser::id();
    const APIResult result = co_await CommonAPI::getUploadToken(uid, UploadFileKind::BillImage);
    const std::optional<QString> *token = result.dataAs<std::optional<QString>>();
    // Beyond a failed reply, a null pointer, an empty optional and an empty text all count as no
    // token.
    if (!result.isSuccess() || !token || !*token || (*token)->isEmpty())
        co_return std::nullopt;
    // A token that came back after a logout or for another user is used for the upload that
    // asked for it, but kept only for the user it was fetched for.
    if (CurrentUser::id() == uid)
        co_await UploadTokenCache::store(uid, **token);
    co_return **token;
}
