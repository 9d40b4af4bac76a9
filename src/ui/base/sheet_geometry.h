#pragma once

#include <QRectF>
#include <QSizeF>

#include <limits>

// How showSheet presents its content and how large a bottom sheet may be, as pure
// functions of the window size (logical pixels).
class SheetGeometry
{
public:
    enum class Presentation { BottomSheet, CentredDialog };

    struct Limits
    {
        qreal minWidth = 0;
        qreal maxWidth = std::numeric_limits<qreal>::infinity();
        qreal minHeight = 0;
        qreal maxHeight = std::numeric_limits<qreal>::infinity();
        // Whether the sheet may grow beyond the default sheet height.
        bool scrollControlled = false;
        bool operator==(const Limits &) const = default;
    };

    // A bottom sheet without a limit of its own stays within 9/16 of the window's height.
    static constexpr qreal kDefaultMaxHeightFactor = 9.0 / 16.0;
    static constexpr qreal kCornerRadius = 12;

    // The centred dialog when the caller asks for it, the window is desktop-wide and the
    // device is a desktop computer; a bottom sheet otherwise.
    static Presentation presentation(const QSizeF &window, bool compatForPC, bool isPCDevice);
    static Limits limits(const QSizeF &window, bool isFullHeight);
    // The sheet's rectangle: as wide as allowed, centred, on the bottom edge, its height
    // the content's within the limits.
    static QRectF rect(const QSizeF &window, bool isFullHeight, qreal contentHeight);
};
