#pragma once

#include "core/bean/budget/user_budget.h"
#include "core/network/api_result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class DateFilter;

// Calls of the "budget" controller: the budgets of a period with their bills.
class BudgetAPI
{
public:
    // budget/list of the book's period; range none leaves the parameter out (an empty text
    // is sent). Data BudgetStat.
    static QCoro::Task<APIResult> list(const QString &uid, qint64 bookId, const DateFilter &date,
                                       const std::optional<QString> &range);
    // budget/submitv2 of the period's budgets; range is sent only when not empty. Data
    // BudgetStat.
    static QCoro::Task<APIResult> submit(const QString &uid, qint64 bookId, const DateFilter &date,
                                         const std::optional<QString> &range, const QList<UserBudget> &budgets);
};
