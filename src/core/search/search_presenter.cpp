/*
 * Runs the search page's two searches and hands their bills to the view. A device search goes from
 * searchFromLocal through the coalescing timer to runLocal and readLocal, which reads in one or
 * two passes; a server search stores its page, then reads the rows back. Both share m_generation:
 * starting either raises it, and a result carrying an older number is dropped before the view
 * hears of it. The presenter may be destroyed during a wait, so a guard is tested before members
 * are used again. The test hooks and the catch-up flag are shared by all presenters.
 */
#include "core/search/search_presenter.h"

#include "core/db/bill_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/network/api/bill_api.h"
#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>

Q_LOGGING_CATEGORY(lcSearch, "pennora.search")

namespace {
std::function<void(const QString &)> &readHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

std::function<void()> &foldHook()
{
    static std::function<void()> hook;
    return hook;
}

// True while a catch-up is claimed. It is set on the calling thread and cleared on the background
// writer, hence atomic.
std::atomic<bool> &catchingUp()
{
    static std::atomic<bool> value = false;
    return value;
}
} // namespace

void SearchPresenterImpl::setFoldHookForTests(std::function<void()> hook)
{
    foldHook() = std::move(hook);
}

void SearchPresenterImpl::catchUpRemarkIndex()
{
    // Setting the flag and learning its old value is one step, so two calls at the same moment
    // cannot both start a job.
    if (catchingUp().exchange(true))
        return;
    // The hook is copied here, on the calling thread, so the writer never reads the shared hook
    // itself.
    const bool started = DBProvider::startBackgroundWrite([hook = foldHook()] {
        bool more = true;
        while (more && !DBProvider::backgroundWriteStopped()) {
            if (hook)
                hook();
            QElapsedTimer held;
            held.start();
            DbError error;
            if (!BillDao().foldRemarkIndex(kFoldBills, &more, &error)) {
                qCWarning(lcSearch) << "the remark index could not take in the noted bills:" << error.message();
                break;
            }
            // The pause matches the transaction: 30 ms of folding is followed by 30 ms of sleep, 1
            // ms by the minimum of 2. The clock starts after the hook, so a hook that waits does
            // not lengthen it.
            if (more)
                QThread::msleep(qMax<qint64>(kFoldPauseMs, held.elapsed()));
        }
        // Also reached after a failed transaction, so that a later call can start again.
        catchingUp() = false;
    });
    // No job will run to clear the flag, and left set it would turn away all later calls.
    if (!started)
        catchingUp() = false;
}

void SearchPresenterImpl::setReadHookForTests(std::function<void(const QString &keyword)> hook)
{
    readHook() = std::move(hook);
}

SearchQuery SearchQuery::of(const QString &keyword, const DateFilter *date, const MoneyFilter *money,
                            const TypesFilter *types, const BookFilter *books)
{
    SearchQuery q;
    q.keyword = keyword.trimmed();
    // A filter that is not given stays empty here. Only runLocal fills in defaults; the server
    // request gets a null pointer instead.
    if (date)
        q.date = std::make_shared<const DateFilter>(*date);
    if (money)
        q.money = *money;
    if (types)
        q.types = *types;
    if (books)
        q.books = std::make_shared<const BookFilter>(*books);
    return q;
}

SearchPresenterImpl::SearchPresenterImpl(SearchView *view, QObject *parent) : QObject(parent), IPresenter(view)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kCoalesceMs);
    connect(&m_timer, &QTimer::timeout, this, &SearchPresenterImpl::runLocal);
}

void SearchPresenterImpl::searchFromLocal(SearchQuery query)
{
    // Raised even for an empty keyword, so that an answer still on its way no longer matches and
    // cannot refill the emptied list.
    ++m_generation;
    m_pending = std::move(query);
    if (m_pending.keyword.isEmpty()) {
        m_timer.stop();
        m_reads.stop();
        setBusy(false);
        if (SearchView *v = view())
            v->onGetListFromLocal({});
        return;
    }
    setBusy(true);
    // Starting a running timer begins its 40 ms anew: edits at 0, 30 and 60 ms lead to a single
    // read at about 100 ms.
    m_timer.start();
}

void SearchPresenterImpl::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (SearchView *v = view())
        v->onLocalSearchBusy(busy);
}

void SearchPresenterImpl::flushLocal()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        runLocal();
    }
}

void SearchPresenterImpl::runLocal()
{
    const SearchQuery &q = m_pending;
    if (!m_indexFolded) {
        // Once per page: the bills written since the last search join the remark index.
        m_indexFolded = true;
        catchUpRemarkIndex();
    }
    // Filters the query lacks are replaced by default ones for the device search. The returned
    // task is dropped on purpose, as readLocal reports to the view itself.
    const DateFilter all;
    (void)readLocal(BillDao::SearchTerms::of(CurrentUser::id(), q.keyword, q.date ? *q.date : all,
                                             q.money.value_or(MoneyFilter()), q.types.value_or(TypesFilter(true)),
                                             q.books ? *q.books : BookFilter()),
                    m_generation);
}

QCoro::Task<void> SearchPresenterImpl::readLocal(std::optional<BillDao::SearchTerms> terms, quint64 generation)
{
    QPointer guard(this);
    if (!terms) {
        m_reads.stop();
        setBusy(false);
        if (SearchView *v = view())
            v->onGetListFromLocal({});
        co_return;
    }
    // Captures copies and not the presenter, so the reading thread can finish even when the page
    // has gone.
    const auto read = [terms = *terms, hook = readHook()](int limit, const ReadStop &stop) {
        if (hook)
            hook(terms.keyword);
        DbError error;
        // The rows' columns only: what acts on a found bill reads it whole.
        QList<Bill> bills =
            BillDao().search(terms, &error, BillDao::RemarkLookup::Indexed, limit, &stop, BillDao::Columns::Row);
        if (error)
            qCWarning(lcSearch) << "device search failed:" << error.message();
        return bills;
    };
    auto first = m_reads.run<QList<Bill>>([read](const ReadStop &stop) { return read(kFirstBills, stop); });
    std::optional<QList<Bill>> newest = co_await first;
    // The guard comes first, because m_generation must not be read once the presenter is gone.
    if (!guard || !newest || generation != m_generation)
        co_return;
    SearchView *v = view();
    if (!v)
        co_return;
    // Fewer bills than the limit means there are no more: 99 end the search here, while exactly
    // 100 need the second read to find out.
    if (newest->size() < kFirstBills) {
        setBusy(false);
        v->onGetListFromLocal(*newest);
        co_return;
    }
    v->onGetFirstFromLocal(*newest);
    // All of them, with their sums: a newer search stops this read (its list is never made).
    auto whole = m_reads.run<std::shared_ptr<RangeBillListSingleGroup>>(
        [read](const ReadStop &stop) -> std::shared_ptr<RangeBillListSingleGroup> {
            QList<Bill> bills = read(-1, stop);
            // A stopped read is given up before the grouping and summing. The null pointer is
            // caught by the !*list test below.
            if (stop.stopped())
                return nullptr;
            return makeResults(std::move(bills));
        });
    std::optional<std::shared_ptr<RangeBillListSingleGroup>> list = co_await whole;
    if (!guard || !list || !*list || generation != m_generation)
        co_return;
    setBusy(false);
    // The view is asked for again, since it may have gone during the second wait.
    if (SearchView *shown = view())
        shown->onGetWholeFromLocal(std::move(*list));
}

std::shared_ptr<RangeBillListSingleGroup> SearchPresenterImpl::makeResults(QList<Bill> bills)
{
    auto *list = new RangeBillListSingleGroup;
    list->refresh(std::move(bills));
    // The deleter runs wherever the last pointer is dropped and only queues the real delete;
    // without a global pool it deletes on the spot.
    return std::shared_ptr<RangeBillListSingleGroup>(list, [](RangeBillListSingleGroup *gone) {
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([gone] { delete gone; });
        else
            delete gone;
    });
}

qint64 SearchPresenterImpl::pageMark(const QList<Bill> &shown, bool firstPage)
{
    if (firstPage || shown.isEmpty())
        return Clock::nowMs();
    // Relies on the list being newest first, so that the last bill is the oldest. If that bill has
    // no time, the current time in milliseconds is used.
    return shown.last().time.value_or(Clock::nowMs());
}

QCoro::Task<void> SearchPresenterImpl::searchFromServer(SearchQuery query, qint64 mark)
{
    if (query.keyword.isEmpty())
        co_return;
    m_timer.stop(); // a device search still waiting or read is overtaken
    m_reads.stop();
    setBusy(false);
    // A device search started while the server answers raises the number again, and this page then
    // reaches no view.
    const quint64 generation = ++m_generation;
    QPointer guard(this);
    // The raw filter pointers point into query, which this coroutine holds by value, so they stay
    // valid during the wait.
    const APIResult result = co_await BillAPI::search(CurrentUser::id(), mark, query.keyword, query.date.get(),
                                                      query.money ? &*query.money : nullptr,
                                                      query.types ? &*query.types : nullptr, query.books.get());
    if (!guard)
        co_return;
    const QList<Bill> *page = result.isSuccess() ? result.dataAs<QList<Bill>>() : nullptr;
    bool stored = false;
    QList<Bill> shown;
    if (page) {
        DbError error;
        stored = BillDao().saveAll(*page, &error);
        if (!stored) {
            qCWarning(lcSearch) << "storing a search page failed:" << error.message();
        } else {
            QList<qint64> ids;
            // A bill without an id cannot be looked up again, so it is missing from the shown
            // page.
            for (const Bill &b : *page) {
                if (b.id)
                    ids << *b.id;
            }
            shown = BillDao().listByIds(ids, &error);
            if (error) {
                // The rows are stored by now, but without reading them back there is nothing to
                // show, so the view is told the page failed.
                stored = false;
                qCWarning(lcSearch) << "reading a search page back failed:" << error.message();
            }
        }
    }
    if (generation != m_generation)
        co_return;
    SearchView *v = view();
    if (!v)
        co_return;
    if (stored)
        v->onGetListFromServer(shown, result.hasMore);
    else
        v->onServerPageFailed();
}

QString SearchPresenterImpl::summaryText(const StatSet &stat)
{
    QString out;
    const auto part = [&out](const QString &label, double amount) {
        if (amount > 0)
            out += label + u':' + formatMoney(amount) + u' ';
    };
    // Related sums share one label: a spend of 100, a baoxiaoSpend of 20 and a transFee of 1 show
    // as 121.
    part(S::spend(), stat.spend + stat.baoxiaoSpend + stat.transFee);
    part(S::income(), stat.income + stat.baoxiaoIncome + stat.refundIncome);
    part(S::baoxiao(), stat.baoxiaoTotal);
    part(S::tranfser() + u'&' + S::tranfser_credit_simple(), stat.transferTotal + stat.repayTotal);
    return out;
}
