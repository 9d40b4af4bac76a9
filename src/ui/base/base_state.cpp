#include "ui/base/base_state.h"

#include <QObject>

void BaseState::startState()
{
    if (m_phase != Phase::New)
        return;
    m_phase = Phase::Started;
    // Handlers of a QObject page are also skipped once the object is gone.
    m_events.setContext(dynamic_cast<const QObject *>(this));
    for (auto &[name, handler] : initEventBus()) {
        if (handler)
            m_events.add(name, std::move(handler));
    }
    onStateStarted();
}

void BaseState::endState()
{
    if (m_phase != Phase::Started)
        return;
    m_phase = Phase::Ended;
    m_events.clear();
    onStateEnded();
}
