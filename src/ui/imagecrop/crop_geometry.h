#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The arithmetic of the crop view, free of widgets. The crop frame stays fixed in the middle
// of the view; the picture lies under it, at least as large as the frame, and is moved and
// zoomed so that it always covers the frame.
namespace CropGeometry {
// Room kept between the frame and the view's edges.
inline constexpr qreal kFrameInset = 16;
// The largest zoom over the smallest picture that still covers the frame.
inline constexpr qreal kMaxZoom = 2.0;

// The largest rectangle of the aspect ratio (width ÷ height) inside the view less the inset,
// centred; an empty rectangle for an empty view or no ratio.
QRectF frameRect(const QSizeF &view, qreal aspectRatio);

// The scale at which a picture of the size just covers the frame.
qreal coverScale(const QSizeF &picture, const QSizeF &frame);

// Where the picture lies: its centre and its scale (picture pixels to view points).
struct Placement
{
    QPointF center;
    qreal scale = 1;

    QRectF rect(const QSizeF &picture) const;
};

// The zoom taken back into 1 to kMaxZoom.
qreal clampZoom(qreal zoom);
// The placement moved so that the picture covers the frame.
Placement clampToFrame(Placement placement, const QSizeF &picture, const QRectF &frame);
// The placement after zooming from one zoom to another around a point of the view, so that
// the picture's point under it stays there; then kept over the frame.
Placement zoomAround(Placement placement, const QSizeF &picture, const QRectF &frame, qreal fromZoom, qreal toZoom,
                     const QPointF &at);

// The part of the picture under the frame, as fractions of the picture's width and height.
QRectF cropArea(const Placement &placement, const QSizeF &picture, const QRectF &frame);

// The picture's pixel size to decode before cutting, for an output of the size: the picture
// scaled down so that the area's width comes out at the output's width, never up.
QSize sampleSize(const QSize &picture, const QRectF &area, const QSize &output);
// The area in pixels of a picture of the size, kept inside the picture and never empty.
QRect areaInPixels(const QRectF &area, const QSize &picture);
} // namespace CropGeometry
