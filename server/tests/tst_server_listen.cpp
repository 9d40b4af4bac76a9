// Where the server listens and how it is reached: the address and the rule that only loopback
// speaks plain HTTP, TLS with the server's certificate, the public address it hands out, and the
// client address behind a reverse proxy.

#include "raw_client.h"
#include "server_data_helpers.h"
#include "server_fixture.h"

#include "http/connection_guard.h"
#include "http/listen_setup.h"
#include "self_signed_certificate.h"

#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>

namespace {
using SelfSigned = SelfSignedCertificate;

// Needs files.make() to have run, since it loads the certificate and key from the paths in
// `files`. A failure ends the whole test program through qFatal: QVERIFY returns without a value
// and so cannot stand in a function that returns one.
QSslConfiguration tlsOf(const SelfSigned &files)
{
    QString error;
    const std::optional<QSslConfiguration> tls = ListenSetup::loadTls(files.cert(), files.key(), &error);
    if (!tls)
        qFatal("the test certificate cannot be loaded: %s", qPrintable(error));
    return *tls;
}

// One HTTPS exchange over a new connection that trusts the certificate as its only authority.
struct TlsExchange
{
    // Raw bytes as received, status line and headers included; bodyOf() cuts out the body.
    QByteArray answer;
    // Set by the socket's encrypted signal, so it stays false when the handshake fails or the
    // certificate is refused.
    bool encrypted = false;
    // The last list the socket reported. It tells a refused certificate from a connection that
    // simply ended.
    QList<QSslError> errors;
};

// Sends `request` as it stands, whatever its method, once the handshake is done, then waits for
// the end of the headers, a closed connection or 10 seconds. None of these outcomes is reported as
// a failure here: the caller judges by the fields of the result.
TlsExchange httpsGet(const QString &address, quint16 port, const QSslCertificate &trusted, const QByteArray &request)
{
    TlsExchange exchange;
    // Declared after `exchange`, so it is destroyed first: the handlers below hold a reference to
    // `exchange`, which must outlive the socket that calls them.
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities instead of adding to them. With a null certificate, as the
    // untrusted case passes, nothing is left that vouches for the server.
    config.setCaCertificates({trusted});
    socket.setSslConfiguration(config);
    // The errors are recorded but not ignored, so Qt drops the connection on a failed check and
    // the encrypted signal does not come.
    QObject::connect(&socket, &QSslSocket::sslErrors, [&](const QList<QSslError> &errors) { exchange.errors = errors; });
    QObject::connect(&socket, &QSslSocket::encrypted, [&] {
        exchange.encrypted = true;
        // Written from the encrypted handler, so a server whose certificate was refused is sent
        // nothing of the request.
        socket.write(request);
    });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] { exchange.answer += socket.readAll(); });
    // Returns at once, and the address given here is also the name the certificate is checked
    // against. The wait that follows runs the event loop, which the server needs because it
    // answers on this same thread; a blocking wait would stall both sides.
    socket.connectToHostEncrypted(address, port);
    (void)QTest::qWaitFor([&] { return exchange.answer.contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState; },
                    10000);
    QTest::qWait(50); // the rest of a short body
    exchange.answer += socket.readAll();
    return exchange;
}

// Expects an answer with complete headers, so check the status line first. If the blank line
// starts at byte 40, the body starts at byte 44. Nothing is decoded: the body is taken as it came
// over the connection.
QByteArray bodyOf(const QByteArray &answer)
{
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name and "_data", and QFETCH finds
// a column by its name and type, so a renamed column must change in both places. The class has no
// members: each test builds its own options, certificate and server, and the rows do not depend on
// one another.
class TstServerListen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressesAreRead_data()
    {
        QTest::addColumn<QString>("text");
        // The host column also decides the outcome. For a refused row the port column is not
        // looked at.
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("loopback") << "127.0.0.1:18725" << "127.0.0.1" << 18725;
        QTest::newRow("every IPv4 address") << "0.0.0.0:8443" << "0.0.0.0" << 8443;
        QTest::newRow("IPv6 in brackets") << "[::1]:8443" << "::1" << 8443;
        // "any" is a marker that addressesAreRead() turns into QHostAddress::Any. Written as "::"
        // the expectation would be the IPv6 wildcard alone, not the address that takes both
        // protocols.
        QTest::newRow("every address, IPv4 and IPv6") << "[::]:443"
                                                      << "any" << 443;
        QTest::newRow("port 0: the system's choice") << "127.0.0.2:0" << "127.0.0.2" << 0;
        QTest::newRow("no port") << "127.0.0.1" << "" << 0;
        QTest::newRow("a name") << "localhost:8443" << "" << 0;
        // One more than 65535, the largest port 16 bits can hold; cut to 16 bits it would become
        // 0, which is a valid choice here.
        QTest::newRow("port too large") << "127.0.0.1:65536" << "" << 0;
        QTest::newRow("port not a number") << "127.0.0.1:https" << "" << 0;
        // This text is a valid IPv6 address as a whole, so without brackets nothing tells where
        // the address ends and the port begins.
        QTest::newRow("IPv6 without brackets") << "::1:8443" << "" << 0;
        QTest::newRow("empty") << "" << "" << 0;
    }
    void addressesAreRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString error;
        const std::optional<ListenSetup::Address> address = ListenSetup::parseAddress(text, &error);
        QCOMPARE(address.has_value(), !host.isEmpty());
        if (!address) {
            // A refusal has to come with a message. The return after it keeps the checks below
            // from reading an empty optional.
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(address->host, host == u"any" ? QHostAddress(QHostAddress::Any) : QHostAddress(host));
        // The protocol tells a wildcard for IPv4 and IPv6 together from one for a single protocol,
        // which decides who can connect.
        QCOMPARE(address->host.protocol(),
                 host == u"any" ? QAbstractSocket::AnyIPProtocol : QHostAddress(host).protocol());
        QCOMPARE(int(address->port), port);
    }

    // Plain HTTP only where no network is crossed; every address needs a public one to hand out.
    void onlyLoopbackSpeaksPlainHttp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("publicUrl");
        QTest::addColumn<QString>("refusal"); // a word of the message; empty: accepted
        QTest::newRow("loopback, plain") << "127.0.0.1" << false << false << "" << "";
        QTest::newRow("second loopback address, plain") << "127.0.0.2" << false << false << "" << "";
        QTest::newRow("IPv6 loopback, plain") << "::1" << false << false << "" << "";
        QTest::newRow("another address, plain") << "192.0.2.10" << false << false << "" << "TLS";
        // The public address is given and is https, so that the missing TLS is the one thing left
        // to refuse.
        QTest::newRow("every address, plain") << "0.0.0.0" << false << false << "https://books.example.org/"
                                              << "TLS";
        QTest::newRow("another address, TLS") << "192.0.2.10" << true << false << "" << "";
        QTest::newRow("another address, behind a proxy") << "192.0.2.10" << false << true << "" << "";
        QTest::newRow("every address, TLS, no public address") << "0.0.0.0" << true << false << "" << "--public-url";
        QTest::newRow("every IPv6 address, TLS, public address")
            << "::" << true << false << "https://books.example.org:8443/" << "";
        QTest::newRow("public address in the clear") << "0.0.0.0" << true << false << "http://books.example.org/"
                                                     << "https";
        // The counterpart of the row above: a public address with http is accepted when its host
        // is loopback.
        QTest::newRow("public address on this machine in the clear")
            << "127.0.0.1" << false << true << "http://127.0.0.1:8080/" << "";
        QTest::newRow("public address not a web address") << "127.0.0.1" << false << false << "ftp://books/"
                                                           << "http";
        QTest::newRow("public address with a user") << "0.0.0.0" << true << false << "https://me@books.example.org/"
                                                     << "user";
    }
    void onlyLoopbackSpeaksPlainHttp()
    {
        QFETCH(QString, address);
        QFETCH(bool, tls);
        QFETCH(bool, proxy);
        QFETCH(QString, publicUrl);
        QFETCH(QString, refusal);
        SelfSigned files;
        if (tls)
            QVERIFY(files.make());
        ServerOptions options;
        options.listenAddress = QHostAddress(address);
        if (tls)
            options.tls = tlsOf(files);
        options.behindProxy = proxy;
        options.publicUrl = publicUrl;
        QString error;
        // check() has to return true exactly for the rows whose refusal column is empty.
        QCOMPARE(ListenSetup::check(options, &error), refusal.isEmpty());
        // Each string contains the empty one, so for accepted rows this holds whatever `error` is.
        // For refused rows it makes sure the refusal has the expected reason and not another one;
        // capitals count.
        QVERIFY2(error.contains(refusal), qPrintable(error));
    }

    void theAddressHandedOut_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("publicUrl");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names"); // answered as the Host besides loopback's
        QTest::newRow("loopback") << "127.0.0.1" << false << "" << "http://127.0.0.1:9000/" << QStringList();
        // The certificate changes the scheme to https, and the address listened on joins the host
        // names because it is not one of the two that are present in each row.
        QTest::newRow("TLS on a second address")
            << "127.0.0.2" << true << "" << "https://127.0.0.2:9000/" << QStringList{"127.0.0.2"};
        // The brackets belong to the URL, where they keep the address apart from the port; the
        // host name is listed without them.
        QTest::newRow("IPv6") << "::1" << false << "" << "http://[::1]:9000/" << QStringList{"::1"};
        // With a public address the port listened on, 9000, does not show up in the result. The
        // path is kept and gets a closing slash, so that relative paths can be appended to it.
        QTest::newRow("a public address, its path closed")
            << "0.0.0.0" << true << "https://books.example.org/pennora" << "https://books.example.org/pennora/"
            << QStringList{"books.example.org"};
        // Names as clients send them: ASCII, lower case, without the spaces an operator wrote.
        QTest::newRow("an internationalized name") << "0.0.0.0" << true << "https://bücher.de/"
                                                   << "https://xn--bcher-kva.de/" << QStringList{"xn--bcher-kva.de"};
        // The port stays in the address handed out but is not part of the host name.
        QTest::newRow("a Chinese name") << "0.0.0.0" << true << "https://例子.cn:8443/"
                                        << "https://xn--fsqu00a.cn:8443/" << QStringList{"xn--fsqu00a.cn"};
        QTest::newRow("spaces and capitals") << "0.0.0.0" << true << " \tHTTPS://Books.Example.org:8443 "
                                             << "https://books.example.org:8443/" << QStringList{"books.example.org"};
        QTest::newRow("an IPv6 public address") << "0.0.0.0" << true << "https://[2001:DB8::1]/"
                                                << "https://[2001:db8::1]/" << QStringList{"2001:db8::1"};
    }
    void theAddressHandedOut()
    {
        QFETCH(QString, address);
        QFETCH(bool, tls);
        QFETCH(QString, publicUrl);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        SelfSigned files;
        ServerOptions options;
        if (tls) {
            QVERIFY(files.make());
            options.tls = tlsOf(files);
        }
        options.listenAddress = QHostAddress(address);
        options.publicUrl = publicUrl;
        // No server runs here: 9000 is passed as the port it would have. It appears in the
        // expected address of the rows without a public one.
        QCOMPARE(ListenSetup::publicUrl(options, 9000), expected);
        const QStringList hostNames = ListenSetup::hostNames(options);
        for (const QString &name : names + QStringList{"127.0.0.1", "localhost"})
            QVERIFY2(hostNames.contains(name), qPrintable(hostNames.join(u' ')));
        // Together with the loop above this makes the list exact, in any order. For the row with
        // books.example.org that is 1 + 2 = 3 names, and a surplus name fails here.
        QCOMPARE(hostNames.size(), names.size() + 2);
        QVERIFY(!hostNames.contains(QStringLiteral("0.0.0.0")));
    }

    // The server on a second loopback address with its certificate: a client that trusts the
    // certificate gets its answers and the https address to keep; a client that does not, or
    // one that speaks plain HTTP, gets nothing; a connection that never finishes its handshake
    // is closed.
    void tlsConnectionsAreAnswered()
    {
        SelfSigned files;
        QVERIFY(files.make());
        ServerFixture f([&](ServerOptions &options) {
            // The certificate has to be valid for this address, or the verified exchange below
            // fails.
            options.listenAddress = QHostAddress(QStringLiteral("127.0.0.2"));
            options.tls = tlsOf(files);
            // Short, so that the silent connection at the end is closed well within the 5 seconds
            // the test waits for it.
            options.connections.requestTimeoutMs = 500;
        });
        // Read from the running server, since the expected address and the Host header both have
        // to carry the real port.
        const quint16 port = f.server().port();
        const QString expected = QStringLiteral("https://127.0.0.2:%1/").arg(port);
        QCOMPARE(f.server().baseUrl(), expected);
        const QSslCertificate certificate = QSslCertificate::fromPath(files.cert()).first();

        const QByteArray host = "127.0.0.2:" + QByteArray::number(port);
        TlsExchange trusted = httpsGet(QStringLiteral("127.0.0.2"), port, certificate,
                                       "GET /apihost.txt HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        QVERIFY(trusted.encrypted);
        QVERIFY2(trusted.answer.startsWith("HTTP/1.1 200"), trusted.answer.constData());
        // The body is the base address and nothing else, not even a line break.
        QCOMPARE(bodyOf(trusted.answer), expected.toUtf8());
        // The client the program is checks the certificate against its authorities: this one is
        // no authority of the system's.
        TlsExchange untrusted = httpsGet(QStringLiteral("127.0.0.2"), port, QSslCertificate(),
                                         "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        QVERIFY(!untrusted.encrypted);
        // Shows that the client gave up because of the certificate; a connection lost for another
        // reason would leave the list empty.
        QVERIFY(!untrusted.errors.isEmpty());
        QVERIFY(untrusted.answer.isEmpty());

        // Plain HTTP to the TLS port: no HTTP answer, the connection ends.
        QTcpSocket plain;
        QByteArray plainAnswer;
        connect(&plain, &QTcpSocket::readyRead, this, [&] { plainAnswer += plain.readAll(); });
        plain.connectToHost(QStringLiteral("127.0.0.2"), port);
        // This blocks without running the server's event loop. It still succeeds because the
        // system completes the connection for a listening port before the server accepts it.
        QVERIFY(plain.waitForConnected(5000));
        plain.write("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        // Unlike the blocking wait above, the QTRY macros run the event loop, so the server gets
        // to read the bytes and close the connection.
        QTRY_COMPARE_WITH_TIMEOUT(plain.state(), QAbstractSocket::UnconnectedState, 5000);
        // Some bytes may arrive, such as a TLS alert, so the test does not ask for an empty
        // answer.
        QVERIFY(!plainAnswer.startsWith("HTTP/1.1 200"));

        // A connection that sends nothing is closed after the request time.
        QTcpSocket silent;
        silent.connectToHost(QStringLiteral("127.0.0.2"), port);
        QVERIFY(silent.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 5000);
    }

    // A client that offers one suite (or one protocol) at a time: only forward-secret suites with
    // authenticated encryption are taken, ECDHE with AES-GCM or ChaCha20-Poly1305 over TLS 1.2,
    // and TLS 1.3, with an EC key as with an RSA one.
    void onlyForwardSecretAeadSuitesAreSpoken_data()
    {
        QTest::addColumn<bool>("rsa");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("cipher"); // the one suite offered; none: the client's defaults
        QTest::addColumn<bool>("taken");
        // The enum values are kept as int to fit the column type; the test casts them back.
        const int v12 = QSsl::TlsV1_2;
        const int v13 = QSsl::TlsV1_3;
        // Eight rows for each kind of key, plus the three RSA rows below, make 19.
        for (const bool rsa : {false, true}) {
            // Goes into the suite name as the way the server proves itself:
            // "ECDHE-%1-AES128-GCM-SHA256" becomes ECDHE-RSA-AES128-GCM-SHA256. A suite of the
            // other kind would fail for lack of a matching key, which would prove nothing about
            // the server's choice.
            const QString key = rsa ? QStringLiteral("RSA") : QStringLiteral("ECDSA");
            const char *name = rsa ? "RSA key: " : "EC key: ";
            QTest::addRow("%sTLS 1.3", name) << rsa << v13 << QString() << true;
            QTest::addRow("%sTLS 1.2, the client's defaults", name) << rsa << v12 << QString() << true;
            QTest::addRow("%sTLS 1.2, ECDHE with AES-128-GCM", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-AES128-GCM-SHA256").arg(key) << true;
            QTest::addRow("%sTLS 1.2, ECDHE with AES-256-GCM", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-AES256-GCM-SHA384").arg(key) << true;
            QTest::addRow("%sTLS 1.2, ECDHE with ChaCha20-Poly1305", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-CHACHA20-POLY1305").arg(key) << true;
            // The CBC suites use ECDHE and so are forward-secret; what they lack is authenticated
            // encryption.
            QTest::addRow("%sTLS 1.2, CBC with SHA-1", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-AES128-SHA").arg(key) << false;
            QTest::addRow("%sTLS 1.2, CBC with SHA-256", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-AES128-SHA256").arg(key) << false;
            QTest::addRow("%sTLS 1.2, CBC with SHA-384", name)
                << rsa << v12 << QStringLiteral("ECDHE-%1-AES256-SHA384").arg(key) << false;
        }
        // Outside the loop because these suites need an RSA key. The first has authenticated
        // encryption but no forward secrecy, the second has neither.
        QTest::newRow("RSA key: TLS 1.2, static RSA with AES-GCM")
            << true << v12 << QStringLiteral("AES128-GCM-SHA256") << false;
        QTest::newRow("RSA key: TLS 1.2, static RSA with CBC") << true << v12 << QStringLiteral("AES256-SHA") << false;
        // Forward-secret and authenticated, and still refused: the key exchange has to be the
        // elliptic-curve one.
        QTest::newRow("RSA key: TLS 1.2, finite-field DHE with AES-GCM")
            << true << v12 << QStringLiteral("DHE-RSA-AES128-GCM-SHA256") << false;
    }
    void onlyForwardSecretAeadSuitesAreSpoken()
    {
        QFETCH(bool, rsa);
        QFETCH(int, protocol);
        QFETCH(QString, cipher);
        QFETCH(bool, taken);
        SelfSigned files;
        QVERIFY(files.make(QStringLiteral("127.0.0.2"), {QStringLiteral("127.0.0.2")}, rsa));
        ServerFixture f([&](ServerOptions &options) {
            options.listenAddress = QHostAddress(QStringLiteral("127.0.0.2"));
            options.tls = tlsOf(files);
        });
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates({files.certificate()});
        // Sets one exact version, so the client offers no other and cannot settle on a different
        // one.
        config.setProtocol(QSsl::SslProtocol(protocol));
        if (!cipher.isEmpty()) {
            const QSslCipher offered(cipher);
            // Qt gives a null cipher for a name its TLS library does not support. The skip ends
            // this row alone; going on would report the client's lack of the suite as a refusal by
            // the server.
            if (offered.isNull())
                QSKIP("the TLS library of this system does not know the suite");
            // Replaces the whole list, so a finished handshake means the server took this very
            // suite.
            config.setCiphers({offered});
        }
        QSslSocket socket;
        socket.setSslConfiguration(config);
        bool encrypted = false;
        connect(&socket, &QSslSocket::encrypted, this, [&] { encrypted = true; });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.2"), f.server().port());
        (void)QTest::qWaitFor([&] { return encrypted || socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
        QCOMPARE(encrypted, taken);
        // A refused row is done here; without a finished handshake there is no session cipher to
        // look at.
        if (!encrypted)
            return;
        const QSslCipher used = socket.sessionCipher();
        // Matters most for the rows that name no suite, where client and server choose freely: the
        // chosen one must still be AES-GCM or ChaCha20.
        QVERIFY2(used.name().contains(QStringLiteral("GCM")) || used.name().contains(QStringLiteral("CHACHA20")),
                 qPrintable(used.name()));
        // TLS 1.3 suites are named like TLS_AES_256_GCM_SHA384, and those of TLS 1.2 have to start
        // with their key exchange, ECDHE.
        QVERIFY2(used.name().startsWith(QStringLiteral("TLS_")) || used.name().startsWith(QStringLiteral("ECDHE-")),
                 qPrintable(used.name()));
        QCOMPARE(int(socket.sessionProtocol()), protocol);
    }

    // Connections that never make a call (idle ones, half-done TLS handshakes) opened by another
    // account of the machine, as many as the server takes: a program's new connection still gets
    // its calls answered (an idle one of theirs gives its place up), and a connection that made a
    // call keeps its place.
    void idleConnectionsGiveWayToAProgramsCalls_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perClient");
        QTest::addColumn<QByteArray>("attackerSends"); // on each of its connections
        QTest::newRow("idle connections fill the total") << false << 8 << 8 << QByteArray();
        // The share of 3 is reached long before the total of 8, so this row tests the limit per
        // address.
        QTest::newRow("idle connections fill the address's share") << false << 8 << 3 << QByteArray();
        // The test opens 24 idle connections, fewer than the share of 100, so here the total alone
        // sets the limit.
        QTest::newRow("many more idle connections than the total") << false << 8 << 100 << QByteArray();
        QTest::newRow("half-done TLS handshakes fill the total")
            << true << 8 << 100 << QByteArray::fromHex("16030100c8010000c40303");
        QTest::newRow("silent TLS connections fill the address's share") << true << 8 << 3 << QByteArray();
    }
    void idleConnectionsGiveWayToAProgramsCalls()
    {
        QFETCH(bool, tls);
        QFETCH(int, total);
        QFETCH(int, perClient);
        QFETCH(QByteArray, attackerSends);
        SelfSigned files;
        if (tls)
            QVERIFY(files.make());
        const QString address = tls ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.1");
        ServerFixture f([&](ServerOptions &options) {
            options.listenAddress = QHostAddress(address);
            if (tls)
                options.tls = tlsOf(files);
            options.connections.total = total;
            options.connections.perClient = perClient;
        });
        const quint16 port = f.server().port();
        // Base for the time each call is signed with. The counter adds one per call, giving at, at
        // + 1 and at + 2, so no two calls carry the same time.
        const qint64 at = f.context().nowMs();
        int calls = 0;
        const auto call = [&] {
            return signedPost(QStringLiteral("client/init"), {{QStringLiteral("v"), QStringLiteral("-1")}},
                              at + calls++, port)
                .replace("Host: 127.0.0.1:", QByteArray("Host: " + address.toUtf8() + ':'));
        };
        // A program's kept connection: one call before the attack, one after.
        QSslSocket kept;
        QByteArray keptAnswer;
        connect(&kept, &QSslSocket::readyRead, this, [&] { keptAnswer += kept.readAll(); });
        if (tls) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setCaCertificates({files.certificate()});
            kept.setSslConfiguration(config);
            kept.connectToHostEncrypted(address, port);
            // The server answers on this thread: the handshake goes on while the loop runs.
            QVERIFY(QTest::qWaitFor([&] { return kept.isEncrypted(); }, 5000));
        } else {
            kept.connectToHost(address, port);
            QVERIFY(kept.waitForConnected(5000));
        }
        kept.write(call());
        // The answer has to be in before the idle connections are opened: it makes this a
        // connection that has made a call, the kind that keeps its place.
        QTRY_VERIFY_WITH_TIMEOUT(keptAnswer.contains("\"ec\":200"), 5000);

        // Holds the sockets open until the end of the test. If they were destroyed inside the
        // loop, their places would come free and nothing would be contested.
        std::vector<std::unique_ptr<QTcpSocket>> attacker;
        // With a total of 8 this opens 24 connections, so the server has to turn some away or
        // close them.
        for (int i = 0; i < 3 * total; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(address, port);
            // Succeeds even for a connection the server closes right after, since the system sets
            // it up first.
            QVERIFY(socket->waitForConnected(5000));
            if (!attackerSends.isEmpty())
                socket->write(attackerSends);
            attacker.push_back(std::move(socket));
            QTest::qWait(5); // the server takes it
        }
        // Gives the server time to finish with the last connections, so that the new one meets a
        // settled state.
        QTest::qWait(100);

        // A new connection of a program.
        if (tls) {
            const TlsExchange fresh = httpsGet(address, port, files.certificate(), call());
            QVERIFY2(fresh.encrypted, "the handshake of a new connection did not finish");
            QVERIFY2(fresh.answer.contains("\"ec\":200"), fresh.answer.constData());
        } else {
            RawClient fresh(port);
            fresh.send(call());
            QVERIFY2(fresh.waitForAnswer(5000), "a new connection got no answer");
            QCOMPARE(fresh.ec(), 200);
        }
        // The kept connection is still open and answered.
        keptAnswer.clear();
        // The buffer was emptied just before, so the answer to the first call cannot satisfy the
        // wait below.
        kept.write(call());
        QTRY_VERIFY_WITH_TIMEOUT(keptAnswer.contains("\"ec\":200"), 5000);
        // A socket does not reconnect by itself, so this is still the connection opened at the
        // start.
        QCOMPARE(kept.state(), QAbstractSocket::ConnectedState);
    }

    // Behind a proxy the client is the address the proxy names, but only for requests that came
    // from the proxy (loopback); elsewhere the header is the sender's own word and is ignored.
    void theClientBehindAProxy_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QByteArray>("forwarded");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("client");
        QTest::newRow("from the proxy") << "127.0.0.1" << QByteArray("192.0.2.7") << true << "192.0.2.7";
        // The last address of the list counts. The one before it came with the request and could
        // be anything.
        QTest::newRow("from the proxy, a chain: the address it added")
            << "127.0.0.1" << QByteArray("10.1.1.1, 192.0.2.7") << true << "192.0.2.7";
        QTest::newRow("from the proxy, IPv6") << "::1" << QByteArray("2001:db8::5") << true << "2001:db8::5";
        // Without a usable address in the header, the peer itself is the client; the next row ends
        // the same way.
        QTest::newRow("from the proxy, no header") << "127.0.0.1" << QByteArray() << true << "127.0.0.1";
        QTest::newRow("from the proxy, not an address") << "127.0.0.1" << QByteArray("unknown") << true
                                                        << "127.0.0.1";
        // The setting is on, but the peer is not loopback, so the header does not count.
        QTest::newRow("from elsewhere") << "192.0.2.9" << QByteArray("192.0.2.7") << true << "192.0.2.9";
        QTest::newRow("not behind a proxy") << "127.0.0.1" << QByteArray("192.0.2.7") << false << "127.0.0.1";
    }
    void theClientBehindAProxy()
    {
        QFETCH(QString, peer);
        QFETCH(QByteArray, forwarded);
        QFETCH(bool, proxy);
        QFETCH(QString, client);
        QCOMPARE(ListenSetup::clientOf(QHostAddress(peer), forwarded, proxy), QHostAddress(client));
    }

    // Failed logins count per client address: behind a proxy, per the address the proxy names.
    void guessesBehindAProxyCountPerClient_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<int>("ec"); // of a login from another client after one client's guesses
        QTest::newRow("behind a proxy: the other client is heard") << true << 200;
        QTest::newRow("not behind a proxy: every request is the proxy's") << false << 429;
    }
    void guessesBehindAProxyCountPerClient()
    {
        QFETCH(bool, proxy);
        QFETCH(int, ec);
        ServerFixture f([proxy](ServerOptions &options) { options.behindProxy = proxy; });
        // With the clock stopped, no time passes between the guesses, however slowly the test
        // runs.
        f.context().freezeClock();
        const TestUser ann = f.registerUser(QStringLiteral("ann@example.com"));
        // Makes a login that reaches the server from loopback with `client` as the forwarded
        // address. The peer is the same for each call, so the header alone tells the clients
        // apart.
        const auto login = [&f](const QString &account, const QString &password, const QByteArray &client) {
            ServerFixture::Options options;
            options.peer = QHostAddress(QStringLiteral("127.0.0.1"));
            options.headers.append({"X-Forwarded-For", client});
            return f.call(QStringLiteral("account/login"),
                          {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                          nullptr, options);
        };
        // Each guess names another account, nobody0 to nobody19, so no single account gathers
        // failures and what adds up is the count of the address. All 20 are still answered as
        // plain failures.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(login(QStringLiteral("nobody%1@example.com").arg(i), QStringLiteral("guess"), "192.0.2.1").ec,
                     400);
        // The password is right: the refusal comes from the address's 20 failures, not from this
        // login.
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), "192.0.2.1").ec, 429);
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), "192.0.2.2").ec, ec);
    }

    // Over the socket behind a proxy: the client writes X-Forwarded-For lines of its own, and the
    // proxy adds a line with the address it saw. Repeated lines are one list, whose last address
    // is the proxy's word: a client that names a new address at each try still has its guesses
    // counted at its own, and another client is still heard.
    void forwardedLinesAreOneList_data()
    {
        QTest::addColumn<QByteArrayList>("written"); // the client's own lines; %1 becomes the try
        QTest::newRow("no line of the client's") << QByteArrayList{};
        QTest::newRow("a line of the client's") << QByteArrayList{"198.51.100.%1"};
        QTest::newRow("a list of the client's") << QByteArrayList{"198.51.100.%1, 203.0.113.%1"};
        QTest::newRow("two lines of the client's") << QByteArrayList{"198.51.100.%1", "203.0.113.%1"};
        // An entry that cannot be read must not keep the server from using the proxy's address
        // after it.
        QTest::newRow("a line that is no address") << QByteArrayList{"unknown-%1"};
    }
    void forwardedLinesAreOneList()
    {
        QFETCH(QByteArrayList, written);
        ServerFixture f([](ServerOptions &options) { options.behindProxy = true; });
        const TestUser ann = f.registerUser(QStringLiteral("ann@example.com"));
        const qint64 at = f.context().nowMs();
        int sent = 0;
        // `attempt` changes the lines the client writes, `proxyAdds` is the address the proxy saw.
        // Each login uses a new connection and its own signing time, and the result is the
        // answer's code, or -1 without an answer, which matches none of the expected codes.
        const auto login = [&](const QString &account, const QString &password, int attempt,
                               const QByteArray &proxyAdds) {
            QByteArray request =
                signedPost(QStringLiteral("account/login"),
                           {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                           at + sent++, f.server().port());
            QByteArray lines;
            for (const QByteArray &line : written)
                lines += "X-Forwarded-For: " + QByteArray(line).replace("%1", QByteArray::number(attempt)) + "\r\n";
            // Added last, because the order decides: the last address of the joined list is the
            // one that counts.
            lines += "X-Forwarded-For: " + proxyAdds + "\r\n";
            // Inserted right after the request line. The request is already signed by then, and
            // the last login is still accepted, so the signature does not cover these lines; the
            // body and its length stay as they were.
            request.insert(request.indexOf("\r\n") + 2, lines);
            RawClient client(f.server().port());
            client.send(request);
            if (!client.waitForAnswer())
                return -1;
            return client.ec();
        };
        for (int i = 0; i < 20; ++i)
            QCOMPARE(login(QStringLiteral("nobody%1@example.com").arg(i), QStringLiteral("guess"), i, "192.0.2.1"),
                     400);
        // The client's own lines name addresses not used before, yet the login is refused: the 20
        // failures were counted at 192.0.2.1.
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), 99, "192.0.2.1"), 429);
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), 100, "192.0.2.2"), 200);
    }

    // Behind a proxy its connections (from loopback) count only toward the total.
    void theProxysConnectionsCountTowardTheTotal_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("admitted"); // of 5, with 2 per client and 4 in all
        QTest::newRow("no proxy, loopback") << false << "127.0.0.1" << 2;
        // Loopback is free of the limit of 2 here, so the total of 4 stops the fifth connection.
        QTest::newRow("proxy, loopback") << true << "127.0.0.1" << 4;
        // The exemption is for loopback alone; another address keeps its limit of 2 even with a
        // proxy.
        QTest::newRow("proxy, another client") << true << "192.0.2.1" << 2;
    }
    void theProxysConnectionsCountTowardTheTotal()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, client);
        QFETCH(int, admitted);
        ConnectionLimits limits;
        limits.total = 4;
        limits.perClient = 2;
        limits.proxyOnLoopback = proxy;
        limits.provenShare = 0;
        ConnectionBook book(limits);
        int taken = 0;
        // Nothing is given back between the tries, so the count is the number of places held at
        // once.
        for (int i = 0; i < 5; ++i)
            taken += book.admit(client) ? 1 : 0;
        QCOMPARE(taken, admitted);
    }
};

// Runs the tests with an event loop but without a GUI, so no display is needed. The moc file is
// included because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstServerListen)
#include "tst_server_listen.moc"
