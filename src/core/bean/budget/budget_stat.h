#pragma once

#include "core/bean/bill.h"
#include "core/bean/budget/user_budget.h"

#include <QList>

// A period's budgets, in the order of their source, with the period's bills.
class BudgetStat
{
public:
    QList<UserBudget> list;
    QList<Bill> bills;
};

// The amount and the number of bills counted for one budget while usage is summed up.
class BudgetUsed
{
public:
    double used = 0.0;
    int count = 0;

    void addUsed(double amount) { used += amount; }
    void addCount() { ++count; }
};
