#include "core/stat/category_stat_presenter.h"

#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"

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
    const QList<Bill> local = BillDao().listByCategory(userId, category.bookId.value_or(-1), categoryId, filter,
                                                       std::nullopt, true);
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
