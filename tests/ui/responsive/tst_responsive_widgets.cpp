// Views that follow the window's class, and the longer wheel step of Windows lists.
#include "../ui_fixture.h"

#include "ui/base/base.h"
#include "ui/responsive/compat_scroll_controller.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/responsive/responsive_watcher.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

// value<WindowClass>() below needs the type known to Qt's meta-type system, because the spy stores
// signal arguments as QVariant.
Q_DECLARE_METATYPE(WindowClass)

class TstResponsiveWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The watcher speaks only when a resize crosses 500 or 1100.
    void watcherReportsCrossings()
    {
        QWidget window;
        window.resize(375, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ResponsiveWatcher *watcher = ResponsiveWatcher::of(&window);
        // A second request for the same window must hand back the same object, not a new watcher.
        QCOMPARE(ResponsiveWatcher::of(&window), watcher);
        QSignalSpy crossed(watcher, &ResponsiveWatcher::windowClassChanged);
        QList<WindowClass> seen;
        // Starting from 375, the step to 499 stays in Phone and reports nothing; 500 gives Tablet,
        // 1099 nothing, 1100 Desktop, 1300 nothing. The last jump, 1300 to 499, passes both limits
        // but is expected as Phone, with no Tablet entry before it.
        for (int width : {499, 500, 1099, 1100, 1300, 499}) {
            window.resize(width, 700);
            if (!crossed.isEmpty())
                seen << crossed.takeFirst().at(0).value<WindowClass>();
        }
        QCOMPARE(seen, QList<WindowClass>({WindowClass::Tablet, WindowClass::Desktop, WindowClass::Phone}));
    }

    void viewsFollowWindow()
    {
        QWidget window;
        window.resize(1200, 700);
        auto *mobile = new QWidget, *tablet = new QWidget, *desktop = new QWidget;
        auto *three = new Responsive(mobile, tablet, desktop, &window);
        auto *small = new QWidget, *large = new QWidget;
        auto *two = new ResponsiveSimple(small, large, &window);
        auto *footer = new ResponsiveListFooter(true, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(desktop->isVisible() && !tablet->isVisible() && !mobile->isVisible());
        QVERIFY(large->isVisible() && !small->isVisible());
        QCOMPARE(footer->height(), 150);

        // 800 lies between the limits 500 and 1100. The checks follow each resize without spinning
        // the event loop, so the views have to switch while resize() is still running.
        window.resize(800, 700);
        QVERIFY(tablet->isVisible() && !desktop->isVisible());
        window.resize(400, 700);
        QVERIFY(mobile->isVisible() && !tablet->isVisible());
        QVERIFY(small->isVisible() && !large->isVisible());
        QCOMPARE(footer->height(), 64);
        Q_UNUSED(three)
        Q_UNUSED(two)
    }

    void widthFrameCentresContent()
    {
        QWidget window;
        window.resize(1200, 700);
        int built = 0;
        // The builder captures the counter by reference, so the last check can show that a second
        // geometry reuses the content instead of building it again.
        auto *frame = new WidthResponsiveFrame(
            [&] {
                ++built;
                return new QWidget;
            },
            &window);
        frame->setGeometry(0, 0, 1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 1200 * 0.4 = 480 wide, and (1200 - 480) / 2 = 360 is left on either side.
        QCOMPARE(frame->content()->geometry(), QRect(360, 0, 480, 700)); // 0.4 in landscape
        window.resize(400, 700);
        // No layout manages the frame, so it has to be resized by hand along with the window. At
        // 400 by 700 it is taller than wide, and the content takes the full width.
        frame->setGeometry(0, 0, 400, 700);
        QCOMPARE(frame->content()->geometry(), QRect(0, 0, 400, 700));
        QCOMPARE(built, 1);
    }

    // Each notch moves 160 further than the platform's own step, within the range.
    void compatWheelStep()
    {
        QScrollArea area;
        auto *content = new QWidget;
        content->setFixedSize(200, 1000);
        area.setWidget(content);
        area.resize(220, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        new CompatScrollController(&area);
        QScrollBar *bar = area.verticalScrollBar();
        // The line count is a system setting, so the expected step is computed at run time: with 3
        // lines and a single step of 20 it is 60 + 160 = 220.
        const int step = QApplication::wheelScrollLines() * bar->singleStep() + CompatScrollController::kExtraStep;
        auto notch = [&](int delta) {
            const QPoint at = area.viewport()->rect().center();
            // The pixel delta stays empty and only the angle delta is set. 120 is one notch, and a
            // negative value scrolls down.
            QWheelEvent wheel(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent() returns after delivery, so the bar can be read straight after a notch.
            QApplication::sendEvent(area.viewport(), &wheel);
        };
        notch(-120);
        QCOMPARE(bar->value(), qMin(step, bar->maximum()));
        // Twenty more notches of at least 160 add up to 3200, far beyond what 1000 pixels of
        // content allow, so the bar must stop at its maximum.
        for (int i = 0; i < 20; ++i)
            notch(-120);
        QCOMPARE(bar->value(), bar->maximum());
        notch(120);
        QCOMPARE(bar->value(), qMax(0, bar->maximum() - step));

        // Back to the top, animated; no area does nothing.
        commonScrollToTop(&area);
        commonScrollToTop(nullptr);
        // The scroll is animated, so the value is polled until it arrives.
        QTRY_COMPARE(bar->value(), 0);

        content->setFixedSize(200, 100); // shorter than the view: nothing moves
        // Wait for the range to shrink before the next notch, or it could still move the bar
        // within the old range.
        QTRY_COMPARE(bar->maximum(), 0);
        notch(-120);
        QCOMPARE(bar->value(), 0);
    }
};

QTEST_MAIN(TstResponsiveWidgets)
#include "tst_responsive_widgets.moc"
