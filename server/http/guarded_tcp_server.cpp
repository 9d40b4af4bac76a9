#include "http/guarded_tcp_server.h"

#include "base/api_reply.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Counts what arrives on one connection; its slot runs before the HTTP layer's, which
// connects later.
class ConnectionGuard : public QObject
{
public:
    ConnectionGuard(QTcpSocket *socket, qint64 limit) : QObject(socket), m_socket(socket), m_limit(limit)
    {
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { m_received = 0; });
    }

private:
    void onReadyRead()
    {
        if (m_refused) {
            m_socket->readAll();
            return;
        }
        m_received += m_socket->bytesAvailable();
        if (m_received <= m_limit)
            return;
        m_refused = true;
        qWarning().noquote() << "http: a request over" << m_limit << "bytes refused";
        m_socket->readAll(); // the HTTP layer never sees the rest of this request
        const QByteArray body = ApiReply::error(ErrorCode::kTooLarge, QStringLiteral("请求内容过大")).toJson();
        m_socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closing at once while the client still sends would reset the connection and lose the
        // answer on its side: keep reading (and dropping) for a moment first.
        QTimer::singleShot(kLingerMs, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
    }

    static constexpr int kLingerMs = 2000;

    QTcpSocket *m_socket;
    qint64 m_limit;
    qint64 m_received = 0;
    bool m_refused = false;
};
} // namespace

GuardedTcpServer::GuardedTcpServer(qint64 limitBytes, QObject *parent) : QTcpServer(parent), m_limit(limitBytes)
{}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    new ConnectionGuard(socket, m_limit);
    addPendingConnection(socket);
}
