/*
 * Sorts windows into classes by width, derives layout numbers from the window size and switches a
 * stack of up to three children to the one for the current class. The constructor's
 * WindowSizeFollower passes window sizes to showFor, which picks the child through windowClass.
 * The static helpers keep nothing between calls except the pixel ratio, which the first call with
 * a widget fills and resetForTests empties.
 */
#include "ui/responsive/responsive.h"

#include "core/utils/test_reset.h"
#include "ui/responsive/responsive_watcher.h"

#include <QStackedLayout>

namespace {
// Returned by reference so that the reader and the reset work on the same value; -1 means not read
// yet.
qreal &cachedPixelRatio()
{
    static qreal ratio = -1;
    return ratio;
}
} // namespace

Responsive::Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_mobile(mobile), m_tablet(tablet), m_desktop(desktop)
{
    for (QWidget *child : {mobile, tablet, desktop}) {
        if (child)
            m_stack->addWidget(child);
    }
    new WindowSizeFollower(this, [this](const QSizeF &window) { showFor(window); });
}

void Responsive::showFor(const QSizeF &window)
{
    QWidget *child = m_mobile;
    switch (windowClass(window.width())) {
    case WindowClass::Desktop:
        child = m_desktop;
        break;
    case WindowClass::Tablet:
        child = m_tablet;
        break;
    case WindowClass::Phone:
        break;
    }
    // A class without a child keeps whatever the stack already shows.
    if (child && m_stack->currentWidget() != child)
        m_stack->setCurrentWidget(child);
}

WindowClass Responsive::windowClass(qreal width)
{
    if (width >= kDesktopMinWidth)
        return WindowClass::Desktop;
    if (width >= kTabletMinWidth)
        return WindowClass::Tablet;
    return WindowClass::Phone;
}

QSizeF Responsive::windowSize(const QWidget *context)
{
    if (!context)
        return {};
    return QSizeF(context->window()->size());
}

qreal Responsive::devicePixelRatio(const QWidget *context)
{
    qreal &ratio = cachedPixelRatio();
    if (ratio > 0)
        return ratio;
    // This fallback is not cached, so a later call with a widget still reads the real ratio.
    if (!context)
        return 1.0;
    ratio = context->window()->devicePixelRatioF();
    return ratio;
}

qreal Responsive::getPixelSize(const QWidget *context, qreal logicalSize)
{
    return logicalSize * devicePixelRatio(context);
}

qreal Responsive::getAssetItemSlideRatio(const QSizeF &window, bool flag)
{
    // Goes by the shorter side: a 1200 x 450 window gets the phone share although windowClass
    // calls it Desktop.
    if (isMobile(window))
        return flag ? 0.85 : 0.7;
    return 0.5;
}

int Responsive::listFooterHeight(const QSizeF &window, bool large)
{
    if (window.width() < kTabletMinWidth)
        return 64;
    return large ? 150 : 64;
}

qreal Responsive::widthFrameFactor(const QSizeF &window)
{
    // Landscape windows get the narrower share: 1200 x 800 gives 0.4, 1200 x 1600 gives 0.6. Phone
    // widths use the full width either way.
    const bool landscape = shouldCompatMobile2Pad(window);
    switch (windowClass(window.width())) {
    case WindowClass::Desktop:
        return landscape ? 0.4 : 0.6;
    case WindowClass::Tablet:
        return landscape ? 0.6 : 0.8;
    case WindowClass::Phone:
        break;
    }
    return 1.0;
}

void Responsive::resetForTests()
{
    cachedPixelRatio() = -1;
}

qreal getChartRatio(const QSizeF &window)
{
    // Must come before the landscape test, or a 1200 x 800 window would get 3.2 instead of 4.
    if (Responsive::isDesktop(window))
        return 4;
    if (Responsive::isTablet(window) || Responsive::shouldCompatMobile2Pad(window))
        return 3.2;
    return 16.0 / 9.0;
}

PN_REGISTER_TEST_RESET(Responsive, [] { Responsive::resetForTests(); })
