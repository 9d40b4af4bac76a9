#include "core/bill/range_bill_list_presenter.h"

#include "core/bean/book.h"
#include "core/bean/book_config.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/db/bill_dao.h"
#include "core/db/local_month_bill_list.h"
#include "core/db/user_budget_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"

#include <QDebug>
#include <QPointer>

namespace {
qint64 bookIdOf(const std::optional<Book> &book)
{
    return book && book->bookid ? *book->bookid : Book::DEFAULT_BOOK_ID;
}

std::optional<BookConfig> configOf(const std::optional<Book> &book)
{
    return book ? book->config : std::nullopt;
}

std::optional<QString> rangeOf(const std::optional<Book> &book)
{
    if (book && book->config && !book->config->range().isEmpty())
        return book->config->range();
    return std::nullopt;
}

// The logged-in user's id, or the empty text (never a null one, which would match no row of
// the bills recorded without a login).
QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

// The current book; the default book before the book manager has chosen one.
Book bookOrDefault(const std::optional<Book> &book)
{
    if (book)
        return *book;
    Book fallback;
    fallback.bookid = Book::DEFAULT_BOOK_ID;
    return fallback;
}

DateFilter monthFilter(int year, int month)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    return filter;
}
} // namespace

RangeBillListPresenterImpl::RangeBillListPresenterImpl(RangeBillListView *view, QObject *parent)
    : QObject(parent), IPresenter<RangeBillListView>(view)
{
}

QString RangeBillListPresenterImpl::_getRefreshTimeKey(qint64 bookId, int year, int month,
                                                       const std::optional<BookConfig> &config)
{
    return ThrottleKeys::mainBillRefresh(bookId, year, month, config ? config->range() : QString());
}

qint64 RangeBillListPresenterImpl::getRefreshInterval(const DateFilter &filter) const
{
    return ThrottleIntervals::mainBillRefresh(filter.year(), filter.month());
}

QCoro::Task<void> RangeBillListPresenterImpl::startRefresh(DateFilter filter, bool force, bool isInitRefresh)
{
    const bool withBudget = enableBudgetEntry();
    // A newer refresh stops the device read of an older one and takes over from it.
    m_reads.stop();
    const quint64 started = ++m_started;
    QPointer<RangeBillListPresenterImpl> guard(this);
    if (!CurrentUser::isLogin()) {
        ++m_generation;
        m_lastList.reset();
        co_await _loadFromDB(withBudget, filter);
        co_return;
    }
    if (!force) {
        co_await _loadFromDB(withBudget, filter);
        if (!guard || started != m_started)
            co_return;
    }

    const std::optional<Book> book = BookManager::instance().currentBook();
    const bool pending = BillDao().hasUnSync(CurrentUser::id());
    bool ask = false;
    if (isInitRefresh && book && book->membercount > 1 && DeviceInfo::instance().os() == OsKind::IOS)
        ask = true;
    else if (force)
        ask = true;
    else if (pending)
        ask = true;
    else
        ask = isExpired(_getRefreshTimeKey(bookIdOf(book), filter.year(), filter.month(), configOf(book)),
                        getRefreshInterval(filter));
    // A refresh that only reads the device does not outdate a server answer still out for the
    // same user, book and month: that answer is newer than what the device held.
    const bool sameList = m_lastList && m_lastList->userId == CurrentUser::id() &&
                          m_lastList->bookId == bookIdOf(book) && m_lastList->filter == filter;
    if (ask || !sameList)
        ++m_generation;
    m_lastList.reset();
    m_lastList.emplace(LastList{CurrentUser::id(), bookIdOf(book), filter});
    if (ask)
        co_await _loadFromAPI(withBudget, std::move(filter), m_generation);
}

QCoro::Task<bool> RangeBillListPresenterImpl::_loadFromDB(bool withBudget, DateFilter filter)
{
    QPointer<RangeBillListPresenterImpl> guard(this);
    // The month is read and grouped by day on a reading thread; this thread only shows it.
    using Read = std::pair<std::optional<MonthBillList>, QString>;
    std::optional<Read> read;
    quint64 changes = 0;
    do {
        changes = m_localChanges;
        auto reading = m_reads.run<Read>([userId = userIdOrEmpty(), book = bookOrDefault(BookManager::instance().currentBook()),
                                          year = filter.year(), month = filter.month(), withBudget](const ReadStop &) {
            DbError error;
            std::optional<MonthBillList> list = LocalMonthBillList::load(userId, book, year, month, withBudget, &error);
            return Read{std::move(list), error.message()};
        });
        read = co_await reading;
        if (!guard || !read)
            co_return false;
    } while (changes != m_localChanges);
    std::optional<MonthBillList> &list = read->first;
    if (!list) {
        qWarning().noquote() << "month list read failed:" << read->second;
        co_return false;
    }
    if (RangeBillListView *v = view())
        v->onGetData(std::move(list), true);
    co_return true;
}

QCoro::Task<void> RangeBillListPresenterImpl::_loadFromAPI(bool withBudget, DateFilter filter, quint64 generation)
{
    // The request is for the user and book of this moment: its answer is stored for them even
    // when the session or the current book changes while it is out.
    const QString userId = CurrentUser::id();
    const std::optional<Book> book = BookManager::instance().currentBook();
    const qint64 bookId = bookIdOf(book);
    const std::optional<BookConfig> config = configOf(book);
    // The pending bills go up with the request, as many as one upload carries; the sync takes
    // the rest once the answer is stored. They are read and their text made on a reading
    // thread: a backlog packs for tens of milliseconds. The answer marks a row synced only
    // while it is still the version read, so an edit made meanwhile stays pending.
    struct Upload
    {
        DataSyncer::Pending pending;
        QString changeList;
        QString deleteTimes;
    };
    QPointer<RangeBillListPresenterImpl> guard(this);
    const quint64 changes = m_localChanges;
    ReadLane packing;
    auto packed = packing.run<Upload>([userId](const ReadStop &) {
        Upload out{DataSyncer::loadUnSyncData(userId), QString(), QString()};
        if (!out.pending.set.changes.isEmpty())
            out.changeList = BillAPI::listChanges(out.pending.set.changes);
        out.deleteTimes = BillAPI::deleteTimesText(out.pending.set.deletions, out.pending.deleteTimes);
        return out;
    });
    std::optional<Upload> upload = co_await packed;
    if (!upload)
        co_return;
    const DataSyncer::Pending &pending = upload->pending;
    const SyncSet<Bill> &sent = pending.set;
    APIResult result =
        co_await BillAPI::listPacked(userId, bookId, filter.year(), filter.month(), rangeOf(book), upload->changeList,
                                     sent.deletions, withBudget, upload->deleteTimes);
    const bool reachesView = guard && isCurrent(generation);
    // The month list's reply keeps its data shared (a grouped list is not copied).
    const auto *shared = result.isSuccess() ? result.dataAs<std::shared_ptr<MonthBillList>>() : nullptr;
    MonthBillList *data = shared ? shared->get() : nullptr;
    if (!data) {
        if (reachesView) {
            if (RangeBillListView *v = view())
                v->onGetData(std::nullopt, false);
        }
        co_return;
    }

    BillDao dao;
    DbError error;
    const std::optional<SyncDataSet> billSync = data->syncResult ? data->syncResult->bill : std::nullopt;
    QList<ReplacedBill> replaced;
    bool stored = dao.saveSyncResult(billSync, sent, &error, &replaced);
    if (stored)
        DataSyncer::announceReplaced(int(replaced.size()));
    if (stored)
        stored = dao.saveMonthBillList(userId, bookId, data->dayList.bills(), filter, config, &error);
    if (stored)
        recordExpire(_getRefreshTimeKey(bookId, filter.year(), filter.month(), config));
    else
        qWarning().noquote() << "month list store failed:" << error.message();
    if (pending.more) {
        [[maybe_unused]] auto sync = DataSyncer::instance().startSync();
    }

    if (data->budgets) {
        const DateFilter month = monthFilter(filter.year(), filter.month());
        UserBudgetDao().saveBudgetList(userId, bookId, month, data->budgets->budgets());
    }
    if (!reachesView)
        co_return;
    // A device read begun since the request holds the month as it was before this answer.
    m_reads.stop();
    if (changes != m_localChanges) {
        // A bill changed here while the request was out: the answer (stored above, the
        // device's pending rows kept) is older than the page; the tables hold both.
        if (!co_await _loadFromDB(withBudget, filter) || !guard)
            co_return;
    } else if (RangeBillListView *v = view()) {
        v->onGetData(std::move(*data), false);
    }
    if (guard)
        refreshWidget(filter);
}

void RangeBillListPresenterImpl::refreshWidget(const DateFilter &filter)
{
    const TimeRangeInSec range =
        BookConfig::getTimeRangeByDateFilter(filter, configOf(BookManager::instance().currentBook()));
    const qint64 now = Clock::nowSeconds();
    if (range.start <= now && now <= range.end) // end: the month's last second
        (void)refreshWidgetKit();
}
