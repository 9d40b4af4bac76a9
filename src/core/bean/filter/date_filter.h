#pragma once

#include "core/bean/filter/base_filter.h"
#include "core/mvp/notifier.h"

#include <QDate>

// The one way of naming a period: a month, a year, a range of local days, or everything.
// Its shape is decided in this order: a month filter (year > 0 and month > 0), a year filter
// (year > 0, month < 1), a range (both days set), an incomplete range (one day set), or the
// empty filter (all dates).
//
// Pages keep one as an observable value: every setter notifies the listeners unless told
// not to. A copy takes the selection only, never the listeners.
class DateFilter : public ChangeNotifier, public BaseFilter
{
    Q_OBJECT
public:
    enum class Shape { Month, Year, Range, IncompleteRange, Empty };

    explicit DateFilter(QObject *parent = nullptr);
    DateFilter(const DateFilter &other);
    DateFilter &operator=(const DateFilter &) = delete;

    int year() const { return m_year; }
    int month() const { return m_month; }
    // The first and last day (included) of a range; null when unset.
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    Shape shape() const;

    // "month" 2025,3 · "year" 2025 · "date" with the first and last second joined by "," ·
    // "date" -1 for an incomplete or empty filter.
    QString getKey() const override;
    QString getValue() const override;

    DateFilter &setMonthFilter(int year, int month, bool notify = true);
    DateFilter &setYearFilter(int year, bool notify = true);
    DateFilter &setTimeRangeFilter(const QDate &start, const QDate &end, bool notify = true);
    // The local day of the time; always notifies.
    DateFilter &setSingleDayFilter(qint64 seconds);
    // Takes the other filter's month, year or range; an incomplete or empty filter (or none)
    // changes nothing.
    DateFilter &copy(const DateFilter *other, bool notify = true);
    // From 1 January of last year to 31 December of this year; always notifies.
    DateFilter &convertLast2Year();

    // The current month, a year, the month before the current one.
    static DateFilter newMonthFilter();
    static DateFilter newYearFilter(int year);
    static DateFilter newLastMonthFilter();

    // First and last second selected, in local time. These are calendar periods; a book's
    // shifted months apply through BookConfig::getTimeRangeByDateFilter.
    qint64 getStartDayInSec() const;
    qint64 getEndDayInSec() const;

    bool isAll() const { return shape() == Shape::Empty; }
    bool isThisMonth() const;
    bool isLastMonth() const;
    bool isThisYear() const;
    bool isLastYear() const;
    // The range that convertLast2Year makes.
    bool isLast2Year() const;
    // Today's day of the month for the current month, else the month's number of days.
    int getDayCountOfMonthFilter() const;
    // The current month number for the current year, else 12.
    int getMonthCountOfYearFilter() const;

    // Short title: "all", this or last year or month, "2023 年", "2024-07", the two years of
    // the last-two-years range, or the custom-range title.
    static QString getTitle(const DateFilter &filter);
    // Title of the statistics page: "2025全年", "2025年07月", the range's days, or the
    // statistics title for an incomplete or empty filter.
    static QString getTitleForStat(const DateFilter &filter);

    // Same selection (listeners are not compared).
    bool operator==(const DateFilter &other) const;

private:
    void finishChange(bool notify);

    int m_year = -1;
    int m_month = -1;
    QDate m_start;
    QDate m_end;
};
