/*
 * Turns the resize events of a window into signals and hands them to the views inside it. The
 * watcher is a named child of the window, so views of one window share it. A follower filters its
 * owner's events, looks the watcher up at each show and passes sizes to its callback.
 */
#include "ui/responsive/responsive_watcher.h"

#include <QEvent>

ResponsiveWatcher::ResponsiveWatcher(QWidget *window)
    : QObject(window), m_window(window), m_size(window->size()), m_class(Responsive::windowClass(window->width()))
{
    setObjectName(QStringLiteral("pnResponsiveWatcher"));
    window->installEventFilter(this);
}

ResponsiveWatcher *ResponsiveWatcher::of(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    auto *watcher =
        window->findChild<ResponsiveWatcher *>(QStringLiteral("pnResponsiveWatcher"), Qt::FindDirectChildrenOnly);
    return watcher ? watcher : new ResponsiveWatcher(window);
}

bool ResponsiveWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        const QSize size = m_window->size();
        if (size != m_size) {
            m_size = size;
            const WindowClass cls = Responsive::windowClass(size.width());
            Q_EMIT windowSizeChanged(size);
            // From 480 to 520 wide both signals go out, from 520 to 600 only the size one. The
            // size signal comes first, so its slots still read the old class from windowClass().
            if (cls != m_class) {
                m_class = cls;
                Q_EMIT windowClassChanged(cls);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

WindowSizeFollower::WindowSizeFollower(QWidget *owner, std::function<void(const QSizeF &)> onSize)
    : QObject(owner), m_owner(owner), m_onSize(std::move(onSize))
{
    owner->installEventFilter(this);
}

bool WindowSizeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && event->type() == QEvent::Show)
        attach();
    return QObject::eventFilter(watched, event);
}

void WindowSizeFollower::attach()
{
    ResponsiveWatcher *watcher = ResponsiveWatcher::of(m_owner);
    // A repeated show in the same window keeps the one connection; after a move the old window
    // must stop calling back.
    if (watcher != m_watcher) {
        disconnect(m_connection);
        m_watcher = watcher;
        m_connection = connect(watcher, &ResponsiveWatcher::windowSizeChanged, this,
                               [this](QSize size) { m_onSize(QSizeF(size)); });
    }
    // The watcher reports changes only, so the size at the time of showing is passed on here.
    m_onSize(Responsive::windowSize(m_owner));
}
