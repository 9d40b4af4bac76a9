#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class ApiCall;
class Database;

// Sessions: one per login of a user on a device. The token is handed to the client once and
// kept here only as its SHA-256 digest; a session unused for half a year ends. Its token alone
// renews it, for a month more after it ended: nothing that stands in the program's plain
// settings (the user id, the device id) does.
namespace Sessions {
inline constexpr qint64 kIdleLimitSec = 180LL * 24 * 3600;
inline constexpr qint64 kRenewalGraceSec = 30LL * 24 * 3600;
// A session's last use is moved when it is this much older than a call.
inline constexpr qint64 kTouchIntervalSec = 60;

struct Session
{
    qint64 id = 0;
    QString userId;
};

// A new session of the user on the calling device (its "devid" and "Devname"); gives the token.
QString start(ApiCall &call, const QString &userId);
// The live session of a token, its last use moved to now (when it lies kTouchIntervalSec or
// more back); none for an unknown or idle one.
std::optional<Session> find(Database &db, const QByteArray &token, qint64 nowSec);
// A new token for an existing session; the old token stops working.
QString renew(Database &db, qint64 sessionId, qint64 nowSec);
// The session of a token that may still be renewed: live, or ended by idleness within the
// grace period. Its last use is not moved.
std::optional<Session> findForRenewal(Database &db, const QByteArray &token, qint64 nowSec);
void end(Database &db, qint64 sessionId);
void endAll(Database &db, const QString &userId);
} // namespace Sessions
