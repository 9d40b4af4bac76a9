/*
 * Builds the budget statistics from two lists of one reply, giving either all of it or, after a
 * read error, an empty BudgetStat.
 */
#include "core/network/parser/stat_parsers.h"

BudgetStat BudgetStatParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    BudgetStat stat;
    stat.list = parseList<UserBudget>(data.value(QStringLiteral("list")), &UserBudget::fromJson, error)
                    .value_or(QList<UserBudget>());
    // The bills are read only after a clean first list, so the first error is the one reported.
    if (!error->isSet())
        stat.bills =
            parseList<Bill>(data.value(QStringLiteral("bills")), &Bill::fromJson, error).value_or(QList<Bill>());
    return error->isSet() ? BudgetStat() : stat;
}
