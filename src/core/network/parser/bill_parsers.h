#pragma once

#include "core/bean/bill.h"
#include "core/bean/sync_data.h"
#include "core/network/parser/abs_parser.h"

class BillListParser : public RecordListParser<Bill>
{
};

// Member "sync_result"; the data object itself when that member is absent or null.
class SyncResultParser : public AbsParser<std::optional<SyncDataAll>>
{
public:
    std::optional<SyncDataAll> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};
