/*
 * Computes the place and size of an application dialog from the window, the kind of device and the
 * height of the content. insetPadding() gives the margin, contentBox() the limits of the content,
 * and cardRect() puts the padding around the content and centres the card.
 */
#include "ui/base/dialog_geometry.h"

#include "ui/responsive/responsive.h"

const QMarginsF DialogGeometry::kDefaultContentPadding(24, 20, 24, 20);

QMarginsF DialogGeometry::insetPadding(const QSizeF &window)
{
    if (Responsive::isSmallPhone(window))
        return QMarginsF(24, 24, 24, 24);
    return QMarginsF(40, 24, 40, 24);
}

DialogGeometry::Box DialogGeometry::contentBox(const QSizeF &window, bool isPCDevice, const QMarginsF &inset)
{
    const qreal w = window.width();
    const qreal h = window.height();
    Box box;
    if (isPCDevice) {
        box.maxWidth = 0.4 * w;
        box.maxHeight = 0.7 * h;
        return box;
    }
    const bool landscape = Responsive::shouldCompatMobile2Pad(window);
    qreal width;
    if (Responsive::isMobile(window))
        width = landscape ? 0.6 * w : w - inset.left() - inset.right();
    else
        width = landscape ? 0.3 * w : 0.4 * w;
    box.minWidth = width;
    box.maxWidth = width;
    return box;
}

qreal DialogGeometry::contentWidth(const QSizeF &window, const Box &box, const QMarginsF &contentPadding,
                                   const QMarginsF &inset)
{
    // The room left by inset and padding can be smaller than the box: a window 360 wide with
    // insets of 40 and padding of 24 leaves 232, even if the box allows 280. The box's minWidth
    // plays no part here.
    const qreal room = window.width() - inset.left() - inset.right() - contentPadding.left() - contentPadding.right();
    return qMax<qreal>(0, qMin(box.maxWidth, room));
}

QRectF DialogGeometry::cardRect(const QSizeF &window, const Box &box, const QMarginsF &contentPadding,
                                const QMarginsF &inset, qreal contentHeight)
{
    const qreal width =
        contentWidth(window, box, contentPadding, inset) + contentPadding.left() + contentPadding.right();
    const qreal roomHeight = window.height() - inset.top() - inset.bottom();
    // Content 1000 high with a limit of 560 and padding of 20 gives 600, which fits the 752 that a
    // window 800 high leaves.
    const qreal height =
        qMin(qMin(contentHeight, box.maxHeight) + contentPadding.top() + contentPadding.bottom(), roomHeight);
    const qreal x = inset.left() + (window.width() - inset.left() - inset.right() - width) / 2;
    const qreal y = inset.top() + (roomHeight - height) / 2;
    return QRectF(x, y, width, qMax<qreal>(0, height));
}
