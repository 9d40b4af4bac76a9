// Attacks on the real server process's front, as a client on the same machine or behind the
// same proxy would make them: forged X-Forwarded-For lines, a stranger's password guesses, a
// caught request sent again with another device id, weak TLS offers, idle connections up to the
// address's cap. Each row asserts what the server answers.

#include "checked_build.h"
#include "local_server_process.h"
#include "self_signed_certificate.h"

#include "core/network/request_signing.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const QByteArray kPackage = "com.dalvimo.pennora.fltlinux";
const QByteArray kVersion = "1";
const QString kAnn = QStringLiteral("ann@example.com");

using Fields = QList<QPair<QString, QString>>;

QString digest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

// One signed request as the program sends it: its device, its session when it has one, and
// further header lines (each ending in CRLF) placed after the request line.
QByteArray signedPost(quint16 port, const QString &route, const Fields &fields, const QByteArray &device,
                      const QByteArray &token = QByteArray(), const QByteArray &moreHeaders = QByteArray())
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    const QString ctrl = route.section(u'/', 0, 0);
    const QString act = route.section(u'/', 1);
    const QString id =
        RequestSigning::buildRequestId(QString::fromLatin1(kVersion), QString::fromLatin1(kPackage), ctrl, act);
    QByteArray request = "POST /" + route.toUtf8() + " HTTP/1.1\r\n" + moreHeaders +
                         "Host: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nContent-Type: application/x-www-form-urlencoded;charset=utf-8\r\nAccept: "
                         "application/json\r\nVS: " +
                         kVersion + "\r\nPkg: " + kPackage + "\r\ndevid: " + device + "\r\nCtrl: " + ctrl.toUtf8() +
                         "\r\nAct: " + act.toUtf8() + "\r\nReqidv2: " + id.toLatin1() +
                         "\r\nTok: " + RequestSigning::buildRequestToken(id, ctrl, act).toLatin1() + "\r\n";
    if (!token.isEmpty())
        request += "utoken: " + token + "\r\n";
    return request + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct Answer
{
    int status = 0; // 0: no answer came
    int ec = -1;
    QJsonObject data;
    QByteArray body;
};

// Sends the request over the socket and reads one whole answer.
Answer exchange(QTcpSocket &socket, const QByteArray &request)
{
    Answer answer;
    socket.write(request);
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < CheckedBuild::waitMs(15000)) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            qint64 length = 0;
            for (const QByteArray &line : received.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (received.size() - headEnd - 4 >= length) {
                answer.status = received.mid(9, 3).toInt();
                answer.body = received.mid(headEnd + 4, length);
                const QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
                answer.ec = envelope.value(QStringLiteral("ec")).toInt(-1);
                answer.data = envelope.value(QStringLiteral("data")).toObject();
                return answer;
            }
        }
        if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        received += socket.readAll();
    }
    return answer;
}

// The same over a new connection from the given loopback address.
Answer send(quint16 port, const QByteArray &request, const QString &from = QStringLiteral("127.0.0.1"))
{
    QTcpSocket socket;
    socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(5000))
        return {};
    return exchange(socket, request);
}

Fields login(const QString &account, const QString &password)
{
    return {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), digest(password)}};
}

// Registers Ann (password "secret1") from her device; the registration's answer.
Answer registerAnn(const LocalServerProcess &server, const QByteArray &device)
{
    const quint16 port = server.port();
    const Answer code =
        send(port, signedPost(port, QStringLiteral("account/getverifycode"),
                              {{QStringLiteral("v"), kAnn}, {QStringLiteral("t"), QStringLiteral("1")}}, device));
    if (code.ec != 200)
        return code;
    const QJsonObject profile{{QStringLiteral("name"), QStringLiteral("ann")},
                              {QStringLiteral("gender"), QStringLiteral("1")},
                              {QStringLiteral("pwd"), digest(QStringLiteral("secret1"))},
                              {QStringLiteral("code"), server.codeFor(kAnn)},
                              {QStringLiteral("account"), kAnn},
                              {QStringLiteral("avatar"), QString()}};
    return send(port, signedPost(port, QStringLiteral("account/register"),
                                 {{QStringLiteral("v"),
                                   QString::fromUtf8(QJsonDocument(profile).toJson(QJsonDocument::Compact))}},
                                 device));
}

// A TLS handshake with the server by the openssl client, offering only what the arguments say;
// whether it was completed (and what openssl said).
bool handshake(quint16 port, const QStringList &offer, QString *said)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("openssl"),
                 QStringList{QStringLiteral("s_client"), QStringLiteral("-brief"), QStringLiteral("-connect"),
                             QStringLiteral("127.0.0.2:%1").arg(port)} +
                     offer);
    client.closeWriteChannel();
    const bool finished = client.waitForFinished(CheckedBuild::waitMs(15000));
    *said = QString::fromUtf8(client.readAll());
    return finished && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 &&
           said->contains(QStringLiteral("CONNECTION ESTABLISHED"));
}
} // namespace

class TstE2eServerFront : public QObject
{
    Q_OBJECT

    // Behind a proxy, a client writes X-Forwarded-For lines naming a new address at each try and
    // the proxy adds the address it saw: twenty failed logins are counted at the proxy's
    // address, so the right password from there waits; another client is heard.
    void forgedForwardedLines(LocalServerProcess &server)
    {
        const quint16 port = server.port();
        QCOMPARE(registerAnn(server, "ann-device").ec, 200);
        const auto tryLogin = [&](const QString &account, const QString &password, int attempt,
                                  const QByteArray &proxyAdds) {
            const QByteArray lines = "X-Forwarded-For: 198.51.100." + QByteArray::number(attempt) +
                                     "\r\nX-Forwarded-For: " + proxyAdds + "\r\n";
            return send(port, signedPost(port, QStringLiteral("account/login"), login(account, password),
                                         "device-" + QByteArray::number(attempt), QByteArray(), lines))
                .ec;
        };
        for (int i = 0; i < 20; ++i)
            QCOMPARE(tryLogin(QStringLiteral("nobody%1@example.com").arg(i), QStringLiteral("guess"), i, "192.0.2.1"),
                     400);
        QCOMPARE(tryLogin(kAnn, QStringLiteral("secret1"), 99, "192.0.2.1"), 429);
        QCOMPARE(tryLogin(kAnn, QStringLiteral("secret1"), 100, "192.0.2.2"), 200);
    }

    // A stranger on this machine (the same loopback address) guesses Ann's password until every
    // try without her device's key waits; her program, which kept the key of its registration,
    // still logs in. Her key under another device id is worth nothing.
    void strangersGuesses(LocalServerProcess &server, const QByteArray &keyedDevice, int ec)
    {
        const quint16 port = server.port();
        const Answer registered = registerAnn(server, "ann-device");
        QCOMPARE(registered.ec, 200);
        const QByteArray key = registered.data.value(QStringLiteral("devkey")).toString().toLatin1();
        QVERIFY(!key.isEmpty());
        const auto guess = [&](int i) {
            return send(port, signedPost(port, QStringLiteral("account/login"),
                                         login(kAnn, QStringLiteral("guess%1").arg(i)), "stranger-device"))
                .ec;
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(guess(i), 400);
        // Two more after their waits (1 s, 2 s): the next try waits 4 s.
        QTest::qWait(1100);
        QCOMPARE(guess(5), 400);
        QTest::qWait(2100);
        QCOMPARE(guess(6), 400);
        QCOMPARE(send(port, signedPost(port, QStringLiteral("account/login"), login(kAnn, QStringLiteral("secret1")),
                                       "stranger-device"))
                     .ec,
                 429);
        const Answer ann =
            send(port, signedPost(port, QStringLiteral("account/login"), login(kAnn, QStringLiteral("secret1")),
                                  keyedDevice, QByteArray(), "Devkey: " + key + "\r\n"));
        QCOMPARE(ann.ec, ec);
    }

    // A signed call of Ann's session (a new book) is caught and sent again, the same bytes or
    // with another device id: the server carries it out once.
    void caughtRequestAgain(LocalServerProcess &server, const QByteArray &replayDevice, int ec)
    {
        const quint16 port = server.port();
        QCOMPARE(registerAnn(server, "ann-device").ec, 200);
        const Answer in = send(port, signedPost(port, QStringLiteral("account/login"),
                                                login(kAnn, QStringLiteral("secret1")), "ann-device"));
        QCOMPARE(in.ec, 200);
        const QByteArray token = in.data.value(QStringLiteral("token")).toString().toLatin1();
        const QString uid = in.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
        QVERIFY(!token.isEmpty() && !uid.isEmpty());
        const auto books = [&] {
            const Answer list = send(port, signedPost(port, QStringLiteral("book/list"), {{QStringLiteral("fr"), uid}},
                                                      "ann-device", token));
            return list.ec == 200 ? list.data.value(QStringLiteral("list")).toArray().size() : -1;
        };
        const qsizetype before = books();
        QVERIFY(before >= 1);

        const QByteArray caught =
            signedPost(port, QStringLiteral("book/submit"),
                       {{QStringLiteral("uid"), uid},
                        {QStringLiteral("fr"), uid},
                        {QStringLiteral("v"), QStringLiteral("{\"name\":\"家庭\",\"cover\":\"-\",\"type\":1}")}},
                       "ann-device", token);
        const Answer original = send(port, caught);
        QCOMPARE(original.ec, 200);
        QCOMPARE(books(), before + 1);

        const QByteArray replayed = "devid: " + replayDevice + "\r\n";
        const Answer again = send(port, QByteArray(caught).replace("devid: ann-device\r\n", replayed));
        QCOMPARE(again.ec, ec);
        if (ec == 200)
            QCOMPARE(again.body, original.body);
        QCOMPARE(books(), before + 1);
    }

    // Another local user's program holds idle connections from 127.0.0.1 up to the address's
    // cap (250); Ann's program, on the same address, still gets its signed calls answered, over a
    // new connection and over the one it made a call on before.
    void idleConnectionsUpToTheCap(LocalServerProcess &server)
    {
        const quint16 port = server.port();
        const QString types = QStringLiteral("book/typeList");
        QTcpSocket kept;
        kept.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        QVERIFY(kept.waitForConnected(5000));
        QCOMPARE(exchange(kept, signedPost(port, types, {}, "ann-device")).ec, 200);

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 250; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                             [](const auto &s) {
                                                 return s->state() == QAbstractSocket::ConnectedState ||
                                                        s->state() == QAbstractSocket::UnconnectedState;
                                             }),
                                 CheckedBuild::waitMs(5000));
        // Let the server take them all in.
        QTest::qWait(500);

        QCOMPARE(send(port, signedPost(port, types, {}, "ann-device")).ec, 200);
        QCOMPARE(exchange(kept, signedPost(port, types, {}, "ann-device")).ec, 200);
        QVERIFY(server.isRunning());
    }

private Q_SLOTS:
    void attacks_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<QByteArray>("device"); // the device of the attack's last try
        QTest::addColumn<int>("ec");            // its answer
        QTest::newRow("1 behind a proxy: the client's own X-Forwarded-For lines") << "forwarded" << QByteArray() << 0;
        QTest::newRow("2 a stranger's guesses: the owner's device with its key")
            << "guesses" << QByteArray("ann-device") << 200;
        QTest::newRow("2 a stranger's guesses: her key under another device id")
            << "guesses" << QByteArray("stranger-device") << 429;
        QTest::newRow("3 a caught request again: the same bytes") << "replay" << QByteArray("ann-device") << 200;
        QTest::newRow("3 a caught request again: another device id") << "replay" << QByteArray("device-9") << 401;
        QTest::newRow("5 idle connections up to the address's cap") << "idle" << QByteArray() << 0;
    }
    void attacks()
    {
        QFETCH(QString, attack);
        QFETCH(QByteArray, device);
        QFETCH(int, ec);
        LocalServerProcess server;
        QStringList arguments{QStringLiteral("--code-resend-seconds"), QStringLiteral("0")};
        if (attack == u"forwarded")
            arguments << QStringLiteral("--behind-proxy");
        QVERIFY(server.start(arguments));
        if (attack == u"forwarded")
            forgedForwardedLines(server);
        else if (attack == u"guesses")
            strangersGuesses(server, device, ec);
        else if (attack == u"replay")
            caughtRequestAgain(server, device, ec);
        else
            idleConnectionsUpToTheCap(server);
    }

    // What a TLS client may offer: only forward-secret AEAD suites over TLS 1.2, and TLS 1.3.
    void tlsOffers_data()
    {
        QTest::addColumn<bool>("rsa"); // the server's key
        QTest::addColumn<QStringList>("offer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("4 TLS 1.2, only a CBC suite with SHA-1")
            << false
            << QStringList{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                           QStringLiteral("ECDHE-ECDSA-AES128-SHA")}
            << false;
        QTest::newRow("4 TLS 1.2, only static RSA key exchange")
            << true
            << QStringList{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                           QStringLiteral("AES128-GCM-SHA256:AES256-SHA")}
            << false;
        QTest::newRow("4 TLS 1.1") << false
                                   << QStringList{QStringLiteral("-tls1_1"), QStringLiteral("-cipher"),
                                                  QStringLiteral("DEFAULT@SECLEVEL=0")}
                                   << false;
        QTest::newRow("4 TLS 1.2, ECDHE with AES-GCM")
            << false
            << QStringList{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                           QStringLiteral("ECDHE-ECDSA-AES128-GCM-SHA256")}
            << true;
        QTest::newRow("4 TLS 1.2, ECDHE with AES-GCM, RSA key")
            << true
            << QStringList{QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                           QStringLiteral("ECDHE-RSA-AES256-GCM-SHA384")}
            << true;
        QTest::newRow("4 TLS 1.3") << false << QStringList{QStringLiteral("-tls1_3")} << true;
    }
    void tlsOffers()
    {
        QFETCH(bool, rsa);
        QFETCH(QStringList, offer);
        QFETCH(bool, taken);
        SelfSignedCertificate files;
        QVERIFY(files.make(QStringLiteral("127.0.0.2"), {QStringLiteral("127.0.0.2")}, rsa));
        LocalServerProcess server;
        QVERIFY(server.startTls(QStringLiteral("127.0.0.2"), files.cert(), files.key()));
        QString said;
        QVERIFY2(handshake(server.port(), offer, &said) == taken, qPrintable(said));
        QVERIFY(server.isRunning());
    }
};

QTEST_GUILESS_MAIN(TstE2eServerFront)
#include "tst_e2e_server_front.moc"
