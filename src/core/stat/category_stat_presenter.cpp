#include "core/stat/category_stat_presenter.h"

#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"
#include "core/stat/sliced_read.h"

#include <QPointer>

#include <algorithm>
#include <numeric>
#include <vector>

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
    const QString userId = CurrentUser::id();
    const qint64 categoryId = category.id.value_or(-1);
    auto reading = readLocal(userId, category, BookConfig::getTimeRangeByDateFilter(filter, std::nullopt),
                             [guard, generation] { return !guard || generation != guard->m_generation; });
    std::optional<QList<Bill>> local = co_await reading;
    if (!guard || !local || generation != m_generation)
        co_return;
    const QString key = refreshKey(categoryId, filter);
    const bool askServer = force || local->isEmpty() || isExpired(key, kRefreshIntervalMs);
    // Handed over whole: the page groups the bills where they are.
    m_view->onGetData(std::move(local), !askServer);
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
    if (answer) {
        // Rows waiting for upload are never overwritten; rows the server left out stay.
        BillDao().saveAll(*answer);
        recordExpire(key);
    }
    if (!guard || generation != m_generation)
        co_return;
    m_view->onGetData(std::move(answer), true);
}

QCoro::Task<std::optional<QList<Bill>>> CategoryStatPresenterImpl::readLocal(QString userId, Category category,
                                                                            TimeRangeInSec range,
                                                                            std::function<bool()> superseded)
{
    const BillDao dao;
    const qint64 bookId = category.bookId.value_or(-1);
    const QList<qint64> family = dao.categoryFamily(userId, category.id.value_or(-1), true);
    const std::optional<TimeRangeInSec> bounds = dao.categoryTimeBounds(userId, bookId, family, range);
    if (!bounds)
        co_return QList<Bill>();
    // Room for every bill at once: growing the list later would move all the bills read so far
    // in one go.
    QList<Bill> all;
    all.reserve(dao.categoryRowsAtMost(family, *bounds));
    auto walk = SlicedRead::newestFirst(
        *bounds,
        [&](const TimeRangeInSec &slice) {
            // The slice's bills category after category, each newest first; put newest first
            // with the bills of one second kept in that order, and each bill moved only once.
            QList<Bill> bills = dao.listByCategories(userId, bookId, family, slice);
            std::vector<qsizetype> order(size_t(bills.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&bills](qsizetype a, qsizetype b) {
                return bills.at(a).time.value_or(0) > bills.at(b).time.value_or(0);
            });
            for (const qsizetype i : order)
                all.append(std::move(bills[i]));
            return bills.size();
        },
        std::move(superseded), kSliceBills);
    const bool whole = co_await walk;
    if (!whole)
        co_return std::nullopt;
    co_return all;
}
