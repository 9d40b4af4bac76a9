#pragma once

#include "http/connection_guard.h"

#include <optional>

#include <QSslConfiguration>
#include <QTcpServer>

// A TCP server that keeps its connections within the limits: a connection past the number
// allowed in all or from one client address is closed as it comes, and every connection it
// takes is watched by a ConnectionGuard (request size and arrival time, bytes held). When
// the system refuses a connection (no file descriptor left), accepting pauses for a moment
// instead of stopping for good or spinning. With a TLS configuration every connection is a
// TLS one: it reaches the HTTP layer once its handshake is done, and one that does not finish
// its handshake in the request time is closed like a request that does not arrive.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit GuardedTcpServer(ConnectionLimits limits, QObject *parent = nullptr);
    ~GuardedTcpServer() override;

    const ConnectionBook &book() const { return m_book; }
    // Encrypts the connections taken from now on (a configuration with the server's certificate
    // and key).
    void setTls(const QSslConfiguration &tls) { m_tls = tls; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionBook m_book;
    std::optional<QSslConfiguration> m_tls;
    qint64 m_lastWarningMs = 0;
};
