#include "ui/asset/widget/asset_icon_widget.h"

#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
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
        loadNetworkImage(this, url, QSize(pixels, pixels), [this](const QImage &image) {
            m_image = image;
            update();
        });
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
        if (m_image.isNull())
            return;
        p.setClipPath(circle);
        drawFitted(p, m_image, QRectF(rect()));
    }

private:
    int m_size;
    QImage m_image;
};
} // namespace

AssetIconWidget::AssetIconWidget(const QString &iconUrl, const QString &localImage, QWidget *parent)
    : QWidget(parent), m_url(iconUrl), m_local(localImage)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!m_local.isEmpty()) {
        m_image = QImage(PNIcons::assetResource(m_local));
        return;
    }
    const int pixels = qRound(kSize * devicePixelRatioF());
    loadNetworkImage(this, m_url, QSize(pixels, pixels), [this](const QImage &image) {
        m_image = image;
        update();
        Q_EMIT loaded();
    });
}

void AssetIconWidget::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    drawFitted(p, m_image, QRectF(rect()));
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
