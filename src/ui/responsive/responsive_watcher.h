#pragma once

#include "ui/responsive/responsive.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

// Watches one window's size. windowClassChanged is emitted only when a resize crosses a
// class boundary (500 or 1100); windowSizeChanged on every resize.
class ResponsiveWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ResponsiveWatcher(QWidget *window);

    // The watcher of the widget's window, made on first use and owned by the window.
    static ResponsiveWatcher *of(QWidget *context);

    WindowClass windowClass() const { return m_class; }
    QSize windowSize() const { return m_size; }

Q_SIGNALS:
    void windowClassChanged(WindowClass cls);
    void windowSizeChanged(QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSize m_size;
    WindowClass m_class;
};

// Lets a view follow the size of its window: calls back with the window's size when the
// view is shown and on every resize of the window after that (also after a move to
// another window).
class WindowSizeFollower : public QObject
{
    Q_OBJECT
public:
    WindowSizeFollower(QWidget *owner, std::function<void(const QSizeF &)> onSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    QWidget *m_owner;
    std::function<void(const QSizeF &)> m_onSize;
    QPointer<ResponsiveWatcher> m_watcher;
    QMetaObject::Connection m_connection;
};
