#pragma once

#include "core/bean/bill.h"
#include "core/bean/sync_data.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class DbError;

// Uploads the bills waiting for upload (status 2 changed, 0 deleted): the logged-in user's and
// those recorded while nobody was logged in, in one bill/syncall call, and applies the
// server's answer to the bill table. A row stays pending until an answer names it, so a
// failed upload loses nothing: the rows go again with the next sync.
//
// One run at a time. A sync asked for while a run is under way does not start alongside it:
// it runs once after it, and every ask made in the meantime shares that one run. Each run
// reads the rows pending at its own start, and the answer marks a row synced only while it
// is still the version that was sent, so an edit made during an upload goes up next time.
// Bills keep the ids they were made with, so a retry after a lost reply sends the same ids.
class DataSyncer : public QObject
{
    Q_OBJECT
public:
    static DataSyncer &instance();
    static void resetForTests();

    // False when nobody is logged in (nothing is read or sent) or the upload failed; true when
    // nothing was pending or the upload succeeded.
    QCoro::Task<bool> startSync();

    // The pending bills of the user and of no user, newest first: changes (status 2) and
    // deletions (status 0). A table that cannot be read gives an empty set and sets error.
    SyncSet<Bill> loadUnSyncData(const QString &userId, DbError *error = nullptr) const;

    // Uploads one set and applies the answer, then sends "bill.on_sync_success". True at once
    // for an empty set (nothing is sent); false when the upload failed (nothing is stored).
    QCoro::Task<bool> _doSync(SyncSet<Bill> set);

    bool isRunning() const { return bool(m_current); }

private:
    // One run and the asks it serves; they wait until it has finished.
    struct Run;

    DataSyncer() = default;
    // Runs the current run, then the one asked for meanwhile, until none is left.
    QCoro::Task<void> runQueue();
    QCoro::Task<bool> runOnce();

    std::shared_ptr<Run> m_current; // the run under way
    std::shared_ptr<Run> m_next;    // asked for while the current one runs
};

inline DataSyncer &dataSyncer()
{
    return DataSyncer::instance();
}
