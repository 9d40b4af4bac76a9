#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

// The small pictures of bill rows, shared by every row widget and list delegate: a row asks
// for the picture of an address at each paint; the first ask starts loading it through the
// image cache, and loaded() tells the rows to paint again. Keeps the latest few hundred.
class BillThumbnailCache : public QObject
{
    Q_OBJECT
public:
    static BillThumbnailCache &instance();

    // The picture when loaded (a null image until then), decoded at pixelSide × pixelSide.
    QImage image(const QString &address, int pixelSide);

Q_SIGNALS:
    void loaded(const QString &address);

private:
    explicit BillThumbnailCache(QObject *parent = nullptr);

    QCache<QString, QImage> m_images;
    QSet<QString> m_loading;
};
