#pragma once

#include "core/bean/budget/budget_stat.h"
#include "core/bean/budget/user_budget.h"
#include "core/db/base_dao.h"

class Book;
class DateFilter;

// The budgets of each book and period as the server last sent them (table user_budget), with
// the amounts used, computed from the period's bills. A period is a budget's type and period
// text as a date filter gives them. The default book's (-1) budgets belong to a user; another
// book's budgets are the book's, whoever stored them.
class UserBudgetDao : public BaseDao<UserBudget>
{
public:
    QString getTableName() const override { return QStringLiteral("user_budget"); }
    QString getPKName() const override { return QStringLiteral("budgetid"); }

    // The book's budgets of the period with their used amounts and bill counts (the
    // whole-book budget first, in the stored order), and with withBills the period's bills. A
    // category budget whose category is gone from the category table is left out.
    //
    // A bill counts for the budget of its category and, when that is a second-level category,
    // for its parent's budget too: spending, interest and reimbursement bills with their spend
    // (net of refunds), the part of a reimbursement that was not covered, and the fee; for the
    // whole book also the fees of transfers and repayments. Bills kept out of budgets add no
    // amount but still count. Without the bills the amounts are summed in SQL (see
    // BillDao::sumGroups): a year's budgets need not read the year's bills.
    BudgetStat listByDateFilter(const QString &userId, const Book &book, const DateFilter &date,
                                DbError *error = nullptr, bool withBills = false) const;
    // The book's budgets of the period as stored, in the order of listByDateFilter, without their
    // use: a reading thread reads them with the period's bills, and withUse adds the use on the
    // window's thread (the split of a bill in another currency asks for the base currency).
    QList<UserBudget> listRows(const QString &userId, const Book &book, const DateFilter &date,
                               DbError *error = nullptr) const;
    // listByDateFilter with the bills, of rows and bills read already.
    BudgetStat withUse(QList<UserBudget> rows, QList<Bill> bills, DbError *error = nullptr) const;
    // Sets the used amount and bill count of a category budget of the current book: the
    // period's bills of the category and of its second-level categories.
    bool loadCateBudgetStat(const QString &userId, const DateFilter &date, UserBudget &budget,
                            DbError *error = nullptr) const;
    // Replaces a book's budgets of the period with the list (none: no budgets) and stores the
    // categories they carry, in one transaction. For the default book only the user's budgets
    // are replaced.
    bool saveBudgetList(const QString &userId, qint64 bookId, const DateFilter &date,
                        const std::optional<QList<UserBudget>> &budgets, DbError *error = nullptr) const;
};
