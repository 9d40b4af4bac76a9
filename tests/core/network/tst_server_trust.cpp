// The server this installation talks to and the certificates it trusts: the address rule
// (https, or http only to this machine), the chosen server's own database file and API host,
// the pins of self-signed certificates, and a real TLS exchange that goes through only for the
// pinned certificate.

#include "core/account/server_switch.h"
#include "core/config/configs.h"
#include "core/config/server_address.h"
#include "core/db/db_provider.h"
#include "core/kv/kv.h"
#include "core/network/common_request.h"
#include "core/network/server_trust.h"
#include "pennora/build_settings.h"
#include "self_signed_certificate.h"
#include "test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QString trustFailure;
};

Fetched fetch(const QString &address)
{
    QNetworkAccessManager manager;
    ServerTrust::watch(&manager);
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    Fetched out{reply->error(), reply->readAll(), ServerTrust::trustFailure(reply)};
    delete reply;
    return out;
}
} // namespace

class TstServerTrust : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // Passwords and sessions go only over TLS, or to this machine.
    void theAddressRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // empty: refused
        QTest::newRow("https") << "https://books.example.org" << "https://books.example.org/";
        QTest::newRow("https with a port and path") << " HTTPS://Books.Example.org:8443/pennora "
                                                    << "https://books.example.org:8443/pennora/";
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:18725/" << "http://127.0.0.1:18725/";
        QTest::newRow("http to another loopback address") << "http://127.0.0.2:9000" << "http://127.0.0.2:9000/";
        QTest::newRow("http to ::1") << "http://[::1]:9000/" << "http://[::1]:9000/";
        QTest::newRow("http to localhost") << "http://localhost:9000/" << "http://localhost:9000/";
        QTest::newRow("http to the household's machine") << "http://192.168.1.20:8443/" << "";
        QTest::newRow("http to a name") << "http://books.example.org/" << "";
        QTest::newRow("another scheme") << "ftp://books.example.org/" << "";
        QTest::newRow("no scheme") << "books.example.org:8443" << "";
        QTest::newRow("a user in it") << "https://me:pw@books.example.org/" << "";
        QTest::newRow("a query") << "https://books.example.org/?x=1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void theAddressRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QString message;
        const std::optional<QString> normal = ServerAddress::normalize(text, &message);
        QCOMPARE(normal.value_or(QString()), kept);
        QCOMPARE(message.isEmpty(), !kept.isEmpty());
        QCOMPARE(ServerAddress::isAllowed(text), !kept.isEmpty());
    }

    // A chosen server is where the calls go, with a database file of its own; the host the
    // build's server once named is not used for it; choosing the build's address returns to
    // the build's file. An address kept by hand that the rule refuses is not used.
    void aChosenServerHasItsOwnHostAndFile()
    {
        const QString builtIn = ServerAddress::builtIn();
        const QString defaultFile = DBProvider::filePath();
        KV::saveSysString(u"record_api_host"_s, u"http://127.0.0.1:1/"_s); // learnt from the build's server
        QCOMPARE(Configs::getAPIHost(), u"http://127.0.0.1:1/"_s);

        QVERIFY(switchServer(u"https://books.example.org:8443"_s));
        QCOMPARE(ServerAddress::current(), u"https://books.example.org:8443/"_s);
        QCOMPARE(Configs::getAPIHost(), u"https://books.example.org:8443/"_s);
        QVERIFY(!KV::containsSysKey(u"record_api_host"_s));
        const QString chosenFile = DBProvider::filePath();
        QVERIFY(chosenFile != defaultFile);
        QVERIFY(chosenFile.endsWith(u"pennoraapp-"_s + ServerAddress::fileTag() + u".db"_s));

        QVERIFY(!switchServer(u"http://192.168.1.20:8443/"_s));
        QCOMPARE(ServerAddress::current(), u"https://books.example.org:8443/"_s);

        QVERIFY(switchServer(builtIn));
        QCOMPARE(ServerAddress::current(), builtIn);
        QCOMPARE(ServerAddress::fileTag(), QString());
        QCOMPARE(DBProvider::filePath(), defaultFile);

        KV::saveSysString(u"server_address"_s, u"http://192.168.1.20/"_s);
        QCOMPARE(ServerAddress::current(), builtIn);
    }

    void pinsArePerAddressAndPort_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("https, no port") << "https://Books.example.org/" << "books.example.org:443";
        QTest::newRow("https, a port") << "https://books.example.org:8443/x/" << "books.example.org:8443";
        QTest::newRow("IPv6") << "https://[::1]:8443/" << "[::1]:8443";
        QTest::newRow("http") << "http://127.0.0.1/" << "127.0.0.1:80";
    }
    void pinsArePerAddressAndPort()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(ServerAddress::pinKey(address), key);
        QCOMPARE(ServerAddress::pinnedFingerprint(key), QString());
        ServerAddress::pin(key, u"AA:BB"_s);
        QCOMPARE(ServerAddress::pinnedFingerprint(key), u"AA:BB"_s);
        QCOMPARE(ServerAddress::pinnedFingerprint(key + u"1"_s), QString());
    }

    // What a certificate's errors come to, with and without a pin.
    void verdicts_data()
    {
        QTest::addColumn<QString>("pin"); // "same", "other" or none
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<int>("verdict");
        const QList<int> selfSigned{int(QSslError::SelfSignedCertificate)};
        QTest::newRow("self-signed, not pinned") << "" << selfSigned << int(ServerTrust::Verdict::Unpinned);
        QTest::newRow("self-signed, pinned") << "same" << selfSigned << int(ServerTrust::Verdict::Pinned);
        QTest::newRow("self-signed, another host name, pinned")
            << "same" << QList<int>{int(QSslError::SelfSignedCertificate), int(QSslError::HostNameMismatch)}
            << int(ServerTrust::Verdict::Pinned);
        QTest::newRow("another certificate than the pinned one")
            << "other" << selfSigned << int(ServerTrust::Verdict::Changed);
        QTest::newRow("pinned but expired")
            << "same" << QList<int>{int(QSslError::SelfSignedCertificate), int(QSslError::CertificateExpired)}
            << int(ServerTrust::Verdict::Refused);
        QTest::newRow("revoked, not pinned") << "" << QList<int>{int(QSslError::CertificateRevoked)}
                                             << int(ServerTrust::Verdict::Refused);
    }
    void verdicts()
    {
        QFETCH(QString, pin);
        QFETCH(QList<int>, errors);
        QFETCH(int, verdict);
        SelfSignedCertificate files;
        QVERIFY(files.make());
        const QSslCertificate certificate = files.certificate();
        const QUrl address(u"https://127.0.0.2:8443/"_s);
        if (pin == u"same")
            ServerAddress::pin(u"127.0.0.2:8443"_s, ServerTrust::fingerprint(certificate));
        else if (pin == u"other")
            ServerAddress::pin(u"127.0.0.2:8443"_s, u"00:11"_s);
        QList<QSslError> sslErrors;
        for (int error : errors)
            sslErrors << QSslError(QSslError::SslError(error), certificate);
        QCOMPARE(int(ServerTrust::judge(address, certificate, sslErrors)), verdict);
    }

    void fingerprintIsTheCertificatesSha256()
    {
        SelfSignedCertificate files;
        QVERIFY(files.make());
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"x509"_s, u"-in"_s, files.cert(), u"-noout"_s, u"-fingerprint"_s, u"-sha256"_s});
        QVERIFY(openssl.waitForFinished(10000));
        const QString printed = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
        QCOMPARE(ServerTrust::fingerprint(files.certificate()), printed);
    }

    // Over a real connection: a self-signed server is refused until its certificate is pinned
    // for its address, and refused again, with the message of a changed certificate, once
    // another certificate is pinned there.
    void onlyThePinnedCertificateGetsThrough()
    {
        SelfSignedCertificate files;
        QVERIFY(files.make());
        TinyHttpsServer server(files);
        const QString key = ServerAddress::pinKey(server.address());

        Fetched first = fetch(server.address());
        QCOMPARE(first.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(first.trustFailure, ServerTrust::untrustedText());

        ServerAddress::pin(key, ServerTrust::fingerprint(files.certificate()));
        Fetched pinned = fetch(server.address());
        QCOMPARE(pinned.error, QNetworkReply::NoError);
        QCOMPARE(pinned.body, QByteArray("ok"));
        QCOMPARE(pinned.trustFailure, QString());

        SelfSignedCertificate other;
        QVERIFY(other.make());
        ServerAddress::pin(key, ServerTrust::fingerprint(other.certificate()));
        Fetched changed = fetch(server.address());
        QCOMPARE(changed.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(changed.trustFailure, ServerTrust::changedText());
    }

    // A call of the program to a chosen server whose certificate is not the trusted one sends
    // nothing and tells the user why.
    void aCallToAChangedCertificateIsToldSo()
    {
        SelfSignedCertificate files;
        QVERIFY(files.make());
        TinyHttpsServer server(files);
        QVERIFY(switchServer(server.address()));
        ServerAddress::pin(ServerAddress::pinKey(server.address()), u"00:11:22"_s);
        const APIResult result =
            QCoro::waitFor(CommonRequest().path(u"book"_s, u"list"_s).post());
        QVERIFY(result.ec != 200);
        QCOMPARE(env->toasts().texts().value(0), ServerTrust::changedText());
    }
};

QTEST_GUILESS_MAIN(TstServerTrust)
#include "tst_server_trust.moc"
