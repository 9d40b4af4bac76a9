#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class ApiCall;

// Storing what devices upload: changed bills (the client's `Bill` JSON, with ids the device made)
// and deleted bill ids. Idempotent: a retry after a lost reply stores nothing twice. A bill of
// another user, of a book the user may not use, or with malformed fields is left out (and
// "has_failed" set); the others are stored. Deleted bills stay as marks, so a late upload of
// a deleted bill does not bring it back; of two changes of one bill the later "updatetime" wins.
//
// An uploaded change that loses (an older "updatetime" than the stored bill's, or a bill deleted
// before) is named in "update_ids" like a stored one, so the device stops sending it, and besides
// in "kept_list" (the bill as it stands, in the client's form) or "kept_del_ids" (deleted), so
// the device can tell its user that its change was replaced instead of dropping it silently.
namespace BillSync {
struct Result
{
    QList<qint64> newIds;
    QList<qint64> updateIds;
    QList<qint64> delIds;
    QJsonArray keptBills;
    QList<qint64> keptDelIds;
    bool failed = false;

    // {"bill": {"update_ids", "new_ids", "del_ids", "kept_list", "kept_del_ids", "has_failed"}}
    QJsonObject toJson() const;
};

Result apply(ApiCall &call, const QJsonArray &changes, const QList<qint64> &deletions);
// The ids of a deletion list: a JSON list of integers or the plain list text "[11, 12]".
QList<qint64> parseIds(const QString &text, const QString &what);
} // namespace BillSync
