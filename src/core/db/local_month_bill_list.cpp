#include "core/db/local_month_bill_list.h"

#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"

std::optional<MonthBillList> LocalMonthBillList::load(const QString &userId, const Book &book, const DateFilter &month,
                                                      bool withBudget, DbError *error)
{
    std::optional<Rows> rows = read(userId, book, month.year(), month.month(), withBudget, error);
    return rows ? build(std::move(*rows), error) : std::nullopt;
}

std::optional<LocalMonthBillList::Rows> LocalMonthBillList::read(const QString &userId, const Book &book, int year,
                                                                 int month, bool withBudget, DbError *error)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    Rows rows;
    rows.year = year;
    rows.month = month;
    DbError local;
    rows.bills = BillDao().listByMonth(userId, book, filter, true, &local);
    // The budget listing counts the month's bills for the used amounts: they are the list's.
    if (withBudget && !local)
        rows.budgets = UserBudgetDao().listRows(userId, book, filter, &local);
    if (local.passTo(error))
        return std::nullopt;
    return rows;
}

std::optional<MonthBillList> LocalMonthBillList::build(Rows rows, DbError *error)
{
    if (!rows.budgets)
        return MonthBillList::fromLocal(rows.year, rows.month, std::move(rows.bills));
    DbError local;
    BudgetStat stat = UserBudgetDao().withUse(std::move(*rows.budgets), std::move(rows.bills), &local);
    if (local.passTo(error))
        return std::nullopt;
    return MonthBillList::fromLocal(rows.year, rows.month, std::move(stat.bills), std::move(stat.list));
}
