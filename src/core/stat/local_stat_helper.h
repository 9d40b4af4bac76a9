#pragma once

#include "core/bean/bill.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/time_range_statistics.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

#include <QCoroTask>

class BaseFilter;

// The statistics of a period computed from the bills stored on the device, in the form the
// server's statistics call returns. One pass over the bills, newest first; every amount is a
// plain sum in the base currency at full precision. Keeps nothing between calls.
//
// Days are calendar days of the program's time zone: a custom range gets day rows when it
// covers at most 365 days, and the day averages divide by the days from the period's first
// day (the oldest bill's day for a period without a start) through today or the period's last
// day, whichever comes first.
class LocalStatHelper
{
public:
    // Categories the bills name that the device does not hold: book id → category ids.
    using MissingCategories = QHash<qint64, QSet<qint64>>;

    // Takes the last date filter, book filter and member filter of the list; without a date
    // filter, a book filter or a chosen book, the all-zero statistics. With chosen members,
    // only their bills count. A long period is read in slices with the event loop running
    // between them; when superseded answers true between two slices the work stops and the
    // all-zero statistics come back.
    //
    // Both coroutines name every category: when a bill's category, or the parent of its
    // sub-category, is not on the device (a shared book's categories, those of other members
    // included), the trees of its book are fetched from the server and the bills counted again.
    QCoro::Task<TimeRangeStatistics> stat(QList<const BaseFilter *> filters, std::function<bool()> superseded = {});
    // The statistics of the bills (newest first by time) for the period of the date filter
    // under the books' shared period setting. Category and member rows are not ordered.
    QCoro::Task<TimeRangeStatistics> processStat(DateFilter date, BookFilter books, QList<Bill> bills);

    // The same work without a wait and without fetching; processStat hands over to it. The
    // categories it could not name go to missing, when given.
    static TimeRangeStatistics compute(const DateFilter &date, const BookFilter &books, const QList<Bill> &bills,
                                       MissingCategories *missing = nullptr);
    // Every total, average and count 0, no rows.
    static TimeRangeStatistics emptyStatistics();
};
