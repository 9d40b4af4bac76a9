/*
 * Shows a picture under a fixed frame and turns drags and wheel turns into a placement of that
 * picture. The constructor decodes a reduced copy for painting, while placement and area are
 * reckoned in the file's upright size, so the reduction does not affect the crop. The first layout
 * comes with a resize event; until then painting gives plain black and area() gives none. After
 * it, moves and zooms go through the clamp in CropGeometry and ask for a repaint.
 */
#include "ui/imagecrop/crop_view.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace {
// One wheel notch (120) zooms by this much.
constexpr qreal kZoomPerNotch = 0.1;
} // namespace

CropView::CropView(const QString &path, qreal aspectRatio, QWidget *parent) : QWidget(parent), m_aspectRatio(aspectRatio)
{
    setObjectName(QStringLiteral("cropView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The reader reports the size as stored, before the orientation is applied. A 4000 x 3000 file
    // marked with a quarter turn therefore counts as 3000 x 4000 from here on.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.isValid() && !size.isEmpty()) {
        m_pictureSize = size;
        QSize shown = size;
        if (qMax(shown.width(), shown.height()) > kMaxShownSide)
            shown.scale(kMaxShownSide, kMaxShownSide, Qt::KeepAspectRatio);
        // Scaling happens before the turn, so the size goes back to the stored orientation: an
        // upright 1536 x 2048 is requested as 2048 x 1536.
        if (shown != size)
            reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90 ? shown.transposed()
                                                                                                  : shown);
        m_picture = reader.read();
    }
    if (m_picture.isNull())
        m_pictureSize = QSize();
}

std::optional<QRectF> CropView::area() const
{
    if (!m_laidOut || !hasPicture() || m_frame.isEmpty())
        return std::nullopt;
    const QRectF area = CropGeometry::cropArea(m_placement, QSizeF(m_pictureSize), m_frame);
    if (area.isEmpty())
        return std::nullopt;
    return area;
}

void CropView::layoutPicture()
{
    const QRectF frame = CropGeometry::frameRect(QSizeF(size()), m_aspectRatio);
    // Losing the frame also drops the layout, so the next usable size starts centred again, with
    // the zoom kept.
    if (frame.isEmpty() || !hasPicture()) {
        m_frame = frame;
        m_laidOut = false;
        return;
    }
    const QSizeF picture(m_pictureSize);
    if (!m_laidOut) {
        m_placement = {frame.center(), CropGeometry::coverScale(picture, frame.size()) * m_zoom};
    } else {
        // Keep the same part of the picture in the middle when the view changes its size.
        const qreal ratio = frame.width() / m_frame.width();
        // The frame keeps its aspect ratio, so the cover scale grows by the same ratio as the
        // width: when the frame goes from 300 to 600 wide, an offset of 20 becomes 40. The old
        // frame cannot be empty here, because m_laidOut is set only with a frame that is not.
        const QPointF fromMiddle = (m_placement.center - m_frame.center()) * ratio;
        m_placement = {frame.center() + fromMiddle, CropGeometry::coverScale(picture, frame.size()) * m_zoom};
    }
    m_frame = frame;
    m_placement = CropGeometry::clampToFrame(m_placement, picture, m_frame);
    m_laidOut = true;
}

void CropView::zoomTo(qreal zoom, const QPointF &at)
{
    const qreal next = CropGeometry::clampZoom(zoom);
    // A zoom set before the first layout is only stored; layoutPicture() multiplies it in later.
    if (!m_laidOut || next == m_zoom) {
        m_zoom = next;
        return;
    }
    m_placement = CropGeometry::zoomAround(m_placement, QSizeF(m_pictureSize), m_frame, m_zoom, next, at);
    m_zoom = next;
    update();
}

void CropView::moveBy(const QPointF &offset)
{
    if (!m_laidOut)
        return;
    m_placement.center += offset;
    m_placement = CropGeometry::clampToFrame(m_placement, QSizeF(m_pictureSize), m_frame);
    update();
}

void CropView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPicture();
}

void CropView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_lastPos = event->position();
    setCursor(Qt::ClosedHandCursor);
    update();
}

void CropView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    moveBy(event->position() - m_lastPos);
    // The position follows the pointer even where the clamp holds the picture back, so reversing
    // the drag moves the picture at once.
    m_lastPos = event->position();
}

void CropView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    update();
}

void CropView::wheelEvent(QWheelEvent *event)
{
    // A fine wheel step of 60 counts as half a notch and zooms by 0.05. A purely horizontal turn
    // gives 0 and is left to the base class.
    const qreal notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return QWidget::wheelEvent(event);
    zoomTo(m_zoom + notches * kZoomPerNotch, event->position());
    event->accept();
}

void CropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_laidOut)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The target rectangle comes from the file's size, so the reduced image is stretched to where
    // the full one would lie.
    p.drawImage(m_placement.rect(QSizeF(m_pictureSize)), m_picture);

    // Darken what lies outside the frame.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    outside.addRect(m_frame);
    // Points within the frame lie in both rectangles and count as even, which leaves the frame
    // clear.
    outside.setFillRule(Qt::OddEvenFill);
    p.fillPath(outside, QColor(0, 0, 0, 150));

    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_frame);
    if (m_dragging) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        for (int i = 1; i < 3; ++i) {
            const qreal x = m_frame.left() + m_frame.width() * i / 3;
            const qreal y = m_frame.top() + m_frame.height() * i / 3;
            p.drawLine(QPointF(x, m_frame.top()), QPointF(x, m_frame.bottom()));
            p.drawLine(QPointF(m_frame.left(), y), QPointF(m_frame.right(), y));
        }
    }
}
