/*
 * Shows statistics read on the device, then decides whether to ask the server and stores the bills
 * that come back. refresh numbers each load and hands the number to loadFromAPI; both compare it
 * with m_generation after a wait to learn whether their result still counts. refreshKey links the
 * two: needRefresh checks the stamp under that key, and loadFromAPI renews it after a successful
 * answer.
 */
#include "core/stat/stat_presenter.h"

#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/stat_api.h"
#include "core/stat/local_stat_helper.h"

#include <QPointer>

StatPresenterImpl::StatPresenterImpl(StatView *view, QObject *parent) : QObject(parent), m_view(view) {}

bool StatPresenterImpl::forcesServer(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members)
{
    return date.shape() == DateFilter::Shape::Range || books.books().size() > 1 || !members.members().isEmpty();
}

std::optional<QString> StatPresenterImpl::refreshKey(const DateFilter &date, const BookFilter &books,
                                                     const BookMemberFilter &members)
{
    if (forcesServer(date, books, members))
        return std::nullopt;
    QString setting;
    // The books' period setting is part of a month's key, so a changed setting does not find the
    // stamp of the old one.
    if (date.shape() == DateFilter::Shape::Month) {
        if (const auto config = books.getBookConfig())
            setting = config->range();
    }
    return ThrottleKeys::statistics(books.getValue(), date.getValue(), setting);
}

bool StatPresenterImpl::needRefresh(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members)
{
    const auto key = refreshKey(date, books, members);
    return !key || isExpired(*key, kRefreshIntervalMs);
}

QCoro::Task<void> StatPresenterImpl::refresh(DateFilter date, BookFilter books, BookMemberFilter members, bool force)
{
    const quint64 generation = ++m_generation;
    QPointer guard(this);
    const bool login = CurrentUser::isLogin();
    if (!login || !force) {
        // The pointers refer to the by-value parameters, which live in the coroutine's frame and
        // so outlast the wait below.
        QList<const BaseFilter *> filters;
        filters << &date << &books << &members;
        // A newer load or the page's close stops the device read.
        LocalStatHelper helper;
        std::optional<TimeRangeStatistics> local = co_await helper.stat(filters, m_reads);
        // guard is tested first because m_generation is a member and must not be read once the
        // presenter is gone.
        if (!guard || generation != m_generation)
            co_return;
        if (local)
            m_view->onGetData(local);
        // Without a device result a logged-in user's load goes to the server even under a fresh
        // stamp.
        if (!login || (local && !needRefresh(date, books, members)))
            co_return;
    }
    co_await loadFromAPI(std::move(date), std::move(books), std::move(members), generation);
}

QCoro::Task<void> StatPresenterImpl::loadFromAPI(DateFilter date, BookFilter books, BookMemberFilter members,
                                                 quint64 generation)
{
    QPointer guard(this);
    const std::optional<BookConfig> config = books.getBookConfig();
    std::optional<QString> range;
    if (config && !config->range().isEmpty())
        range = config->range();
    // Taken before the wait, so the bills are stored for the user they were requested for.
    const QString userId = CurrentUser::id();
    QList<const BaseFilter *> filters;
    filters << &date << &books << &members;
    APIResult result = co_await StatAPI::full(userId, filters, range, UserApiConfigs::getBaseCurrency());
    if (!guard || generation != m_generation)
        co_return;
    const auto *parsed = result.isSuccess() ? result.dataAs<std::optional<TimeRangeStatistics>>() : nullptr;
    const TimeRangeStatistics *statistics = parsed && *parsed ? &**parsed : nullptr;
    if (!statistics) {
        // The stamp is left as it was, so a load that was due stays due after a failure.
        m_view->onGetData(std::nullopt);
        co_return;
    }
    TimeRangeStatistics shown = *statistics;
    const std::optional<QList<Bill>> bills = shown.billList;
    m_view->onGetData(shown);
    // The view's handler may have destroyed the presenter. The generation is not compared again,
    // so an answer already shown is also stamped and stored.
    if (!guard)
        co_return;
    if (const auto key = refreshKey(date, books, members))
        recordExpire(*key);
    if (bills && !bills->isEmpty()) {
        // The server's bills of exactly the period asked for: the books' shared month when the
        // request named it, else the calendar period.
        BillDao().replaceStatBills(userId, date, books, members, range ? config : std::nullopt, *bills);
    }
}
