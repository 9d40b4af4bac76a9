/*
 * Checks that an exception leaving an event handler becomes a critical log message and that
 * control returns to the sender. The events pass through the PNApplication made in main on their
 * way to Faulty, whose throw is thereby reported. recordReports, installed for each test, gathers
 * the reports in g_reports, and the test clock decides whether a repeat counts.
 */
#include "test_env.h"

#include "app/crash_catcher.h"
#include "app/pn_application.h"
#include "core/utils/clock.h"

#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {
// Throws from its event handler, as a faulty slot would.
class Faulty : public QObject
{
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("boom");
        return QObject::event(e);
    }
};

void sendUserEvent(QObject *receiver)
{
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(receiver, &event);
}

QStringList g_reports;
QtMessageHandler g_previous = nullptr;

// Forwards what is not a report, so other log output still reaches the handler that was installed
// before.
void recordReports(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg && message.startsWith(QStringLiteral("=========uncaught error:")))
        g_reports << message;
    else if (g_previous)
        g_previous(type, context, message);
}
} // namespace

class TstCrashCatcher : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        g_reports.clear();
        g_previous = qInstallMessageHandler(&recordReports);
    }
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        env.reset();
    }

    void anErrorOutOfAnEventHandlerIsLoggedAndTheProgramGoesOn()
    {
        Clock::setMonotonicMs(1000);
        Faulty faulty;
        sendUserEvent(&faulty);
        QCOMPARE(g_reports, QStringList{"=========uncaught error: boom"});

        // The same error again within 3 seconds is not reported twice; after them it is.
        Clock::setMonotonicMs(3999);
        // 3999 - 1000 = 2999 ms, the last instant inside the window; at 4000 the difference is
        // 3000 and the error counts again.
        sendUserEvent(&faulty);
        QCOMPARE(g_reports.size(), 1);
        Clock::setMonotonicMs(4000);
        sendUserEvent(&faulty);
        QCOMPARE(g_reports.size(), 2);
        // Another text is reported although the clock has not moved since the last report.
        QVERIFY(CrashCatcher::report(QStringLiteral("another")));
        QCOMPARE(g_reports.size(), 3);
    }

    void initCatcherShowsTheRoot()
    {
        QWidget root;
        initCatcher(&root);
        QVERIFY(root.isVisible());
    }
};

int main(int argc, char *argv[])
{
    PNApplication app(argc, argv);
    TstCrashCatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_catcher.moc"
