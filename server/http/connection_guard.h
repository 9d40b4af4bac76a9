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
QByteArray httpAnswer(int status, const QByteArray &contentType, const QByteArray &body, const HeaderList &headers = {},
                      bool close = false);

class ConnectionGuard;

// The server's count of its open connections and of the bytes they hold. Lives on the thread
// of the listening socket, like the connections.
//
// A connection is new (unproven) until it has carried out a call; a share of the total is kept
// for proven ones, so that connections that never make a call (idle ones, half-done TLS
// handshakes) cannot fill it. A new connection past a limit takes the place of an unproven one
// that holds no request (the one idle the longest), of its own address when the limit is that of
// an address; only when there is none is it refused.
class ConnectionBook
{
public:
    explicit ConnectionBook(ConnectionLimits limits) : m_limits(limits) {}

    const ConnectionLimits &limits() const { return m_limits; }
    // Counts a new connection from the address; false (nothing counted) when it is one too many.
    bool admit(const QString &client);
    // Like admit(), but past a limit an idle unproven connection of the watched ones is closed
    // to make room.
    bool admitClosingIdle(const QString &client);
    void release(const QString &client, bool proven = false);
    // A connection counted as new carried out a call.
    void markProven() { ++m_proven; }
    int open() const { return m_open; }
    int proven() const { return m_proven; }

    // The watched connections (guards) the book may close to make room.
    void watch(ConnectionGuard *guard) { m_guards.append(guard); }
    void unwatch(ConnectionGuard *guard) { m_guards.removeOne(guard); }

    // Counts bytes a connection holds; false (nothing counted) past the limit of all.
    bool hold(qint64 bytes);
    void free(qint64 bytes) { m_buffered -= bytes; }
    qint64 buffered() const { return m_buffered; }

private:
    // Why a connection from the client would be refused now: 0 none, 1 the limit of its address,
    // 2 a limit of all.
    int overLimit(const QString &client) const;

    ConnectionLimits m_limits;
    QHash<QString, int> m_perClient;
    int m_open = 0;
    int m_proven = 0;
    qint64 m_buffered = 0;
    QList<ConnectionGuard *> m_guards;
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

    // The connection carried out a call: it counts in the share kept for such.
    void markProven();
    bool isProven() const { return m_proven; }
    // Unproven, and holding no request (none arriving, none being answered): may be closed to
    // make room for a new connection.
    bool isIdleUnproven() const;
    qint64 idleSinceMs() const { return m_idleSinceMs; }
    // Closes the connection to make room for another; it no longer counts in the book.
    void evict();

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
    bool m_proven = false;
    bool m_counted = true; // in the book's count of connections
    qint64 m_idleSinceMs = 0;
    qint64 m_nextTicket = 0;
    qint64 m_current = -1;
    QList<QPair<qint64, Start>> m_waiting;
};
