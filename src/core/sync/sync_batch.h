#pragma once

#include "core/bean/bill.h"
#include "core/bean/sync_data.h"

#include <QList>

// How much one upload of pending bills carries at most: bills (changes and deletions
// together) and the bytes they add to the request's body. Far below what a server takes in one
// body, and small enough that a busy server answers well within the receive time-out.
struct SyncBatchLimits
{
    static constexpr int kMaxBills = 500;
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    int bills = kMaxBills;
    qint64 bytes = kMaxBytes;

    // The limits after a batch of that many bills and bytes was refused as too large or ran out
    // of time: half of it, at least one bill.
    SyncBatchLimits halved(int sentBills, qint64 sentBytes) const;

    bool operator==(const SyncBatchLimits &) const = default;
};

// The first pending bills of a list that fit one upload: changes (status 2) and deletions
// (status 0), each newest bill time first; a bill of another status is passed over. At least
// one bill goes whatever its size, so that a single large bill is still tried.
struct SyncBatch
{
    SyncSet<Bill> set{{}, {}};
    // The rows of the list the batch covers (passed-over rows included).
    int rows = 0;
    // The bills in the batch and the bytes they add to the body.
    int bills = 0;
    qint64 bytes = 0;

    static SyncBatch take(const QList<Bill> &pending, const SyncBatchLimits &limits = {});
};
