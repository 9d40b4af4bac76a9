/*
 * Keeps open connections and buffered request bytes within the limits, and runs the requests of a
 * connection one at a time. Arriving bytes are charged to the shared book first; a whole request
 * then gets a ticket and waits its turn, and the answer with that ticket starts the next one. When
 * nothing is left to answer, the bytes go back to the book and the request timer starts again. A
 * guard once marked refused starts no further request.
 */
#include "http/connection_guard.h"

#include "base/api_reply.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 421:
        return "Misdirected Request";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// A refused connection reads (and drops) what still comes for a moment before it closes:
// closing at once while the client still sends would reset the connection, and the client
// would lose the answer.
constexpr int kLingerMs = 2000;
} // namespace

QByteArray httpAnswer(int status, const QByteArray &contentType, const QByteArray &body, const HeaderList &headers,
                      bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    return out + "\r\n" + body;
}

int ConnectionBook::overLimit(const QString &client) const
{
    // Connections through a proxy on this machine share its loopback address, so the limit of one
    // address would hold back all its clients together; the total applies instead.
    const int perClient =
        m_limits.proxyOnLoopback && QHostAddress(client).isLoopback() ? m_limits.total : m_limits.perClient;
    if (m_perClient.value(client) >= perClient)
        return 1;
    // The most unproven connections at once: with a total of 100 and a proven share of 0.25 it is
    // 100 - 25 = 75. At least 1 stays, or no connection could ever come in to prove itself.
    const int unprovenRoom = qMax(1, m_limits.total - int(m_limits.total * m_limits.provenShare));
    if (m_open >= m_limits.total || m_open - m_proven >= unprovenRoom)
        return 2;
    return 0;
}

bool ConnectionBook::admit(const QString &client)
{
    if (overLimit(client) != 0)
        return false;
    ++m_perClient[client];
    ++m_open;
    return true;
}

bool ConnectionBook::admitClosingIdle(const QString &client)
{
    // Each round closes one connection, which leaves the watched ones' idle unproven ones.
    for (int over = overLimit(client); over != 0; over = overLimit(client)) {
        ConnectionGuard *oldest = nullptr;
        for (ConnectionGuard *guard : std::as_const(m_guards)) {
            // At the limit of an address (1), closing another address's connection would make no
            // room, so only the client's own ones qualify; at a limit of all (2), any idle one
            // does.
            if (!guard->isIdleUnproven() || (over == 1 && guard->client() != client))
                continue;
            if (!oldest || guard->idleSinceMs() < oldest->idleSinceMs())
                oldest = guard;
        }
        if (!oldest)
            return false;
        // Takes the connection out of the count at once, so the next overLimit() sees the room.
        // The guard stays in the list until its destructor runs, but no longer passes
        // isIdleUnproven(), so no round picks it twice.
        oldest->evict();
    }
    return admit(client);
}

void ConnectionBook::release(const QString &client, bool proven)
{
    const auto it = m_perClient.find(client);
    if (it == m_perClient.end())
        return;
    if (--it.value() <= 0)
        m_perClient.erase(it);
    --m_open;
    if (proven)
        --m_proven;
}

bool ConnectionBook::hold(qint64 bytes)
{
    if (m_buffered + bytes > m_limits.bufferedBytes)
        return false;
    m_buffered += bytes;
    return true;
}

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, ConnectionBook &book, QString client)
    : QObject(socket), m_socket(socket), m_book(book), m_client(std::move(client))
{
    // Connected before the HTTP layer connects its own slot, so this one sees the bytes first.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionGuard::expire);
    m_timer.start(m_book.limits().requestTimeoutMs);
    m_idleSinceMs = QDateTime::currentMSecsSinceEpoch();
    m_book.watch(this);
}

ConnectionGuard::~ConnectionGuard()
{
    // Leaves the list before the object is gone, so the book never looks at a deleted guard. After
    // evict() the connection is already released, and m_counted keeps it from being subtracted
    // twice.
    m_book.unwatch(this);
    m_book.free(m_held);
    if (m_counted)
        m_book.release(m_client, m_proven);
}

void ConnectionGuard::markProven()
{
    // Counts a connection once, however many calls it makes. An evicted one is skipped: its
    // release is already done, so nothing would take the proven count down again.
    if (m_proven || !m_counted)
        return;
    m_proven = true;
    m_book.markProven();
}

bool ConnectionGuard::isIdleUnproven() const
{
    return m_counted && !m_refused && !m_proven && !m_busy && m_waiting.isEmpty() && m_received == 0;
}

void ConnectionGuard::evict()
{
    m_book.release(m_client, m_proven);
    m_counted = false;
    m_refused = true;
    m_timer.stop();
    m_socket->abort();
    closeSoon();
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket)
{
    return socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly);
}

void ConnectionGuard::onReadyRead()
{
    if (m_refused) {
        m_socket->readAll(); // the HTTP layer never sees the rest
        return;
    }
    // This is everything the socket still buffers, which equals the new bytes only if the HTTP
    // layer empties the socket on each signal; bytes left there would be counted again.
    const qint64 arrived = m_socket->bytesAvailable();
    if (!m_book.hold(arrived)) {
        qWarning().noquote() << "http: the requests of all connections hold" << m_book.buffered()
                             << "bytes; a connection is refused";
        refuse(httpAnswer(503, "text/plain", "the server is busy, try again later", {}, true));
        return;
    }
    m_held += arrived;
    m_received += arrived;
    if (m_received > m_book.limits().requestBytes) {
        qWarning().noquote() << "http: a request over" << m_book.limits().requestBytes << "bytes refused";
        const QByteArray body = ApiReply::error(ErrorCode::kTooLarge, QStringLiteral("请求内容过大")).toJson();
        refuse(httpAnswer(413, "application/json", body, {}, true));
    }
}

void ConnectionGuard::refuse(const QByteArray &answer)
{
    m_refused = true;
    m_timer.stop();
    // Empties the socket before the HTTP layer's slot runs for the same signal, so it finds
    // nothing of the refused request.
    m_socket->readAll();
    m_socket->write(answer);
    QTimer::singleShot(kLingerMs, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
    closeSoon();
}

void ConnectionGuard::closeSoon()
{
    // The HTTP layer deletes a connection once it is closed, but not one whose request it
    // could not read (it stops listening to it): that one goes here.
    QTimer::singleShot(2 * kLingerMs, m_socket, [socket = m_socket] {
        // Runs 4000 ms after the call, twice the linger time, so a refusal still has time to reach
        // the client. Deleting the socket deletes the guard, its child, which gives the held bytes
        // back.
        socket->abort();
        socket->deleteLater();
    });
}

void ConnectionGuard::requestArrived(Start start)
{
    if (m_refused)
        return;
    m_timer.stop();
    m_received = 0;
    // The request being answered is not in the list: with a limit of 8, one runs, eight wait, and
    // the tenth closes the connection.
    if (m_waiting.size() >= m_book.limits().queuedPerConnection) {
        qWarning().noquote() << "http: a connection sent more than" << m_waiting.size()
                             << "requests without waiting for their answers; it is closed";
        m_refused = true;
        m_socket->abort();
        closeSoon();
        return;
    }
    m_waiting.append({m_nextTicket++, std::move(start)});
    if (!m_busy)
        startNext();
}

void ConnectionGuard::startNext()
{
    if (m_waiting.isEmpty())
        return;
    auto [ticket, start] = m_waiting.takeFirst();
    // Set before start() is called, because start() may answer at once and answer() accepts only
    // the current ticket.
    m_busy = true;
    m_current = ticket;
    start(this, ticket);
}

void ConnectionGuard::answer(qint64 ticket, const QByteArray &bytes, bool close)
{
    // Drops a second answer to the same ticket and one that comes after a refusal. Tickets count
    // from 0, so none matches the -1 that stands between requests.
    if (ticket != m_current || m_refused)
        return;
    m_busy = false;
    m_current = -1;
    m_socket->write(bytes);
    if (close) {
        m_refused = true;
        m_socket->disconnectFromHost();
        return;
    }
    if (!m_waiting.isEmpty()) {
        startNext();
        return;
    }
    // Idle: only the bytes of a request now arriving stay counted.
    m_book.free(m_held - m_received);
    // With 5000 bytes held and 1200 of the next request already in, 3800 went back and 1200 stay
    // counted.
    m_held = m_received;
    m_idleSinceMs = QDateTime::currentMSecsSinceEpoch();
    m_timer.start(m_book.limits().requestTimeoutMs);
}

void ConnectionGuard::expire()
{
    if (m_busy)
        return;
    m_refused = true;
    // Only a client that has sent part of a request is told 408; one that sent nothing since its
    // last request is closed without an answer.
    if (m_received > 0) {
        qInfo().noquote() << "http: a request did not arrive whole within" << m_book.limits().requestTimeoutMs
                          << "ms; the connection is closed";
        m_socket->write(httpAnswer(408, "text/plain", "the request did not arrive in time", {}, true));
    }
    m_socket->disconnectFromHost();
    closeSoon();
}
