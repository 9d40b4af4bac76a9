#pragma once

#include "core/bean/book_config.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/budget/user_budget.h"

#include <QString>

#include <optional>

class DateFilter;

// What a budget ring shows for an amount spent against a limit.
struct BudgetRing
{
    double fill = 0.0;  // share of the ring drawn, 0 to 1
    bool full = false;  // drawn whole, in the spending colour (else the income colour)
    QString label;      // "剩余" or "超支" unless the caller names them
    QString amount;     // what is left or overrun, without sign
};

// left = limit - used; the ring shows the left share, or the overrun share once spending passed
// the limit; nothing for a limit of 0 or less. Whole amounts drop their decimals, except 0.
BudgetRing budgetRing(double used, double limit, const QString &leftText = QString(),
                      const QString &leftOverflowText = QString());

// The whole-book card's spending: the whole-book budget's own when its limit is above the
// category sum, else only the spending of budgeted categories. 0 without a whole-book budget.
double budgetCardSpent(const BudgetSetV2 &set);
// The card's line: "总额:<limit>", with " | 预算内支出:<spent>" when something was spent;
// "未设置" without a whole-book budget.
QString budgetCardLine(const BudgetSetV2 &set);
// The date line above it for a book with its own month start ("日期:..."); none for a calendar
// month and for a year filter (the year's budgets cover the calendar year).
std::optional<QString> budgetCardDateLine(const std::optional<BookConfig> &config, const DateFilter &filter);

// The sum of the category limits the whole-book limit stands over; 0 without a whole-book
// budget.
double budgetCategoryLimit(const BudgetSetV2 &set);

// A category row's subtitle: "总额:<limit>", with " | <count>笔支出" from one bill on.
QString budgetRowSubtitle(const UserBudget &budget);

// The page title of a period: "5月预算", "2024年预算", else "预算管理".
QString budgetPageTitle(const DateFilter &filter);
