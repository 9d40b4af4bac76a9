/*
 * Computes sheet sizes from the window alone: limits() sets the permitted range and rect() fits
 * the content's height into it.
 */
#include "ui/base/sheet_geometry.h"

#include "ui/responsive/responsive.h"

SheetGeometry::Presentation SheetGeometry::presentation(const QSizeF &window, bool compatForPC, bool isPCDevice)
{
    if (compatForPC && Responsive::isDesktop(window) && isPCDevice)
        return Presentation::CentredDialog;
    return Presentation::BottomSheet;
}

SheetGeometry::Limits SheetGeometry::limits(const QSizeF &window, bool isFullHeight)
{
    const qreal w = window.width();
    const qreal h = window.height();
    Limits l;
    l.scrollControlled = isFullHeight;
    // What the sheet route allows before the sheet's own limits apply.
    l.maxWidth = w;
    l.maxHeight = isFullHeight ? h : h * kDefaultMaxHeightFactor;
    // Desktop width is tested first, so a full-height sheet there is also held to half the height
    // and has no minimum. For a height of 800 that is 400 at most; in narrower windows it is 450
    // for a plain sheet and 320 to 640 for a full-height one.
    if (Responsive::isDesktop(window)) {
        l.maxWidth = w / 2;
        l.maxHeight = qMin(l.maxHeight, h * 0.5);
    } else if (isFullHeight) {
        l.minHeight = h * 0.4;
        l.maxHeight = h * 0.8;
    }
    return l;
}

QRectF SheetGeometry::rect(const QSizeF &window, bool isFullHeight, qreal contentHeight)
{
    const Limits l = limits(window, isFullHeight);
    const qreal width = qMin(l.maxWidth, window.width());
    // Short content is stretched to the minimum: 200 in a narrow 800-high window at full height
    // becomes 320, with the top at 480.
    const qreal height = qBound(l.minHeight, contentHeight, qMin(l.maxHeight, window.height()));
    return QRectF((window.width() - width) / 2, window.height() - height, width, height);
}
