#include "ui/widget/network_image.h"

#include "core/network/image_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

namespace {
bool looksLikeSvg(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(512).trimmed().toLower();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg"));
}

QSize fitted(const QSizeF &natural, const QSize &pixelSize)
{
    if (natural.isEmpty())
        return pixelSize;
    if (pixelSize.width() <= 0 && pixelSize.height() <= 0)
        return natural.toSize();
    if (pixelSize.height() <= 0)
        return QSize(pixelSize.width(), qMax(1, qRound(pixelSize.width() * natural.height() / natural.width())));
    if (pixelSize.width() <= 0)
        return QSize(qMax(1, qRound(pixelSize.height() * natural.width() / natural.height())), pixelSize.height());
    return natural.scaled(QSizeF(pixelSize), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

QCoro::Task<> loadInto(QPointer<QObject> owner, QString address, QSize pixelSize,
                       std::function<void(const QImage &)> onImage)
{
    const std::optional<QByteArray> bytes = co_await ImageCache::instance().fetch(address);
    if (!owner || !bytes)
        co_return;
    const QImage image = decodeImage(*bytes, pixelSize);
    if (!image.isNull())
        onImage(image);
}
} // namespace

QImage decodeImage(const QByteArray &bytes, const QSize &pixelSize)
{
    if (bytes.isEmpty())
        return {};
    if (looksLikeSvg(bytes)) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid())
            return {};
        QImage image(fitted(renderer.defaultSize(), pixelSize), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        return image;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (reader.size().isValid())
        reader.setScaledSize(fitted(reader.size(), pixelSize));
    return reader.read();
}

void loadNetworkImage(QObject *owner, const QString &address, const QSize &pixelSize,
                      std::function<void(const QImage &)> onImage)
{
    if (!owner || address.isEmpty() || !onImage)
        return;
    loadInto(owner, address, pixelSize, std::move(onImage)); // runs to its end; guarded by owner
}

NetworkImage::NetworkImage(const QString &address, QSize size, QWidget *parent) : QWidget(parent), m_address(address)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal dpr = devicePixelRatioF();
    loadNetworkImage(this, address, (QSizeF(size) * dpr).toSize(), [this](const QImage &image) {
        m_image = image;
        update();
        Q_EMIT loaded();
    });
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), m_image);
}

NetworkCoverImage::NetworkCoverImage(const QString &address, qreal radius, QWidget *parent)
    : QWidget(parent), m_address(address), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NetworkCoverImage::setOverlay(const QColor &color)
{
    m_overlay = color;
    update();
}

void NetworkCoverImage::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void NetworkCoverImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    loadForWidth();
}

void NetworkCoverImage::loadForWidth()
{
    const int pixelWidth = qRound(width() * devicePixelRatioF());
    if (pixelWidth <= m_requestedWidth || m_address.isEmpty())
        return;
    m_requestedWidth = pixelWidth;
    loadNetworkImage(this, m_address, QSize(pixelWidth, 0), [this, pixelWidth](const QImage &image) {
        if (pixelWidth != m_requestedWidth)
            return; // a wider copy is on its way
        m_image = image;
        update();
        Q_EMIT loaded();
    });
}

void NetworkCoverImage::paintEvent(QPaintEvent *)
{
    if ((m_image.isNull() && !m_overlay.isValid()) || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (!m_image.isNull()) {
        // Scaled to cover the view, centred: the part that overflows is cut.
        const QSizeF shown = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown),
                    m_image);
    }
    if (m_overlay.isValid())
        p.fillRect(area, m_overlay);
}
