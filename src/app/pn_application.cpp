/*
 * Wraps Qt's event delivery in a catch-all, so control returns to the event loop after a handler
 * throws.
 */
#include "app/pn_application.h"

#include "app/crash_catcher.h"

#include <exception>

PNApplication::PNApplication(int &argc, char **argv) : QApplication(argc, argv)
{}

bool PNApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashCatcher::report(CrashCatcher::describe(std::current_exception()));
    }
    return false;
}
