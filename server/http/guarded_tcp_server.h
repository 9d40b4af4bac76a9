#pragma once

#include <QTcpServer>

// A TCP server whose connections refuse a request larger than the limit before it is read
// whole: the bytes a connection receives between two answers are counted, and past the limit
// the connection gets 413 and is closed. The HTTP layer would otherwise buffer any body.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(qint64 limitBytes, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 m_limit;
};
