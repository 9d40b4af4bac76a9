#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <optional>

class ApiCall;

// Storing what devices upload: changed bills (the client's `Bill` JSON, with ids the device made)
// and deleted bill ids. Idempotent: a retry after a lost reply stores nothing twice. A bill of
// another user, of a book the user may not use, or with malformed fields is left out (and
// "has_failed" set); the others are stored. Deleted bills stay as marks, so a late upload of
// a deleted bill does not bring it back; of two changes of one bill the later "updatetime" wins
// (the later upload on a tie).
//
// A deletion may come with its time ("deltimes": the device's time of the deletion and the
// "updatetime" of the version it deleted). Then the later change wins between an edit and a
// deletion too: a deletion older than the change the server holds deletes nothing, and an edit
// later than the deletion brings the bill back. A deletion without a time (older programs)
// deletes whatever stands, and no edit brings it back.
//
// An uploaded change that loses (an older "updatetime" than the stored bill's, or a bill deleted
// later) is named in "update_ids" like a stored one, so the device stops sending it, and besides
// in "kept_list" (the bill as it stands, in the client's form) or "kept_del_ids" (deleted), so
// the device can tell its user that its change was replaced instead of dropping it silently. A
// deletion that loses is named in "kept_list" only, with the bill as it stands.
//
// A device that is not in the upload learns what it lost from a notice, delivered once with its
// next upload or month list in "replaced_list" ({"reason", "bill"}): reason 2 when another device
// deleted the bill over this device's change without having seen it (the deletion names an older
// version than the one this device stored), reason 1 when a later edit brought back a bill this
// device deleted; "bill" is the version this device lost. Devices are told apart by the "devid"
// header; a device without one gets no notices.
namespace BillSync {
// The reasons of a notice, as the client keeps its replaced versions.
inline constexpr int kEditedElsewhere = 1;
inline constexpr int kDeletedElsewhere = 2;
// How long an undelivered notice is kept.
inline constexpr qint64 kNoticeKeepMs = 30LL * 24 * 60 * 60 * 1000;

// What a device said of one deletion: when it was made (seconds, the device's clock) and the
// "updatetime" of the version it deleted, when known.
struct DeleteTime
{
    qint64 deltime = 0;
    std::optional<qint64> updatetime;
};
using DeleteTimes = QHash<qint64, DeleteTime>;

struct Result
{
    QList<qint64> newIds;
    QList<qint64> updateIds;
    QList<qint64> delIds;
    QJsonArray keptBills;
    QList<qint64> keptDelIds;
    QJsonArray replaced; // the calling device's notices
    bool failed = false;

    // {"bill": {"update_ids", "new_ids", "del_ids", "kept_list", "kept_del_ids", "replaced_list",
    // "has_failed"}}
    QJsonObject toJson() const;
};

// Stores the upload and takes the calling device's notices (those of bills the upload carried
// are dropped: the upload's own answer speaks for them).
Result apply(ApiCall &call, const QJsonArray &changes, const QList<qint64> &deletions, const DeleteTimes &times = {});
// The ids of a deletion list: a JSON list of integers or the plain list text "[11, 12]".
QList<qint64> parseIds(const QString &text, const QString &what);
// The form field "deltimes" when present: JSON text of an object from each deleted bill's id
// (decimal text) to {"deltime": seconds, "updatetime": seconds or absent}; bad input otherwise.
DeleteTimes parseDeleteTimes(ApiCall &call);
} // namespace BillSync
