#pragma once

#include "ui/common/upload/file_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryFile>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Reports an item's progress (0 to 1) during its upload.
using UploadProgressListener = std::function<void(const FileItemPtr &item, double value)>;

// The preprocessing step of an upload: the file to upload instead of the item's own (a
// temporary file that goes when the caller drops it), or none to upload the item's file.
class AbsFileProcessor
{
public:
    virtual ~AbsFileProcessor() = default;
    virtual QCoro::Task<std::unique_ptr<QTemporaryFile>> preProcessFile(FileItemPtr item) = 0;
};

// The upload step: puts the item's file into the store; true on success.
class AbsFileUploader
{
public:
    explicit AbsFileUploader(FileItemPtr item) : m_item(std::move(item)) {}
    virtual ~AbsFileUploader() = default;
    const FileItemPtr &item() const { return m_item; }
    virtual QCoro::Task<bool> startUpload(QString token, UploadProgressListener onProgress) = 0;
    // Whether the last upload failed because the store refused its token.
    bool tokenRefused() const { return m_tokenRefused; }

protected:
    void setTokenRefused(bool refused) { m_tokenRefused = refused; }

private:
    FileItemPtr m_item;
    bool m_tokenRefused = false;
};

// What runs after a successful upload, before the temporary file goes.
class AbsFileSuccessInterceptor
{
public:
    virtual ~AbsFileSuccessInterceptor() = default;
    virtual QCoro::Task<void> onUploadSuccess(FileItemPtr item) = 0;
};

// Bill images before their upload: desktops re-encode the picture as JPEG at quality 80; phones
// and tablets let the system compress it (quality 70, at least 1080 × 1920; WebP on Android,
// JPEG elsewhere). The bytes go into a temporary file "…_pntmp.jpg" in the program's cache
// folder; nothing comes of a compression that fails (the picked file is uploaded as it is).
class ImageFileProcess : public AbsFileProcessor
{
public:
    static constexpr int kDesktopQuality = 80;
    static constexpr int kMobileQuality = 70;
    static constexpr int kMobileMinWidth = 1080;
    static constexpr int kMobileMinHeight = 1920;

    QCoro::Task<std::unique_ptr<QTemporaryFile>> preProcessFile(FileItemPtr item) override;

    // The folder of the temporary files.
    static QString tempFolder();
    // The file name pattern: the time in seconds, a random part, "_pntmp.jpg".
    static QString tempTemplate(qint64 nowSeconds);
    // A new temporary file holding the bytes; none when it cannot be written.
    static std::unique_ptr<QTemporaryFile> createFile(const QByteArray &bytes);
    // The phone branch.
    static QCoro::Task<std::optional<QByteArray>> compressImageForMobile(QString path);
};

// The upload to the cloud store under a new key of a bill image (getUploadFileKey(1)); the
// item's key is set on success.
class QiniuFileUploader : public AbsFileUploader
{
public:
    using AbsFileUploader::AbsFileUploader;
    QCoro::Task<bool> startUpload(QString token, UploadProgressListener onProgress) override;
};

// After a successful upload the picture goes into the image cache under its full-size address
// and a small copy (quality 60, at least 240 × 240) under its thumbnail address, so bill rows
// and the detail sheet show it without downloading it.
class ImageFileSuccessInterceptor : public AbsFileSuccessInterceptor
{
public:
    QCoro::Task<void> onUploadSuccess(FileItemPtr item) override;
};

// The one upload queue of bill images: every picked image is queued at once; at most 6 upload
// at the same time, each image is started once, and each task that ends starts the next. One
// upload token serves all uploads for an hour (UploadTokenCache); a failed token request is
// asked once more, and an upload whose token the store refuses (a token carries so many bytes)
// is tried once more with a new token, which replaces the kept one. The queue lives as long as the program; tasks go on
// after the panel that queued them has closed. Status listeners hear every change of an item.
class FileUploadProcessor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxUploads = 6;
    using StatusListener = std::function<void(const FileItemPtr &item)>;

    // The program's queue (imageUploadProcessor), made at first use.
    static FileUploadProcessor &instance();
    static void resetForTests();

    // Queues one task per item, in order, and starts a scheduling pass; false for no items.
    bool addUploadFiles(const QList<FileItemPtr> &items);
    // Registers a listener under its owner; an absent listener or an owner already registered
    // is ignored.
    void addCallback(const void *owner, StatusListener listener);
    void removeCallback(const void *owner);
    int callbackCount() const { return int(m_callbacks.size()); }

    // Starts the waiting tasks that the limit allows with one upload token.
    QCoro::Task<void> scheduleTask();
    // One task: preprocessing, upload, status, the next pass, then the clean-up.
    QCoro::Task<void> runSingleTask(QString token, std::shared_ptr<AbsFileUploader> uploader);
    // The cached token of the logged-in user, else one requested (twice at most).
    QCoro::Task<std::optional<QString>> getUploadToken();
    QCoro::Task<std::optional<QString>> requestUploadToken();
    std::unique_ptr<AbsFileProcessor> getFileProcessor(const FileItemPtr &item);

    // The queued tasks' items, in order (tests).
    QList<FileItemPtr> queuedItems() const;

Q_SIGNALS:
    // A task has ended and its clean-up is done (tests wait for it).
    void taskCleanedUp(const FileItemPtr &item);

private:
    void notify(const FileItemPtr &item);
    QCoro::Task<void> _onTaskFinished(FileItemPtr item, bool success, std::unique_ptr<QTemporaryFile> temporary);

    QList<std::shared_ptr<AbsFileUploader>> m_tasks;
    std::vector<std::pair<const void *, StatusListener>> m_callbacks;
};
