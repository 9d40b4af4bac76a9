/*
 * Cuts the front of a pending list into one upload, and shrinks the limits after an upload that
 * failed. take goes through the list in its given order and stops at the first bill that no longer
 * fits, so rows tells how far the batch reaches.
 */
#include "core/sync/sync_batch.h"

#include "core/network/api/bill_api.h"

#include <algorithm>

SyncBatchLimits SyncBatchLimits::halved(int sentBills, qint64 sentBytes) const
{
    SyncBatchLimits out;
    // Starting from the smaller of limit and sent amount makes the next batch really shrink: a
    // limit of 500 with 80 sent gives 40, not 250.
    out.bills = std::max(1, std::min(bills, sentBills) / 2);
    out.bytes = std::max<qint64>(1, std::min(bytes, sentBytes) / 2);
    return out;
}

SyncBatch SyncBatch::take(const QList<Bill> &pending, const SyncBatchLimits &limits)
{
    SyncBatch batch;
    for (const Bill &bill : pending) {
        const bool change = bill.status == Bill::STATUS_PENDING;
        const bool deletion = bill.status == Bill::STATUS_DELETED;
        if (!change && !deletion) {
            ++batch.rows;
            continue;
        }
        if (batch.bills >= limits.bills)
            break;
        const qint64 size = change ? BillAPI::syncAllChangeBytes(bill) : BillAPI::syncAllDeletionBytes(bill);
        if (batch.bills > 0 && batch.bytes + size > limits.bytes)
            break;
        (change ? batch.set.changes : batch.set.deletions).append(bill);
        ++batch.bills;
        batch.bytes += size;
        ++batch.rows;
    }
    // Sorting comes after the cut, so the list's order, not the bill time, decides which bills go;
    // equal times fall back to the higher id.
    const auto newestFirst = [](const Bill &a, const Bill &b) {
        const qint64 x = a.time.value_or(0);
        const qint64 y = b.time.value_or(0);
        return x != y ? x > y : a.id.value_or(0) > b.id.value_or(0);
    };
    std::sort(batch.set.changes.begin(), batch.set.changes.end(), newestFirst);
    std::sort(batch.set.deletions.begin(), batch.set.deletions.end(), newestFirst);
    return batch;
}
