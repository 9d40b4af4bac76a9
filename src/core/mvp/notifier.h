#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A change notifier: listeners connect to changed().
class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

// A change notifier holding one value. Setting an equal value notifies nobody.
template <typename T>
class VNotifier : public ChangeNotifier
{
public:
    explicit VNotifier(T initial = T(), QObject *parent = nullptr) : ChangeNotifier(parent), m_value(std::move(initial))
    {
    }

    const T &value() const { return m_value; }
    void setValue(const T &v) { update(v); }

    // forceNotify: store and notify also for an equal value. notify false: store silently.
    void update(const T &v, bool forceNotify = false, bool notify = true)
    {
        if (!forceNotify && m_value == v)
            return;
        m_value = v;
        if (notify)
            notifyListeners();
    }

private:
    T m_value;
};

// A state notifier of one text: an equal text does nothing.
using StringValueNotifier = VNotifier<QString>;

// Page-state mix-in: the page returns its notifiers with their listeners from
// changeNotifier(); initChangeNotifiers() attaches them, disposeChangeNotifiers() detaches
// them and deletes every notifier (also one without listeners). The page owns the notifiers.
class ChangeNotifierMixin
{
public:
    using Listener = std::function<void()>;
    using NotifierMap = std::vector<std::pair<ChangeNotifier *, std::vector<Listener>>>;

    virtual ~ChangeNotifierMixin() { disposeChangeNotifiers(); }

protected:
    virtual NotifierMap changeNotifier() = 0;

    void initChangeNotifiers()
    {
        m_map = changeNotifier();
        for (auto &[notifier, listeners] : m_map) {
            if (!notifier)
                continue;
            for (const Listener &l : listeners)
                m_connections.push_back(QObject::connect(notifier, &ChangeNotifier::changed, notifier, l));
        }
    }

    void disposeChangeNotifiers()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
        for (auto &entry : m_map)
            delete entry.first;
        m_map.clear();
    }

private:
    NotifierMap m_map;
    std::vector<QMetaObject::Connection> m_connections;
};
