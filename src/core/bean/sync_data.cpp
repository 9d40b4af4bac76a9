#include "core/bean/sync_data.h"

namespace {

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
            r.fail(key, itemError ? itemError.message() : QStringLiteral("holds null instead of an id"));
            return std::nullopt;
        }
        ids << *id;
    }
    return ids;
}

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

} // namespace

std::optional<SyncDataSet> SyncDataSet::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "SyncDataSet");
    SyncDataSet s;
    s.updateIds = readIds(r, QStringLiteral("update_ids"));
    s.newIds = readIds(r, QStringLiteral("new_ids"));
    s.delIds = readIds(r, QStringLiteral("del_ids"));
    r.boolean(QStringLiteral("has_failed")); // checked, not kept
    return r.finish(std::move(s), error);
}

JsonMap SyncDataSet::toJson() const
{
    JsonMap map;
    writeIds(map, QStringLiteral("update_ids"), updateIds);
    writeIds(map, QStringLiteral("new_ids"), newIds);
    writeIds(map, QStringLiteral("del_ids"), delIds);
    return map;
}

std::optional<SyncDataAll> SyncDataAll::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "SyncDataAll");
    SyncDataAll all;
    if (r.has(QStringLiteral("bill"))) {
        const QJsonValue bill = map.value(QLatin1String("bill"));
        if (bill.isObject())
            all.bill = r.record<SyncDataSet>(QStringLiteral("bill"));
        else if (!bill.isNull())
            r.fail(QStringLiteral("bill"), QStringLiteral("must be an object, not %1").arg(JsonValues::kindName(bill)));
    } else {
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
    map.insert(QStringLiteral("bill"), bill ? QVariant::fromValue(bill->toJson()) : QVariant());
    return map;
}
