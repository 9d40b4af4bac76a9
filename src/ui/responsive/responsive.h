#pragma once

#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QStackedLayout;

// Window classes by logical width: phone below 500, tablet 500 to below 1100, desktop
// from 1100. Every layout decision reads the size of the whole window, never the space a
// parent gives.
enum class WindowClass { Phone, Tablet, Desktop };

// The window-size tests, and the view that shows one of three children by window class.
class Responsive : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTabletMinWidth = 500;
    static constexpr qreal kDesktopMinWidth = 1100;
    static constexpr qreal kSmallPhoneMaxWidth = 375;
    static constexpr qreal kSmallTabletEndWidth = 768;

    // Shows the desktop child on desktop widths, the tablet child on tablet widths and the
    // mobile child below 500. Takes ownership of the children.
    Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent = nullptr);

    static WindowClass windowClass(qreal width);
    static bool isDesktop(const QSizeF &window) { return window.width() >= kDesktopMinWidth; }
    static bool isTablet(const QSizeF &window)
    {
        return window.width() >= kTabletMinWidth && window.width() < kDesktopMinWidth;
    }
    // The shorter side is below 500: a window can be desktop-wide and mobile at once.
    static bool isMobile(const QSizeF &window) { return qMin(window.width(), window.height()) < kTabletMinWidth; }
    static bool isSmallPhone(const QSizeF &window) { return window.width() <= kSmallPhoneMaxWidth; }
    static bool isSmallTablet(const QSizeF &window)
    {
        return window.width() >= kTabletMinWidth && window.width() < kSmallTabletEndWidth;
    }
    // Landscape orientation: wider than high.
    static bool shouldCompatMobile2Pad(const QSizeF &window) { return window.width() > window.height(); }

    // The logical size of the window that holds the widget.
    static QSizeF windowSize(const QWidget *context);
    static bool isDesktop(const QWidget *context) { return isDesktop(windowSize(context)); }
    static bool isTablet(const QWidget *context) { return isTablet(windowSize(context)); }
    static bool isMobile(const QWidget *context) { return isMobile(windowSize(context)); }
    static bool isSmallPhone(const QWidget *context) { return isSmallPhone(windowSize(context)); }
    static bool isSmallTablet(const QWidget *context) { return isSmallTablet(windowSize(context)); }
    static bool shouldCompatMobile2Pad(const QWidget *context) { return shouldCompatMobile2Pad(windowSize(context)); }

    // The window's device pixel ratio, read once and kept for the rest of the run.
    static qreal devicePixelRatio(const QWidget *context);
    // A logical size in device pixels (image views size decoded pictures with it).
    static qreal getPixelSize(const QWidget *context, qreal logicalSize);

    // Share of a row's width that its action pane opens to.
    static qreal getItemSlideRatio(const QSizeF &window) { return isMobile(window) ? 0.7 : 0.5; }
    static qreal getItemSlideRatio(const QWidget *context) { return getItemSlideRatio(windowSize(context)); }
    // The same for account rows; the flag widens it on phones (accounts of status 1).
    static qreal getAssetItemSlideRatio(const QSizeF &window, bool flag);
    static qreal getAssetItemSlideRatio(const QWidget *context, bool flag)
    {
        return getAssetItemSlideRatio(windowSize(context), flag);
    }

    // Height of the spacer after a list's last row.
    static int listFooterHeight(const QSizeF &window, bool large);
    // Share of the width that a WidthResponsiveFrame gives its content.
    static qreal widthFrameFactor(const QSizeF &window);

    static void resetForTests();

private:
    void showFor(const QSizeF &window);

    QStackedLayout *m_stack;
    QPointer<QWidget> m_mobile;
    QPointer<QWidget> m_tablet;
    QPointer<QWidget> m_desktop;
};

// Width-to-height ratio of charts: 4 on desktop widths, 3.2 on tablet widths or in
// landscape, else 16:9.
qreal getChartRatio(const QSizeF &window);
inline qreal getChartRatio(const QWidget *context)
{
    return getChartRatio(Responsive::windowSize(context));
}

// Sizes of the layouts are logical pixels already; these keep the call sites readable.
constexpr double fontSize(double size)
{
    return size;
}
constexpr double widthSize(double size)
{
    return size;
}
