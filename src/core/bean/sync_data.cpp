/*
 * Reads the server's answer to an upload of bills and writes it back in the same form. The three
 * id lists are read strictly through a JsonReader, so a bad id is reported as a failure. The kept
 * and replaced versions are taken from the raw map by readKept(), which logs what it cannot use
 * and goes on. SyncDataAll wraps one such set and accepts it either under its own key or spread
 * over the map itself.
 */
#include "core/bean/sync_data.h"

#include <QDebug>

namespace {

// All or nothing: in [5, null, 7] the null fails the key and the 5 already read is dropped, so no
// caller works with part of a list.
std::optional<QList<qint64>> readIds(JsonReader &r, const QString &key)
{
    const auto list = r.list(key);
    if (!list)
        return std::nullopt;
    QList<qint64> ids;
    ids.reserve(list->size());
    for (const QJsonValue &item : *list) {
        ReadError itemError;
        const auto id = JsonValues::toInt64(item, false, QStringLiteral("an id"), itemError);
        if (!id) {
            // A null item yields no id and no error, hence the text of its own.
            r.fail(key, itemError ? itemError.message() : QStringLiteral("holds null instead of an id"));
            return std::nullopt;
        }
        ids << *id;
    }
    return ids;
}

// An absent list writes no key but an empty one writes an empty array, so readIds() can tell them
// apart again.
void writeIds(JsonMap &map, const QString &key, const std::optional<QList<qint64>> &ids)
{
    if (!ids)
        return;
    QVariantList list;
    list.reserve(ids->size());
    for (qint64 id : *ids)
        list.append(id);
    map.insert(key, list);
}

// The members of the server's kept versions: an item that cannot be read is left out.
void readKept(const QJsonObject &map, SyncDataSet &into)
{
    // A missing key or a value of another kind turns into an empty array, so the loop simply does
    // not run. The other two lists below rely on the same.
    const QJsonValue bills = map.value(QLatin1String("kept_list"));
    for (const QJsonValue &item : bills.toArray()) {
        ReadError itemError;
        std::optional<Bill> bill = item.isObject() ? Bill::fromJson(item.toObject(), &itemError) : std::nullopt;
        // A bill that reads well but has no id is left out too; itemError is then empty and the
        // log uses the fixed text.
        if (!bill || !bill->id) {
            qWarning().noquote() << "SyncDataSet: a kept bill left out:"
                                 << (itemError ? itemError.message() : QStringLiteral("not a bill with an id"));
            continue;
        }
        into.keptBills << std::move(*bill);
    }
    for (const QJsonValue &item : map.value(QLatin1String("kept_del_ids")).toArray()) {
        ReadError itemError;
        const auto id = JsonValues::toInt64(item, false, QStringLiteral("an id"), itemError);
        if (id)
            into.keptDelIds << *id;
        else
            qWarning().noquote() << "SyncDataSet: a kept deletion left out:" << itemError.message();
    }
    // {"reason": 1 or 2, "bill": the version lost}
    for (const QJsonValue &item : map.value(QLatin1String("replaced_list")).toArray()) {
        // An item that is not an object becomes an empty one. Its reason then reads as 0 and its
        // bill is no object, so the check below drops it without a separate test.
        const QJsonObject notice = item.toObject();
        const int reason = notice.value(QLatin1String("reason")).toInt();
        const QJsonValue bill = notice.value(QLatin1String("bill"));
        ReadError itemError;
        std::optional<Bill> version = bill.isObject() ? Bill::fromJson(bill.toObject(), &itemError) : std::nullopt;
        if (!version || !version->id ||
            (reason != ReplacedBill::EditedElsewhere && reason != ReplacedBill::DeletedElsewhere)) {
            qWarning().noquote() << "SyncDataSet: a replaced version left out:"
                                 << (itemError ? itemError.message()
                                               : QStringLiteral("no reason or no bill with an id"));
            continue;
        }
        ReplacedBill replaced;
        // The ids have to be copied out before version is moved into replaced.bill.
        replaced.billId = *version->id;
        replaced.userId = version->userid.value_or(QString());
        replaced.bookId = version->bookId;
        replaced.reason = reason;
        replaced.bill = std::move(*version);
        into.replacedElsewhere << std::move(replaced);
    }
}

} // namespace

std::optional<SyncDataSet> SyncDataSet::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "SyncDataSet");
    SyncDataSet s;
    s.updateIds = readIds(r, QStringLiteral("update_ids"));
    s.newIds = readIds(r, QStringLiteral("new_ids"));
    s.delIds = readIds(r, QStringLiteral("del_ids"));
    r.boolean(QStringLiteral("has_failed")); // checked, not kept
    // Gets the map and not r, so nothing it leaves out can make finish() fail.
    readKept(map, s);
    return r.finish(std::move(s), error);
}

JsonMap SyncDataSet::toJson() const
{
    JsonMap map;
    writeIds(map, QStringLiteral("update_ids"), updateIds);
    writeIds(map, QStringLiteral("new_ids"), newIds);
    writeIds(map, QStringLiteral("del_ids"), delIds);
    if (!keptBills.isEmpty()) {
        QVariantList bills;
        for (const Bill &bill : keptBills)
            bills.append(QVariant::fromValue(bill.toJson()));
        map.insert(QStringLiteral("kept_list"), bills);
    }
    // keptDelIds is a plain list, which becomes a present optional in the call; without this test
    // an empty one would be written as an empty array.
    if (!keptDelIds.isEmpty())
        writeIds(map, QStringLiteral("kept_del_ids"), keptDelIds);
    if (!replacedElsewhere.isEmpty()) {
        QVariantList notices;
        // Only the reason and the bill are written. billId, userId and bookId are left to
        // readKept(), which takes them from the bill again.
        for (const ReplacedBill &replaced : replacedElsewhere)
            notices.append(
                QVariant::fromValue(JsonMap{{QStringLiteral("reason"), replaced.reason},
                                            {QStringLiteral("bill"), QVariant::fromValue(replaced.bill.toJson())}}));
        map.insert(QStringLiteral("replaced_list"), notices);
    }
    return map;
}

std::optional<SyncDataAll> SyncDataAll::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "SyncDataAll");
    SyncDataAll all;
    if (r.has(QStringLiteral("bill"))) {
        const QJsonValue bill = map.value(QLatin1String("bill"));
        // A null bill is no failure and leaves all.bill unset; a number, text or array is one.
        if (bill.isObject())
            all.bill = r.record<SyncDataSet>(QStringLiteral("bill"));
        else if (!bill.isNull())
            r.fail(QStringLiteral("bill"), QStringLiteral("must be an object, not %1").arg(JsonValues::kindName(bill)));
    } else {
        // The set reports into its own error, which has to be passed on to r by hand or a bad id
        // list would go unnoticed here.
        ReadError partError;
        all.bill = SyncDataSet::fromJson(map, &partError);
        if (partError)
            r.fail(partError.message());
    }
    return r.finish(std::move(all), error);
}

JsonMap SyncDataAll::toJson() const
{
    JsonMap map;
    // The key is written even without a bill part. Leaving it out would send fromJson() down its
    // other branch, which reads the map itself as the set.
    map.insert(QStringLiteral("bill"), bill ? QVariant::fromValue(bill->toJson()) : QVariant());
    return map;
}
