#pragma once

#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/budget/user_budget.h"

#include <QStringList>

// Budgets for the tests of budget sets.
namespace BudgetFixtures {

// A category budget of a month; a parent id above 0 makes the category a child.
inline UserBudget categoryBudget(qint64 cateid, double money, qint64 parentId = -1, double used = 0)
{
    Category c;
    c.id = cateid;
    c.name = QStringLiteral("category %1").arg(cateid);
    c.type = 0;
    c.parentid = parentId;
    c.level = parentId > 0 ? 2 : 1;
    UserBudget b = UserBudget::newCategoryBudget(QStringLiteral("u1"), 5, UserBudget::TYPE_MONTH,
                                                 QStringLiteral("2025,3"), money, c, used, 0);
    b.budgetId = 1000 + cateid;
    return b;
}

inline UserBudget fullBudget(double money)
{
    UserBudget b(5, UserBudget::FLAG_FULL, money, UserBudget::TYPE_MONTH, QStringLiteral("2025,3"),
                 QStringLiteral("u1"));
    b.budgetId = 1000;
    return b;
}

// A set as text: "full type typeinfo:money" for the whole-book budget, then "cateid:money"
// with "+" for a parent with child budgets and "." for the last child.
inline QString budgetRows(const BudgetSetV2 &set)
{
    QStringList parts;
    for (const UserBudget &b : set.budgets()) {
        if (b.isFull())
            parts << QStringLiteral("full %1 %2:%3")
                         .arg(b.type.value_or(0))
                         .arg(b.typeinfo.value_or(QStringLiteral("-")))
                         .arg(b.money.value_or(0));
        else
            parts << QStringLiteral("%1:%2%3%4")
                         .arg(b.cateid.value_or(0))
                         .arg(b.money.value_or(0))
                         .arg(b.hasSub ? QStringLiteral("+") : QString())
                         .arg(b.isLastSub ? QStringLiteral(".") : QString());
    }
    return parts.join(u' ');
}

} // namespace BudgetFixtures
