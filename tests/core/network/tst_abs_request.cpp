/*
 * Sends real API calls through the HTTP client to servers on this machine and checks both ends:
 * the body, headers and signature that arrive, and the result code, parsed data and toasts that
 * come back. init() gives each test a new environment, device and fake server and sets the API
 * host. A typical test registers a reply, runs one call to its end and then reads the recorded
 * request. Tests that change the host midway must also drop the shared client, which keeps the
 * host it was made with. Two hand-written servers act out a slow upload and an endless reply.
 */
#include "checked_build.h"
#include "fake_server.h"
#include "test_keys.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/common_request.h"
#include "core/network/form_encoder.h"
#include "core/network/http_client.h"
#include "core/network/local_server_proof.h"
#include "core/network/parser/account_parsers.h"
#include "core/network/parser/bill_parsers.h"
#include "core/network/parser/value_parsers.h"
#include "core/network/request_signing.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
// Only a filter for fixedHeaders(): the order of the names here has no effect on a test, because
// the result follows the order of arrival. A header missing from this list is invisible to the
// comparisons, so a new fixed header has to be added here as well as to the expected lists.
const QList<QByteArray> kFixedHeaders = {"Accept",  "VS", "VSN",  "os",   "devid", "osvs",    "Pkg", "Devbrand",
                                         "Devname", "Mk", "Reso", "Ctrl", "Act",   "Reqidv2", "Tok", "utoken"};

User makeUser(const QString &id)
{
    User u;
    u.id = id;
    return u;
}

// The request's own headers among everything the HTTP stack adds, in arrival order.
QList<QPair<QByteArray, QByteArray>> fixedHeaders(const RecordedRequest &r)
{
    QList<QPair<QByteArray, QByteArray>> out;
    // The received headers form the outer loop, so their order and any repeats are kept: a header
    // sent twice appears twice in the result and makes an exact comparison fail.
    for (const auto &h : r.headers) {
        for (const QByteArray &name : kFixedHeaders) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                out.append(h);
        }
    }
    return out;
}

// A peer on a slow line: it takes connections with a small receive window and reads them at
// its pace, `chunk` bytes every 20 ms (none at all on a stalled line). Once the whole request
// is in, it answers with an empty success. The program's challenge before it is answered at
// once (the line is slow only for the upload).
class SlowLineServer : public QTcpServer
{
public:
    explicit SlowLineServer(int chunk) : m_chunk(chunk) {}
    // Body bytes counted by the last readPiece() that looked at the request. It stays 0 until the
    // whole head is in and no longer changes once the answer is written.
    qint64 bodyBytes() const { return m_bodyBytes; }

protected:
    // Overridden to set up the socket before it reads anything. The reading has two phases:
    // readyRead handles the challenge at once, and from the first bytes of the upload on, only the
    // timer reads. The request buffer and the answered flag belong to the server and not to the
    // connection, so one instance serves one upload.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        // Without a limit the socket would take in data as fast as it comes, and the sender would
        // never notice a slow peer. In Qt a size of 0 means no limit, so the stalled line (chunk
        // 0) uses 1 byte instead.
        socket->setReadBufferSize(std::max(m_chunk, 1));
        socket->setSocketDescriptor(descriptor);
        // The option acts on an open socket, so it has to come after setSocketDescriptor(). A
        // small system buffer lets the sender feel the pace of this side early.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        addPendingConnection(socket);
        // State of this one connection, shared by the two lambdas below and freed with them when
        // the socket goes.
        auto head = std::make_shared<QByteArray>();
        auto challenges = std::make_shared<bool>(true);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, challenges] {
            if (!*challenges)
                return;
            *head += socket->readAll();
            // Six bytes are the length of "GET / ", the fewest that can tell a challenge from the
            // upload. A request that begins with "POST /" differs at the first byte and ends the
            // challenge phase.
            if (head->size() >= 6 && !head->startsWith("GET / ")) {
                // The upload: what came with it is read as at the line's pace.
                *challenges = false;
                m_request += *head;
                return;
            }
            // An empty answer leaves `head` as it is, so a challenge that comes in several pieces
            // is tried again when more arrives. Clearing it after an answer lets the next request
            // on the same connection be judged from its own first byte.
            if (const QByteArray proof = TestKeys::challengeAnswer(*head, serverPort()); !proof.isEmpty()) {
                socket->write(proof);
                head->clear();
            }
        });
        auto *pace = new QTimer(socket);
        // The timer is a child of the socket and stops with it. With chunk 0 it ticks without
        // reading, so the buffers fill up and the sender is stuck.
        connect(pace, &QTimer::timeout, socket, [this, socket, challenges] {
            if (m_chunk > 0 && !*challenges)
                readPiece(socket);
        });
        pace->start(20);
    }

private:
    void readPiece(QTcpSocket *socket)
    {
        // Reads before any check, so the line keeps draining at its pace even while the head is
        // incomplete or after the answer is out.
        m_request += socket->read(m_chunk);
        const qsizetype headerEnd = m_request.indexOf("\r\n\r\n");
        // The second condition keeps later ticks from writing the answer again.
        if (headerEnd < 0 || m_answered)
            return;
        qint64 length = 0;
        for (const QByteArray &line : m_request.left(headerEnd).split('\n')) {
            // 15 is the length of "content-length:". Splitting at the line feed leaves a carriage
            // return at the end, which trimmed() removes: "Content-Length: 20\r" gives " 20\r" and
            // then 20. Without such a header the length stays 0 and the answer goes out as soon as
            // the head is complete.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 skips the blank line that ends the head. With headerEnd at 100 and 150 bytes
        // received, 46 belong to the body.
        m_bodyBytes = m_request.size() - (headerEnd + 4);
        if (m_bodyBytes < length)
            return;
        m_answered = true;
        const QByteArray body = R"({"ec":200,"data":{}})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    int m_chunk;
    QByteArray m_request;
    qint64 m_bodyBytes = 0;
    bool m_answered = false;
};

// A peer that answers every request with chunks that never end, 64 KB every millisecond (faster
// than most lines carry), from a thread of its own as a real server would.
class FloodServer : public QThread
{
public:
    // The thread uses the members of this object, so it has to be over before they are destroyed.
    // Each blocking wait in run() has a limit, 100 ms for a connection and 5 s for a socket, so
    // the stop flag is seen after that time at the latest.
    ~FloodServer() override
    {
        m_stop = true;
        wait();
    }
    // Listens on 127.0.0.1; the port, 0 when none could be bound.
    quint16 start()
    {
        QThread::start();
        // Blocks until run() has tried to listen. The semaphore also orders the accesses to
        // m_port: it is written before the release and read after the acquire, so it needs no
        // atomic type.
        m_ready.acquire();
        return m_port;
    }
    // Counts the blanks inside the chunks without their framing. The test reads it from its own
    // thread while run() may still be adding, hence the atomic.
    qint64 bytesSent() const { return m_sent; }

protected:
    void run() override
    {
        // The server and its sockets are created here so that they belong to this thread. No event
        // loop runs in it, so all the work is done with the blocking waitFor functions.
        QTcpServer server;
        m_port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        m_ready.release();
        while (!m_stop && m_port != 0) {
            // The short wait lets the loop look at m_stop ten times a second while no client
            // comes.
            if (!server.waitForNewConnection(100))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // The request's head and body (the program's challenge first, answered with the
            // proof), then the answer.
            QByteArray request;
            // Each round reads one request. A challenge is answered and the loop goes on to the
            // next request of the same connection; anything else leaves the loop and is judged
            // below.
            while (!m_stop) {
                request.clear();
                qint64 length = -1;
                while (!m_stop && socket->waitForReadyRead(5000)) {
                    request += socket->readAll();
                    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        continue;
                    for (const QByteArray &line : request.left(headerEnd).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // The length is still -1 when the head names none, and qMax turns that into 0:
                    // a GET without a body is complete as soon as its blank line is in.
                    if (request.size() - (headerEnd + 4) >= qMax<qint64>(length, 0))
                        break;
                }
                const QByteArray proof = TestKeys::challengeAnswer(request, m_port);
                // No proof means that the bytes are not a challenge: either the call itself, which
                // gets the flood, or nothing at all because the client closed the connection or
                // stayed silent.
                if (proof.isEmpty())
                    break;
                socket->write(proof);
                socket->waitForBytesWritten(5000);
            }
            if (request.isEmpty()) // closed after the challenge: the call comes on another connection
                continue;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            const int bytes = 64 * 1024;
            // A chunk is its size in hexadecimal, a line break, the data and another line break.
            // 65536 bytes are announced as "10000". Only a chunk of size 0 ends such a body, and
            // none is sent.
            const QByteArray chunk = QByteArray::number(bytes, 16) + "\r\n" + QByteArray(bytes, ' ') + "\r\n";
            while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(chunk);
                // Waiting after each chunk keeps unsent data from piling up in memory. The wait
                // fails once the client has cut the connection, and the server then goes back to
                // accepting others.
                if (!socket->waitForBytesWritten(5000))
                    break;
                m_sent += bytes;
                QThread::msleep(1);
            }
        }
    }

private:
    QSemaphore m_ready;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_sent = 0;
    quint16 m_port = 0;
};

// Runs an event loop until the call is over, so servers and timers living in the test's thread go
// on working meanwhile. A time-out of 0 uses the shared client; any other value here gives the
// call a client of its own.
APIResult run(const CommonRequest &request, int timeOutInSec = 0)
{
    return QCoro::waitFor(request.post(timeOutInSec));
}
} // namespace

class TstAbsRequest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Declared after `env` and therefore destroyed before it, the same order that cleanup() uses.
    std::unique_ptr<FakeServer> server;
    // Not owned: init() hands the object to DeviceInfo and keeps this pointer so that a test can
    // change the device's answers. It must not be used after that instance has been replaced or
    // destroyed.
    FakeDeviceInfo *device = nullptr;

    // QVERIFY returns only from this helper. When the login fails, the test is marked as failed,
    // but the caller still runs on to its next line.
    void logIn(const QString &uid, const QString &token)
    {
        QVERIFY(AccountManager::instance().onPreLogin(makeUser(uid), token));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each row of a data table, so no
    // row sees the requests or toasts of another.
    void init()
    {
        env = std::make_unique<TestEnv>();
        auto info = std::make_unique<FakeDeviceInfo>();
        // The pointer has to be taken before the move below, which leaves `info` empty.
        device = info.get();
        device->brandText = QStringLiteral("Acme Co");
        device->deviceNameText = QStringLiteral("设备 (1)");
        device->systemVersionText = QStringLiteral("Debian 12");
        DeviceInfo::setInstance(std::move(info));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // Makes the server check the signature of each call, whose outcome the tests read as
        // signatureOk.
        server->setVerifySignatures(true);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }

    // Takes the server down while the environment still stands. Some tests have reset one of the
    // two themselves; resetting an empty pointer again does nothing.
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    // Each text has two expected forms. The form encoding writes a blank as "+" and escapes ~ ! '
    // ( ), while the URI encoding writes "%20" and leaves these marks alone. A real plus sign has
    // to become "%2B" in a form, or the receiver would read it as a blank.
    void encodesFormComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("plain") << "abcXYZ019" << QByteArray("abcXYZ019") << QByteArray("abcXYZ019");
        QTest::newRow("plus and blank") << "1 + 1" << QByteArray("1+%2B+1") << QByteArray("1%20%2B%201");
        QTest::newRow("marks") << "-_.*~!'()" << QByteArray("-_.*%7E%21%27%28%29") << QByteArray("-_.*~!'()");
        QTest::newRow("reserved") << "a=b&c/d?e#f%" << QByteArray("a%3Db%26c%2Fd%3Fe%23f%25")
                                  << QByteArray("a%3Db%26c%2Fd%3Fe%23f%25");
        // Escaping works on the UTF-8 bytes and not on the characters: 午 is three bytes and
        // becomes %E5%8D%88.
        QTest::newRow("non-ASCII") << "午饭€" << QByteArray("%E5%8D%88%E9%A5%AD%E2%82%AC")
                                   << QByteArray("%E5%8D%88%E9%A5%AD%E2%82%AC");
        QTest::newRow("line break") << "a\r\nb" << QByteArray("a%0D%0Ab") << QByteArray("a%0D%0Ab");
    }

    void encodesFormComponents()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, uri);
        QCOMPARE(FormEncoder::encodeComponent(text), form);
        QCOMPARE(FormEncoder::encodeUriComponent(text), uri);
    }

    void sendsTheExactFormBody_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QByteArray>("body");
        // The list goes out as the text "[1, 2]", so its brackets, comma and blank appear as %5B,
        // %2C, + and %5D.
        const QByteArray common = "page=2&remark=%E5%8D%88%E9%A5%AD+%2B1&empty=&withbudget=true&dellist=%5B1%2C+2%5D"
                                  "&amount=12.5&uid=";
        QTest::newRow("logged out") << false << common;
        // A session adds its user id as the last field, "fr", and the id is encoded like any
        // value: "u+1" becomes "u%2B1".
        QTest::newRow("logged in") << true << common + "&fr=u%2B1";
    }

    void sendsTheExactFormBody()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QByteArray, body);
        if (loggedIn)
            logIn(QStringLiteral("u+1"), QStringLiteral("tok"));
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        // Mixes fields that reach the body with some that must not. A null key, a null string and
        // an empty optional are left out, while an empty string that is not null is sent as
        // "empty=". The second pageIndex() does not replace the first, so the body has page=2.
        // userId() with a null string still writes "uid=".
        const APIResult result = run(CommonRequest()
                                         .path(QStringLiteral("bill"), QStringLiteral("list"))
                                         .pageIndex(2)
                                         .param(QStringLiteral("remark"), QStringLiteral("午饭 +1"))
                                         .pageIndex(3)
                                         .param(QString(), QStringLiteral("no key"))
                                         .param(QStringLiteral("gone"), QString())
                                         .param(QStringLiteral("gone"), std::optional<qint64>())
                                         .param(QStringLiteral("empty"), QStringLiteral(""))
                                         .param(QStringLiteral("withbudget"), true)
                                         .param(QStringLiteral("dellist"), QList<qint64>{1, 2})
                                         .param(QStringLiteral("amount"), 12.5)
                                         .userId(QString()));
        QCOMPARE(result.ec, 200);
        QCOMPARE(server->count(QStringLiteral("bill/list")), 1);
        const RecordedRequest r = server->last();
        QCOMPARE(r.body, body);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=utf-8"));
    }

    // The session alone would add fr=u1. The exact comparison shows that the endpoint's 7 is kept
    // and that no second "fr" follows it.
    void anEndpointsOwnFrWins()
    {
        logIn(QStringLiteral("u1"), QStringLiteral("tok"));
        server->reply(QStringLiteral("book/list"), FakeReply::envelope());
        run(CommonRequest().path(QStringLiteral("book"), QStringLiteral("list")).param(QStringLiteral("fr"), 7));
        QCOMPARE(server->last().body, QByteArray("fr=7"));
    }

    void sendsEveryHeaderInOrder_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged out") << false;
        QTest::newRow("logged in") << true;
    }

    void sendsEveryHeaderInOrder()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            logIn(QStringLiteral("u1"), QStringLiteral("session-token"));
        // The tests run without a window, so the size is supplied here. It is expected as
        // "2560,1440" in the Reso header.
        AbsRequest::setWindowSizeProvider([] { return QSize(2560, 1440); });
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")));

        const RecordedRequest r = server->last();
        QVERIFY(r.signatureOk);
        // The list is in sending order. Reqidv2 and Tok change with the time, so they are copied
        // from the request itself: the comparison proves their place, signatureOk their content
        // and the size checks below their form.
        QList<QPair<QByteArray, QByteArray>> expected = {
            {"Accept", "application/json"},
            {"VS", "123"},
            {"VSN", "1.2.3"},
            {"os", "-1"},
            {"devid", Configs::getDeviceID().toUtf8()},
            {"osvs", "Debian%2012"},
            {"Pkg", "com.example.pennora"},
            {"Devbrand", "Acme%20Co"},
            {"Devname", "%E8%AE%BE%E5%A4%87%20(1)"},
            {"Mk", "fltgeneric"},
            {"Reso", "2560,1440"},
            {"Ctrl", "bill"},
            {"Act", "list"},
            {"Reqidv2", r.header("Reqidv2")},
            {"Tok", r.header("Tok")},
        };
        if (loggedIn)
            expected.append(qMakePair(QByteArray("utoken"), QByteArray("session-token")));
        // fixedHeaders() also looks for utoken, so the logged-out row proves that no such header
        // is sent without a session.
        QCOMPARE(fixedHeaders(r), expected);
        // 32 is the length of an MD5 digest written in hexadecimal, two digits for each of its 16
        // bytes.
        QCOMPARE(r.header("Reqidv2").size(), 32);
        QCOMPARE(r.header("Tok").size(), 32);
    }

    // The system goes through the table as an int and is cast back in the test, so the enum needs
    // no meta type of its own.
    void systemHeadersFollowThePlatform_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QByteArray>("osCode");
        QTest::addColumn<QByteArray>("pkg");
        QTest::addColumn<QByteArray>("channel");
        QTest::newRow("Android") << int(OsKind::Android) << QByteArray("1") << QByteArray("com.dalvimo.pennora.fltand")
                                 << QByteArray("none");
        QTest::newRow("iOS") << int(OsKind::IOS) << QByteArray("2") << QByteArray("com.example.pennora")
                             << QByteArray("fltios");
        QTest::newRow("macOS") << int(OsKind::MacOS) << QByteArray("6") << QByteArray("com.dalvimo.pennora.fltios")
                               << QByteArray("fltmac");
        QTest::newRow("Windows") << int(OsKind::Windows) << QByteArray("7") << QByteArray("com.example.pennora")
                                 << QByteArray("fltwin");
    }

    void systemHeadersFollowThePlatform()
    {
        QFETCH(int, os);
        QFETCH(QByteArray, osCode);
        QFETCH(QByteArray, pkg);
        QFETCH(QByteArray, channel);
        // Changes the device that init() installed. This has to happen before the call, which
        // reads the headers' values from it.
        device->osKind = OsKind(os);
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        const RecordedRequest r = server->last();
        // The package name is part of the signed text as well as a header. A request signed with
        // another system's package would fail here even if its headers looked right.
        QVERIFY(r.signatureOk);
        QCOMPARE(r.header("os"), osCode);
        QCOMPARE(r.header("Pkg"), pkg);
        QCOMPARE(r.header("Mk"), channel);
    }

    void ownHeadersComeLastAndReplaceFixedOnes()
    {
        server->reply(QStringLiteral("stat/full2"), FakeReply::envelope());
        // The offset depends on the zone and the month: Berlin has summer time in July 2024, two
        // hours ahead of UTC, so 2 * 3600 = 7200 is expected. A winter month would give 3600.
        Clock::setZone(QTimeZone("Europe/Berlin"));
        run(CommonRequest()
                .path(QStringLiteral("stat"), QStringLiteral("full2"))
                .header(QStringLiteral("Mk"), QStringLiteral("custom"))
                .timeZone(2024, 7)
                .header(QStringLiteral("Injected"), QStringLiteral("a\r\nX-Evil: 1")));
        const RecordedRequest r = server->last();
        QCOMPARE(r.header("Mk"), QByteArray("custom"));
        QCOMPARE(r.header("Tzoffset"), QByteArray("7200"));
        // A line break inside a value would end the header and let the rest pass as another one.
        // The whole header is dropped instead of being cut, so neither name arrives.
        QVERIFY(!r.hasHeader("Injected"));
        QVERIFY(!r.hasHeader("X-Evil"));
        // Counted from 0, Mk is the tenth fixed header, after Accept, VS, VSN, os, devid, osvs,
        // Pkg, Devbrand and Devname. A value that was removed and appended at the end would move
        // it.
        QCOMPARE(fixedHeaders(r).at(9).first, QByteArray("Mk")); // replaced in place

        // Year 0 and month 0 name no real month. The header then carries 28800, which is 8 * 3600,
        // although the zone is still set to Berlin.
        run(CommonRequest().path(QStringLiteral("stat"), QStringLiteral("full2")).timeZone(0, 0));
        QCOMPARE(server->last().header("Tzoffset"), QByteArray("28800"));
    }

    void signsWithTheRequestIdAndToken()
    {
        // The request id contains the time, so the clock has to stand still for the fixed digests
        // below to hold.
        Clock::setNowMs(1700000000000);
        const SigningKeys keys{12345678, QStringLiteral("abcdefghijklmnopqrst"), QStringLiteral("7654321"),
                               QStringLiteral("qwertyuiopasdf")};
        const QString id = RequestSigning::buildRequestId(QStringLiteral("123"), QStringLiteral("com.example.pennora"),
                                                          QStringLiteral("bill"), QStringLiteral("list"), keys);
        // The three digests pin the whole chain of id, encoded id and token. A change to the
        // order, the separators or the keys of the signed text shows up here, even if client and
        // fake server were changed together.
        QCOMPARE(id, QStringLiteral("13802c45edd260da13328e60a3f971f8"));
        QCOMPARE(RequestSigning::_encreqid(id, keys), QStringLiteral("7a6a2730ebe535e90ee677e3eef45ac7"));
        QCOMPARE(RequestSigning::buildRequestToken(id, QStringLiteral("bill"), QStringLiteral("list"), keys),
                 QStringLiteral("5c37329a64d19bfa23b52ff7431c6e77"));

        // The build's own salts, checked by the fake server's independent computation.
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QVERIFY(server->last().signatureOk);
        // One millisecond is enough to change the id, with all other inputs the same.
        Clock::advanceMs(1);
        QVERIFY(RequestSigning::buildRequestId(QStringLiteral("123"), QStringLiteral("com.example.pennora"),
                                               QStringLiteral("bill"), QStringLiteral("list"), keys) != id);
    }

    // The server answers a signed request once: two requests of an action made within one
    // millisecond must not carry the same id. The second is signed for the next millisecond.
    void twoRequestsOfAnActionInOneMillisecondGetTwoIds()
    {
        Clock::setNowMs(1700000000000);
        const SigningKeys keys{12345678, QStringLiteral("abcdefghijklmnopqrst"), QStringLiteral("7654321"),
                               QStringLiteral("qwertyuiopasdf")};
        // Only the action varies between the calls, so a difference between two ids comes from the
        // action or from the time stamp.
        const auto id = [&](const QString &act) {
            return RequestSigning::buildRequestId(QStringLiteral("123"), QStringLiteral("com.example.pennora"),
                                                  QStringLiteral("bill"), act, keys);
        };
        const QString first = id(QStringLiteral("list"));
        QCOMPARE(first, QStringLiteral("13802c45edd260da13328e60a3f971f8"));
        const QString second = id(QStringLiteral("list"));
        // The stamp is the sum of the clock, the version 123 and the number from the keys. The
        // first id uses 1700012345801, and the extra 1 makes this one 1700012345802. The hashed
        // text is the package, the stamp, the controller, the action and the first key string,
        // joined without separators.
        const qint64 nextStamp = 1700000000000 + 1 + 123 + 12345678;
        QCOMPARE(second, QString::fromLatin1(QCryptographicHash::hash(QByteArray("com.example.pennora" +
                                                                                 QByteArray::number(nextStamp) +
                                                                                 "billlistabcdefghijklmnopqrst"),
                                                                      QCryptographicHash::Md5)
                                                 .toHex()));
        // Another action is signed with the clock as it is.
        const QString other = id(QStringLiteral("list2"));
        // The stamp is 1700012345801 again, the same as for the first id of "list". The step to
        // the next millisecond therefore counts for each action by itself and does not push other
        // actions ahead.
        QCOMPARE(other, QString::fromLatin1(QCryptographicHash::hash(QByteArray("com.example.pennora" +
                                                                                QByteArray::number(nextStamp - 1) +
                                                                                "billlist2abcdefghijklmnopqrst"),
                                                                     QCryptographicHash::Md5)
                                                .toHex()));

        // Over the wire: two calls at one frozen millisecond carry two ids, both signed right.
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        const QList<RecordedRequest> calls = server->requestsTo(QStringLiteral("bill/list"));
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls.at(0).header("Reqidv2") != calls.at(1).header("Reqidv2"));
        QVERIFY(calls.at(0).signatureOk && calls.at(1).signatureOk);
    }

    void readsTheReplyEnvelope_data();

    // Runs one call for each row and checks all that a reply can cause: the result code, the
    // toasts, the error handler, the parsed value and the session. The session is opened first so
    // that a log-out, or its absence, can be seen.
    void readsTheReplyEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, claim);
        QFETCH(int, ec);
        QFETCH(QStringList, toasts);
        QFETCH(bool, loggedOut);
        QFETCH(QString, value);
        logIn(QStringLiteral("u1"), QStringLiteral("tok"));
        int accountChanges = 0;
        // Added after logIn(), so the change caused by the login itself is not counted.
        eventBus().addListener(QString::fromLatin1(Events::accountChange), [&](const QVariant &) { ++accountChanges; });
        QList<QPair<int, QString>> claimed;
        server->reply(QStringLiteral("account/refreshtoken"), FakeReply::text(body));

        CommonRequest request;
        // The handler's return value decides who deals with the error. With true, the request
        // shows no toast and does not log out, as the two "claimed" rows expect.
        request.path(QStringLiteral("account"), QStringLiteral("refreshtoken"))
            .dataParser(std::make_shared<StringValueParser>())
            .onRequestError([&](int code, const QString &em) {
                claimed.append({code, em});
                return claim;
            });
        const APIResult result = run(request);

        QCOMPARE(result.ec, ec);
        // The sizes are compared first, so the loop below never reads past the end of the shorter
        // list.
        const QStringList shown = env->toasts().texts();
        QCOMPARE(shown.size(), toasts.size());
        for (int i = 0; i < toasts.size(); ++i) {
            // A star at the end of an expected toast stands for any further text. It is used where
            // the rest is the wording of a parse error, so only the part before the star is
            // compared.
            if (toasts.at(i).endsWith(u'*'))
                QVERIFY2(shown.at(i).startsWith(toasts.at(i).chopped(1)), qPrintable(shown.at(i)));
            else
                QCOMPARE(shown.at(i), toasts.at(i));
        }
        // A code sent by the server reaches the handler exactly once, and the result holds an
        // empty object as data. Code -1 stands for a failure on this side and leaves no data at
        // all, which the next block checks.
        if (ec != 200 && ec != -1) {
            QCOMPARE(claimed.size(), 1);
            QCOMPARE(claimed.first().first, ec);
            QVERIFY(result.dataAs<QJsonObject>() && result.dataAs<QJsonObject>()->isEmpty());
            QVERIFY(!result.json);
        }
        if (ec == -1) {
            QVERIFY(!result.data.has_value());
            QVERIFY(!result.json);
        }
        // Two kinds of absence are kept apart: "-" means that the row expects no parsed value,
        // while "none" means that the parser ran and returned an empty optional because the reply
        // had no "v".
        if (value != u"-") {
            const auto *v = result.dataAs<std::optional<QString>>();
            QVERIFY(v);
            QCOMPARE(v->value_or(QStringLiteral("none")), value);
        }
        QVERIFY(!result.hasMore);

        // The log-out may be finished only after the call has returned, so the test waits for it.
        // In the other branch one turn of the event loop gives an unexpected log-out the chance to
        // show before the checks.
        if (loggedOut) {
            if (AccountManager::instance().isLogin())
                QVERIFY(QTest::qWaitFor([] { return !AccountManager::instance().isLogin(); }));
            QCOMPARE(accountChanges, 1);
        } else {
            QTest::qWait(0);
            QVERIFY(AccountManager::instance().isLogin());
            QCOMPARE(accountChanges, 0);
        }
    }

    void hasMoreIsTheDataObjectsFlag_data();

    void hasMoreIsTheDataObjectsFlag()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, hasMore);
        server->reply(QStringLiteral("bill/list"), FakeReply::text(body));
        const APIResult result = run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")));
        QCOMPARE(result.ec, 200);
        QCOMPARE(result.hasMore, hasMore);
        // A missing or unusual flag is not an error: the call succeeds without a toast and reports
        // that there is no more.
        QVERIFY(env->toasts().texts().isEmpty());
    }

    void failsOnTheDeviceWithItsToast_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("HTTP 404") << 404 << "请求失败: (type=bad response, HTTP 404)";
        QTest::newRow("HTTP 500") << 500 << "请求失败: (type=bad response, HTTP 500)";
        QTest::newRow("redirect") << 302 << "请求失败: (type=bad response, HTTP 302)";
    }

    void failsOnTheDeviceWithItsToast()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        // The body is a valid success, so the failure can come only from the HTTP status.
        FakeReply reply = FakeReply::envelope(QJsonObject(), 200);
        reply.status = status;
        // The target of the redirect is registered below and would answer with success. The count
        // of 0 at the end therefore shows that the client did not follow it.
        if (status == 302)
            reply.location = server->baseUrl().toUtf8() + "bill/other";
        server->reply(QStringLiteral("bill/list"), reply);
        server->reply(QStringLiteral("bill/other"), FakeReply::envelope());
        const APIResult result = run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")));
        QCOMPARE(result.ec, -1);
        QVERIFY(!result.data.has_value());
        QCOMPARE(env->toasts().texts(), QStringList{toast});
        QCOMPARE(server->count(QStringLiteral("bill/other")), 0);
    }

    // Another account of the machine can take the local server's port while the user's server
    // is down. A server on this machine that cannot prove the user's key gets no call (no
    // password digest, no token), and the user is told why.
    void aLocalServerThatCannotProveTheKeyGetsNothing_data()
    {
        QTest::addColumn<int>("proof");
        QTest::addColumn<QString>("keyFile"); // the user's key file: "own", "missing", "readable by others"
        QTest::addColumn<bool>("sent");
        QTest::newRow("the user's own server") << int(FakeServer::Proof::Right) << "own" << true;
        QTest::newRow("no proof") << int(FakeServer::Proof::None) << "own" << false;
        QTest::newRow("the proof of another key") << int(FakeServer::Proof::OtherKey) << "own" << false;
        QTest::newRow("a proof given for another port") << int(FakeServer::Proof::OtherPort) << "own" << false;
        QTest::newRow("no key file") << int(FakeServer::Proof::Right) << "missing" << false;
        QTest::newRow("a key file others can read") << int(FakeServer::Proof::Right) << "readable by others" << false;
    }
    void aLocalServerThatCannotProveTheKeyGetsNothing()
    {
        QFETCH(int, proof);
        QFETCH(QString, keyFile);
        QFETCH(bool, sent);
        server->setProof(FakeServer::Proof(proof));
        TestKeys::localServerKey(); // the user's server made its key
        // Here the client's key file is changed while the server still gives the right proof, so a
        // refusal in these rows comes from the file alone. The "own" rows leave the path as it is.
        if (keyFile == u"missing") {
            LocalServerProof::setKeyFileForTests(env->dataDir() + QStringLiteral("/missing.key"));
        } else if (keyFile == u"readable by others") {
            const QString readable = env->dataDir() + QStringLiteral("/readable.key");
            QVERIFY(QFile::copy(TestKeys::localServerKeyFile(), readable));
            // The copy holds the right key, but the read permission for others is enough for the
            // client to reject it.
            QVERIFY(QFile::setPermissions(readable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            LocalServerProof::setKeyFileForTests(readable);
        }
        server->reply(QStringLiteral("account/login"), FakeReply::envelope());
        const APIResult result = run(CommonRequest()
                                         .path(QStringLiteral("account"), QStringLiteral("login"))
                                         .param(QStringLiteral("v"), QStringLiteral("ann@example.com"))
                                         .param(QStringLiteral("pwd"), QStringLiteral("0123456789abcdef")));
        QCOMPARE(result.ec, sent ? 200 : -1);
        // True when exactly one of the two holds: requests arrived, or none was to be sent. The
        // challenge does not count as a request, so the list stays empty after a refusal.
        QVERIFY(server->requests().isEmpty() != sent);
        QCOMPARE(env->toasts().texts(), sent ? QStringList() : QStringList{LocalServerProof::refusalText()});
    }

    // A local server proves the user's key once, over a connection of the program's own that
    // stays open: each call after it is one exchange, and calls that start together share the
    // one check. When the server goes (that connection closes) and another account's server takes
    // its port, the next call asks again, and the newcomer, which cannot prove the key, gets
    // nothing; the user's server back on the port proves it once more. Another address is
    // another server: it proves the key for itself.
    void aLocalServerProvesItsKeyOnceWhileItHoldsThePort()
    {
        TestKeys::localServerKey();
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QCOMPARE(server->count(QStringLiteral("bill/list")), 5);
        // Five calls one after another needed a single check.
        QCOMPARE(server->challenges(), 1);

        FakeServer other;
        QVERIFY(other.start());
        other.reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QVERIFY(Configs::updateAPIHost(other.baseUrl()));
        // The shared client keeps the host it was made with. Without dropping it, the calls below
        // would still go to the first server.
        HttpClient::dropShared();
        // A task starts running when post() is called and not when it is waited for, so all four
        // are under way before the loop below waits for the first. Tasks can only be moved, which
        // is why each is moved into waitFor().
        std::vector<QCoro::Task<APIResult>> together;
        for (int i = 0; i < 4; ++i)
            together.push_back(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")).post());
        for (QCoro::Task<APIResult> &call : together)
            QCOMPARE(QCoro::waitFor(std::move(call)).ec, 200);
        QCOMPARE(other.count(QStringLiteral("bill/list")), 4);
        QCOMPARE(other.challenges(), 1);
        // A later call on the same server finds the proof still valid: the count of challenges
        // stays at 1.
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QCOMPARE(other.challenges(), 1);

        // The first server stops; a server without the key takes its port.
        const quint16 port = server->port();
        // The host is set and the shared client dropped while the first server still runs. Only
        // then is it stopped, so the next call goes to the old address and meets whoever listens
        // there.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        HttpClient::dropShared();
        server.reset();
        // Lets the event loop run so that this side notices the closed connection. The proof holds
        // only as long as that connection is open.
        QTest::qWait(50);
        auto squatter = std::make_unique<FakeServer>();
        squatter->setProof(FakeServer::Proof::None);
        squatter->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QVERIFY(squatter->start(port));
        env->toasts().clear();
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, -1);
        // The newcomer was asked once and could not answer, so the call never left: one challenge
        // and no request.
        QCOMPARE(squatter->challenges(), 1);
        QVERIFY(squatter->requests().isEmpty());
        QCOMPARE(env->toasts().texts(), QStringList{LocalServerProof::refusalText()});

        // The user's server again on that port.
        squatter.reset();
        FakeServer again;
        again.reply(QStringLiteral("bill/list"), FakeReply::envelope());
        // Nothing is dropped or set again here: the refusal before must not stick to the address
        // once a server with the key answers on it.
        QVERIFY(again.start(port));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QCOMPARE(again.challenges(), 1);
        QCOMPARE(again.count(QStringLiteral("bill/list")), 3);
    }

    // The calls of the shared client are aborted while one of them waits for the rest of its
    // server check, whose head (with a right proof) is in: the call ends unsent instead of
    // going on to its request after the abort.
    void anAbortDuringTheServerCheckEndsTheCallUnsent()
    {
        // A plain server is used so that the reply to the check can stop halfway, with its head
        // complete and its body not.
        QTcpServer check;
        QVERIFY(check.listen(QHostAddress::LocalHost, 0));
        const quint16 port = check.serverPort();
        QList<QByteArray> received;
        bool headSent = false;
        connect(&check, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = check.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                    const QByteArray request = socket->readAll();
                    // Keeps the text up to the second blank, the method and the path: "GET /
                    // HTTP/1.1" becomes "GET /".
                    received << request.left(request.indexOf(' ', request.indexOf(' ') + 1));
                    QByteArray challenge;
                    for (const QByteArray &line : request.split('\n')) {
                        // Header names are compared in lower case because their case carries no
                        // meaning in HTTP. The value is what follows the first colon.
                        if (line.toLower().startsWith(QByteArray(LocalServerProof::kChallengeHeader).toLower().append(':')))
                            challenge = line.mid(line.indexOf(':') + 1).trimmed();
                    }
                    if (challenge.isEmpty())
                        return;
                    // The proof is computed for the address with its port and for this one
                    // challenge, so it is the right answer. What holds the call back below is only
                    // the unfinished body.
                    const QByteArray proof = LocalServerProof::proofFor(
                        TestKeys::localServerKey(), QStringLiteral("127.0.0.1:%1").arg(port), challenge);
                    // The head and a part of the body; the rest never comes.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n" +
                                  QByteArray(LocalServerProof::kProofHeader) + ": " + proof + "\r\n\r\nab");
                    headSent = true;
                });
            }
        });
        QVERIFY(Configs::updateAPIHost(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        HttpClient::dropShared();

        auto result = std::make_shared<std::optional<APIResult>>();
        // The result is passed as a parameter, which is copied into the coroutine's frame. A
        // capture would stay in the lambda object, and the frame would only point to it.
        auto call = [](std::shared_ptr<std::optional<APIResult>> out) -> QCoro::Task<void> {
            *out = co_await CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")).post();
        };
        QCoro::Task<void> running = call(result);
        QTRY_VERIFY(headSent);
        QTest::qWait(CheckedBuild::waitMs(300)); // this side reads the head
        // Proves that the head alone does not let the call go on, so the abort below really hits
        // it during the check.
        QVERIFY(!result->has_value());
        HttpClient::abortShared();
        QTRY_VERIFY(result->has_value());
        QCOMPARE((*result)->ec, -1);
        QTest::qWait(CheckedBuild::waitMs(200));
        // The wait before gives a late request time to arrive. One "GET /" is all the server may
        // have seen; a second entry would be the call sent after the abort.
        QCOMPARE(received, QList<QByteArray>{QByteArrayLiteral("GET /")});
    }

    // A server on this machine that does not run (its port closed): the user is told that this
    // server does not answer, and which, not to check the network.
    void aClosedPortOnThisMachineSaysItsServerDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost") << "localhost";
    }
    void aClosedPortOnThisMachineSaysItsServerDoesNotAnswer()
    {
        QFETCH(QString, host);
        // Port 0 lets the system choose a free port. Closing the server at once leaves a port
        // number on which nothing listens, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QVERIFY(Configs::updateAPIHost(QStringLiteral("http://%1:%2/").arg(host).arg(port)));
        const APIResult result = run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")));
        QCOMPARE(result.ec, -1);
        // The message repeats the host as it was configured: the "localhost" row expects that word
        // and not the address behind it.
        QCOMPARE(env->toasts().texts(),
                 QStringList{QStringLiteral("本机的服务器 %1:%2 没有应答，请确认它正在运行").arg(host).arg(port)});
    }

    void aSilentServerTimesOut()
    {
        // The server takes the request and never answers, so the connection and the sending
        // succeed and only the receive time-out of one second can end the call.
        server->reply(QStringLiteral("import/submitfile"), FakeReply::never());
        const APIResult result = run(
            CommonRequest().path(QStringLiteral("import"), QStringLiteral("submitfile")).userId(QStringLiteral("u1")),
            /*timeOutInSec=*/1);
        QCOMPARE(result.ec, -1);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: 连接超时(type=receiveTimeout)")});
    }

    // A call that waits for its answer ends when the test's world goes, on the shared client as
    // on a client made for the call's own time-out: no coroutine outlives the world.
    void aWaitingCallEndsWithTheWorld_data()
    {
        QTest::addColumn<int>("timeOutInSec"); // 0: the shared client
        QTest::newRow("shared client") << 0;
        QTest::newRow("own time-out") << 30;
    }
    void aWaitingCallEndsWithTheWorld()
    {
        QFETCH(int, timeOutInSec);
        server->reply(QStringLiteral("import/submitfile"), FakeReply::never());
        // The coroutine below refers to this variable and to the lambda's captures by reference.
        // Both live until the end of the function, and the call is over before that, when the
        // environment goes.
        std::optional<APIResult> result;
        const auto call = [&]() -> QCoro::Task<void> {
            result = co_await CommonRequest()
                         .path(QStringLiteral("import"), QStringLiteral("submitfile"))
                         .userId(QStringLiteral("u1"))
                         .post(timeOutInSec);
        };
        QCoro::Task<void> waiting = call();
        // The environment must not go before the request has reached the server, or the call would
        // end in an earlier phase than the one tested.
        QTRY_COMPARE(server->requests().size(), 1);
        QVERIFY(!result);
        env.reset();
        // Checked without another turn of the event loop: the call has to be finished inside
        // env.reset() and not some time after it.
        QVERIFY(result);
        QCOMPARE(result->ec, -1);
    }

    void onlyAStalledUploadIsCutOff_data()
    {
        QTest::addColumn<int>("chunk"); // bytes the server reads every 20 ms
        QTest::addColumn<int>("ec");
        QTest::addColumn<QStringList>("toasts");
        // About eight seconds of sending with a four-second time-out. The time-out leaves room for
        // the last megabytes, which the client counts as sent while they still wait in its buffers.
        QTest::newRow("slow line") << 128 * 1024 << 200 << QStringList();
        QTest::newRow("stalled line") << 0 << -1 << QStringList{QStringLiteral("请求失败: 连接超时(type=sendTimeout)")};
    }

    void onlyAStalledUploadIsCutOff()
    {
        QFETCH(int, chunk);
        QFETCH(int, ec);
        QFETCH(QStringList, toasts);
        SlowLineServer line(chunk);
        QVERIFY(line.listen(QHostAddress::LocalHost, 0));
        QVERIFY(Configs::updateAPIHost(QStringLiteral("http://127.0.0.1:%1/").arg(line.serverPort())));
        // The slow line takes 50331648 bytes in pieces of 131072, which makes 384 ticks of 20 ms
        // or about 7.7 seconds. That is longer than the time-out of four seconds, so the row
        // passes only if progress in sending keeps the call alive.
        const QString big(48 * 1024 * 1024, u'x'); // far beyond what the sockets buffer
        const APIResult result =
            run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("syncall")).param(QStringLiteral("v"), big),
                /*timeOutInSec=*/4);
        QCOMPARE(result.ec, ec);
        QCOMPARE(env->toasts().texts(), toasts);
        // The server must have received the whole body: 50331648 + 2 bytes.
        if (ec == 200)
            QCOMPARE(line.bodyBytes(), qint64(big.size() + 2)); // "v=" and the value
    }

    // A server that drips its answer or never ends it holds a call no longer than the
    // deadline, and no reply longer than 32 MB is taken.
    void anExchangeEndsAtItsDeadlineOrSize_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QStringList>("toasts");
        // The text has 27 bytes. At one byte every 50 ms it needs about 1.35 seconds, more than
        // twice the deadline of 600 ms, although there is never a long silence that a receive
        // time-out could notice.
        const QByteArray body = R"({"ec":200,"data":{"v":"x"}})";
        const QStringList timedOut{QStringLiteral("请求失败: 连接超时(type=totalTimeout)")};
        const QStringList tooLarge{QStringLiteral("请求失败: (type=reply larger than 32 MB)")};
        QTest::newRow("a byte every 50 ms") << FakeReply::drip(body, 50) << 600 << -1 << timedOut;
        QTest::newRow("chunks that never end") << FakeReply::endlessChunks(50, 16) << 600 << -1 << timedOut;
        QTest::newRow("slow but within the deadline") << FakeReply::drip(body, 10, 4) << 5000 << 200 << QStringList();
        FakeReply declared = FakeReply::drip(body, 50);
        // 33 MB are announced and only the short body is ever sent. The limit therefore has to act
        // on the announced length, and the deadline of 60 seconds is long enough not to be the
        // reason for the failure.
        declared.declaredLength = 33 * 1024 * 1024;
        QTest::newRow("declared longer than 32 MB") << declared << 60000 << -1 << tooLarge;
    }
    void anExchangeEndsAtItsDeadlineOrSize()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, deadlineMs);
        QFETCH(int, ec);
        QFETCH(QStringList, toasts);
        // Has to be set before the call, since it replaces the deadline that this exchange is
        // measured against.
        HttpClient::setDeadlineForTests(deadlineMs);
        server->reply(QStringLiteral("account/refreshtoken"), reply);
        const APIResult result = run(CommonRequest()
                                         .path(QStringLiteral("account"), QStringLiteral("refreshtoken"))
                                         .dataParser(std::make_shared<StringValueParser>()));
        QCOMPARE(result.ec, ec);
        QCOMPARE(env->toasts().texts(), toasts);
    }

    // A reply that comes fast and never ends is cut off once it is longer than 32 MB, long
    // before the deadline.
    void aFloodIsCutOffAt32MB()
    {
        FloodServer flood;
        const quint16 port = flood.start();
        QVERIFY(port != 0);
        QVERIFY(Configs::updateAPIHost(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        // The checked build reads the flood slowly: its time-out is as much longer.
        const int timeOutInSec = CheckedBuild::kOn ? CheckedBuild::waitMs(HttpClient::kDefaultTimeoutMs) / 1000 : 0;
        const APIResult result = run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")), timeOutInSec);
        QCOMPARE(result.ec, -1);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: (type=reply larger than 32 MB)")});
        // The reply names no length, so the client can find the excess only by counting what it
        // receives. At 64 KB a chunk, 32 MB are 512 chunks, and the server must have sent more
        // than that before it was cut off.
        QVERIFY2(flood.bytesSent() > HttpClient::kMaxReplyBytes, qPrintable(QString::number(flood.bytesSent())));
    }

    void theSharedClientKeepsItsHost()
    {
        QList<std::tuple<bool, int, int, int>> clients; // shared, connect and receive time-outs, deadline
        // Called for each post with the client that carries it. The list fills in the order of the
        // calls and is compared as a whole at the end.
        HttpClient::setPostObserver([&clients](const HttpClient &client, const QString &) {
            clients.append(
                {client.isShared(), client.connectTimeoutMs(), client.receiveTimeoutMs(), client.deadlineMs()});
        });
        FakeServer moved;
        QVERIFY(moved.start());
        server->reply(QStringLiteral("bill/list"), FakeReply::envelope());
        moved.reply(QStringLiteral("bill/list"), FakeReply::envelope());
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        QVERIFY(Configs::updateAPIHost(moved.baseUrl()));

        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list"))).ec, 200);
        // Both calls went to the first server although the host was changed between them.
        QCOMPARE(server->count(QStringLiteral("bill/list")), 2); // until the next start
        QCOMPARE(moved.count(QStringLiteral("bill/list")), 0);

        // A call with its own time-out gets a client of its own, made with the current host.
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")), 60).ec, 200);
        QCOMPARE(moved.count(QStringLiteral("bill/list")), 1);
        // Every exchange ends within 60 seconds, or the longer time-out of its own client.
        QCOMPARE(run(CommonRequest().path(QStringLiteral("bill"), QStringLiteral("list")), 90).ec, 200);
        // One row for each call. A time-out of its own sets both the connect and the receive
        // time-out. The deadline is the larger of 60 seconds and that time-out: 60 gives 60000 and
        // 90 gives 90000.
        QCOMPARE(clients, (QList<std::tuple<bool, int, int, int>>{{true, 15000, 15000, 60000},
                                                                  {true, 15000, 15000, 60000},
                                                                  {false, 60000, 60000, 60000},
                                                                  {false, 90000, 90000, 90000}}));
    }

    void aListParserReadErrorFailsTheCall();

    void handsTheParserTheMemberOfItsSubKey()
    {
        // Returns the id of the parsed user, or "none" when the parser returned no user. Each call
        // registers its own reply under the same path.
        const auto userOf = [this](const QJsonObject &data) {
            server->reply(QStringLiteral("account/bindwx"), FakeReply::envelope(data));
            const APIResult result = run(CommonRequest()
                                             .path(QStringLiteral("account"), QStringLiteral("bindwx"))
                                             .dataParser(std::make_shared<UserParser>(QStringLiteral("user"))));
            const auto *user = result.dataAs<std::optional<User>>();
            return user && *user ? (*user)->id.value_or(QString()) : QStringLiteral("none");
        };
        // The outer object has an id too. Getting "u9" shows that the parser was given the inner
        // object and not the whole data.
        QCOMPARE(userOf(QJsonObject{{"user", QJsonObject{{"id", "u9"}}}, {"id", "outer"}}), QStringLiteral("u9"));
        // A missing member yields an empty user and not an error, so the call shows no toast.
        QCOMPARE(userOf(QJsonObject{{"id", "outer"}}), QStringLiteral("none"));
        QVERIFY(env->toasts().texts().isEmpty());
    }
};

// Defined out of the class: moc does not read raw string literals.
void TstAbsRequest::readsTheReplyEnvelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("claim");
    QTest::addColumn<int>("ec");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("loggedOut");
    QTest::addColumn<QString>("value"); // the parsed "v", "-" when there is no parsed value

    QTest::newRow("200 with message") << QByteArray(R"({"ec":200,"em":"<b>已保存</b>","data":{"v":"x"}})") << false
                                      << 200 << QStringList{"<b>已保存</b>"} << false << "x";
    QTest::newRow("200 without message") << QByteArray(R"({"ec":200,"em":"","data":{"v":"x"}})") << false << 200
                                         << QStringList() << false << "x";
    QTest::newRow("200 without v") << QByteArray(R"({"ec":200,"data":{}})") << false << 200 << QStringList() << false
                                   << "none";
    QTest::newRow("500 with message") << QByteArray(R"({"ec":500,"em":"余额不足","data":{}})") << false << 500
                                      << QStringList{"余额不足"} << false << "-";
    QTest::newRow("500 without message") << QByteArray(R"({"ec":500,"em":""})") << false << 500
                                         << QStringList{"请求失败，请稍后重试"} << false << "-";
    QTest::newRow("500 claimed") << QByteArray(R"({"ec":500,"em":"x"})") << true << 500 << QStringList() << false
                                 << "-";
    // With code 8888 the message is itself JSON text, whose "msg" is shown. Its inner code 40005
    // also ends the session, while another inner code, as in the next row, only shows the message.
    QTest::newRow("8888 with 40005") << QByteArray(R"({"ec":8888,"em":"{\"code\":40005,\"msg\":\"登录已失效\"}"})")
                                     << false << 8888 << QStringList{"登录已失效"} << true << "-";
    QTest::newRow("8888 with another code") << QByteArray(R"({"ec":8888,"em":"{\"code\":8001,\"msg\":\"重复导入\"}"})")
                                            << false << 8888 << QStringList{"重复导入"} << false << "-";
    QTest::newRow("8888 with 40005 claimed")
        << QByteArray(R"({"ec":8888,"em":"{\"code\":40005,\"msg\":\"登录已失效\"}"})") << true << 8888 << QStringList()
        << false << "-";
    QTest::newRow("8888 without msg") << QByteArray(R"({"ec":8888,"em":"{\"code\":1}"})") << false << 8888
                                      << QStringList{"请求失败，请稍后重试"} << false << "-";
    QTest::newRow("8888 message not JSON")
        << QByteArray(R"({"ec":8888,"em":"oops"})") << false << -1 << QStringList{"请求失败: *"} << false << "-";
    QTest::newRow("HTML body") << QByteArray("<html><body>502 Bad Gateway</body></html>") << false << -1
                               << QStringList{"请求失败: *"} << false << "-";
    QTest::newRow("JSON list") << QByteArray("[1,2]") << false << -1 << QStringList{"请求失败: *"} << false << "-";
    QTest::newRow("no result code") << QByteArray(R"({"em":"x","data":{}})") << false << -1
                                    << QStringList{"请求失败: *"} << false << "-";
    QTest::newRow("v of another type") << QByteArray(R"({"ec":200,"data":{"v":5}})") << false << -1
                                       << QStringList{"请求失败: *"} << false << "-";
    // A server message of any size is shown cut to 300 characters.
    const QByteArray huge(5 * 1024 * 1024, 'x');
    // The expected toast has 301 characters: 300 from the message and the ellipsis.
    const QString clipped = QString(300, u'x') + u'…';
    QTest::newRow("500 with a 5 MB message")
        << QByteArray(R"({"ec":500,"em":")") + huge + R"("})" << false << 500 << QStringList{clipped} << false << "-";
    QTest::newRow("200 with a 5 MB message") << QByteArray(R"({"ec":200,"em":")") + huge + R"(","data":{"v":"x"}})"
                                             << false << 200 << QStringList{clipped} << false << "x";
    // Here the long text sits inside the inner JSON, so both layers have to be read before the
    // message can be cut.
    QTest::newRow("8888 with a 5 MB msg")
        << QByteArray(R"({"ec":8888,"em":"{\"code\":1,\"msg\":\")") + huge + R"(\"}"})" << false << 8888
        << QStringList{clipped} << false << "-";
    // The result code is 200, yet data of the wrong type turns the call into a failure on this
    // side.
    QTest::newRow("data not an object") << QByteArray(R"({"ec":200,"data":"x"})") << false << -1
                                        << QStringList{"请求失败: *"} << false << "-";
}

void TstAbsRequest::hasMoreIsTheDataObjectsFlag_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasMore");
    QTest::newRow("1") << QByteArray(R"({"ec":200,"data":{"hasmore":1,"list":[]}})") << true;
    QTest::newRow("0") << QByteArray(R"({"ec":200,"data":{"hasmore":0,"list":[]}})") << false;
    QTest::newRow("absent") << QByteArray(R"({"ec":200,"data":{"list":[]}})") << false;
    // Only the number 1 means that there is more: the JSON value true is read as no.
    QTest::newRow("true") << QByteArray(R"({"ec":200,"data":{"hasmore":true}})") << false;
    QTest::newRow("no data") << QByteArray(R"({"ec":200})") << false;
}

void TstAbsRequest::aListParserReadErrorFailsTheCall()
{
    // The amount "12x" is not a number. One unreadable entry fails the whole call, so the caller
    // gets no data instead of a list with an entry missing.
    server->reply(QStringLiteral("bill/list"),
                  FakeReply::text(R"({"ec":200,"data":{"list":[{"id":1,"money":"12x"}]}})"));
    const APIResult result = run(CommonRequest()
                                     .path(QStringLiteral("bill"), QStringLiteral("list"))
                                     .dataParser(std::make_shared<BillListParser>()));
    QCOMPARE(result.ec, -1);
    QVERIFY(!result.data.has_value());
    QCOMPARE(env->toasts().texts().size(), 1);
    // Only the start of the toast is fixed, because the rest is the text of the read error.
    QVERIFY(env->toasts().texts().first().startsWith(QStringLiteral("请求失败: ")));
}

QTEST_GUILESS_MAIN(TstAbsRequest)
#include "tst_abs_request.moc"
