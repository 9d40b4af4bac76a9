/*
 * Reduces Qt's application states to foreground and background and signals only real changes. The
 * desktop source keeps the last reduced state and compares each new one with it, so going from
 * inactive to hidden emits nothing.
 */
#include "platform/gui/app_lifecycle.h"

#include "platform/service_instance.h"

#include <QGuiApplication>

namespace {
AppLifecycleState fromApplicationState(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive ? AppLifecycleState::Resumed : AppLifecycleState::Paused;
}
} // namespace

AppLifecycle &AppLifecycle::instance()
{
    return serviceInstance<AppLifecycle, DesktopAppLifecycle>();
}

void AppLifecycle::setInstance(std::unique_ptr<AppLifecycle> lifecycle)
{
    serviceSlot<AppLifecycle>() = std::move(lifecycle);
}

// Without a QGuiApplication there is nothing to follow: the state starts as Resumed and no
// connection is made.
DesktopAppLifecycle::DesktopAppLifecycle(QObject *parent)
    : AppLifecycle(parent),
      m_state(qGuiApp ? fromApplicationState(QGuiApplication::applicationState()) : AppLifecycleState::Resumed)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &DesktopAppLifecycle::onApplicationStateChanged);
}

void DesktopAppLifecycle::onApplicationStateChanged(Qt::ApplicationState state)
{
    const AppLifecycleState next = fromApplicationState(state);
    if (next == m_state)
        return;
    // Stored before the signal, so a slot that calls state() already gets the new value.
    m_state = next;
    Q_EMIT stateChanged(next);
}

void ManualAppLifecycle::setState(AppLifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
