// The look at an https server before the program uses it: how it ends when the server does not
// answer, refuses or is no https address, also while the window's thread is slow to come back to
// its events.

#include "core/network/server_probe.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <memory>

namespace {
// A server on a thread of its own that takes one connection and drops it after a while: it can
// end the handshake while the window's thread is held.
class DroppingServer : public QThread
{
public:
    explicit DroppingServer(int dropAfterMs) : m_dropAfterMs(dropAfterMs) {}
    quint16 start()
    {
        QThread::start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        if (!server.waitForNewConnection(5000))
            return;
        QTcpSocket *socket = server.nextPendingConnection();
        QThread::msleep(m_dropAfterMs);
        socket->abort();
        delete socket;
    }

private:
    const int m_dropAfterMs;
    quint16 m_port = 0;
    QSemaphore m_ready;
};
} // namespace

class TstServerProbe : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void endsWithAFailure_data()
    {
        QTest::addColumn<QString>("server"); // "silent": accepts and never answers; "none": nothing listens
        QTest::addColumn<bool>("busyThread"); // the thread is held 30 ms at a time meanwhile
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure"); // empty: any message of the system
        QTest::newRow("silent server") << "silent" << false << QString() << QStringLiteral("连接超时");
        // Each hold lets the socket's events and the probe's own timers come due together.
        QTest::newRow("silent server, busy thread") << "silent" << true << QString() << QStringLiteral("连接超时");
        QTest::newRow("nothing listens") << "none" << false << QString() << QString();
        QTest::newRow("nothing listens, busy thread") << "none" << true << QString() << QString();
        QTest::newRow("not https") << "none" << false << QStringLiteral("http://127.0.0.1:1/")
                                   << QStringLiteral("不是 https 地址");
    }
    void endsWithAFailure()
    {
        QFETCH(QString, server);
        QFETCH(bool, busyThread);
        QFETCH(QString, address);
        QFETCH(QString, failure);

        QTcpServer listener;
        QList<QTcpSocket *> held;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const quint16 port = listener.serverPort();
        if (server == u"none")
            listener.close();
        connect(&listener, &QTcpServer::newConnection, &listener, [&] {
            while (QTcpSocket *socket = listener.nextPendingConnection())
                held << socket;
        });
        QTimer busy;
        connect(&busy, &QTimer::timeout, &busy, [] { QThread::msleep(30); });
        if (busyThread)
            busy.start(5);
        if (address.isEmpty())
            address = QStringLiteral("https://127.0.0.1:%1/").arg(port);

        for (int round = 0; round < (busyThread ? 5 : 1); ++round) {
            QElapsedTimer clock;
            clock.start();
            const ServerProbe probe = QCoro::waitFor(ServerProbe::look(QUrl(address), 400));
            QVERIFY(!probe.reached);
            QVERIFY(!probe.trusted());
            if (failure.isEmpty())
                QVERIFY(!probe.failure.isEmpty());
            else
                QCOMPARE(probe.failure, failure);
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        }
        busy.stop();
        // Whatever the socket still had to say reaches nothing of the ended look.
        QTest::qWait(100);
    }

    // The server drops the connection while the thread is held past the moments the look
    // would otherwise wake at: the drop and the look's own timers come due together.
    void aDropWhileTheThreadIsHeld_data()
    {
        QTest::addColumn<int>("dropAfterMs");
        for (int ms : {20, 60})
            QTest::addRow("dropped after %d ms", ms) << ms;
    }
    void aDropWhileTheThreadIsHeld()
    {
        QFETCH(int, dropAfterMs);
        DroppingServer server(dropAfterMs);
        const quint16 port = server.start();
        QTimer::singleShot(5, [] { QThread::msleep(150); });
        const ServerProbe probe =
            QCoro::waitFor(ServerProbe::look(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)), 2000));
        QVERIFY(!probe.reached);
        QVERIFY(!probe.failure.isEmpty());
        QVERIFY(server.wait(5000));
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(TstServerProbe)
#include "tst_server_probe.moc"
