#pragma once

#include "core/bean/bill.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/time_range_statistics.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

#include <QCoroTask>

class BaseFilter;
class ReadLane;
class ReadStop;

// What the statistics of stored bills are computed for, as plain values that a reading
// thread can take: the books, the period and its shape, the chosen members, and what the
// window's thread knows (the user, the logged-in user's name, the base currency).
struct StatRequest
{
    QList<qint64> bookIds; // in the order of choice; -1 the default book
    TimeRangeInSec range;
    DateFilter::Shape shape = DateFilter::Shape::Empty;
    QDate rangeStart, rangeEnd; // of a range
    QStringList memberIds;      // none: every member
    QString userId;
    QString loginName;
    QString baseCurrency;

    // From the page's filters (the last date filter, book filter and member filter of the
    // list) and the window thread's settings; none without a date filter, a book filter or a
    // chosen book.
    static std::optional<StatRequest> of(const QList<const BaseFilter *> &filters);
};

// The statistics of a period computed from the bills stored on the device, in the form the
// server's statistics call returns. Every amount is a plain sum in the base currency at full
// precision. Keeps nothing between calls.
//
// Days are calendar days of the program's time zone: a custom range gets day rows when it
// covers at most 365 days, and the day averages divide by the days from the period's first
// day (the oldest bill's day for a period without a start) through today or the period's last
// day, whichever comes first. Category and member rows come in the order of their newest
// bill (the first to reach them going newest first), not by amount; a member's name is that
// of their oldest counted bill.
class LocalStatHelper
{
public:
    // Categories the bills name that the device does not hold: book id → category ids.
    using MissingCategories = QHash<qint64, QSet<qint64>>;

    // The statistics of the stored bills (see computeStored) read on a reading thread of the
    // lane, so that the window's thread never waits; the all-zero statistics without a date
    // filter, a book filter or a chosen book. None when a newer run of the lane began
    // meanwhile or the lane was stopped.
    //
    // Both coroutines name every category: when a bill's category, or the parent of its
    // sub-category, is not on the device (a shared book's categories, those of other members
    // included), the trees of its book are fetched from the server and the bills counted again.
    QCoro::Task<std::optional<TimeRangeStatistics>> stat(QList<const BaseFilter *> filters, ReadLane &lane);

    // The statistics of the stored bills, computed in SQL: the bills that read plainly are
    // summed by day (month rows: by month), type, category and member in the database, each
    // other bill comes from the same rows of the index as a record of what its split needs
    // and is split as compute splits it; no whole bill is built. The figures are those of
    // compute over the same bills. Runs on any thread (reading threads included): it reads
    // through that thread's connection and nothing else of the program. None when stop is
    // told to stop between two of its queries, or when the tables cannot be read. The
    // categories it could not name go to missing, when given.
    static std::optional<TimeRangeStatistics> computeStored(const StatRequest &request, const ReadStop &stop,
                                                            MissingCategories *missing = nullptr);

    // The statistics of the bills (newest first by time) for the period of the date filter
    // under the books' shared period setting. Category and member rows are not ordered.
    QCoro::Task<TimeRangeStatistics> processStat(DateFilter date, BookFilter books, QList<Bill> bills);
    // The same statistics counted on a reading thread of the lane, so that the window's thread
    // does not wait for the count (the bills are shared with that thread, read-only); none when
    // a newer run of the lane began or the lane was stopped meanwhile.
    QCoro::Task<std::optional<TimeRangeStatistics>> processStat(DateFilter date, BookFilter books, QList<Bill> bills,
                                                                ReadLane &lane);

    // The same work without a wait and without fetching; processStat hands over to it. The
    // categories it could not name go to missing, when given.
    static TimeRangeStatistics compute(const DateFilter &date, const BookFilter &books, const QList<Bill> &bills,
                                       MissingCategories *missing = nullptr);
    // compute for a request taken on the window's thread; runs on any thread.
    static TimeRangeStatistics compute(const StatRequest &request, const QList<Bill> &bills,
                                       MissingCategories *missing = nullptr);
    // Every total, average and count 0, no rows.
    static TimeRangeStatistics emptyStatistics();
};
