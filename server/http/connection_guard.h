#pragma once

#include "base/connection_limits.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// An HTTP/1.1 answer as it goes on the wire: status line, "Content-Type", "Content-Length",
// the extra headers, "Connection: close" when the connection ends after it, and the body.
QByteArray httpAnswer(int status, const QByteArray &contentType, const QByteArray &body,
                      const HeaderList &headers = {}, bool close = false);

// The server's count of its open connections and of the bytes they hold. Lives on the thread
// of the listening socket, like the connections.
class ConnectionBook
{
public:
    explicit ConnectionBook(ConnectionLimits limits) : m_limits(limits) {}

    const ConnectionLimits &limits() const { return m_limits; }
    // Counts a new connection from the address; false (nothing counted) when it is one too many.
    bool admit(const QString &client);
    void release(const QString &client);
    int open() const { return m_open; }

    // Counts bytes a connection holds; false (nothing counted) past the limit of all.
    bool hold(qint64 bytes);
    void free(qint64 bytes) { m_buffered -= bytes; }
    qint64 buffered() const { return m_buffered; }

private:
    ConnectionLimits m_limits;
    QHash<QString, int> m_perClient;
    int m_open = 0;
    qint64 m_buffered = 0;
};

// Watches one connection: the size and the arrival time of each request, the bytes it holds,
// and the order of its answers. The HTTP layer hands it each whole request; it passes them on
// one at a time (the next once the previous is answered), so answers go out in the order of
// the requests even when they are worked out on other threads.
class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    using Start = std::function<void(ConnectionGuard *guard, qint64 ticket)>;

    // Becomes a child of the socket; the book must outlive the socket.
    ConnectionGuard(QTcpSocket *socket, ConnectionBook &book, QString client);
    ~ConnectionGuard() override;

    static ConnectionGuard *of(QTcpSocket *socket);
    const QString &client() const { return m_client; }

    // A whole request arrived: start is called with its ticket now or when the answers before
    // it have gone out. Too many waiting requests close the connection.
    void requestArrived(Start start);
    // The answer of the ticket's request, as whole HTTP bytes; closes the connection after it
    // when asked to.
    void answer(qint64 ticket, const QByteArray &bytes, bool close);

private:
    void onReadyRead();
    // Writes the answer, drops what still arrives, and closes the connection.
    void refuse(const QByteArray &answer);
    void closeSoon();
    void startNext();
    void expire();

    QTcpSocket *m_socket;
    ConnectionBook &m_book;
    QString m_client;
    QTimer m_timer;
    qint64 m_received = 0; // of the request arriving now
    qint64 m_held = 0;     // counted in the book
    bool m_refused = false;
    bool m_busy = false;
    qint64 m_nextTicket = 0;
    qint64 m_current = -1;
    QList<QPair<qint64, Start>> m_waiting;
};
