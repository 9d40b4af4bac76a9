/*
 * Turns budgets and their spending into what the budget pages draw: ring shares, amounts and short
 * texts. The functions keep no state; labels come from S and amounts go through formatMoney. The
 * card functions look for the whole-book budget first and answer with zero or a "not set" text
 * when there is none. budgetCardLine takes its spending from budgetCardSpent, so the two cannot
 * disagree.
 */
#include "core/budget/budget_rules.h"

#include "core/bean/book_config.h"
#include "core/bean/filter/date_filter.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"

#include <cmath>

BudgetRing budgetRing(double used, double limit, const QString &leftText, const QString &leftOverflowText)
{
    const double left = limit - used;
    const bool over = left < 0;
    double fraction = 0.0;
    // Used 30 of 100 leaves 70 and draws 0.7; used 120 gives 120 / 100 = 1.2, which is above 1 and
    // so draws the whole ring with the overrun label and the amount 20. Spending exactly the limit
    // is not over: the share is 0.
    if (limit > 0)
        fraction = over ? used / limit : left / limit;
    BudgetRing ring;
    ring.full = fraction > 1;
    ring.fill = ring.full ? 1.0 : fraction;
    if (ring.full)
        ring.label = leftOverflowText.isEmpty() ? S::budget_money_overflow() : leftOverflowText;
    else
        ring.label = leftText.isEmpty() ? S::budget_money_left() : leftText;
    const double amount = std::abs(left);
    ring.amount = formatMoney(amount, {.keepInt = amount != 0.0});
    return ring;
}

double budgetCardSpent(const BudgetSetV2 &set)
{
    const UserBudget *full = set.getFullBudget();
    if (!full)
        return 0.0;
    const auto sums = BudgetSetV2::getLimitAndUsedOfCategory(set.budgets());
    // With a limit of 3000 over category limits of 2000 the whole-book spending counts; with equal
    // sums, or no limit stored, the category spending does.
    return full->money.value_or(0) > sums.first ? full->used : sums.second;
}

QString budgetCardLine(const BudgetSetV2 &set)
{
    const UserBudget *full = set.getFullBudget();
    if (!full)
        return S::budget_not_set();
    QString line = S::budget_total_prefix() + u':' + formatMoney(full->money.value_or(0));
    const double spent = budgetCardSpent(set);
    if (spent > 0)
        line += QStringLiteral(" | ") + S::budget_total_spend_prefix() + u':' + formatMoney(spent);
    return line;
}

std::optional<QString> budgetCardDateLine(const std::optional<BookConfig> &config, const DateFilter &filter)
{
    // A month of 0 or less marks a filter without a month.
    if (!config || !config->isCustomMonth() || filter.month() <= 0)
        return std::nullopt;
    return S::date() + u':' + BookConfig::getRangDisplay(config, filter.year(), filter.month());
}

double budgetCategoryLimit(const BudgetSetV2 &set)
{
    return set.getFullBudget() ? BudgetSetV2::getLimitAndUsedOfCategory(set.budgets()).first : 0.0;
}

QString budgetRowSubtitle(const UserBudget &budget)
{
    QString text = S::budget_total_prefix() + u':' + formatMoney(budget.money.value_or(0));
    if (budget.count >= 1)
        text += QStringLiteral(" | %1").arg(budget.count) + S::budget_count_suffix();
    return text;
}

QString budgetPageTitle(const DateFilter &filter)
{
    switch (filter.shape()) {
    case DateFilter::Shape::Month:
        return QString::number(filter.month()) + S::budget_month();
    case DateFilter::Shape::Year:
        return QString::number(filter.year()) + S::budget_year();
    default:
        return S::budget_manage_title();
    }
}
