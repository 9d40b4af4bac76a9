/*
 * Keeps logins as rows that hold only the SHA-256 digest of a token; the token itself exists in
 * plain form just in the value returned when it is made. A call is matched by hashing its token
 * and looking up the digest, and is refused once the session has been idle too long. Renewal
 * accepts a somewhat older session through findForRenewal, whose id then goes to renew for a new
 * token.
 */
#include "base/sessions.h"

#include "base/api_call.h"
#include "base/database.h"
#include "base/ids.h"

namespace {
QString newToken()
{
    return Ids::randomHex(32);
}
} // namespace

QString Sessions::start(ApiCall &call, const QString &userId)
{
    const QString token = newToken();
    // The brand stands in when the device sends no name; both may be empty, which the columns
    // allow.
    QString deviceName = call.decodedHeader("Devname");
    if (deviceName.isEmpty())
        deviceName = call.decodedHeader("Devbrand");
    call.db().exec(QStringLiteral("INSERT INTO sessions (token_hash, userid, devid, devname, created, lastused) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {Ids::sha256Hex(token), userId, QString::fromUtf8(call.header("devid")).left(100),
                    deviceName.left(100), call.nowSec(), call.nowSec()});
    return token;
}

std::optional<Sessions::Session> Sessions::find(Database &db, const QByteArray &token, qint64 nowSec)
{
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> row =
        db.row(QStringLiteral("SELECT id, userid, lastused FROM sessions WHERE token_hash=?"),
               {Ids::sha256Hex(QString::fromLatin1(token))});
    // A session idle for exactly the limit still passes; one second more ends it.
    if (!row || row->value(QStringLiteral("lastused")).toInteger() + kIdleLimitSec < nowSec)
        return std::nullopt;
    // The stored last use can lag the real one by almost kTouchIntervalSec, so a session may
    // expire that much sooner than its last call suggests.
    const qint64 id = row->value(QStringLiteral("id")).toInteger();
    // Calls that only read write nothing: the last use moves once a while.
    if (row->value(QStringLiteral("lastused")).toInteger() + kTouchIntervalSec <= nowSec)
        db.exec(QStringLiteral("UPDATE sessions SET lastused=? WHERE id=?"), {nowSec, id});
    return Session{id, row->value(QStringLiteral("userid")).toString()};
}

QString Sessions::renew(Database &db, qint64 sessionId, qint64 nowSec)
{
    const QString token = newToken();
    // The row is changed in place: the session id stays, and the old token stops matching at once.
    db.exec(QStringLiteral("UPDATE sessions SET token_hash=?, lastused=? WHERE id=?"),
            {Ids::sha256Hex(token), nowSec, sessionId});
    return token;
}

std::optional<Sessions::Session> Sessions::findForRenewal(Database &db, const QByteArray &token, qint64 nowSec)
{
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> row =
        db.row(QStringLiteral("SELECT id, userid, lastused FROM sessions WHERE token_hash=?"),
               {Ids::sha256Hex(QString::fromLatin1(token))});
    // This lookup leaves lastused alone; only renew moves it, so a session in the grace period
    // stays refused by find until it is renewed.
    if (!row || row->value(QStringLiteral("lastused")).toInteger() + kIdleLimitSec + kRenewalGraceSec < nowSec)
        return std::nullopt;
    return Session{row->value(QStringLiteral("id")).toInteger(), row->value(QStringLiteral("userid")).toString()};
}

void Sessions::end(Database &db, qint64 sessionId)
{
    db.exec(QStringLiteral("DELETE FROM sessions WHERE id=?"), {sessionId});
}

// Ends the user's sessions on every device, including the one that asks.
void Sessions::endAll(Database &db, const QString &userId)
{
    db.exec(QStringLiteral("DELETE FROM sessions WHERE userid=?"), {userId});
}
