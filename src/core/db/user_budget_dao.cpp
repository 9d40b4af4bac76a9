#include "core/db/user_budget_dao.h"

#include "core/bean/bill_stat_item.h"
#include "core/bean/book.h"
#include "core/bean/current_book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"

#include <QHash>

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

} // namespace

BudgetStat UserBudgetDao::listByDateFilter(const QString &userId, const Book &book, const DateFilter &date,
                                           DbError *error) const
{
    const qint64 bookId = book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    const auto [wheres, args] = periodScope(userId, bookId, date);
    ListOptions options;
    options.orderCols = {
        {QStringLiteral("flag"), true}, {QStringLiteral("sort"), true}, {QStringLiteral("createtime"), true}};

    DbError local;
    BudgetStat stat;
    stat.bills = BillDao().listByMonth(userId, book, date, true, &local);
    const QList<UserBudget> rows = local ? QList<UserBudget>() : listAll(wheres, args, options, &local);
    if (local.passTo(error))
        return {};

    // What the period's bills used, by category and for the whole book.
    QHash<qint64, BudgetUsed> usedByCategory;
    double total = 0;
    for (const Bill &bill : std::as_const(stat.bills)) {
        const BillStatItem item = BillStatItem::fromBill2(bill, true);
        const int type = bill.type.value_or(-1);
        if (Bill::isAllTransfer(type)) {
            total += item.fee > 0 ? item.fee : 0;
            continue;
        }
        if (type != Bill::SPEND && type != Bill::INTEREST_EXPENSE && type != Bill::BAOXIAO)
            continue;
        QList<qint64> keys;
        const Category *category = bill.category ? &*bill.category : nullptr;
        if (category && category->level == 2 && category->parentid.value_or(0) >= 1)
            keys = {*category->parentid, category->id.value_or(bill.cateid.value_or(0))};
        else
            keys = {bill.cateid.value_or(0)};
        const double x = categoryUse(item);
        for (const qint64 key : std::as_const(keys)) {
            BudgetUsed &used = usedByCategory[key];
            if (x > 0)
                used.addUsed(x);
            used.addCount();
        }
        if (x > 0)
            total += x;
    }

    const CategoryDao categoryDao;
    qsizetype fullIndex = -1;
    for (UserBudget budget : rows) {
        if (budget.isFull()) {
            fullIndex = stat.list.size();
            stat.list.append(std::move(budget));
            continue;
        }
        if (!budget.isCategory())
            continue;
        const BudgetUsed used = usedByCategory.value(budget.cateid.value_or(0));
        budget.setUseData(used.used, used.count);
        if (!budget.category && budget.cateid) {
            budget.category = categoryDao.findById(*budget.cateid, &local);
            if (local.passTo(error))
                return {};
        }
        if (budget.category)
            stat.list.append(std::move(budget));
    }
    if (fullIndex >= 0)
        stat.list[fullIndex].used = total;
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
