#pragma once

#include <QString>

#include <memory>

// One image of an image panel and its upload. Items are shared: the panel's list, the upload
// queue's task and the image cell hold the same object, and the queue changes its status,
// percent, path and key in place.
struct FileItem
{
    enum Status { Waiting = 1, Uploading = 2, Failed = 3, Done = 4 };

    // The local file: first the picked file, then the file the upload compressed it into;
    // cleared when the upload ends.
    QString path;
    // The object key in the cloud store: set when the upload succeeds, or given for an image
    // that an edited bill already has.
    QString fileKey;
    // The full address of a stored image (the images the bill detail sheet hands to the preview).
    QString url;
    // The kind of file: always 1 (image).
    int type = 1;
    int status = Waiting;
    // The last progress the store reported (0 to 1); kept, not shown.
    double percent = 0.0;

    // Already in the store.
    bool isUrl() const { return !url.isEmpty() || !fileKey.isEmpty(); }
    bool isLocal() const { return !path.isEmpty(); }
    // Counts as uploaded: in the store, or done.
    bool isPrepared() const { return isUrl() || status == Done; }

    // A picked picture, waiting for its upload.
    static std::shared_ptr<FileItem> picked(const QString &path)
    {
        auto item = std::make_shared<FileItem>();
        item->path = path;
        return item;
    }
    // An image a bill already has, by its key.
    static std::shared_ptr<FileItem> stored(const QString &key)
    {
        auto item = std::make_shared<FileItem>();
        item->fileKey = key;
        return item;
    }
    // An image shown from its full address.
    static std::shared_ptr<FileItem> remote(const QString &url)
    {
        auto item = std::make_shared<FileItem>();
        item->url = url;
        return item;
    }
};

using FileItemPtr = std::shared_ptr<FileItem>;
