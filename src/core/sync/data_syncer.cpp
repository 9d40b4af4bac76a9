#include "core/sync/data_syncer.h"

#include "core/account/account_manager.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/api/bill_api.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroSignal>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

struct DataSyncer::Run
{
    bool done = false;
    bool ok = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Records the outcome and resumes every ask that waits for it.
    void finish(bool result)
    {
        done = true;
        ok = result;
        const auto resumed = std::exchange(waiters, {});
        for (std::coroutine_handle<> waiter : resumed)
            waiter.resume();
    }
};

namespace {
// The HTTP status of a body the server does not take.
constexpr int kHttpTooLarge = 413;

std::unique_ptr<DataSyncer> &holder()
{
    static std::unique_ptr<DataSyncer> instance;
    return instance;
}

// Waits until a run has finished and gives its outcome. Awaited as a named variable: g++ 12
// destroys a brace-initialised awaiter temporary in co_await once too often, which here would
// drop a reference to the run that it never took.
template <typename Run> class RunAwaiter
{
public:
    explicit RunAwaiter(std::shared_ptr<Run> run) : m_run(std::move(run)) {}
    bool await_ready() const noexcept { return m_run->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_run->waiters.push_back(waiter); }
    bool await_resume() const noexcept { return m_run->ok; }

private:
    std::shared_ptr<Run> m_run;
};
std::function<void()> &pendingReadHook()
{
    static std::function<void()> hook;
    return hook;
}

// One page of pending rows with the times of its deletions, read in one go.
struct PendingPage
{
    QList<Bill> page;
    QHash<qint64, qint64> deleteTimes;
    DbError error;
};

PendingPage readPendingPage(const QString &userId, int limit, std::optional<qint64> before)
{
    PendingPage out;
    out.page = BillDao().listUnSyncPage(userId, limit, before, &out.error);
    if (out.error)
        return out;
    QList<Bill> deletions;
    for (const Bill &bill : out.page) {
        if (bill.status == Bill::STATUS_DELETED)
            deletions << bill;
    }
    out.deleteTimes = BillDao().deleteTimes(deletions, &out.error);
    return out;
}

// readPendingPage on a reading thread (DBProvider::readerPool) inside one read transaction.
// The window's thread waits only until that transaction holds its view of the file (a few
// microseconds: the view is taken before the page is read), so the page still holds what was
// pending when the batch began, and a change saved right after the ask goes up next time. When
// every reading thread is busy with a long read, the page is read here, as it would wait behind
// that read otherwise.
QCoro::Task<PendingPage> readPendingPageOffThread(QString userId, int limit, std::optional<qint64> before)
{
    // Only the window's thread opens (and makes or upgrades) the file.
    (void)DBProvider::database();
    auto result = std::make_shared<PendingPage>();
    auto viewTaken = std::make_shared<QSemaphore>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    const bool started = DBProvider::readerPool()->tryStart(
        [result, viewTaken, promise, userId, limit, before, hook = pendingReadHook()] {
            QSqlDatabase db = DBProvider::database();
            const bool inTransaction = db.isOpen() && db.transaction();
            if (inTransaction) {
                // A read transaction takes its view of the file with its first read.
                QSqlQuery query(db);
                query.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            }
            viewTaken->release();
            if (hook)
                hook();
            *result = readPendingPage(userId, limit, before);
            if (inTransaction)
                db.commit();
            promise->finish();
        });
    if (!started)
        co_return readPendingPage(userId, limit, before);
    viewTaken->acquire();
    co_await done;
    co_return std::move(*result);
}

// A batch taken from a page of pending rows and the texts of its upload.
struct Packed
{
    SyncBatch batch;
    QString value;
    QString deleteTimes;
};

// SyncBatch::take, BillAPI::syncAllValue and deleteTimesText on a thread of the global pool:
// they read only the bills and times handed to them. The result comes back through the window
// thread's event loop, also when the work ends before it is awaited, so the run always goes on
// in a later turn.
QCoro::Task<Packed> packOffThread(QList<Bill> page, QHash<qint64, qint64> deleteTimes, SyncBatchLimits limits)
{
    auto packed = std::make_shared<Packed>();
    auto promise = std::make_shared<QPromise<void>>();
    QFutureWatcher<void> watcher;
    promise->start();
    watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [packed, promise, page = std::move(page), deleteTimes = std::move(deleteTimes), limits] {
            packed->batch = SyncBatch::take(page, limits);
            packed->value = BillAPI::syncAllValue(packed->batch.set.changes, packed->batch.set.deletions);
            packed->deleteTimes = BillAPI::deleteTimesText(packed->batch.set.deletions, deleteTimes);
            promise->finish();
        });
    co_await qCoro(&watcher, &QFutureWatcher<void>::finished);
    co_return std::move(*packed);
}
} // namespace

DataSyncer &DataSyncer::instance()
{
    if (!holder())
        holder().reset(new DataSyncer());
    return *holder();
}

void DataSyncer::resetForTests()
{
    holder().reset();
}

QCoro::Task<bool> DataSyncer::startSync()
{
    if (!AccountManager::instance().isLogin())
        co_return false;

    std::shared_ptr<Run> run;
    if (m_current) {
        if (!m_next)
            m_next = std::make_shared<Run>();
        run = m_next;
    } else {
        run = m_current = std::make_shared<Run>();
        runQueue();
    }
    RunAwaiter<Run> finished(std::move(run));
    co_return co_await finished;
}

QCoro::Task<void> DataSyncer::runQueue()
{
    QPointer guard(this);
    while (true) {
        const bool ok = co_await runOnce();
        if (!guard)
            co_return;
        const std::shared_ptr<Run> done = std::exchange(m_current, std::exchange(m_next, nullptr));
        const bool more = bool(m_current);
        // An ask made while the waiters resume joins the next run, or starts a new queue
        // when none is left.
        done->finish(ok);
        if (!guard || !more)
            co_return;
    }
}

QCoro::Task<bool> DataSyncer::runOnce()
{
    const AccountManager &account = AccountManager::instance();
    if (!account.isLogin())
        co_return false;
    const QString userId = account.userId();
    QPointer guard(this);
    RunReport report;
    SyncBatchLimits limits;
    // Where the rows handled so far end: rows that stay pending after an answer (left out by
    // the server, edited meanwhile) are not sent again in this run.
    std::optional<qint64> before;
    bool ok = true;
    while (true) {
        PendingPage pending = co_await readPendingPageOffThread(userId, limits.bills, before);
        if (!guard)
            co_return false;
        if (pending.error) {
            qWarning().noquote() << "=========pending bills not readable, the rest stays pending:"
                                 << pending.error.message();
            ok = false;
            break;
        }
        const QList<Bill> page = std::move(pending.page);
        if (page.isEmpty())
            break;
        qDebug().noquote() << "=========未同步数量 " << page.size();
        // The batch is taken and its body's text made on a worker thread (a page of 500 bills
        // packs for tens of milliseconds).
        Packed packed = co_await packOffThread(page, std::move(pending.deleteTimes), limits);
        if (!guard)
            co_return false;
        // A session that ended or changed meanwhile sends nothing: the rows stay pending.
        if (!account.isLogin() || account.userId() != userId) {
            ok = false;
            break;
        }
        const SyncBatch &batch = packed.batch;
        if (batch.bills == 0) { // only rows of another status, never sent
            before = page.last().id;
            continue;
        }
        int replaced = 0;
        const Outcome outcome = co_await sendBatch(batch.set, packed.value, packed.deleteTimes, &replaced);
        if (!guard)
            co_return false;
        report.replaced += replaced;
        if (outcome == Outcome::Sent) {
            ++report.batches;
            report.bills += batch.bills;
            for (const Bill &bill : batch.set.changes) {
                if (bill.id)
                    report.changed << *bill.id;
            }
            before = page.at(batch.rows - 1).id;
            continue;
        }
        if (outcome == Outcome::TooLarge && batch.bills > 1) {
            limits = limits.halved(batch.bills, batch.bytes);
            qDebug().noquote() << QStringLiteral(
                                      "=========upload of %1 bills (%2 bytes) refused as too large, next: %3 bills")
                                      .arg(batch.bills)
                                      .arg(batch.bytes)
                                      .arg(limits.bills);
            continue;
        }
        if (outcome == Outcome::TooLarge) {
            // One bill the server does not take: it stays pending, and the others go on in
            // full batches again.
            qWarning().noquote() << "=========a bill refused as too large stays pending:"
                                 << batch.set.changes.value(0).id.value_or(0);
            ok = false;
            before = page.at(batch.rows - 1).id;
            limits = SyncBatchLimits{};
            continue;
        }
        // A time-out (the deadline passed) or any other failure ends the run: halves of a batch
        // that timed out would each wait for a deadline of their own.
        ok = false;
        break;
    }
    m_lastRun = report;
    // The ids of the bills sent tell a page which rows the run changed (their status), unless
    // another device's versions replaced some: then anything may have changed.
    if (report.batches > 0)
        eventBus().sendEvent(QLatin1String(Events::billOnSyncSuccess),
                             report.replaced == 0 ? QVariant::fromValue(report.changed) : QVariant());
    announceReplaced(report.replaced);
    co_return ok;
}

void DataSyncer::setPendingReadHookForTests(std::function<void()> hook)
{
    pendingReadHook() = std::move(hook);
}

void DataSyncer::announceReplaced(int count)
{
    if (count > 0)
        eventBus().sendEvent(QLatin1String(Events::billReplacedElsewhere), count);
}

DataSyncer::Pending DataSyncer::loadUnSyncData(const QString &userId, const SyncBatchLimits &limits, DbError *error)
{
    // One row beyond the limit tells whether more remain.
    DbError local;
    QList<Bill> rows = BillDao().listUnSyncPage(userId, limits.bills + 1, std::nullopt, &local);
    if (local.passTo(error))
        return {};
    qDebug().noquote() << "=========未同步数量 " << rows.size();
    SyncBatch batch = SyncBatch::take(rows, limits);
    QHash<qint64, qint64> deleteTimes = BillDao().deleteTimes(batch.set.deletions, &local);
    if (local.passTo(error))
        return {};
    const bool more = batch.rows < rows.size();
    return {std::move(batch.set), more, std::move(deleteTimes)};
}

QCoro::Task<DataSyncer::Outcome> DataSyncer::_doSync(SyncSet<Bill> set, int *replaced,
                                                     QHash<qint64, qint64> deleteTimes)
{
    const QString value = BillAPI::syncAllValue(set.changes, set.deletions);
    QString times = BillAPI::deleteTimesText(set.deletions, deleteTimes);
    co_return co_await sendBatch(std::move(set), value, std::move(times), replaced);
}

QCoro::Task<DataSyncer::Outcome> DataSyncer::sendBatch(SyncSet<Bill> set, QString value, QString deleteTimes,
                                                       int *replaced)
{
    if (replaced)
        *replaced = 0;
    if (set.isEmpty())
        co_return Outcome::Sent;
    // A batch of several bills can go again as smaller ones: its refusal as too large is the
    // run's to handle, without a toast.
    AbsRequest::FailureCallback claim;
    if (set.changes.size() + set.deletions.size() > 1)
        claim = [](const APIResult &failure) { return failure.httpStatus == kHttpTooLarge; };
    QPointer guard(this);
    const APIResult result =
        co_await BillAPI::syncAllPacked(AccountManager::instance().userId(), value, deleteTimes, std::move(claim));
    if (!guard)
        co_return Outcome::Failed;
    if (!result.isSuccess()) {
        if (result.httpStatus == kHttpTooLarge)
            co_return Outcome::TooLarge;
        co_return result.timedOut ? Outcome::TimedOut : Outcome::Failed;
    }
    const auto *data = result.dataAs<std::optional<SyncDataAll>>();
    if (data && *data) {
        DbError error;
        QList<ReplacedBill> versions;
        if (!BillDao().saveSyncResult((*data)->bill, set, &error, &versions))
            qWarning().noquote() << "=========sync result not stored, the bills stay pending:" << error.message();
        else if (replaced)
            *replaced = int(versions.size());
    }
    co_return Outcome::Sent;
}

PN_REGISTER_TEST_RESET(DataSyncer, [] {
    DataSyncer::resetForTests();
    DataSyncer::setPendingReadHookForTests({});
})
