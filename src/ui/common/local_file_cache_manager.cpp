/*
 * Reads a local file whole, or takes bytes already in memory, and stores them in ImageCache under
 * the remote address; cacheImage ends in cacheImageData, so both share one write.
 */
#include "ui/common/local_file_cache_manager.h"

#include "core/network/image_cache.h"

#include <QDebug>
#include <QFile>

QCoro::Task<bool> LocalFileCacheManager::cacheImage(QString filePath, QString address)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "========= cacheImage: the file cannot be read:" << file.errorString();
        co_return false;
    }
    co_return co_await cacheImageData(file.readAll(), address);
}

QCoro::Task<bool> LocalFileCacheManager::cacheImageData(QByteArray bytes, QString address)
{
    co_return ImageCache::instance().store(address, bytes);
}
