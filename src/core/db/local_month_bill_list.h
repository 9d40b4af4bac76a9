#pragma once

#include "core/bean/billlist/month_bill_list.h"
#include "core/db/base_dao.h"

class Book;
class DateFilter;

// The home page's month as the local tables hold it.
class LocalMonthBillList
{
public:
    // The book's bills of the month (by its period setting) grouped by day with their sums
    // and, withBudget, the month's budgets with their used amounts, ordered for display.
    // None when the tables cannot be read. Runs on any thread, a reading thread included (the
    // sums of a bill in another currency take that thread's base currency).
    static std::optional<MonthBillList> load(const QString &userId, const Book &book, int year, int month,
                                             bool withBudget, DbError *error = nullptr);
    static std::optional<MonthBillList> load(const QString &userId, const Book &book, const DateFilter &month,
                                             bool withBudget, DbError *error = nullptr);
    // How many months load has read since the program started (tests and benchmarks).
    static quint64 loads();
};
