#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The program's in-process broadcast. A sender names an event and may attach one payload;
// every handler registered for that name when sending starts is called at once, in the
// order of registration. Handlers are removed by the token that addListener returned.
class EventBus
{
public:
    using Handler = std::function<void(const QVariant &payload)>;
    using ListenerId = quint64; // 0 is never a valid id

    static EventBus &instance();
    // Drops every handler; used between tests.
    static void resetForTests();

    // Appends a handler to the name's list. With a context object, the handler is skipped
    // once that object is gone (also in a delivery that is already under way).
    // Returns 0 for an empty name or handler, which are ignored.
    ListenerId addListener(const QString &name, Handler handler, const QObject *context = nullptr);
    // Drops every handler of the name, whoever registered it.
    void removeListener(const QString &name);
    // Removes one registration.
    void removeListener(const QString &name, ListenerId id);
    // False when the name has no list; true otherwise (also for an empty list).
    bool sendEvent(const QString &name, const QVariant &payload = QVariant());

    int listenerCount(const QString &name) const;

private:
    EventBus() = default;
    struct Entry
    {
        ListenerId id;
        std::shared_ptr<const Handler> handler;
        QPointer<const QObject> context;
        bool hasContext;
    };
    QHash<QString, std::vector<Entry>> m_listeners;
    ListenerId m_nextId = 1;
};

inline EventBus &eventBus()
{
    return EventBus::instance();
}

// Registrations that live as long as their owner: every handler added through the scope
// is removed when the scope is cleared or destroyed (a page's handlers end with the page).
// A handler of a scope that ended is not called any more, even by a delivery that was
// already under way, so a page that closes itself from inside a handler is safe.
class EventScope
{
public:
    EventScope() = default;
    explicit EventScope(const QObject *context) : m_context(context) {}
    ~EventScope() { clear(); }
    EventScope(const EventScope &) = delete;
    EventScope &operator=(const EventScope &) = delete;

    void setContext(const QObject *context) { m_context = context; }
    EventBus::ListenerId add(const QString &name, EventBus::Handler handler);
    void remove(const QString &name, EventBus::ListenerId id);
    void clear();
    bool isEmpty() const { return m_ids.empty(); }

private:
    QPointer<const QObject> m_context;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::pair<QString, EventBus::ListenerId>> m_ids;
};
