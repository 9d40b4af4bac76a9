/*
 * Holds a period as a year and month or as two days, and lets shape() decide which of them counts.
 * The setters overwrite all four fields, so nothing of an earlier choice can change the shape.
 * Key, value, bounds and titles then branch on that shape. Today comes from Clock at each call, so
 * whether a filter is this month or last year can change while the filter itself stays the same.
 */
#include "core/bean/filter/date_filter.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"

namespace {

QDate today()
{
    return Clock::now().date();
}

// Year and month of the month before the current one.
QDate firstDayOfLastMonth()
{
    const QDate now = today();
    // In January this passes month 0 and relies on firstDayOfMonth to go back to December of the
    // year before.
    return firstDayOfMonth(now.year(), now.month() - 1);
}

// Far beyond any bill: ten times the current time in milliseconds, read as milliseconds.
qint64 openEndInSec()
{
    // With a current time of 1,700,000,000,000 ms this gives 16,999,999,999.
    return Clock::nowMs() * 10 / 1000 - 1;
}

} // namespace

DateFilter::DateFilter(QObject *parent) : ChangeNotifier(parent)
{}

DateFilter::DateFilter(const DateFilter &other)
    : ChangeNotifier(nullptr), BaseFilter(other), m_year(other.m_year), m_month(other.m_month), m_start(other.m_start),
      m_end(other.m_end)
{}

DateFilter::Shape DateFilter::shape() const
{
    // The month counts only together with a year; with year -1 a month of 5 is passed over and the
    // days decide.
    if (m_year > 0 && m_month > 0)
        return Shape::Month;
    if (m_year > 0)
        return Shape::Year;
    if (m_start.isValid() && m_end.isValid())
        return Shape::Range;
    if (m_start.isValid() || m_end.isValid())
        return Shape::IncompleteRange;
    return Shape::Empty;
}

QString DateFilter::getKey() const
{
    switch (shape()) {
    case Shape::Month:
        return QStringLiteral("month");
    case Shape::Year:
        return QStringLiteral("year");
    default:
        return QStringLiteral("date");
    }
}

QString DateFilter::getValue() const
{
    switch (shape()) {
    case Shape::Month:
        return QString::number(m_year) + u',' + QString::number(m_month);
    case Shape::Year:
        return QString::number(m_year);
    case Shape::Range:
        // The bounds are seconds, not days: one day chosen as start and end gives its midnight and
        // the last second before the next midnight.
        return QString::number(getStartDayInSec()) + u',' + QString::number(getEndDayInSec());
    default:
        return QStringLiteral("-1");
    }
}

void DateFilter::finishChange(bool notify)
{
    if (notify)
        notifyListeners();
}

DateFilter &DateFilter::setMonthFilter(int year, int month, bool notify)
{
    m_year = year;
    m_month = month;
    m_start = QDate();
    m_end = QDate();
    finishChange(notify);
    return *this;
}

DateFilter &DateFilter::setYearFilter(int year, bool notify)
{
    m_year = year;
    // The month must be reset, as a 3 left from an earlier choice would make the year 2025 read as
    // March 2025.
    m_month = -1;
    m_start = QDate();
    m_end = QDate();
    finishChange(notify);
    return *this;
}

DateFilter &DateFilter::setTimeRangeFilter(const QDate &start, const QDate &end, bool notify)
{
    m_year = -1;
    m_month = -1;
    m_start = start;
    m_end = end;
    finishChange(notify);
    return *this;
}

DateFilter &DateFilter::setSingleDayFilter(qint64 seconds)
{
    const QDate day = Clock::fromSeconds(seconds).date();
    // The same day at both ends makes a range that covers the whole day.
    return setTimeRangeFilter(day, day);
}

DateFilter &DateFilter::copy(const DateFilter *other, bool notify)
{
    if (!other)
        return *this;
    // Going through the setters clears the fields of the shape held before, and notifies even if
    // the selection turns out equal.
    switch (other->shape()) {
    case Shape::Month:
        return setMonthFilter(other->m_year, other->m_month, notify);
    case Shape::Year:
        return setYearFilter(other->m_year, notify);
    case Shape::Range:
        return setTimeRangeFilter(other->m_start, other->m_end, notify);
    default:
        return *this;
    }
}

DateFilter &DateFilter::convertLast2Year()
{
    const int year = today().year();
    // In 2025 this is 2024-01-01 to 2025-12-31, so days still to come are included.
    return setTimeRangeFilter(QDate(year - 1, 1, 1), QDate(year, 12, 31));
}

DateFilter DateFilter::newMonthFilter()
{
    const QDate now = today();
    DateFilter filter;
    filter.setMonthFilter(now.year(), now.month(), false);
    return filter;
}

DateFilter DateFilter::newYearFilter(int year)
{
    DateFilter filter;
    filter.setYearFilter(year, false);
    return filter;
}

DateFilter DateFilter::newLastMonthFilter()
{
    const QDate last = firstDayOfLastMonth();
    DateFilter filter;
    filter.setMonthFilter(last.year(), last.month(), false);
    return filter;
}

qint64 DateFilter::getStartDayInSec() const
{
    switch (shape()) {
    case Shape::Month:
        return Clock::toSeconds(firstDayOfMonth(m_year, m_month));
    case Shape::Year:
        return Clock::toSeconds(firstDayOfYear(m_year));
    default:
        // A missing start leaves the range open from second 0, as a missing end leaves it open far
        // ahead.
        return m_start.isValid() ? Clock::toSeconds(m_start) : 0;
    }
}

qint64 DateFilter::getEndDayInSec() const
{
    switch (shape()) {
    case Shape::Month:
        // One second before the next month starts, whatever the month's length: February 2024 ends
        // with the last second of the 29th.
        return Clock::toSeconds(firstDayOfMonth(m_year, m_month).addMonths(1)) - 1;
    case Shape::Year:
        return Clock::toSeconds(firstDayOfYear(m_year).addYears(1)) - 1;
    default:
        // The next calendar day's midnight, so a day with a clock change keeps all its hours.
        return m_end.isValid() ? Clock::toSeconds(m_end.addDays(1)) - 1 : openEndInSec();
    }
}

bool DateFilter::isThisMonth() const
{
    const QDate now = today();
    return shape() == Shape::Month && m_year == now.year() && m_month == now.month();
}

bool DateFilter::isLastMonth() const
{
    const QDate last = firstDayOfLastMonth();
    return shape() == Shape::Month && m_year == last.year() && m_month == last.month();
}

bool DateFilter::isThisYear() const
{
    return shape() == Shape::Year && m_year == today().year();
}

bool DateFilter::isLastYear() const
{
    return shape() == Shape::Year && m_year == today().year() - 1;
}

bool DateFilter::isLast2Year() const
{
    const int year = today().year();
    // Month and year filters hold null days, so they cannot match here.
    return m_start == QDate(year - 1, 1, 1) && m_end == QDate(year, 12, 31);
}

// Expects a month filter, since the fields are read without asking for the shape. On 10 March 2025
// the filter 2025,3 gives 10 and 2025,2 gives 28.
int DateFilter::getDayCountOfMonthFilter() const
{
    const QDate now = today();
    if (m_year == now.year() && m_month == now.month())
        return now.day();
    return getLastDateOfMonth(m_year, m_month);
}

int DateFilter::getMonthCountOfYearFilter() const
{
    const QDate now = today();
    // A year other than the current one gives 12, and so does the -1 that a range holds.
    return m_year == now.year() ? now.month() : 12;
}

QString DateFilter::getTitle(const DateFilter &filter)
{
    // Only a complete range leaves the switch; the other shapes return inside it.
    switch (filter.shape()) {
    case Shape::Empty:
        return S::all();
    case Shape::Year:
        if (filter.isThisYear())
            return S::date_filter_this_year();
        if (filter.isLastYear())
            return S::date_filter_last_year();
        return QString::number(filter.m_year) + QStringLiteral(" 年");
    case Shape::Month:
        if (filter.isThisMonth())
            return S::date_filter_this_month();
        if (filter.isLastMonth())
            return S::date_filter_last_month();
        return QString::number(filter.m_year) + u'-' + twoDigits(filter.m_month);
    case Shape::IncompleteRange:
        return QStringLiteral("ErrorDate");
    case Shape::Range:
        break;
    }
    // Tested before the custom title, because this range is an ordinary one by shape; in 2025 it
    // reads "2024-2025".
    if (filter.isLast2Year()) {
        const int year = today().year();
        return QString::number(year - 1) + u'-' + QString::number(year);
    }
    return S::date_title_custom();
}

QString DateFilter::getTitleForStat(const DateFilter &filter)
{
    switch (filter.shape()) {
    case Shape::Year:
        return QString::number(filter.m_year) + S::date_year();
    case Shape::Month:
        return QString::number(filter.m_year) + S::date_year_suffix() + twoDigits(filter.m_month) +
               S::date_month_suffix();
    case Shape::Range:
        // The end bound is the last second of the end day, so the text shows that day and not the
        // next.
        return time2Date(filter.getStartDayInSec()) + QStringLiteral(" ~ ") + time2Date(filter.getEndDayInSec());
    default:
        return S::statistics_title();
    }
}

// Compares the stored fields, not the shape: year 2025 with month 0 and with month -1 are both
// year filters, yet unequal.
bool DateFilter::operator==(const DateFilter &other) const
{
    return m_year == other.m_year && m_month == other.m_month && m_start == other.m_start && m_end == other.m_end;
}
