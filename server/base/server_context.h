#pragma once

#include "base/database.h"
#include "base/passwords.h"
#include "base/signature.h"

#include <QString>
#include <QTimeZone>

#include <functional>

struct ServerOptions
{
    // The folder of the database file and the log.
    QString dataDir;
    // 0 lets the system choose (tests).
    quint16 port = 0;
    // Cost of the password hash; tests lower it.
    int passwordIterations = Passwords::kDefaultIterations;
    // Whether requests must be signed (always, but for the server's own unit tests of handlers).
    bool checkSignatures = true;
    // How long an address waits for its next verification code (end-to-end tests shorten it).
    qint64 codeResendMs = 60 * 1000;
};

// What every call shares: the database, the options, the clock and the console.
class ServerContext
{
public:
    explicit ServerContext(ServerOptions options);

    Database &db() { return m_db; }
    const ServerOptions &options() const { return m_options; }
    const SigningKeys &keys() const { return m_keys; }

    // The server's address as clients reach it ("http://127.0.0.1:<port>/"), for addresses
    // the replies hand out (category icons).
    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

    qint64 nowMs() const;
    qint64 nowSec() const { return nowMs() / 1000; }
    // Moves the server's clock (tests of code expiry and sign windows).
    void shiftClock(qint64 ms) { m_clockShiftMs += ms; }
    // The zone whose calendar days the server counts (repeat tasks): the system's unless set.
    QTimeZone zone() const { return m_zone.isValid() ? m_zone : QTimeZone::systemTimeZone(); }
    void setZone(const QTimeZone &zone) { m_zone = zone; }

    // A line for the person at the console (verification codes): printed and logged.
    void console(const QString &line) const;
    void setConsoleSink(std::function<void(const QString &)> sink) { m_consoleSink = std::move(sink); }

private:
    ServerOptions m_options;
    SigningKeys m_keys;
    Database m_db;
    QString m_baseUrl;
    qint64 m_clockShiftMs = 0;
    QTimeZone m_zone;
    std::function<void(const QString &)> m_consoleSink;
};
