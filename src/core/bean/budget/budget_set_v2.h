#pragma once

#include "core/bean/budget/user_budget.h"
#include "core/mvp/mvp.h"

#include <QList>

class DateFilter;

// The budgets of one period in display order: the whole-book budget, then each parent
// category's budget followed by its children's, then child budgets whose parent has none.
// Ordering keeps the limits consistent: a parent's limit is at least the sum of its
// children's, the whole-book limit at least the sum of the category limits.
class BudgetSetV2
{
public:
    const QList<UserBudget> &budgets() const { return m_budgets; }
    bool isEmpty() const { return m_budgets.isEmpty(); }

    // Replaces the budgets and orders them. The filter is the period of a whole-book budget
    // that the ordering may have to make (none: no period).
    void refresh(QList<UserBudget> list, const DateFilter *filter);
    // The first whole-book budget; none when there is none.
    const UserBudget *getFullBudget() const;

    // Sums of the limits (first) and used amounts (second) of the category budgets that stand
    // for themselves: parents' budgets, and children's whose parent has no budget in the list.
    static Pair<double, double> getLimitAndUsedOfCategory(const QList<UserBudget> &list);

    // Sets a category budget with the limit: replaces the limit and used amount of the set's
    // budget of that category, removes it for a limit of 0 or less, or adds the budget; then
    // orders the set. False for a budget that is not a category budget with a category.
    bool addCategory(UserBudget budget, double limit, const DateFilter *filter);
    // Sets the whole-book limit, raised to the sum of the category limits; a set without a
    // whole-book budget takes the budget at its front first. False for any other budget.
    bool addFull(const UserBudget &budget, double limit);

private:
    void setup(const DateFilter *filter);

    QList<UserBudget> m_budgets;
};
