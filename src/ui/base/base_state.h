#pragma once

#include "core/eventbus/event_bus.h"

#include <QString>

#include <utility>
#include <vector>

// Mix-in of a page, sheet or dialog content that follows events of the EventBus. The
// handlers that initEventBus() returns are added when the state starts and removed when it
// ends, so a handler never runs for a page that is closed, also when the page closed itself
// from inside one of its own handlers.
//
// The navigator starts the state of a page, and of the content of a sheet or dialog, when
// it opens the route and ends it when the route closes. A widget used anywhere else calls
// startState() itself; it ends at the latest with the widget.
class BaseState
{
public:
    // Event name and handler, registered in this order; an entry without a handler is skipped.
    using EventMap = std::vector<std::pair<QString, EventBus::Handler>>;

    virtual ~BaseState() = default;

    // Registers the handlers, then runs onStateStarted(). Only the first call counts.
    void startState();
    // Removes the handlers, then runs onStateEnded(). Only the first call after the start counts.
    void endState();
    bool isStateStarted() const { return m_phase == Phase::Started; }

protected:
    // The events the page follows; none by default. Called once, at the start.
    virtual EventMap initEventBus() { return {}; }
    virtual void onStateStarted() {}
    virtual void onStateEnded() {}

private:
    enum class Phase { New, Started, Ended };
    Phase m_phase = Phase::New;
    EventScope m_events;
};
