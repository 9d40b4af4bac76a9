#include "core/bill/calendar_hub_presenter.h"

#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/book.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QPointer>

namespace {
// The logged-in user's id, or the empty text that the bills recorded without a login carry.
QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

DateFilter monthFilter(int year, int month)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    return filter;
}

// The current book; the default book before the book manager has chosen one.
BookFilter currentBookFilter()
{
    const std::optional<Book> &current = BookManager::instance().currentBook();
    Book book;
    if (current)
        book = *current;
    else
        book.bookid = Book::DEFAULT_BOOK_ID;
    return BookFilter(&book);
}
} // namespace

CalendarHubPresenterImpl::CalendarHubPresenterImpl(CalenderHubView *view, QObject *parent)
    : QObject(parent), IPresenter<CalenderHubView>(view)
{
}

QString CalendarHubPresenterImpl::_getRefreshTimeKey(int year, int month)
{
    // The home page's month-list key of a book without a period setting: a load by either
    // counts for both.
    return ThrottleKeys::mainBillRefresh(BookManager::instance().currentBookId(), year, month);
}

QCoro::Task<void> CalendarHubPresenterImpl::loadMonthData(bool force, int year, int month, int day)
{
    if (!CurrentUser::isLogin()) {
        _loadFromDBOfMonth(year, month, day);
        co_return;
    }
    if (!force) {
        _loadFromDBOfMonth(year, month, day);
        if (!isExpired(_getRefreshTimeKey(year, month), kRefreshIntervalMs))
            co_return;
    }
    QPointer<CalendarHubPresenterImpl> guard(this);
    co_await _loadFromAPI(year, month, day);
    if (!guard)
        co_return;
}

QCoro::Task<void> CalendarHubPresenterImpl::loadBillsByDay(int year, int month, int day)
{
    QList<Bill> bills = _loadFromDBOfDay(year, month, day);
    if (CalenderHubView *v = view())
        v->onGetBillsOfDay(year, month, day, std::move(bills));
    co_return;
}

void CalendarHubPresenterImpl::_loadFromDBOfMonth(int year, int month, int day)
{
    DbError error;
    // The rows' columns only: the calendar's cells and rows use no other.
    BillTimeListOptions options;
    options.columns = BillColumns::Row;
    QList<Bill> bills = BillDao().listByTime(userIdOrEmpty(), currentBookFilter(), monthFilter(year, month),
                                             std::nullopt, options, &error);
    if (error.isSet())
        qWarning().noquote() << "calendar month read failed:" << error.message();
    RangeBillListDay grouping;
    const bool any = !bills.isEmpty();
    grouping.refresh(std::move(bills));
    std::optional<QList<Bill>> dayBills;
    if (any)
        dayBills = _loadFromDBOfDay(year, month, day);
    if (CalenderHubView *v = view())
        v->onGetData(year, month, std::move(grouping), std::move(dayBills));
}

QList<Bill> CalendarHubPresenterImpl::_loadFromDBOfDay(int year, int month, int day)
{
    DateFilter filter;
    filter.setSingleDayFilter(Clock::toSeconds(QDate(year, month, day)));
    return BillDao().listByDay(userIdOrEmpty(), filter, currentBookFilter());
}

bool CalendarHubPresenterImpl::_saveBillList(const QString &userId, qint64 bookId, const QList<Bill> &bills, int year,
                                             int month)
{
    DbError error;
    // Replaces only the synced bills of the calendar month: bills waiting for upload stay.
    const bool stored = BillDao().saveMonthBillList(userId, bookId, bills, monthFilter(year, month), std::nullopt, &error);
    if (!stored) {
        qWarning().noquote() << "calendar month store failed:" << error.message();
        return false;
    }
    recordExpire(_getRefreshTimeKey(year, month));
    return true;
}

QCoro::Task<void> CalendarHubPresenterImpl::_loadFromAPI(int year, int month, int day)
{
    // The answer is stored for the user and book of the request.
    const QString userId = CurrentUser::id();
    const qint64 bookId = BookManager::instance().currentBookId();
    QPointer<CalendarHubPresenterImpl> guard(this);
    APIResult result = co_await BillAPI::list(userId, bookId, year, month, std::nullopt, {}, {}, false);
    auto *shared = result.isSuccess() ? result.dataAs<std::shared_ptr<MonthBillList>>() : nullptr;
    MonthBillList *data = shared ? shared->get() : nullptr;
    if (!data) {
        if (guard) {
            if (CalenderHubView *v = view())
                v->onLoadFailed(year, month);
        }
        co_return;
    }
    // What the answer says this device lost to other devices' changes (it carries no upload):
    // kept aside and told, as after a sync.
    if (data->syncResult && data->syncResult->bill) {
        DbError error;
        QList<ReplacedBill> replaced;
        if (BillDao().saveSyncResult(data->syncResult->bill, SyncSet<Bill>({}, {}), &error, &replaced))
            DataSyncer::announceReplaced(int(replaced.size()));
        else
            qWarning().noquote() << "calendar sync result not stored:" << error.message();
    }
    _saveBillList(userId, bookId, data->dayList.bills(), year, month);
    if (!guard)
        co_return;
    // A book changed while the request was out: the stored month is not the one shown.
    if (BookManager::instance().currentBookId() != bookId || CurrentUser::id() != userId)
        co_return;
    QList<Bill> dayBills = _loadFromDBOfDay(year, month, day);
    if (CalenderHubView *v = view())
        v->onGetData(year, month, std::move(data->dayList), std::move(dayBills));
}
