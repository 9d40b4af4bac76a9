#include "base/server_context.h"

#include "base/server_log.h"

#include <QDateTime>

ServerContext::ServerContext(ServerOptions options)
    : m_options(std::move(options)), m_keys(SigningKeys::fromBuildSettings())
{}

qint64 ServerContext::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_clockShiftMs;
}

void ServerContext::console(const QString &line) const
{
    if (m_consoleSink)
        m_consoleSink(line);
    else
        ServerLog::console(line);
}
