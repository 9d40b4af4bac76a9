#pragma once

#include "core/bean/bill.h"
#include "core/bean/ibean.h"
#include "core/bean/replaced_bill.h"

#include <QList>

// What the device has to upload of one kind of record: the pending changes and the pending
// deletions.
template <typename T> class SyncSet
{
public:
    QList<T> changes;
    QList<T> deletions;

    SyncSet(QList<T> changes, QList<T> deletions) : changes(std::move(changes)), deletions(std::move(deletions)) {}

    bool isEmpty() const { return changes.isEmpty() && deletions.isEmpty(); }
};

// The server's verdict on uploaded bills: ids accepted as changes, accepted as new, deleted.
// Of the changes it took as done without storing them, because another device's version
// stands, it names the bill as it stands (keptBills: changed later elsewhere) or its id
// (keptDelIds: deleted elsewhere); those ids are in updateIds too. A deletion that an edit
// made after it overrules is named in keptBills only, with the bill as it stands.
//
// Besides, what this device lost since its last upload to changes that did not come with it
// (replacedElsewhere: its version of each bill and the reason, without a time): a change of
// it that another device deleted unseen, or a deletion of it that a later edit undid.
class SyncDataSet
{
public:
    std::optional<QList<qint64>> updateIds;
    std::optional<QList<qint64>> newIds;
    std::optional<QList<qint64>> delIds;
    QList<Bill> keptBills;
    QList<qint64> keptDelIds;
    QList<ReplacedBill> replacedElsewhere;

    // A list of another kind, an id that is not an integer or a "has_failed" that is not a
    // boolean is a read error. "kept_list", "kept_del_ids" and "replaced_list" are read
    // leniently (what cannot be read is logged and left out): without them the device only
    // misses telling its user.
    static std::optional<SyncDataSet> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "update_ids", "new_ids", "del_ids", each only when present, then "kept_list",
    // "kept_del_ids" and "replaced_list" when not empty, in the form fromJson reads.
    JsonMap toJson() const;
};

// The server's sync result, with the part for bills.
class SyncDataAll
{
public:
    std::optional<SyncDataSet> bill;

    // The bill part is read from the member "bill" when there is one (null: no bill part),
    // otherwise from the map itself.
    static std::optional<SyncDataAll> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // {"bill": the bill part, or null without one}, in the form fromJson reads.
    JsonMap toJson() const;
};
