#include "core/db/user_budget_dao.h"

#include "core/bean/bill_stat_item.h"
#include "core/bean/book.h"
#include "core/bean/book_config.h"
#include "core/bean/current_book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"

#include <QHash>
#include <QSet>

namespace {

// The condition on a book's budgets of one period.
std::pair<QStringList, QVariantList> periodScope(const QString &userId, qint64 bookId, const DateFilter &date)
{
    const int type = UserBudget::buildTypeByFilter(date);
    const std::optional<QString> typeInfo = UserBudget::buildTypeInfo(date);
    const QVariant info = typeInfo ? QVariant(*typeInfo) : QVariant();
    if (bookId == Book::DEFAULT_BOOK_ID)
        return {
            {QStringLiteral("userid"), QStringLiteral("bookid"), QStringLiteral("type"), QStringLiteral("typeinfo")},
            {userId, bookId, type, info}};
    return {{QStringLiteral("bookid"), QStringLiteral("type"), QStringLiteral("typeinfo")}, {bookId, type, info}};
}

// What a bill takes of a category budget: its counted spend, the uncovered part of a
// reimbursement and its fee.
double categoryUse(const BillStatItem &item)
{
    return item.spend + item.baoxiaoRemain + item.fee;
}

// What the period's bills used, by category and for the whole book.
struct BudgetUse
{
    QHash<qint64, BudgetUsed> byCategory;
    double total = 0;

    // count bills of the category that use amount (a group of plain bills: their sum, every
    // amount above 0 or none).
    void add(const Category *category, const std::optional<qint64> &cateid, double amount, int count)
    {
        QList<qint64> keys;
        if (category && category->level == 2 && category->parentid.value_or(0) >= 1)
            keys = {*category->parentid, category->id.value_or(cateid.value_or(0))};
        else
            keys = {cateid.value_or(0)};
        for (const qint64 key : std::as_const(keys)) {
            BudgetUsed &used = byCategory[key];
            if (amount > 0)
                used.addUsed(amount);
            used.count += count;
        }
        if (amount > 0)
            total += amount;
    }

    void add(const Bill &bill)
    {
        const BillStatItem item = BillStatItem::fromBill2(bill, true);
        const int type = bill.type.value_or(-1);
        if (Bill::isAllTransfer(type)) {
            total += item.fee > 0 ? item.fee : 0;
            return;
        }
        if (type != Bill::SPEND && type != Bill::INTEREST_EXPENSE && type != Bill::BAOXIAO)
            return;
        add(bill.category ? &*bill.category : nullptr, bill.cateid, categoryUse(item), 1);
    }

    // Plain bills: a spending's amount is its use, a reimbursement not yet reimbursed uses
    // nothing, transfers have no fee.
    void add(const BillDao::SumGroup &group, const Category *category)
    {
        const int type = group.type.value_or(-1);
        if (type == Bill::SPEND || type == Bill::INTEREST_EXPENSE)
            add(category, group.cateid, group.money, group.count);
        else if (type == Bill::BAOXIAO)
            add(category, group.cateid, 0, group.count);
    }
};

// The use of the book's bills of the period, summed in SQL: plain bills by group, the others
// read whole. False when the tables cannot be read.
bool sumUse(const QString &userId, const Book &book, const DateFilter &date, BudgetUse &use, DbError *error)
{
    const BillDao dao;
    DbError local;
    // The bills that stand alone come with the groups, from the same rows of the index.
    QList<Bill> bills;
    const QList<BillDao::SumGroup> groups = dao.sumGroups(
        userId, book.bookid.value_or(Book::DEFAULT_BOOK_ID), BookConfig::getTimeRangeByDateFilter(date, book.config),
        {}, &local, &bills);
    if (local.passTo(error))
        return false;
    QSet<qint64> categoryIds;
    for (const BillDao::SumGroup &group : groups) {
        if (group.wholeBillId <= 0 && group.cateid.value_or(0) != 0)
            categoryIds.insert(*group.cateid);
    }
    QHash<qint64, Category> categories;
    if (!dao.attachCategories(bills, error, std::move(categoryIds), &categories))
        return false;
    for (const BillDao::SumGroup &group : groups) {
        if (group.wholeBillId > 0)
            continue;
        const auto category = group.cateid ? categories.constFind(*group.cateid) : categories.constEnd();
        use.add(group, category != categories.constEnd() ? &*category : nullptr);
    }
    for (const Bill &bill : bills)
        use.add(bill);
    return true;
}

// The budgets of the rows with the use (the whole-book budget first, in the stored order); a
// category budget whose category is gone from the category table is left out.
bool applyUse(const QList<UserBudget> &rows, const BudgetUse &use, QList<UserBudget> &out, DbError *error)
{
    const CategoryDao categoryDao;
    qsizetype fullIndex = -1;
    for (UserBudget budget : rows) {
        if (budget.isFull()) {
            fullIndex = out.size();
            out.append(std::move(budget));
            continue;
        }
        if (!budget.isCategory())
            continue;
        const BudgetUsed used = use.byCategory.value(budget.cateid.value_or(0));
        budget.setUseData(used.used, used.count);
        if (!budget.category && budget.cateid) {
            DbError local;
            budget.category = categoryDao.findById(*budget.cateid, &local);
            if (local.passTo(error))
                return false;
        }
        if (budget.category)
            out.append(std::move(budget));
    }
    if (fullIndex >= 0)
        out[fullIndex].used = use.total;
    return true;
}

} // namespace

QList<UserBudget> UserBudgetDao::listRows(const QString &userId, const Book &book, const DateFilter &date,
                                          DbError *error) const
{
    const auto [wheres, args] = periodScope(userId, book.bookid.value_or(Book::DEFAULT_BOOK_ID), date);
    ListOptions options;
    // The server's order: budgets saved together (one creation time) by their ids.
    options.orderCols = {{QStringLiteral("flag"), true},
                         {QStringLiteral("sort"), true},
                         {QStringLiteral("createtime"), true},
                         {QStringLiteral("budgetid"), true}};
    return listAll(wheres, args, options, error);
}

BudgetStat UserBudgetDao::listByDateFilter(const QString &userId, const Book &book, const DateFilter &date,
                                           DbError *error, bool withBills) const
{
    DbError local;
    if (withBills) {
        QList<Bill> bills = BillDao().listByMonth(userId, book, date, true, &local);
        QList<UserBudget> rows = local ? QList<UserBudget>() : listRows(userId, book, date, &local);
        if (local.passTo(error))
            return {};
        return withUse(std::move(rows), std::move(bills), error);
    }
    BudgetUse use;
    sumUse(userId, book, date, use, &local);
    QList<UserBudget> rows = local ? QList<UserBudget>() : listRows(userId, book, date, &local);
    if (local.passTo(error))
        return {};
    BudgetStat stat;
    if (!applyUse(rows, use, stat.list, error))
        return {};
    return stat;
}

BudgetStat UserBudgetDao::withUse(QList<UserBudget> rows, QList<Bill> bills, DbError *error) const
{
    BudgetUse use;
    for (const Bill &bill : std::as_const(bills))
        use.add(bill);
    BudgetStat stat;
    if (!applyUse(rows, use, stat.list, error))
        return {};
    stat.bills = std::move(bills);
    return stat;
}

bool UserBudgetDao::loadCateBudgetStat(const QString &userId, const DateFilter &date, UserBudget &budget,
                                       DbError *error) const
{
    const std::optional<Book> &book = CurrentBook::book();
    DbError local;
    const QList<Bill> bills = BillDao().listByCategory(userId, CurrentBook::id(), budget.cateid.value_or(0), date,
                                                       book ? book->config : std::nullopt, true, &local);
    if (local.passTo(error))
        return false;
    double used = 0;
    for (const Bill &bill : bills)
        used += categoryUse(BillStatItem::fromBill2(bill, true));
    budget.setUseData(used, int(bills.size()));
    return true;
}

bool UserBudgetDao::saveBudgetList(const QString &userId, qint64 bookId, const DateFilter &date,
                                   const std::optional<QList<UserBudget>> &budgets, DbError *error) const
{
    const auto [wheres, args] = periodScope(userId, bookId, date);
    const QList<UserBudget> list = budgets.value_or(QList<UserBudget>());
    QList<Category> categories;
    for (const UserBudget &budget : list) {
        if (budget.category)
            categories.append(*budget.category);
    }
    return runInTransaction(
        [&] { return replaceAll(wheres, args, list, true, error) && CategoryDao().saveAll(categories, error); }, error);
}
