#pragma once

#include "core/bean/budget/budget_stat.h"
#include "core/bean/statistics/time_range_statistics.h"
#include "core/network/parser/abs_parser.h"

class TimeRangeStatParser : public RecordParser<TimeRangeStatistics>
{
};

// "list" as UserBudget records and "bills" as Bill records, each through parseList; a missing
// member gives an empty list.
class BudgetStatParser : public AbsParser<BudgetStat>
{
public:
    BudgetStat parseFromJson(const QJsonObject &data, ReadError *error) const override;
};
