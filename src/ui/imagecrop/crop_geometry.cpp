/*
 * Works out where the crop frame sits, how large the picture must be to cover it and which part of
 * it lies under the frame. The functions keep no state: a caller gets a frame from its view size,
 * multiplies the cover scale by its zoom, and passes moves and zooms through the clamp. The area
 * comes out as fractions, so it can be applied to the same picture decoded at another size.
 */
#include "ui/imagecrop/crop_geometry.h"

#include <QtMath>

QRectF CropGeometry::frameRect(const QSizeF &view, qreal aspectRatio)
{
    const QSizeF room(view.width() - 2 * kFrameInset, view.height() - 2 * kFrameInset);
    if (room.width() <= 0 || room.height() <= 0 || aspectRatio <= 0)
        return QRectF();
    // Full width is tried first, full height when that is too tall. A 432 x 632 view leaves 400 x
    // 600: ratio 1 gives 400 x 400, while ratio 0.5 would need a height of 800 and becomes 300 x
    // 600.
    QSizeF size(room.width(), room.width() / aspectRatio);
    if (size.height() > room.height())
        size = QSizeF(room.height() * aspectRatio, room.height());
    return QRectF(QPointF((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size);
}

qreal CropGeometry::coverScale(const QSizeF &picture, const QSizeF &frame)
{
    if (picture.isEmpty() || frame.isEmpty())
        return 1;
    // The larger ratio wins, since the smaller would leave a gap on the other axis. For 4000 x
    // 3000 over 400 x 400 it is 0.133 rather than 0.1.
    return qMax(frame.width() / picture.width(), frame.height() / picture.height());
}

QRectF CropGeometry::Placement::rect(const QSizeF &picture) const
{
    const QSizeF shown = picture * scale;
    return QRectF(center - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

qreal CropGeometry::clampZoom(qreal zoom)
{
    return qBound<qreal>(1, zoom, kMaxZoom);
}

CropGeometry::Placement CropGeometry::clampToFrame(Placement placement, const QSizeF &picture, const QRectF &frame)
{
    const QSizeF shown = picture * placement.scale;
    // The centre may move as far as the picture's edges stay outside the frame's.
    const qreal spareX = qMax<qreal>(0, (shown.width() - frame.width()) / 2);
    // The floor of 0 keeps the bounds in order for qBound; with no spare the centre is pinned to
    // the frame's.
    const qreal spareY = qMax<qreal>(0, (shown.height() - frame.height()) / 2);
    const QPointF middle = frame.center();
    placement.center.setX(qBound(middle.x() - spareX, placement.center.x(), middle.x() + spareX));
    placement.center.setY(qBound(middle.y() - spareY, placement.center.y(), middle.y() + spareY));
    return placement;
}

CropGeometry::Placement CropGeometry::zoomAround(Placement placement, const QSizeF &picture, const QRectF &frame,
                                                  qreal fromZoom, qreal toZoom, const QPointF &at)
{
    if (fromZoom <= 0)
        return clampToFrame(placement, picture, frame);
    const qreal factor = toZoom / fromZoom;
    // With the point at (100, 100) and the centre at (200, 150), zooming from 1 to 1.5 moves the
    // centre to (250, 175). The clamp afterwards may shift the picture under the point.
    placement.center = at + (placement.center - at) * factor;
    placement.scale *= factor;
    return clampToFrame(placement, picture, frame);
}

QRectF CropGeometry::cropArea(const Placement &placement, const QSizeF &picture, const QRectF &frame)
{
    const QRectF shown = placement.rect(picture);
    if (shown.isEmpty())
        return QRectF();
    const QRectF area((frame.left() - shown.left()) / shown.width(), (frame.top() - shown.top()) / shown.height(),
                      frame.width() / shown.width(), frame.height() / shown.height());
    return area.intersected(QRectF(0, 0, 1, 1));
}

QSize CropGeometry::sampleSize(const QSize &picture, const QRectF &area, const QSize &output)
{
    if (picture.isEmpty() || area.width() <= 0 || output.width() <= 0)
        return picture;
    // For a picture 4000 wide, an area of 0.5 and an output of 500, this is 500 / 2000 = 0.25, so
    // the whole picture is decoded 1000 wide.
    const qreal wanted = output.width() / (area.width() * picture.width());
    const qreal factor = qMin<qreal>(1, wanted);
    return QSize(qMax(1, qRound(picture.width() * factor)), qMax(1, qRound(picture.height() * factor)));
}

QRect CropGeometry::areaInPixels(const QRectF &area, const QSize &picture)
{
    QRect pixels(qRound(area.left() * picture.width()), qRound(area.top() * picture.height()),
                 qRound(area.width() * picture.width()), qRound(area.height() * picture.height()));
    // Position and size are rounded separately and can overshoot: left 0.5 and width 0.5 of 5
    // pixels give 3 + 3, cut back to 2.
    pixels = pixels.intersected(QRect(QPoint(0, 0), picture));
    if (pixels.isEmpty())
        return QRect(QPoint(0, 0), QSize(qMin(1, picture.width()), qMin(1, picture.height())));
    return pixels;
}
