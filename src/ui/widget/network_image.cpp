/*
 * Turns an address into a decoded picture and paints it, or paints a drawn sign when it cannot be
 * had. loadNetworkImage checks its arguments and starts loadInto, which awaits the cache, has
 * decodeImage make the image at the wanted pixel size and ends in one of two callbacks.
 * ViewPicture and NetworkCoverImage store the outcome as an image or a failure mark, which the
 * paint events read. Their callbacks hold raw pointers, so the widget they touch must be the owner
 * passed to the load.
 */
#include "ui/widget/network_image.h"

#include "core/network/image_cache.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>

namespace {
// An XML declaration alone is not enough, since other XML documents start the same way: "<svg"
// must also appear within the first 512 bytes.
bool looksLikeSvg(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(512).trimmed().toLower();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg"));
}

// A natural size of 400x200 gives 100x50 for a wanted 100x0, 200x100 for 0x100 and 100x50 for
// 100x100.
QSize fitted(const QSizeF &natural, const QSize &pixelSize)
{
    // Also keeps the divisions below from meeting a zero side.
    if (natural.isEmpty())
        return pixelSize;
    if (pixelSize.width() <= 0 && pixelSize.height() <= 0)
        return natural.toSize();
    // The lower bound of 1 keeps very flat pictures alive: 1000x2 at width 100 gives a height of
    // 0.2, which rounds to 0 and would make a null image.
    if (pixelSize.height() <= 0)
        return QSize(pixelSize.width(), qMax(1, qRound(pixelSize.width() * natural.height() / natural.width())));
    if (pixelSize.width() <= 0)
        return QSize(qMax(1, qRound(pixelSize.height() * natural.width() / natural.height())), pixelSize.height());
    return natural.scaled(QSizeF(pixelSize), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references would dangle after the first suspension.
QCoro::Task<> loadInto(QPointer<QObject> owner, QString address, QSize pixelSize,
                       std::function<void(const QImage &)> onImage, std::function<void()> onFailed)
{
    const std::optional<QByteArray> bytes = co_await ImageCache::instance().fetch(address);
    // The owner may have been destroyed during the wait, and the callbacks may point into it, so
    // neither is called then.
    if (!owner)
        co_return;
    // Missing bytes and bytes that do not decode both end as a null image, so they share one
    // failure path.
    const QImage image = bytes ? decodeImage(*bytes, pixelSize) : QImage();
    if (!image.isNull())
        onImage(image);
    else if (onFailed)
        onFailed();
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
        // A new QImage holds uninitialised pixels, and the SVG need not cover them all.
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
    // The scaled size must be set before read(), so that formats able to do so scale while
    // decoding. A reader that cannot tell the size beforehand delivers the picture unscaled.
    if (reader.size().isValid())
        reader.setScaledSize(fitted(reader.size(), pixelSize));
    return reader.read();
}

void loadNetworkImage(QObject *owner, const QString &address, const QSize &pixelSize,
                      std::function<void(const QImage &)> onImage, std::function<void()> onFailed)
{
    if (!owner || !onImage)
        return;
    // Here onFailed runs before this function returns, so callers must have their state ready
    // before they call.
    if (address.isEmpty()) {
        if (onFailed)
            onFailed();
        return;
    }
    // Runs to its end; guarded by owner.
    loadInto(owner, address, pixelSize, std::move(onImage), std::move(onFailed));
}

QColor placeholderColor()
{
    return withOpacity(ThemeManager::current().hintColor, 0.55);
}

QColor placeholderGround()
{
    return withOpacity(ThemeManager::current().hintColor, 0.12);
}

// The side is 0.6 of the shorter box side, at most 32: a 100x50 box gives 30, and a frame of 30x24
// around the centre. A side under 4 draws nothing.
void paintPictureSign(QPainter &p, const QRectF &box, const QColor &color)
{
    const qreal side = qMin<qreal>(32, qMin(box.width(), box.height()) * 0.6);
    if (side < 4)
        return;
    const QRectF frame(box.center() - QPointF(side / 2, side * 0.4), QSizeF(side, side * 0.8));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, qMax<qreal>(1, side / 14));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, side / 10, side / 10);
    // Without the outline pen the filled sun and hill keep their exact size.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(frame.left() + frame.width() * 0.7, frame.top() + frame.height() * 0.3), side / 11,
                  side / 11);
    QPainterPath hill;
    hill.moveTo(frame.left() + side * 0.1, frame.bottom() - side * 0.1);
    hill.lineTo(frame.left() + side * 0.38, frame.top() + frame.height() * 0.45);
    hill.lineTo(frame.left() + side * 0.58, frame.bottom() - side * 0.25);
    hill.lineTo(frame.left() + side * 0.7, frame.top() + frame.height() * 0.62);
    hill.lineTo(frame.right() - side * 0.1, frame.bottom() - side * 0.1);
    hill.closeSubpath();
    p.drawPath(hill);
    p.restore();
}

// In a 100x100 box the head spans 22 to 58 from the top and the shoulders 64 to 124, past the
// lower edge, so the caller has to clip.
void paintPersonSign(QPainter &p, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal w = box.width();
    const qreal h = box.height();
    p.drawEllipse(QPointF(box.center().x(), box.top() + h * 0.4), w * 0.18, h * 0.18);
    p.drawEllipse(QRectF(box.left() + w * 0.2, box.top() + h * 0.64, w * 0.6, h * 0.6));
    p.restore();
}

void ViewPicture::load(QWidget *view, const QString &address, const QSize &pixelSize, std::function<void()> then)
{
    // The number marks this load as the newest. If a second load starts, the first one's result
    // finds 1 against 2 and is dropped, without calling then.
    const quint64 load = ++m_load;
    m_address = address;
    m_image = QImage();
    m_failed = false;
    view->update();
    // The load guards the view but not this holder, which therefore has to live as long as the
    // view, as a member of it does.
    const auto settle = [this, view, load, then](const QImage &image) {
        if (load != m_load)
            return; // a picture of an address no longer shown
        m_image = image;
        m_failed = image.isNull();
        view->update();
        if (then)
            then();
    };
    loadNetworkImage(view, address, pixelSize, settle, [settle] { settle(QImage()); });
}

void ViewPicture::setImage(const QImage &image)
{
    // Counting up makes a load still under way stale, so it cannot replace this image later.
    ++m_load;
    m_image = image;
    m_failed = false;
}

NetworkImage::NetworkImage(const QString &address, QSize size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal dpr = devicePixelRatioF();
    // With an empty address failed() is emitted inside this constructor, before a caller can
    // connect; isFailed() tells it afterwards.
    m_picture.load(this, address, (QSizeF(size) * dpr).toSize(), [this] {
        if (m_picture.hasImage())
            Q_EMIT loaded();
        else
            Q_EMIT failed();
    });
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isFailed()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(placeholderGround());
        const qreal radius = qMin(width(), height()) / 6.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        paintPictureSign(p, QRectF(rect()), placeholderColor());
        return;
    }
    const QImage &image = m_picture.image();
    if (image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is in device pixels and the view in logical ones, so it is fitted again: 200x100
    // in a 100x100 view is drawn 100x50, 25 from the top.
    const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), image);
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

// Loads only for a width above the largest asked for so far. At a ratio of 2, a width of 200 asks
// for 400; shrinking to 150 needs 300 and loads nothing, growing to 250 asks for 500. The earlier
// image stays on show meanwhile.
void NetworkCoverImage::loadForWidth()
{
    const int pixelWidth = qRound(width() * devicePixelRatioF());
    if (pixelWidth <= m_requestedWidth || m_failed)
        return;
    // Set before the load starts, because the image callback compares its own width with it.
    m_requestedWidth = pixelWidth;
    loadNetworkImage(
        this, m_address, QSize(pixelWidth, 0),
        [this, pixelWidth](const QImage &image) {
            if (pixelWidth != m_requestedWidth)
                return; // a wider copy is on its way
            m_image = image;
            update();
            Q_EMIT loaded();
        },
        [this] {
            // The failure mark stays unset here, so a later growth may try again.
            if (!m_image.isNull())
                return; // a narrower copy is shown
            m_failed = true;
            update();
        });
}

void NetworkCoverImage::paintEvent(QPaintEvent *)
{
    if ((m_image.isNull() && !m_overlay.isValid() && !m_failed) || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    // The clip is set before anything is drawn, so it rounds the picture, the sign and the overlay
    // alike.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_radius, m_radius);
        p.setClipPath(clip);
    }
    if (!m_image.isNull()) {
        // Scaled to cover the view, centred: the part that overflows is cut.
        const QSizeF shown = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // A 200x100 image in a 100x100 view keeps its size and starts at x = -50, losing 50 on
        // either side.
        p.drawImage(QRectF(QPointF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2), shown),
                    m_image);
    } else if (m_failed) {
        p.fillRect(area, placeholderGround());
        paintPictureSign(p, area, placeholderColor());
    }
    if (m_overlay.isValid())
        p.fillRect(area, m_overlay);
}
