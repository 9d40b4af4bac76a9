/*
 * Builds a month's bill list from the local tables or from a server reply, and edits it bill by
 * bill. Both factories go through the constructor into refresh, which hands the bills to dayList;
 * rows and totals are then read from there. The budgets and the sync result are set on the
 * finished object. refresh replaces the month and the bills but not those two, so a caller that
 * moves an object to another month sets them itself.
 */
#include "core/bean/billlist/month_bill_list.h"

#include "core/bean/filter/date_filter.h"

namespace {

// The budgets ordered for the month: a whole-book budget that the ordering makes from category
// budgets gets the month as its period, or no period when no month is named.
BudgetSetV2 monthBudgets(QList<UserBudget> list, std::optional<int> year, std::optional<int> month)
{
    BudgetSetV2 set;
    // A month filter needs both parts, so a missing year or a month of 0 orders the budgets
    // without a period.
    if (!year || !month || *year < 1 || *month < 1) {
        set.refresh(std::move(list), nullptr);
        return set;
    }
    DateFilter filter;
    filter.setMonthFilter(*year, *month, false);
    set.refresh(std::move(list), &filter);
    return set;
}

} // namespace

MonthBillList::MonthBillList(std::optional<int> year, std::optional<int> month, QList<Bill> bills)
{
    refresh(std::move(bills), year, month);
}

void MonthBillList::refresh(QList<Bill> bills, std::optional<int> y, std::optional<int> m)
{
    year = y;
    month = m;
    dayList.refresh(std::move(bills));
}

bool MonthBillList::append(const Bill &bill)
{
    dayList.append({bill});
    return true;
}

bool MonthBillList::update(const Bill &bill)
{
    return dayList.update(bill);
}

bool MonthBillList::remove(const Bill &bill)
{
    return dayList.remove(bill);
}

MonthBillList::Item MonthBillList::item(qsizetype index) const
{
    // Bill rows are tried first; an index without a bill is looked up as a day header. The row is
    // a pointer, so fetch it again after a change that regroups the list.
    if (const Bill *bill = dayList.billAt(index))
        return bill;
    return dayList.dayGroupAt(index);
}

MonthBillList MonthBillList::fromLocal(int year, int month, QList<Bill> bills, std::optional<QList<UserBudget>> budgets)
{
    MonthBillList list(year, month, std::move(bills));
    // No list leaves the budgets unset, while an empty list gives an empty set; hasBudget() is
    // false for both.
    if (budgets)
        list.budgets = monthBudgets(std::move(*budgets), year, month);
    return list;
}

std::optional<MonthBillList> MonthBillList::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "MonthBillList");
    std::optional<QList<UserBudget>> budgetList;
    if (!r.isNone(QStringLiteral("budgets")))
        budgetList = r.recordList<UserBudget>(QStringLiteral("budgets"));
    const std::optional<int> year = r.int32(QStringLiteral("year"));
    const std::optional<int> month = r.int32(QStringLiteral("month"));

    QList<Bill> bills;
    if (const auto list = r.list(QStringLiteral("list"))) {
        bills.reserve(list->size());
        for (const QJsonValue &value : *list) {
            if (!value.isObject())
                continue;
            ReadError billError;
            auto bill = Bill::fromJson(value.toObject(), &billError);
            // A bill that cannot be read fails the whole reply, so the remaining entries are not
            // worth reading. A bill that comes back empty without an error is just left out.
            if (billError) {
                r.fail(QStringLiteral("list"), billError.message());
                break;
            }
            if (bill)
                bills.append(std::move(*bill));
        }
    }

    std::optional<SyncDataAll> syncResult = r.record<SyncDataAll>(QStringLiteral("sync_result"));

    if (r.failed()) {
        r.report(error);
        return std::nullopt;
    }
    MonthBillList out(year, month, std::move(bills));
    out.syncResult = std::move(syncResult);
    if (budgetList)
        out.budgets = monthBudgets(std::move(*budgetList), year, month);
    return out;
}

JsonMap MonthBillList::toJson() const
{
    QVariantList list;
    list.reserve(dayList.bills().size());
    for (const Bill &bill : dayList.bills())
        list.append(QVariant::fromValue(bill.toJson()));
    JsonMap m;
    m.insert(QStringLiteral("year"), year);
    m.insert(QStringLiteral("month"), month);
    m.insert(QStringLiteral("list"), list);
    // The key is written even without a sync result, then with an invalid QVariant.
    m.insert(QStringLiteral("sync_result"), syncResult ? QVariant::fromValue(syncResult->toJson()) : QVariant());
    return m;
}
