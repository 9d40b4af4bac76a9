#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/sync_data.h"

#include <optional>
#include <variant>

// One month of the current book's bills as the home page shows them: grouped by day with the
// sums of each day and of the month, the month's budgets when they are shown, and, for a month
// that came from the server, the server's answer to the pending changes the request carried.
class MonthBillList
{
public:
    // A row of the list: a day header or a bill.
    using Item = std::variant<const BillGroupDay *, const Bill *>;

    explicit MonthBillList(std::optional<int> year = std::nullopt, std::optional<int> month = std::nullopt,
                           QList<Bill> bills = {});

    std::optional<int> year;
    std::optional<int> month;
    std::optional<SyncDataAll> syncResult;
    std::optional<BudgetSetV2> budgets;
    RangeBillListDay dayList;

    // Reads the data object of the month-list reply: "year", "month", "list" (bill objects;
    // entries of another kind are left out), "sync_result" and "budgets". The budgets are
    // ordered for the reply's month. None, with the error set, when a value cannot be read.
    static std::optional<MonthBillList> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "year", "month", "list", "sync_result" in the form fromJson reads; the budgets are not
    // written.
    JsonMap toJson() const;

    // The month as read from the local tables: its bills and, when the budget card is on, its
    // budgets as the budget table lists them (none: no budgets shown), ordered for the month.
    static MonthBillList fromLocal(int year, int month, QList<Bill> bills,
                                   std::optional<QList<UserBudget>> budgets = std::nullopt);

    // Sets the month and regroups the bills, newest first.
    void refresh(QList<Bill> bills, std::optional<int> year, std::optional<int> month);
    // Adds a bill and regroups. The caller adds only bills of the list's month.
    bool append(const Bill &bill);
    // Replaces the bill with the same id and regroups; false when the list does not hold it.
    bool update(const Bill &bill);
    // Removes the bill with the same id and regroups; false when the list does not hold it.
    bool remove(const Bill &bill);

    qsizetype size() const { return dayList.size(); }
    bool isEmpty() const { return dayList.isEmpty(); }
    Item item(qsizetype index) const;

    double totalSpend() const { return dayList.total().totalSpend(); }
    double totalIncome() const { return dayList.total().totalIncome(); }
    // The month's balance.
    double getYuE() const { return dayList.total().jieYu(); }
    bool hasBudget() const { return budgets && !budgets->isEmpty(); }
};
