/*
 * Funnels uncaught errors into report, which logs them and passes them on unless the same message
 * came just before. install makes the terminate handler another source of reports. The last
 * message and its time sit in one static state that all callers share.
 */
#include "app/crash_catcher.h"

#include "core/crash/app_center_report_handler.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QWidget>

#include <exception>

namespace {
struct CatcherState
{
    bool installed = false;
    QString lastMessage;
    qint64 lastAtMs = 0;
    bool hasLast = false;
};

CatcherState &state()
{
    static CatcherState s;
    return s;
}

[[noreturn]] void onTerminate()
{
    // Null when the program is terminated without an active exception, hence the fixed text below.
    const std::exception_ptr error = std::current_exception();
    CrashCatcher::report(error ? CrashCatcher::describe(error) : QStringLiteral("the program ended abnormally"));
    std::abort();
}
} // namespace

QString CrashCatcher::describe(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to reach the exception behind the pointer; the pointer must not be
        // null.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void CrashCatcher::install()
{
    if (state().installed)
        return;
    state().installed = true;
    std::set_terminate(&onTerminate);
}

bool CrashCatcher::report(const QString &message, const QString &stackTrace)
{
    CatcherState &s = state();
    const qint64 now = Clock::monotonicMs();
    // A skipped repeat does not renew the window: the same message at 0, 2000 and 3000 ms is
    // reported, skipped and reported. Another message in between also lets it through.
    if (s.hasLast && s.lastMessage == message && now - s.lastAtMs < kRepeatWindowMs)
        return false;
    s.hasLast = true;
    s.lastMessage = message;
    s.lastAtMs = now;
    qCritical().noquote() << "=========uncaught error:" << message;
    if (!stackTrace.isEmpty())
        qCritical().noquote() << stackTrace;
    // The handler answers at once; the report's delivery runs on without the catcher.
    AppCenterReportHandler::handle({message, stackTrace});
    return true;
}

void CrashCatcher::resetForTests()
{
    // The terminate handler stays set across a reset, so the flag must survive as well.
    const bool installed = state().installed;
    state() = CatcherState();
    state().installed = installed;
}

void initCatcher(QWidget *root)
{
    CrashCatcher::install();
    if (root)
        root->show();
}

PN_REGISTER_TEST_RESET(CrashCatcher, [] { CrashCatcher::resetForTests(); })
