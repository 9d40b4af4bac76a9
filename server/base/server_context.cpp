/*
 * Gives every thread its own database connection, created at its first use and kept in a map
 * behind a mutex, while all connections share one write gate. openDatabase has to succeed first,
 * because it records the store that later connections open. The clock and the console output go
 * through here too, so tests can replace both.
 */
#include "base/server_context.h"

#include "base/server_log.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>

ServerContext::ServerContext(ServerOptions options)
    : m_options(std::move(options)), m_signatures(SigningKeys::fromBuildSettings())
{}

ServerContext::~ServerContext() = default;

bool ServerContext::openDatabase(const StoreTarget &store, QString *error)
{
    auto first = std::make_unique<Database>(&m_writeGate);
    if (!first->open(store, error))
        return false;
    // The store is recorded only after a successful open, so a failure leaves the context as it
    // was.
    QMutexLocker lock(&m_connectionsMutex);
    m_store = store;
    m_connections[QThread::currentThread()] = std::move(first);
    return true;
}

Database &ServerContext::db()
{
    QMutexLocker lock(&m_connectionsMutex);
    std::unique_ptr<Database> &connection = m_connections[QThread::currentThread()];
    if (!connection)
        connection = std::make_unique<Database>(&m_writeGate);
    // A connection that does not open fails each of its statements (the call gets an internal
    // error); the next call on this thread tries again.
    QString error;
    if (!connection->isOpen() && (!m_store || !connection->open(*m_store, &error, Database::Open::AsItIs)))
        qWarning().noquote() << "database: a connection could not be opened:" << error;
    return *connection;
}

qint64 ServerContext::nowMs() const
{
    // Zero means the clock runs. The shift is added either way, so with a shift of 5000 and a
    // frozen value of 1000000 the result stays 1005000.
    const qint64 frozen = m_frozenMs;
    return (frozen ? frozen : QDateTime::currentMSecsSinceEpoch()) + m_clockShiftMs;
}

void ServerContext::freezeClock()
{
    m_frozenMs = QDateTime::currentMSecsSinceEpoch();
}

void ServerContext::consoleSecret(const QString &line, const QString &logged) const
{
    if (m_consoleSink)
        m_consoleSink(line);
    else
        ServerLog::consoleOnly(line);
    qInfo().noquote() << logged;
}

void ServerContext::console(const QString &line) const
{
    if (m_consoleSink)
        m_consoleSink(line);
    else
        ServerLog::console(line);
}
