#pragma once

// A self-signed certificate with its key for loopback addresses, made with openssl in a
// temporary folder (the tests of TLS on both sides of the wire).

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct SelfSignedCertificate
{
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    QSslCertificate certificate() const { return QSslCertificate::fromPath(cert()).value(0); }

    // Makes the pair for the common name and the IP addresses (subject alternative names), with
    // an EC key (P-256) or an RSA one (2048 bits); false when openssl failed.
    bool make(const QString &commonName = QStringLiteral("127.0.0.2"),
              const QStringList &addresses = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")},
              bool rsa = false)
    {
        QStringList names;
        for (const QString &address : addresses)
            names << QStringLiteral("IP:") + address;
        const QStringList keyType =
            rsa ? QStringList{QStringLiteral("-newkey"), QStringLiteral("rsa:2048")}
                : QStringList{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1")};
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + keyType +
                          QStringList{QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                                      QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + names.join(u','),
                                      QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()});
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }
};

// An HTTPS server on a loopback address that answers every request with "ok".
class TinyHttpsServer
{
public:
    explicit TinyHttpsServer(const SelfSignedCertificate &files)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(files.certificate());
        QFile keyFile(files.key());
        keyFile.open(QIODevice::ReadOnly);
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    }
    QString address() const { return QStringLiteral("https://127.0.0.2:%1/").arg(m_server.serverPort()); }

private:
    QSslServer m_server;
};
