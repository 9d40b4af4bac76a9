#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

// Decodes picture bytes (a raster format or SVG) at the pixel size, keeping the aspect
// ratio; a zero side follows the other. A null image for bytes that are no picture.
QImage decodeImage(const QByteArray &bytes, const QSize &pixelSize);

// Loads the picture at the address through the image cache (the one way every view of the
// program takes a picture by address) and hands it, decoded at the pixel size, to onImage
// while the owner lives. When it cannot be had (no address, an address that is not fetched, a
// failed download, bytes that are no picture) onFailed is called instead, when given; a view
// then draws one of the stand-ins below.
void loadNetworkImage(QObject *owner, const QString &address, const QSize &pixelSize,
                      std::function<void(const QImage &)> onImage, std::function<void()> onFailed = {});

// The drawn stand-ins of a picture that cannot be had, so that no picture is an empty box.
// The colour of their signs and the ground they lie on, from the current look.
QColor placeholderColor();
QColor placeholderGround();
// A picture sign (a frame holding a hill and a sun) in the colour, centred in the box, as
// large as fits up to 32.
void paintPictureSign(QPainter &p, const QRectF &box, const QColor &color);
// A person's head and shoulders in the colour, filling the lower part of the box (an avatar's
// circle clips it).
void paintPersonSign(QPainter &p, const QRectF &box, const QColor &color);

// The picture a view shows by address, held by the view: the image once loadNetworkImage has
// given it, or the mark that it cannot be had (no address counts as such at once). A new load
// drops what an earlier one of the same holder still brings.
class ViewPicture
{
public:
    // Loads the picture at the pixel size for the view, which is repainted (and then called,
    // when given) as soon as the picture came or was given up.
    void load(QWidget *view, const QString &address, const QSize &pixelSize, std::function<void()> then = {});
    // A picture the view has at hand (no load).
    void setImage(const QImage &image);

    const QString &address() const { return m_address; }
    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool isFailed() const { return m_failed; }
    // Whether a picture was asked for (or set) at all.
    bool isAsked() const { return m_load > 0; }

private:
    QString m_address;
    QImage m_image;
    bool m_failed = false;
    quint64 m_load = 0;
};

// A picture shown by address: empty until it has been loaded from the cache or the network,
// then drawn fitted into the view, centred. A picture that cannot be had shows the picture
// sign on the stand-in ground.
class NetworkImage : public QWidget
{
    Q_OBJECT
public:
    NetworkImage(const QString &address, QSize size, QWidget *parent = nullptr);

    QString address() const { return m_picture.address(); }
    const QImage &image() const { return m_picture.image(); }
    bool isLoaded() const { return m_picture.hasImage(); }
    bool isFailed() const { return m_picture.isFailed(); }

Q_SIGNALS:
    void loaded();
    void failed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ViewPicture m_picture;
};

// A picture shown by address that covers the whole view: scaled to fill it, centred, cut at
// the edges and clipped to the corner radius. It is decoded at the view's width in device
// pixels once the view has one (a view that grows wider loads it again), so a large picture
// is never decoded at full size. An overlay colour, when valid, is laid over the whole view,
// so that a text over it stays readable before the picture has arrived. Without an address, or
// when the picture cannot be had, the view shows the picture sign on the stand-in ground.
class NetworkCoverImage : public QWidget
{
    Q_OBJECT
public:
    explicit NetworkCoverImage(const QString &address, qreal radius = 0, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    const QImage &image() const { return m_image; }
    bool isLoaded() const { return !m_image.isNull(); }
    bool isFailed() const { return m_failed; }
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
    bool m_failed = false;
};
