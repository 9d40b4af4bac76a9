#include "core/sync/data_syncer.h"

#include "core/account/account_manager.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/api/bill_api.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QPointer>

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
    DbError error;
    SyncSet<Bill> set = loadUnSyncData(account.userId(), &error);
    if (error) {
        qWarning().noquote() << "=========pending bills not readable, nothing uploaded:" << error.message();
        co_return false;
    }
    co_return co_await _doSync(std::move(set));
}

SyncSet<Bill> DataSyncer::loadUnSyncData(const QString &userId, DbError *error) const
{
    const QList<Bill> rows = BillDao().listUnSync(userId, error);
    qDebug().noquote() << "=========未同步数量 " << rows.size();
    QList<Bill> changes;
    QList<Bill> deletions;
    for (const Bill &bill : rows) {
        if (bill.status == Bill::STATUS_PENDING)
            changes.append(bill);
        else if (bill.status == Bill::STATUS_DELETED)
            deletions.append(bill);
    }
    return SyncSet<Bill>(std::move(changes), std::move(deletions));
}

QCoro::Task<bool> DataSyncer::_doSync(SyncSet<Bill> set)
{
    if (set.isEmpty())
        co_return true;
    QPointer guard(this);
    const APIResult result = co_await BillAPI::syncAll(AccountManager::instance().userId(), set.changes, set.deletions);
    if (!guard || !result.isSuccess())
        co_return false;
    const auto *data = result.dataAs<std::optional<SyncDataAll>>();
    if (data && *data) {
        DbError error;
        if (!BillDao().saveSyncResult((*data)->bill, set, &error))
            qWarning().noquote() << "=========sync result not stored, the bills stay pending:" << error.message();
    }
    eventBus().sendEvent(QLatin1String(Events::billOnSyncSuccess));
    co_return true;
}

PN_REGISTER_TEST_RESET(DataSyncer, [] { DataSyncer::resetForTests(); })
