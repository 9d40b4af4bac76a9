#include "core/db/local_month_bill_list.h"

#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"

#include <atomic>

namespace {
std::atomic<quint64> g_loads{0};
} // namespace

quint64 LocalMonthBillList::loads()
{
    return g_loads.load();
}

std::optional<MonthBillList> LocalMonthBillList::load(const QString &userId, const Book &book, const DateFilter &month,
                                                      bool withBudget, DbError *error)
{
    return load(userId, book, month.year(), month.month(), withBudget, error);
}

std::optional<MonthBillList> LocalMonthBillList::load(const QString &userId, const Book &book, int year, int month,
                                                      bool withBudget, DbError *error)
{
    ++g_loads;
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    DbError local;
    // The rows' columns only: the month's list, sums and budgets use no other; what acts on a
    // row reads its bill whole.
    QList<Bill> bills = BillDao().listByMonth(userId, book, filter, true, &local, BillDao::Columns::Row);
    // The budget listing counts the month's bills for the used amounts: they are the list's.
    if (!withBudget) {
        if (local.passTo(error))
            return std::nullopt;
        return MonthBillList::fromLocal(year, month, std::move(bills));
    }
    QList<UserBudget> budgets = local ? QList<UserBudget>() : UserBudgetDao().listRows(userId, book, filter, &local);
    BudgetStat stat = local ? BudgetStat() : UserBudgetDao().withUse(std::move(budgets), std::move(bills), &local);
    if (local.passTo(error))
        return std::nullopt;
    return MonthBillList::fromLocal(year, month, std::move(stat.bills), std::move(stat.list));
}
