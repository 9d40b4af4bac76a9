/*
 * Holds the navigator as the window's content, with the toasts laid over it, and steps in at two
 * points: an Esc that no widget took, and a request to close. Closing repeats itself, one question
 * per unsaved page, until no guard is left.
 */
#include "app/app_window.h"

#include "ui/base/leave_guard.h"
#include "ui/base/navigator.h"
#include "ui/widget/toast_overlay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

AppWindow::AppWindow(QWidget *parent)
    : QMainWindow(parent), m_navigator(new Navigator(this)), m_toasts(new ToastOverlay)
{
    setWindowTitle(QStringLiteral("PennoraHD"));
    setCentralWidget(m_navigator);
    m_navigator->setOverlay(m_toasts);
    resize(1200, 700);
}

void AppWindow::keyPressEvent(QKeyEvent *event)
{
    // Once only: what the navigator leaves comes back here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_passingEsc) {
        m_passingEsc = true;
        // A copy is sent so that the navigator's accepting or ignoring it leaves the original
        // event untouched for the base class.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       event->count());
        QApplication::sendEvent(m_navigator, &copy);
        m_passingEsc = false;
        if (copy.isAccepted())
            return;
    }
    QMainWindow::keyPressEvent(event);
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    const QList<QWidget *> pages = m_navigator->pages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        LeaveGuard *guard = unsavedGuardIn(*it);
        if (!guard)
            continue;
        // Refuses this close; if the guard lets the user leave, its callback calls close() again
        // and the search restarts from the top page.
        event->ignore();
        QPointer<AppWindow> self(this);
        guard->askBeforeLeaving([self] {
            if (self)
                self->close();
        });
        return;
    }
    QMainWindow::closeEvent(event);
}
