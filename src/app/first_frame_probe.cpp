/*
 * Filters the events of the whole application until a HomePage is about to paint, then removes the
 * filter and queues the callback. The application object has to exist before a probe is made.
 */
#include "app/first_frame_probe.h"

#include "ui/home_page/home_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

FirstFrameProbe::FirstFrameProbe(std::function<void()> onFirstFrame, QObject *parent)
    : QObject(parent), m_onFirstFrame(std::move(onFirstFrame))
{
    QCoreApplication::instance()->installEventFilter(this);
}

FirstFrameProbe::~FirstFrameProbe()
{
    // instance() is null once the application object is gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && qobject_cast<HomePage *>(watched)) {
        m_seen = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // After the paint has finished and the frame has gone to the screen.
        QTimer::singleShot(0, this, [this] { m_onFirstFrame(); });
    }
    return QObject::eventFilter(watched, event);
}
