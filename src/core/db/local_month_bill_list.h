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
    // None when the tables cannot be read.
    static std::optional<MonthBillList> load(const QString &userId, const Book &book, const DateFilter &month,
                                             bool withBudget, DbError *error = nullptr);

    // What load reads of the tables: the month's bills and, withBudget, its budget rows. read
    // runs on any thread (a reading thread included); build makes the month of them on the
    // window's thread (the sums of a bill in another currency ask for the base currency).
    struct Rows
    {
        int year = 0;
        int month = 0;
        QList<Bill> bills;
        std::optional<QList<UserBudget>> budgets;
    };
    static std::optional<Rows> read(const QString &userId, const Book &book, int year, int month, bool withBudget,
                                    DbError *error = nullptr);
    static std::optional<MonthBillList> build(Rows rows, DbError *error = nullptr);
};
