#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <limits>

// Size of the application dialogs as pure functions of the window size (logical pixels).
class DialogGeometry
{
public:
    // The box that holds a dialog's content, inside the card's content padding.
    struct Box
    {
        qreal minWidth = 0;
        qreal maxWidth = std::numeric_limits<qreal>::infinity();
        qreal maxHeight = std::numeric_limits<qreal>::infinity();
        bool operator==(const Box &) const = default;
    };

    static constexpr qreal kCornerRadius = 12;
    static const QMarginsF kDefaultContentPadding; // 24 left and right, 20 top and bottom

    // Distance between the card and the window's edges: 24 all round on a small phone,
    // else 40 left and right and 24 top and bottom.
    static QMarginsF insetPadding(const QSizeF &window);
    // On a desktop computer at most 0.4 w by 0.7 h. Elsewhere a fixed width without a height
    // limit: on mobile windows 0.6 w in landscape, else w minus the inset; on larger
    // windows 0.3 w in landscape, else 0.4 w.
    static Box contentBox(const QSizeF &window, bool isPCDevice, const QMarginsF &inset);
    // The card: the box with the content padding around it, centred in the window within
    // the inset. The content takes the box's largest width and its own height up to the limit.
    static QRectF cardRect(const QSizeF &window, const Box &box, const QMarginsF &contentPadding,
                           const QMarginsF &inset, qreal contentHeight);
    // The width the content gets inside that card.
    static qreal contentWidth(const QSizeF &window, const Box &box, const QMarginsF &contentPadding,
                              const QMarginsF &inset);
};
