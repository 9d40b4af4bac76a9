#include "http/guarded_tcp_server.h"

#include <QDateTime>
#include <QDebug>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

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
    QSslSocket *tlsSocket = m_tls ? new QSslSocket(this) : nullptr;
    QTcpSocket *socket = tlsSocket ? tlsSocket : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString client = socket->peerAddress().toString();
    // Past a limit, an idle connection that never made a call gives its place up first.
    if (!m_book.admitClosingIdle(client)) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastWarningMs >= kWarningIntervalMs) {
            m_lastWarningMs = now;
            qWarning().noquote() << "http: connections refused, at the limit of" << m_book.limits().total
                                 << "in all and" << m_book.limits().perClient << "per client (" << m_book.open()
                                 << "open," << m_book.proven() << "of them having made a call; none idle to close)";
        }
        socket->abort();
        delete socket;
        return;
    }
    new ConnectionGuard(socket, m_book, client);
    if (!tlsSocket) {
        addPendingConnection(socket);
        return;
    }
    // The HTTP layer takes the connection once it is encrypted; a failed handshake ends it here.
    tlsSocket->setSslConfiguration(*m_tls);
    auto failed = std::make_shared<QMetaObject::Connection>();
    *failed = connect(tlsSocket, &QSslSocket::errorOccurred, this, [tlsSocket](QAbstractSocket::SocketError) {
        tlsSocket->abort();
        tlsSocket->deleteLater();
    });
    connect(tlsSocket, &QSslSocket::encrypted, this, [this, tlsSocket, failed] {
        disconnect(*failed); // the HTTP layer owns it from now on
        addPendingConnection(tlsSocket);
    });
    tlsSocket->startServerEncryption();
}
