#pragma once

#include "core/bean/json_map.h"
#include "core/network/common_request.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// Values that endpoint methods put into form parameters.
namespace ApiParams {

// A new request to the controller's action.
inline CommonRequest request(const QString &ctrl, const QString &act)
{
    CommonRequest out;
    out.path(ctrl, act);
    return out;
}

// [1,2,3]
inline QString idArray(const QList<qint64> &ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (qint64 id : ids)
        list.append(id);
    return JsonMap::valueToJsonText(list);
}

// The records' server forms as one JSON array, in order.
template <typename R> QString recordArray(const QList<R> &records)
{
    QVariantList list;
    list.reserve(records.size());
    for (const R &record : records)
        list.append(QVariant::fromValue(record.toJson()));
    return JsonMap::valueToJsonText(list);
}

// An id that only counts when it is above 0; none leaves its parameter out.
inline std::optional<qint64> positive(qint64 id)
{
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace ApiParams
