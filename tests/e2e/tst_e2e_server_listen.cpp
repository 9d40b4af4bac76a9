// The real server process on the addresses it is told to listen on and the public address it is
// told to hand out: which clients reach it, and which host names it answers for.

#include "local_server_process.h"
#include "test_keys.h"

#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {
struct Exchange
{
    bool connected = false;
    QByteArray answer;

    int status() const { return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0; }
    QByteArray header(const QByteArray &name) const
    {
        const QList<QByteArray> lines = answer.left(answer.indexOf("\r\n\r\n")).split('\n');
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    }
    QByteArray body() const { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }
};

// One GET over a new connection to the address, with the Host header as given; the whole
// answer (the server closes the connection after it).
Exchange get(const QHostAddress &address, quint16 port, const QByteArray &path, const QByteArray &host,
             const QByteArray &moreHeaders = QByteArray())
{
    Exchange exchange;
    QTcpSocket socket;
    socket.connectToHost(address, port);
    exchange.connected = socket.waitForConnected(5000);
    if (!exchange.connected)
        return exchange;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + moreHeaders + "\r\n");
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        exchange.answer += socket.readAll();
    exchange.answer += socket.readAll();
    return exchange;
}
} // namespace

class TstE2eServerListen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The public address as the operator may write it (an internationalized name, a space
    // around it, a port, an IPv6 address) and the Host a client sends for it: clients send a
    // name in its ASCII form, and the server hands the address out in that form.
    void thePublicAddressesHostIsAnswered_data()
    {
        QTest::addColumn<QString>("publicUrl");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("handedOut"); // the API host file's text; empty: not checked
        QTest::newRow("internationalized name")
            << "https://bücher.de/" << QByteArray("xn--bcher-kva.de") << 200 << QByteArray("https://xn--bcher-kva.de/");
        QTest::newRow("internationalized name, capitals and a port")
            << "https://bücher.de/" << QByteArray("XN--BCHER-KVA.DE:443") << 200 << QByteArray();
        QTest::newRow("internationalized name sent in UTF-8") << "https://bücher.de/"
                                                              << QByteArray("b\xc3\xbc"
                                                                            "cher.de")
                                                              << 200 << QByteArray();
        QTest::newRow("internationalized name, another host")
            << "https://bücher.de/" << QByteArray("xn--bcher.de") << 421 << QByteArray();
        QTest::newRow("Chinese name") << "https://例子.cn/" << QByteArray("xn--fsqu00a.cn:443") << 200
                                      << QByteArray("https://xn--fsqu00a.cn/");
        QTest::newRow("a leading space") << " https://books.example.org:8443/" << QByteArray("books.example.org:8443")
                                         << 200 << QByteArray("https://books.example.org:8443/");
        QTest::newRow("spaces around, capitals")
            << "  https://Books.Example.ORG/pennora \t" << QByteArray("books.example.org") << 200
            << QByteArray("https://books.example.org/pennora/");
        QTest::newRow("IPv6 address") << "https://[2001:DB8::1]:8443/" << QByteArray("[2001:db8:0::1]:8443") << 200
                                      << QByteArray("https://[2001:db8::1]:8443/");
        QTest::newRow("another name than the public one")
            << "https://books.example.org/" << QByteArray("rebind.example") << 421 << QByteArray();
        QTest::newRow("loopback is still answered")
            << "https://bücher.de/" << QByteArray("127.0.0.1") << 200 << QByteArray();
    }
    void thePublicAddressesHostIsAnswered()
    {
        QFETCH(QString, publicUrl);
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        QFETCH(QByteArray, handedOut);
        // A reverse proxy in front of it ends TLS.
        LocalServerProcess server;
        QVERIFY(server.start({QStringLiteral("--behind-proxy"), QStringLiteral("--public-url"), publicUrl}));
        const Exchange exchange = get(QHostAddress::LocalHost, server.port(), "/apihost.txt", host);
        QCOMPARE(exchange.status(), status);
        if (!handedOut.isEmpty())
            QCOMPARE(exchange.body().trimmed(), handedOut);
    }

    // "--listen [::]:PORT" is every address of both kinds: IPv4 clients reach it as IPv6 ones do,
    // and each is told apart by its own address (the proof of the key names the address the
    // client reached, in the form the client wrote it).
    void everyAddressServesIPv4AndIPv6Clients_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QByteArray>("reached"); // the address the proof is made over, without the port
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << QByteArray("127.0.0.1");
        QTest::newRow("a second IPv4 loopback address") << "127.0.0.2" << QByteArray("127.0.0.2");
        QTest::newRow("IPv6 loopback") << "::1" << QByteArray("[::1]");
    }
    void everyAddressServesIPv4AndIPv6Clients()
    {
        QFETCH(QString, client);
        QFETCH(QByteArray, reached);
        if (client.contains(u':')) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
                QSKIP("this machine has no IPv6 loopback");
        }
        LocalServerProcess server;
        QVERIFY(server.startListening(QStringLiteral("[::]"),
                                      {QStringLiteral("--behind-proxy"), QStringLiteral("--public-url"),
                                       QStringLiteral("https://books.example.org/")}));
        const QByteArray challenge = "0123456789abcdef0123456789abcdef";
        const Exchange exchange = get(QHostAddress(client), server.port(), "/apihost.txt", "books.example.org",
                                      "Pennora-Challenge: " + challenge + "\r\n");
        QVERIFY2(exchange.connected, "the connection was refused");
        QCOMPARE(exchange.status(), 200);
        QCOMPARE(exchange.body().trimmed(), QByteArray("https://books.example.org/"));
        const QByteArray proof =
            QMessageAuthenticationCode::hash("pennora-local-server\n" + reached + ':' +
                                                 QByteArray::number(server.port()) + '\n' + challenge,
                                             TestKeys::localServerKey(), QCryptographicHash::Sha256)
                .toHex();
        QCOMPARE(exchange.header("Pennora-Proof"), proof);
    }
};

QTEST_GUILESS_MAIN(TstE2eServerListen)
#include "tst_e2e_server_listen.moc"
