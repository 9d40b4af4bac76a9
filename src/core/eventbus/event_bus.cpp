/*
 * Keeps one table from event name to an ordered list of handlers and calls them synchronously on
 * the sender's stack. Registration appends to a list, sending walks a copy of it, and EventScope
 * wraps the same calls so that an owner can drop its registrations together. Nothing here takes a
 * lock, so registering, removing and sending must stay on one thread.
 */
#include "core/eventbus/event_bus.h"

#include "core/utils/test_reset.h"

#include <QDebug>

#include <algorithm>

EventBus &EventBus::instance()
{
    static EventBus bus;
    return bus;
}

void EventBus::resetForTests()
{
    // The id counter runs on, so a scope that outlives the reset cannot remove a newer handler
    // with an old id.
    instance().m_listeners.clear();
}

EventBus::ListenerId EventBus::addListener(const QString &name, Handler handler, const QObject *context)
{
    if (name.isEmpty() || !handler)
        return 0;
    const ListenerId id = m_nextId++;
    auto &list = m_listeners[name];
    // The shared pointer lets the copy made in sendEvent keep a handler alive even when it removes
    // itself while running.
    list.push_back(Entry{id, std::make_shared<const Handler>(std::move(handler)), QPointer<const QObject>(context),
                         context != nullptr});
    qDebug().noquote() << QStringLiteral("------添加广播事件 %1  %2").arg(name).arg(list.size());
    return id;
}

void EventBus::removeListener(const QString &name)
{
    auto it = m_listeners.find(name);
    if (it == m_listeners.end())
        return;
    qDebug().noquote() << QStringLiteral("------移除广播事件 %1  all").arg(name);
    m_listeners.erase(it);
}

void EventBus::removeListener(const QString &name, ListenerId id)
{
    auto it = m_listeners.find(name);
    if (it == m_listeners.end())
        return;
    qDebug().noquote() << QStringLiteral("------移除广播事件 %1  #%2").arg(name).arg(id);
    auto &list = it.value();
    auto pos = std::find_if(list.begin(), list.end(), [id](const Entry &e) { return e.id == id; });
    // The emptied list stays under its name, so sendEvent still returns true after the last
    // handler went by id.
    if (pos != list.end())
        list.erase(pos);
}

bool EventBus::sendEvent(const QString &name, const QVariant &payload)
{
    auto it = m_listeners.constFind(name);
    if (it == m_listeners.constEnd())
        return false;
    // Deliver over a snapshot: handlers added or removed by a handler do not change this
    // delivery, and the list itself may change or vanish under us.
    const std::vector<Entry> snapshot = it.value();
    const auto count = snapshot.size();
    for (const Entry &entry : snapshot) {
        if (entry.hasContext && entry.context.isNull())
            continue; // its owner ended during this delivery
        qDebug().noquote() << QStringLiteral("------广播通知事件 %1  %2").arg(name).arg(count);
        (*entry.handler)(payload);
    }
    return true;
}

int EventBus::listenerCount(const QString &name) const
{
    auto it = m_listeners.constFind(name);
    return it == m_listeners.constEnd() ? 0 : int(it.value().size());
}

EventBus::ListenerId EventScope::add(const QString &name, EventBus::Handler handler)
{
    // Checked here because the lambda below is never empty, so addListener would accept it.
    if (!handler)
        return 0;
    // Captures the flag rather than the scope, so the check still works after the scope is
    // destroyed.
    auto guarded = [alive = m_alive, handler = std::move(handler)](const QVariant &payload) {
        if (*alive)
            handler(payload);
    };
    const auto id = EventBus::instance().addListener(name, std::move(guarded), m_context.data());
    if (id != 0)
        m_ids.emplace_back(name, id);
    return id;
}

void EventScope::remove(const QString &name, EventBus::ListenerId id)
{
    EventBus::instance().removeListener(name, id);
    m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), std::make_pair(name, id)), m_ids.end());
}

void EventScope::clear()
{
    *m_alive = false;
    // Old wrappers keep the flag just set to false; a fresh one lets the scope take new
    // registrations.
    m_alive = std::make_shared<bool>(true);
    const auto ids = std::move(m_ids);
    m_ids.clear();
    for (const auto &[name, id] : ids)
        EventBus::instance().removeListener(name, id);
}

PN_REGISTER_TEST_RESET(EventBus, [] { EventBus::resetForTests(); })
