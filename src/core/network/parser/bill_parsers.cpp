/*
 * Reads sync results and the home page's month list from the reply's data object, accepting sync
 * data either wrapped or bare.
 */
#include "core/network/parser/bill_parsers.h"

std::optional<SyncDataAll> SyncResultParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    const QJsonValue wrapped = data.value(QStringLiteral("sync_result"));
    if (wrapped.isNull() || wrapped.isUndefined())
        return SyncDataAll::fromJson(data, error);
    return readRecord<SyncDataAll>(wrapped, error);
}

std::shared_ptr<MonthBillList> MonthBillListParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    std::optional<MonthBillList> list = MonthBillList::fromJson(data, error);
    if (!list)
        return nullptr;
    // Moves the list into shared storage; a null pointer above stands both for no list and for a
    // read error.
    return std::make_shared<MonthBillList>(std::move(*list));
}
