// Attacks on the real server process through its connections: requests that never arrive
// whole, more connections than it takes, requests piled up on one connection. The server
// neither stops nor spins, closes what does not arrive in time, and answers the program again
// once the attack's connections are gone.

#include "checked_build.h"
#include "local_server_process.h"
#include "test_env.h"

#include "core/config/configs.h"
#include "core/network/api/client_api.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include <QCoroTask>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// The server's request time-out in these tests, in seconds: longer in a checked build, where the
// server takes the attack's connections in more slowly, so that those it refuses are still told
// apart from those it times out.
constexpr int kTimeoutSeconds = 2 * CheckedBuild::kSlowdown;
// The pause between two bytes of a dripped request.
constexpr int kDripMs = 150 * CheckedBuild::kSlowdown;
// Connections one client address may hold.
constexpr int kPerClient = 250;

// The program's own client keeps some connections to the server open between its calls; they
// count among the connections of the client address.
constexpr int kProgramConnections = 6;

// One connection of the attack: what it got back, whether the server closed it, and when,
// counted from the attack's start.
struct AttackSocket
{
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray answer;
    bool closed = false;
    qint64 closedAtMs = -1;

    // Closed by the server as it came, not at the time-out (or never connected at all). The
    // server times a connection out about the time-out after it took it in, which is after the
    // attack began (its timers may fire a twentieth early): a connection closed well before
    // that was refused. (When this side saw the connection is no measure: with a thousand
    // sockets in a slow build it notices them seconds late.)
    bool refusedAtOnce() const { return closed && closedAtMs < kTimeoutSeconds * 1000 * 3 / 4; }
};
} // namespace

class TstE2eServerConnections : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    // Processor time the server has used so far.
    qint64 serverCpuMs() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(server->processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // The fields after the command name in parentheses; utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
    }

    bool programIsAnswered()
    {
        env->toasts().clear();
        return QCoro::waitFor(ClientAPI::init(QString(), -1, false)).ec == 200;
    }

    std::vector<AttackSocket> open(int count, const QByteArray &payload, const QElapsedTimer &clock = {})
    {
        std::vector<AttackSocket> sockets(count);
        for (AttackSocket &s : sockets) {
            QTcpSocket *socket = s.socket.get();
            const auto close = [&s, &clock] {
                if (!s.closed)
                    s.closedAtMs = clock.isValid() ? clock.elapsed() : 0;
                s.closed = true;
            };
            connect(socket, &QTcpSocket::readyRead, socket, [&s] { s.answer += s.socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, close);
            connect(socket, &QTcpSocket::errorOccurred, socket, close);
            socket->connectToHost(QStringLiteral("127.0.0.1"), server->port());
            if (!payload.isEmpty())
                socket->write(payload);
        }
        return sockets;
    }

    static int closedCount(const std::vector<AttackSocket> &sockets)
    {
        return int(std::count_if(sockets.begin(), sockets.end(), [](const AttackSocket &s) { return s.closed; }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The attack opens more connections than the usual limit of open files.
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start({QStringLiteral("--request-timeout"), QString::number(kTimeoutSeconds)}));
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void attacks_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<QByteArray>("payload"); // "<port>" stands for the server's port
        QTest::addColumn<QByteArray>("answer");  // what the held connections get before they close
        QTest::newRow("1,100 half-sent requests")
            << 1100
            << QByteArray("POST /account/login HTTP/1.1\r\nHost: 127.0.0.1:<port>\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\nv=ann")
            << QByteArray("HTTP/1.1 408");
        QTest::newRow("half-sent headers") << 300 << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:<port>\r\nX-Pad: ")
                                           << QByteArray("HTTP/1.1 408");
        QTest::newRow("silent connections") << 400 << QByteArray() << QByteArray();
    }
    void attacks()
    {
        QFETCH(int, connections);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, answer);
        payload.replace("<port>", QByteArray::number(server->port()));
        QVERIFY(programIsAnswered());

        const qint64 cpuBefore = serverCpuMs();
        QElapsedTimer clock;
        clock.start();
        std::vector<AttackSocket> sockets = open(connections, payload, clock);
        // Past the connections one client may hold, the server closes them as they come (well
        // before the time-out).
        const int over = qMax(0, connections - kPerClient);
        QTRY_VERIFY_WITH_TIMEOUT(closedCount(sockets) >= over, CheckedBuild::waitMs(5000));
        const auto refusedAtOnce = [&] {
            return int(std::count_if(sockets.begin(), sockets.end(),
                                     [](const AttackSocket &s) { return s.refusedAtOnce(); }));
        };
        const int refused = refusedAtOnce();
        QVERIFY2(refused >= over && refused <= over + kProgramConnections, qPrintable(QString::number(refused)));
        // Holding the rest costs it nothing: no spinning while they wait. Taking the attack in
        // costs little too, measured from before it began (each step is slower in a checked build).
        const qint64 cpuHoldingFrom = serverCpuMs();
        QTest::qWait(1000);
        const qint64 cpuHolding = serverCpuMs() - cpuHoldingFrom;
        const qint64 cpuAll = serverCpuMs() - cpuBefore;
        QVERIFY2(cpuHolding < 500, qPrintable(QStringLiteral("%1 ms of processor time holding").arg(cpuHolding)));
        QVERIFY2(cpuAll < 500 * CheckedBuild::kSlowdown,
                 qPrintable(QStringLiteral("%1 ms of processor time in all").arg(cpuAll)));
        QVERIFY(server->isRunning());

        // At the time-out the held connections are closed, with 408 for a request begun.
        QTRY_COMPARE_WITH_TIMEOUT(closedCount(sockets), connections,
                                  kTimeoutSeconds * 1000 + CheckedBuild::waitMs(5000));
        for (const AttackSocket &s : sockets) {
            if (!answer.isEmpty() && !s.answer.isEmpty())
                QVERIFY2(s.answer.startsWith(answer), s.answer.left(40).constData());
        }
        const int answered = int(std::count_if(sockets.begin(), sockets.end(),
                                               [](const AttackSocket &s) { return !s.answer.isEmpty(); }));
        QCOMPARE(refusedAtOnce(), refused);
        QCOMPARE(answered, answer.isEmpty() ? 0 : connections - refused);
        QVERIFY(programIsAnswered());
    }

    // A request that trickles in a byte at a time, each within the time-out but the whole not.
    void aRequestDrippedSlowerThanTheTimeOutIsCutOff()
    {
        AttackSocket drip;
        connect(drip.socket.get(), &QTcpSocket::readyRead, this, [&] { drip.answer += drip.socket->readAll(); });
        connect(drip.socket.get(), &QTcpSocket::disconnected, this, [&] { drip.closed = true; });
        drip.socket->connectToHost(QStringLiteral("127.0.0.1"), server->port());
        const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\n";
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < request.size() && !drip.closed; ++i) {
            drip.socket->write(request.mid(i, 1));
            QTest::qWait(kDripMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(drip.closed, kTimeoutSeconds * 1000 + CheckedBuild::waitMs(5000));
        QVERIFY(drip.answer.startsWith("HTTP/1.1 408"));
        // Cut off at the time-out, long before the request could have arrived whole. The
        // server's timer is a coarse one, which Qt lets fire up to 5 % early.
        QVERIFY2(timer.elapsed() >= kTimeoutSeconds * 1000 * 95 / 100 - 100 &&
                     timer.elapsed() < request.size() * kDripMs,
                 qPrintable(QString::number(timer.elapsed())));
        QVERIFY(programIsAnswered());
    }

    // Requests piled on one connection without waiting for their answers: some are answered in
    // their order, then the connection is closed.
    void requestsPiledOnOneConnectionAreCutOff()
    {
        std::vector<AttackSocket> one = open(1, QByteArray());
        QByteArray pile;
        for (int i = 0; i < 200; ++i)
            pile += "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\n\r\n";
        one.front().socket->write(pile);
        QTRY_VERIFY_WITH_TIMEOUT(one.front().closed, CheckedBuild::waitMs(5000));
        const int answers = int(one.front().answer.count("HTTP/1.1 200"));
        QVERIFY2(answers < 200, qPrintable(QString::number(answers)));
        QVERIFY(programIsAnswered());
    }
};

QTEST_GUILESS_MAIN(TstE2eServerConnections)
#include "tst_e2e_server_connections.moc"
