/*
 * Walks a period backwards from its end as a coroutine, sizing each slice from the bill count that
 * the read before it returned.
 */
#include "core/stat/sliced_read.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace SlicedRead {

QCoro::Task<bool> newestFirst(TimeRangeInSec period, std::function<qsizetype(const TimeRangeInSec &)> read,
                              std::function<bool()> superseded, qsizetype sliceBills)
{
    qint64 upper = period.end;
    qint64 span = kFirstSliceSeconds;
    bool firstSlice = true;
    while (upper >= period.start) {
        if (!firstSlice) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await pause;
            if (superseded && superseded())
                co_return false;
        }
        firstSlice = false;
        const qint64 lower = std::max(period.start, upper - span + 1);
        const qsizetype count = read(TimeRangeInSec{lower, upper});
        // The next slice's length aims at sliceBills at the density just seen.
        const qint64 aimed = count <= 0 ? span * 4 : qint64(double(span) * double(sliceBills) / double(count));
        // With sliceBills at 4000, a first day of 8000 bills is followed by a slice of 43200
        // seconds, and an empty day by one of four days. The floor of 1 keeps a very dense slice
        // from making the next one empty.
        span = std::clamp<qint64>(aimed, 1, std::min(span * 4, kLongestSliceSeconds));
        upper = lower - 1;
    }
    co_return true;
}

} // namespace SlicedRead
