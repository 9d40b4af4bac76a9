#pragma once

#include "ui/imagecrop/crop_geometry.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The crop view: the picture under a fixed frame of the aspect ratio, the parts outside the
// frame darkened. Dragging moves the picture, the wheel zooms it (from the smallest size that
// covers the frame up to twice that) around the pointer; the picture always covers the frame.
// A grid of thirds shows inside the frame while the picture is being moved.
class CropView : public QWidget
{
    Q_OBJECT
public:
    // The longest side the picture is shown at; the crop itself reads the file again.
    static constexpr int kMaxShownSide = 2048;

    CropView(const QString &path, qreal aspectRatio, QWidget *parent = nullptr);

    bool hasPicture() const { return !m_picture.isNull(); }
    // The picture's size as it stands upright (its pixel size, turned as its orientation says).
    QSize pictureSize() const { return m_pictureSize; }
    QRectF frame() const { return m_frame; }
    qreal zoom() const { return m_zoom; }
    bool isGridShown() const { return m_dragging; }

    // The part of the picture under the frame as fractions of its width and height; none
    // before the view has laid the picture out, or without a picture.
    std::optional<QRectF> area() const;

    // Zooms to the zoom (kept within 1 to 2) around a point of the view.
    void zoomTo(qreal zoom, const QPointF &at);
    // Moves the picture by the offset, as a drag does.
    void moveBy(const QPointF &offset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layoutPicture();

    qreal m_aspectRatio;
    QImage m_picture;     // as shown, at most kMaxShownSide
    QSize m_pictureSize;  // upright size of the file's picture
    QRectF m_frame;
    CropGeometry::Placement m_placement; // in units of the file's pixels
    qreal m_zoom = 1;
    bool m_laidOut = false;
    bool m_dragging = false;
    QPointF m_lastPos;
};
