#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

// Decodes picture bytes (a raster format or SVG) at the pixel size, keeping the aspect
// ratio; a zero side follows the other. A null image for bytes that are no picture.
QImage decodeImage(const QByteArray &bytes, const QSize &pixelSize);

// Loads the picture at the address through the image cache and hands it, decoded at the
// pixel size, to onImage while the owner lives. Nothing is called when it cannot be had.
void loadNetworkImage(QObject *owner, const QString &address, const QSize &pixelSize,
                      std::function<void(const QImage &)> onImage);

// A picture shown by address: empty until it has been loaded from the cache or the network,
// then drawn fitted into the view, centred. A picture that cannot be had leaves the view
// empty.
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    NetworkImage(const QString &address, QSize size, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    const QImage &image() const { return m_image; }
    bool isLoaded() const { return !m_image.isNull(); }

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_address;
    QImage m_image;
};

// A picture shown by address that covers the whole view: scaled to fill it, centred, cut at
// the edges and clipped to the corner radius. It is decoded at the view's width in device
// pixels once the view has one (a view that grows wider loads it again), so a large picture
// is never decoded at full size. An overlay colour, when valid, is laid over the whole view,
// so that a text over it stays readable before the picture has arrived.
class NetworkCoverImage : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkCoverImage(const QString &address, qreal radius = 0, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    const QImage &image() const { return m_image; }
    bool isLoaded() const { return !m_image.isNull(); }
    // The width in device pixels the picture was asked for last; 0 before the first load.
    int requestedPixelWidth() const { return m_requestedWidth; }
    void setOverlay(const QColor &color);
    void setRadius(qreal radius);

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadForWidth();

    QString m_address;
    qreal m_radius;
    QColor m_overlay;
    QImage m_image;
    int m_requestedWidth = 0;
};
