#include "http/guarded_tcp_server.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kAcceptPauseMs = 250;
// Connections the system completes before the server takes them. With the usual 50, a burst
// of clients (a household's devices at start, a page of pictures) overflows the queue and
// the connections past it wait for the system's retry, a second or more.
constexpr int kListenBacklog = 1024;
constexpr qint64 kWarningIntervalMs = 10000;
} // namespace

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, QObject *parent) : QTcpServer(parent), m_book(limits)
{
    setListenBacklogSize(kListenBacklog);
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastWarningMs >= kWarningIntervalMs) {
            m_lastWarningMs = now;
            qWarning().noquote() << "http: a connection could not be accepted (" << error << errorString()
                                 << "); accepting resumes in" << kAcceptPauseMs << "ms";
        }
        // QTcpServer stops accepting after such an error; it resumes once some descriptors
        // may be free again.
        pauseAccepting();
        QTimer::singleShot(kAcceptPauseMs, this, [this] { resumeAccepting(); });
    });
}

GuardedTcpServer::~GuardedTcpServer()
{
    // The guards of the connections count in the book: they go first.
    qDeleteAll(findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly));
}

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString client = socket->peerAddress().toString();
    if (!m_book.admit(client)) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastWarningMs >= kWarningIntervalMs) {
            m_lastWarningMs = now;
            qWarning().noquote() << "http: connections refused, at the limit of" << m_book.limits().total
                                 << "in all and" << m_book.limits().perClient << "per client (" << m_book.open()
                                 << "open)";
        }
        socket->abort();
        delete socket;
        return;
    }
    new ConnectionGuard(socket, m_book, client);
    addPendingConnection(socket);
}
