/*
 * Adds extra distance to the wheel steps of a scroll area on Windows and sets scroll bar policies
 * by kind of device. The controller filters the events of the area's viewport, turns a wheel event
 * into a new scroll bar value and consumes it, so the area's own wheel handling adds no second
 * move. Events it does not use go on to the base filter.
 */
#include "ui/responsive/compat_scroll_controller.h"

#include "core/utils/device_utils.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

CompatScrollController::CompatScrollController(QAbstractScrollArea *area) : QObject(area), m_area(area)
{
    area->viewport()->installEventFilter(this);
}

CompatScrollController *CompatScrollController::adaptive(QAbstractScrollArea *area, bool onlyWindows)
{
    Q_UNUSED(onlyWindows)
#ifdef Q_OS_WIN
    return area ? new CompatScrollController(area) : nullptr;
#else
    Q_UNUSED(area)
    return nullptr;
#endif
}

bool CompatScrollController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_area || watched != m_area->viewport())
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Only a purely sideways delta drives the horizontal bar; with any vertical part the vertical
    // bar moves and the sideways part is dropped.
    const bool horizontal = wheel->angleDelta().y() == 0 && wheel->angleDelta().x() != 0;
    QScrollBar *bar = horizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
    const int delta = horizontal ? wheel->angleDelta().x() : wheel->angleDelta().y();
    if (!bar || delta == 0)
        return QObject::eventFilter(watched, event);
    // One notch is 120 eighths of a degree; the platform moves wheelScrollLines() single
    // steps per notch, and every step goes 160 further in the same direction.
    const double notches = delta / 120.0;
    const double platformStep = QApplication::wheelScrollLines() * bar->singleStep();
    // With 3 wheel lines and a single step of 20, a delta of 120 gives 1.0 * (60 + 160) = 220
    // pixels, and a delta of 60 gives 110.
    const int move = qRound(notches * (platformStep + kExtraStep));
    bar->setValue(qBound(bar->minimum(), bar->value() - move, bar->maximum()));
    return true;
}

void ScrollBehaviorAdaptive::apply(QAbstractScrollArea *area)
{
    if (!area)
        return;
    const Qt::ScrollBarPolicy policy = DeviceUtils::isPCDevice() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setVerticalScrollBarPolicy(policy);
    area->setHorizontalScrollBarPolicy(policy);
}
