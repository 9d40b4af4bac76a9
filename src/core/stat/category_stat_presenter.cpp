#include "core/stat/category_stat_presenter.h"

#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"
#include "core/stat/sliced_read.h"

#include <QHash>
#include <QPointer>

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
    const std::optional<QList<Bill>> read = co_await reading;
    if (!guard || !read || generation != m_generation)
        co_return;
    const QList<Bill> &local = *read;
    const QString key = refreshKey(categoryId, filter);
    const bool askServer = force || local.isEmpty() || isExpired(key, kRefreshIntervalMs);
    m_view->onGetData(local, !askServer);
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
    const std::optional<QList<Bill>> answer = bills ? std::optional<QList<Bill>>(*bills) : std::nullopt;
    if (answer) {
        // Rows waiting for upload are never overwritten; rows the server left out stay.
        BillDao().saveAll(*answer);
        recordExpire(key);
    }
    if (!guard || generation != m_generation)
        co_return;
    m_view->onGetData(answer, true);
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
    // Each category's bills gather slice after slice, newest first; put one after the other
    // they are the bills of one read over the whole range, the bills of one second included
    // (a second is never split between two slices).
    QList<QList<Bill>> byCategory(family.size());
    QHash<qint64, qsizetype> place;
    for (qsizetype i = 0; i < family.size(); ++i)
        place.insert(family.at(i), i);
    auto walk = SlicedRead::newestFirst(
        *bounds,
        [&](const TimeRangeInSec &slice) {
            QList<Bill> bills = dao.listByCategories(userId, bookId, family, slice);
            for (Bill &bill : bills)
                byCategory[place.value(bill.cateid.value_or(0))].append(std::move(bill));
            return bills.size();
        },
        std::move(superseded));
    const bool whole = co_await walk;
    if (!whole)
        co_return std::nullopt;
    QList<Bill> all;
    for (QList<Bill> &bills : byCategory)
        all.append(std::move(bills));
    co_return all;
}
