/*
 * Loads one category's bills for a period and counts them into rows per category. refresh reads,
 * sorts, groups and counts on the lane's thread, shows that result, and then asks the server if
 * needed, storing its answer before passing it on. m_generation numbers the loads and is compared
 * before each call of the view, so an overtaken load stays silent. readBills and categoryRowsOf
 * use no presenter state, which is what lets them run off the window's thread.
 */
#include "core/stat/category_stat_presenter.h"

#include "core/bean/bill_stat_item.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"

#include <QPointer>

#include <algorithm>
#include <numeric>
#include <vector>

// The view is a plain pointer, not owned and not tested for null before use, so it must outlive
// the loads that report to it.
CategoryStatPresenterImpl::CategoryStatPresenterImpl(CategoryStatView *view, QObject *parent)
    : QObject(parent), m_view(view)
{
}

QString CategoryStatPresenterImpl::refreshKey(qint64 categoryId, const DateFilter &filter)
{
    return ThrottleKeys::categoryStatistics(categoryId, filter.getValue());
}

QCoro::Task<void> CategoryStatPresenterImpl::refresh(DateFilter filter, Category category, bool force)
{
    const quint64 generation = ++m_generation;
    QPointer guard(this);
    // Read once, so the device read and the server request concern the same user even if the login
    // changes during a wait.
    const QString userId = CurrentUser::id();
    const qint64 categoryId = category.id.value_or(-1);
    // Read, grouped as the page groups them and counted by category on a reading thread.
    struct Grouped
    {
        std::shared_ptr<AbsRangeBillList> grouping;
        CategoryRows rows;
    };
    // Only a month is grouped by day; any other shape of filter is grouped by month.
    const bool byDay = filter.shape() == DateFilter::Shape::Month;
    // The time range is worked out while the lambda is made, on the calling thread. The lambda
    // holds copies only and does not touch the presenter.
    auto reading = m_reads.run<Grouped>(
        [userId, category, byDay, range = BookConfig::getTimeRangeByDateFilter(filter, std::nullopt)](const ReadStop &) {
            Grouped out;
            if (byDay)
                out.grouping = std::make_shared<RangeBillListDay>();
            else
                out.grouping = std::make_shared<RangeBillListMonth>();
            out.grouping->refresh(readBills(userId, category, range));
            // Counted from the grouping's own list, after refresh has filled it, so the rows
            // follow the order of the bills shown.
            out.rows = categoryRowsOf(out.grouping->bills());
            return out;
        });
    std::optional<Grouped> local = co_await reading;
    if (!guard || !local || generation != m_generation)
        co_return;
    const QString key = refreshKey(categoryId, filter);
    // Must be decided before the next call moves the grouping away. With bills on the device and a
    // stamp 23 hours old, an unforced load ends with the device's bills; at 25 hours the server is
    // asked too.
    const bool askServer = force || local->grouping->isEmpty() || isExpired(key, kRefreshIntervalMs);
    m_view->onGetGrouped(std::move(local->grouping), std::move(local->rows), !askServer);
    if (!askServer)
        co_return;

    APIResult result;
    if (category.isParent()) {
        APIResult reply = co_await BillAPI::listByParentCategory(userId, categoryId, filter, std::nullopt);
        result = std::move(reply);
    } else {
        APIResult reply = co_await BillAPI::listByCategory(userId, categoryId, filter, std::nullopt);
        result = std::move(reply);
    }
    const QList<Bill> *bills = result.isSuccess() ? result.dataAs<QList<Bill>>() : nullptr;
    std::optional<QList<Bill>> answer = bills ? std::optional<QList<Bill>>(*bills) : std::nullopt;
    // An empty list from the server is still an answer and is stamped. A failed request leaves the
    // stamp as it was and later gives the view no list.
    if (answer) {
        // Rows waiting for upload are never overwritten; rows the server left out stay.
        BillDao().saveAll(*answer);
        recordExpire(key);
    }
    // Since the device's bills were shown only locals have been used, so the storing above also
    // works when the presenter is gone.
    if (!guard || generation != m_generation)
        co_return;
    m_view->onGetData(std::move(answer), true);
}

QList<Bill> CategoryStatPresenterImpl::readBills(const QString &userId, const Category &category,
                                                 const TimeRangeInSec &range)
{
    const BillDao dao;
    const qint64 bookId = category.bookId.value_or(-1);
    const QList<qint64> family = dao.categoryFamily(userId, category.id.value_or(-1), true);
    // Category after category, each newest first; put newest first with the bills of one
    // second kept in that order, each bill moved only once.
    QList<Bill> bills = dao.listByCategories(userId, bookId, family, range);
    std::vector<qsizetype> order(size_t(bills.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not bills. Times 50, 40 from the category and 50, 45 from a sub-category
    // give the order 0, 2, 3, 1: the equal 50s keep their places. A bill without a time counts as
    // 0 and goes last.
    std::stable_sort(order.begin(), order.end(), [&bills](qsizetype a, qsizetype b) {
        return bills.at(a).time.value_or(0) > bills.at(b).time.value_or(0);
    });
    QList<Bill> sorted;
    sorted.reserve(bills.size());
    // Moving starts only after the sort, which reads the bills' times. Each position occurs once,
    // so no emptied bill is moved again.
    for (const qsizetype i : order)
        sorted.append(std::move(bills[i]));
    return sorted;
}

QCoro::Task<std::optional<QList<Bill>>> CategoryStatPresenterImpl::readLocal(QString userId, Category category,
                                                                            TimeRangeInSec range, ReadLane &lane)
{
    // The lane is taken by reference, so the caller must keep it alive until the read has ended.
    auto reading = lane.run<QList<Bill>>(
        [userId, category, range](const ReadStop &) { return readBills(userId, category, range); });
    co_return co_await reading;
}

CategoryRows categoryRowsOf(const QList<Bill> &bills)
{
    CategoryRows out;
    // Maps a category id to its place in out.rows. A place stays right when the list grows, where
    // a pointer might not. Bills of categories 7, 3, 7 give two rows, 7 then 3, the first counting
    // two bills.
    QHash<qint64, qsizetype> index;
    for (const Bill &bill : bills) {
        const BillStatItem item = BillStatItem::fromBill(bill);
        double spend = 0;
        double income = 0;
        double baoxiaoIncome = 0;
        switch (bill.type.value_or(-1)) {
        case Bill::SPEND:
        case Bill::INTEREST_EXPENSE:
            // A negative amount counts as 0. A refund surplus raises only the income count; its
            // amount enters no row.
            spend = std::max(0.0, item.spend);
            if (item.refundSurplus > 0)
                ++out.incomeCount;
            break;
        case Bill::INCOME:
        case Bill::INTEREST_INCOME:
            income = std::max(0.0, item.income);
            break;
        case Bill::BAOXIAO:
            // What remains is the spending side. A surplus only raises the income count: with 0
            // remaining and a surplus of 8 the bill is counted there but gets no row.
            spend = std::max(0.0, item.baoxiaoRemain);
            baoxiaoIncome = std::max(0.0, item.baoxiaoSurplus);
            if (baoxiaoIncome > 0)
                ++out.incomeCount;
            break;
        default:
            break;
        }
        if (spend > 0)
            ++out.spendCount;
        if (income > 0)
            ++out.incomeCount;
        if (!(spend > 0) && !(income > 0))
            continue;
        // The bill's own cateid wins over the id of its attached category. Bills with neither
        // share the row of id 0.
        const qint64 id = bill.cateid.value_or(bill.category ? bill.category->id.value_or(0) : 0);
        auto it = index.constFind(id);
        qsizetype at;
        if (it == index.constEnd()) {
            CategoryStat row;
            if (bill.category) {
                row.category = bill.category;
            } else {
                Category c;
                c.id = id;
                // Without an attached category the row's first bill decides the type, 0 for
                // spending and 1 for income; later bills do not change it.
                c.type = spend > 0 ? 0 : 1;
                row.category = c;
            }
            out.rows.append(std::move(row));
            at = out.rows.size() - 1;
            index.insert(id, at);
        } else {
            at = *it;
        }
        // Taken only after a possible append, which could have moved the rows and left an earlier
        // reference dangling.
        CategoryStat &row = out.rows[at];
        if (spend > 0)
            row.addSpend(spend);
        if (income > 0)
            row.addIncome(income);
        row.addCount();
    }
    return out;
}
