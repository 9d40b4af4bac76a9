#pragma once

#include "core/bean/bill.h"
#include "core/bean/sync_data.h"
#include "core/sync/sync_batch.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class DbError;

// Uploads the bills waiting for upload (status 2 changed, 0 deleted): the logged-in user's and
// those recorded while nobody was logged in, with bill/syncall, and applies the server's
// answer to the bill table. A row stays pending until an answer names it, so a failed upload
// loses nothing: the rows go again with the next sync.
//
// A run reads the pending rows page by page, the newest made first, and uploads them in batches
// bounded by count and size (SyncBatchLimits), each answer applied before the next batch goes,
// so a backlog of any size catches up in one run. A page (with the times of its deletions) is
// read on a reading thread in a read transaction whose view of the file is taken before the ask
// returns, so that a batch holds what was pending when it began while the window's thread does
// not wait for the read; the batch is taken from it and its text made on a worker thread, and a
// run whose session ended or changed meanwhile, or whose syncer is gone, sends nothing. A batch that the server refuses
// as too large (HTTP 413) is sent again as two smaller ones, and the run keeps the smaller size
// until it finds a single bill refused as too large: that one stays pending and the rest goes in
// full batches again. A batch that runs out of time (silence or a trickle up to the deadline)
// ends the run, as any other failure does: one run waits for one deadline at most, and the
// next one starts afresh with everything still pending.
//
// One run at a time. A sync asked for while a run is under way does not start alongside it:
// it runs once after it, and every ask made in the meantime shares that one run. Each batch
// reads the rows pending at its own start, and the answer marks a row synced only while it
// is still the version that was sent, so an edit made during an upload goes up next time.
// Bills keep the ids they were made with, so a retry after a lost reply sends the same ids.
//
// Where another device's change of a bill stands over the one sent (a later edit, or a
// deletion), the answer says so: the device's version is kept aside (ReplacedBillDao) and the
// bill takes the standing one. A run that replaced any announces their number once, at its
// end, with "bill.replaced_elsewhere".
class DataSyncer : public QObject
{
    Q_OBJECT
public:
    static DataSyncer &instance();
    static void resetForTests();

    // False when nobody is logged in (nothing is read or sent), when an upload failed or a bill
    // was left pending; true when nothing was pending or every pending bill went up.
    QCoro::Task<bool> startSync();

    // What one upload of the pending bills of the user and of no user carries: the newest made
    // first, changes (status 2) and deletions (status 0), within the limits. more tells
    // whether pending bills remain beyond it. A table that cannot be read gives an empty set
    // and sets error. It reads through the calling thread's connection and touches nothing
    // else, so a reading thread may run it.
    struct Pending
    {
        SyncSet<Bill> set{{}, {}};
        bool more = false;
        QHash<qint64, qint64> deleteTimes; // of the deletions that have one (BillDao::deleteTimes)
    };
    static Pending loadUnSyncData(const QString &userId, const SyncBatchLimits &limits = {}, DbError *error = nullptr);

    // How the upload of one batch ended.
    enum class Outcome {
        Sent,     // the answer was applied
        TooLarge, // refused as too large (HTTP 413)
        TimedOut, // no answer in time
        Failed,   // any other failure
    };
    // Uploads one set (with the times of its deletions) and applies the answer; a set of more
    // than one bill claims a refusal as too large (no toast), which the run answers with
    // smaller batches. Sent at once for an empty set (nothing is sent). replaced counts the
    // versions of this device that another device's changes replaced.
    QCoro::Task<Outcome> _doSync(SyncSet<Bill> set, int *replaced = nullptr, QHash<qint64, qint64> deleteTimes = {});

    // Tells the user, through "bill.replaced_elsewhere", that another device's changes replaced
    // count bills of this device (nothing for none). Once per sync: a run, or a month list
    // that carried pending changes.
    static void announceReplaced(int count);

    bool isRunning() const { return bool(m_current); }

    // For tests: runs on the reading thread before each page of pending bills is read, once the
    // read's view of the file is taken (a test holds a read there); none by default. Set it
    // while no sync runs.
    static void setPendingReadHookForTests(std::function<void()> hook);

    // What the last run did (tests and benchmarks): the batches that went up and their bills.
    struct RunReport
    {
        int batches = 0;
        int bills = 0;
        int replaced = 0;      // bills whose change another device's replaced
        QList<qint64> changed; // the ids of the bills whose changes went up
    };
    const RunReport &lastRun() const { return m_lastRun; }

private:
    // One run and the asks it serves; they wait until it has finished.
    struct Run;

    DataSyncer() = default;
    // Runs the current run, then the one asked for meanwhile, until none is left.
    QCoro::Task<void> runQueue();
    QCoro::Task<bool> runOnce();
    // _doSync with the upload's texts made beforehand (BillAPI::syncAllValue and
    // deleteTimesText of the set).
    QCoro::Task<Outcome> sendBatch(SyncSet<Bill> set, QString value, QString deleteTimes, int *replaced);

    std::shared_ptr<Run> m_current; // the run under way
    std::shared_ptr<Run> m_next;    // asked for while the current one runs
    RunReport m_lastRun;
};

inline DataSyncer &dataSyncer()
{
    return DataSyncer::instance();
}
