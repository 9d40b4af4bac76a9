#pragma once

#include "http/connection_guard.h"

#include <QTcpServer>

// A TCP server that keeps its connections within the limits: a connection past the number
// allowed in all or from one client address is closed as it comes, and every connection it
// takes is watched by a ConnectionGuard (request size and arrival time, bytes held). When
// the system refuses a connection (no file descriptor left), accepting pauses for a moment
// instead of stopping for good or spinning.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit GuardedTcpServer(ConnectionLimits limits, QObject *parent = nullptr);
    ~GuardedTcpServer() override;

    const ConnectionBook &book() const { return m_book; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionBook m_book;
    qint64 m_lastWarningMs = 0;
};
