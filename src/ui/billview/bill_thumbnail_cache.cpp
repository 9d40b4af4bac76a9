/*
 * Serves row thumbnails from memory, starting a load on a miss and emitting the address once the
 * image is stored, so a later call finds it.
 */
#include "ui/billview/bill_thumbnail_cache.h"

#include "ui/widget/network_image.h"

#include <QCoreApplication>

BillThumbnailCache &BillThumbnailCache::instance()
{
    static BillThumbnailCache *cache = new BillThumbnailCache(QCoreApplication::instance());
    return *cache;
}

BillThumbnailCache::BillThumbnailCache(QObject *parent) : QObject(parent)
{
    // Inserts below use QCache's default cost of 1, so this limit counts images, not bytes.
    m_images.setMaxCost(400);
}

QImage BillThumbnailCache::image(const QString &address, int pixelSide)
{
    if (address.isEmpty())
        return QImage();
    const QString key = address + QLatin1Char('#') + QString::number(pixelSide);
    if (const QImage *found = m_images.object(key))
        return *found;
    // Repeated paints during a load stop here instead of requesting the same key again.
    if (!m_loading.contains(key)) {
        m_loading.insert(key);
        loadNetworkImage(this, address, QSize(pixelSide, 0), [this, key, address](const QImage &img) {
            m_loading.remove(key);
            m_images.insert(key, new QImage(img));
            Q_EMIT loaded(address);
        });
    }
    return QImage();
}
