#include "core/network/parser/bill_parsers.h"

std::optional<SyncDataAll> SyncResultParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    const QJsonValue wrapped = data.value(QStringLiteral("sync_result"));
    if (wrapped.isNull() || wrapped.isUndefined())
        return SyncDataAll::fromJson(data, error);
    return readRecord<SyncDataAll>(wrapped, error);
}
