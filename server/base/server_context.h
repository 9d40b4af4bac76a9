#pragma once

#include "base/connection_limits.h"
#include "base/database.h"
#include "base/guess_limits.h"
#include "base/passwords.h"
#include "base/request_ids.h"
#include "base/signature.h"
#include "base/store_target.h"

#include <QHostAddress>
#include <QMutex>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QThread;

struct ServerOptions
{
    // The folder of the database file and the log.
    QString dataDir;
    // The database: the SQLite file in the data folder unless a file or a PostgreSQL database
    // is named here.
    StoreTarget store;
    // 0 lets the system choose (tests).
    quint16 port = 0;
    // The address listened on: loopback, unless the server is run for other machines.
    QHostAddress listenAddress{QHostAddress::LocalHost};
    // The certificate (with its chain) and key that connections are encrypted with; without a
    // certificate the server speaks plain HTTP, which it does only on loopback or behind a proxy.
    QSslConfiguration tls;
    // Behind a reverse proxy that ends TLS: a request that comes from loopback (the proxy) names
    // its client in "X-Forwarded-For", and the proxy's connections count only toward the total.
    bool behindProxy = false;
    // The address clients reach the server at ("https://books.example.org/"), for the addresses
    // the replies hand out; empty: the scheme, address and port listened on.
    QString publicUrl;
    // Cost of the password hash; tests lower it.
    int passwordIterations = Passwords::kDefaultIterations;
    // Whether requests must be signed (always, but for the server's own unit tests of handlers).
    bool checkSignatures = true;
    // How long an address waits for its next verification code (end-to-end tests shorten it).
    qint64 codeResendMs = 60 * 1000;
    // Threads that answer calls, each with its own database connection; 0: one per processor,
    // at least four.
    int workers = 0;
    // What the connections may hold, and how long a request may take to arrive.
    ConnectionLimits connections;
    // The names clients reach this server by, as the "Host" header gives them (with a port or
    // none). Any other name is refused: a web page whose own name was made to
    // point at 127.0.0.1 (DNS rebinding) cannot talk to the server.
    QStringList hostNames{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
    // What one user may keep in the object store (pictures and import files): files and bytes.
    int uploadFilesPerUser = 20000;
    qint64 uploadBytesPerUser = qint64(2) * 1024 * 1024 * 1024;
    // The bytes of uploads one upload token carries in its hour: a token that leaks fills no more
    // than that of its user's room. The program uses one token for all its bill pictures of an
    // hour (at most 10 MB each).
    qint64 uploadBytesPerToken = qint64(256) * 1024 * 1024;
    // The file of the secret that proves to the program that this server runs as its user
    // (LocalKey); made at the first start.
    QString keyFile;
};

// What every call shares: the database, the options, the clock and the console. Calls run on
// several threads at once: what is shared is read-only while calls run, or guarded.
class ServerContext
{
public:
    explicit ServerContext(ServerOptions options);
    ~ServerContext();

    // Opens the database and brings its schema up to date; false with a message.
    bool openDatabase(const StoreTarget &store, QString *error);
    // The calling thread's connection to the database, opened at its first use.
    Database &db();
    const ServerOptions &options() const { return m_options; }
    const SigningKeys &keys() const { return m_signatures.keys(); }
    // The check of request signatures, which finds the time inside request ids.
    SignatureCheck &signatures() { return m_signatures; }
    // Failed tries at passwords and invitation codes, and address lookups, per account and
    // client address.
    GuessLimits &guessLimits() { return m_guessLimits; }
    // The signed requests answered lately (no request is answered twice).
    RequestIds &requestIds() { return m_requestIds; }
    // The secret the keys of devices that logged in are made with (drawn from the key file);
    // empty: no device gets a key.
    const QByteArray &deviceKeySecret() const { return m_deviceKeySecret; }
    void setDeviceKeySecret(const QByteArray &secret) { m_deviceKeySecret = secret; }

    // The server's address as clients reach it ("http://127.0.0.1:<port>/"), for addresses
    // the replies hand out (category icons).
    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

    qint64 nowMs() const;
    qint64 nowSec() const { return nowMs() / 1000; }
    // Moves the server's clock (tests of code expiry and sign windows).
    void shiftClock(qint64 ms) { m_clockShiftMs += ms; }
    // Stops the server's clock where it is; only shiftClock moves it then (tests of waits).
    void freezeClock();
    // The zone whose calendar days the server counts (repeat tasks): the system's unless set.
    QTimeZone zone() const { return m_zone.isValid() ? m_zone : QTimeZone::systemTimeZone(); }
    void setZone(const QTimeZone &zone) { m_zone = zone; }

    // A line for the person at the console: printed and logged.
    void console(const QString &line) const;
    // A line with a secret for the person at the console (a verification code): printed, never
    // logged; the log gets `logged` in its place.
    void consoleSecret(const QString &line, const QString &logged) const;
    void setConsoleSink(std::function<void(const QString &)> sink) { m_consoleSink = std::move(sink); }

private:
    ServerOptions m_options;
    SignatureCheck m_signatures;
    RequestIds m_requestIds;
    GuessLimits m_guessLimits;
    std::optional<StoreTarget> m_store;
    QMutex m_writeGate;
    QMutex m_connectionsMutex;
    std::map<QThread *, std::unique_ptr<Database>> m_connections;
    QString m_baseUrl;
    QByteArray m_deviceKeySecret;
    std::atomic<qint64> m_clockShiftMs = 0;
    std::atomic<qint64> m_frozenMs = 0;
    QTimeZone m_zone;
    std::function<void(const QString &)> m_consoleSink;
};
