#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/sync_data.h"
#include "core/network/parser/abs_parser.h"

#include <memory>

class BillListParser : public RecordListParser<Bill>
{
};

// Member "sync_result"; the data object itself when that member is absent or null.
class SyncResultParser : public AbsParser<std::optional<SyncDataAll>>
{
public:
    std::optional<SyncDataAll> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

// The month list of the home page. A month list keeps its groups in place, so it is handed
// over shared rather than copied; null when the reply holds none.
class MonthBillListParser : public AbsParser<std::shared_ptr<MonthBillList>>
{
public:
    std::shared_ptr<MonthBillList> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};
