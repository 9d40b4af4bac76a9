/*
 * Draws pictures fitted into fixed squares, either bare or on a white disc. Constructors start the
 * loading, and painting merely looks at the state reached: no picture while loading, a drawn sign
 * after a failure, else the image. Both widgets let mouse events through, so a tap on an icon
 * reaches the row beneath it.
 */
#include "ui/asset/widget/asset_icon_widget.h"

#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Scales to the largest size that fits without distortion, then centres it: a 200 × 100 image in a
// 28 × 28 box is drawn 28 × 14, starting 7 below the top.
void drawFitted(QPainter &p, const QImage &image, const QRectF &box)
{
    const QSizeF shown = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
}

// The picture at the address inside a white circle.
class CircledIcon : public QWidget
{
public:
    CircledIcon(int size, const QString &url) : m_size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int pixels = qRound(size * devicePixelRatioF());
        m_picture.load(this, url, QSize(pixels, pixels));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, Qt::white);
        if (!m_picture.hasImage()) {
            if (m_picture.isFailed())
                paintPictureSign(p, QRectF(rect()), placeholderColor());
            return;
        }
        // Set after the disc is filled, so that the corners of a square picture do not stick out
        // of the circle.
        p.setClipPath(circle);
        drawFitted(p, m_picture.image(), QRectF(rect()));
    }

private:
    int m_size;
    ViewPicture m_picture;
};
} // namespace

AssetIconWidget::AssetIconWidget(const QString &iconUrl, const QString &localImage, QWidget *parent)
    : QWidget(parent), m_url(iconUrl), m_local(localImage)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A local picture takes precedence: the address is then not loaded and loaded() is not
    // emitted.
    if (!m_local.isEmpty()) {
        m_picture.setImage(QImage(PNIcons::assetResource(m_local)));
        return;
    }
    // The size is requested in device pixels to stay sharp on scaled screens: 28 at a ratio of 1.5
    // asks for 42.
    const int pixels = qRound(kSize * devicePixelRatioF());
    m_picture.load(this, m_url, QSize(pixels, pixels), [this] {
        if (m_picture.hasImage())
            Q_EMIT loaded();
    });
}

void AssetIconWidget::paintEvent(QPaintEvent *)
{
    if (!m_picture.hasImage()) {
        if (m_picture.isFailed()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(placeholderGround());
            p.drawEllipse(QRectF(rect()));
            paintPictureSign(p, QRectF(rect()), placeholderColor());
        }
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawFitted(p, m_picture.image(), QRectF(rect()));
}

QWidget *buildAssetIcon(int size, const QString &iconUrl)
{
    if (iconUrl.isEmpty()) {
        auto *nothing = new QWidget;
        nothing->setFixedSize(0, 0);
        return nothing;
    }
    return new CircledIcon(size, iconUrl);
}
