#include "core/db/local_month_bill_list.h"

#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"

std::optional<MonthBillList> LocalMonthBillList::load(const QString &userId, const Book &book, const DateFilter &month,
                                                      bool withBudget, DbError *error)
{
    DbError local;
    if (withBudget) {
        // The budget listing reads the month's bills for the used amounts: they are the list's.
        BudgetStat stat = UserBudgetDao().listByDateFilter(userId, book, month, &local);
        if (local.passTo(error))
            return std::nullopt;
        return MonthBillList::fromLocal(month.year(), month.month(), std::move(stat.bills), std::move(stat.list));
    }
    QList<Bill> bills = BillDao().listByMonth(userId, book, month, true, &local);
    if (local.passTo(error))
        return std::nullopt;
    return MonthBillList::fromLocal(month.year(), month.month(), std::move(bills));
}
