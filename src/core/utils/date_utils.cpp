/*
 * Turns seconds since the epoch into local dates, then formats or compares those dates. Clock
 * supplies both directions, seconds to local time and back, so a pinned zone or time changes the
 * results here as well. The tests compare calendar fields instead of counting seconds, and
 * firstDayOfMonth carries and bounds month numbers that QDate itself would refuse.
 */
#include "core/utils/date_utils.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace {
QDate localDate(qint64 seconds)
{
    return Clock::fromSeconds(seconds).date();
}

QString timeOfDay(const QTime &time, const QString &separator)
{
    return twoDigits(time.hour()) + separator + twoDigits(time.minute());
}
} // namespace

QString twoDigits(int n)
{
    // Pads but never cuts: 123 stays "123".
    return QString::number(n).rightJustified(2, u'0');
}

QString fourDigits(int n)
{
    return QString::number(n).rightJustified(4, u'0');
}

QString format2Date(const QDate &date, const QString &separation, bool withYear)
{
    // Only a null separator is replaced; an empty one that is not null joins the digits, as in
    // 20240305.
    const QString sep = separation.isNull() ? QStringLiteral("-") : separation;
    const QString monthDay = twoDigits(date.month()) + sep + twoDigits(date.day());
    return withYear ? fourDigits(date.year()) + sep + monthDay : monthDay;
}

QString time2Date(qint64 seconds, const QString &separation)
{
    return format2Date(localDate(seconds), separation, true);
}

QString time2DateTime(qint64 seconds)
{
    const QDateTime dt = Clock::fromSeconds(seconds);
    return format2Date(dt.date()) + u' ' + timeOfDay(dt.time(), QStringLiteral(":")) + u':' +
           twoDigits(dt.time().second());
}

QString time2DateTimeNoSecond(qint64 seconds, bool isTimeFormat)
{
    const QDateTime dt = Clock::fromSeconds(seconds);
    if (isTimeFormat)
        return format2Date(dt.date()) + u' ' + timeOfDay(dt.time(), QStringLiteral(":"));
    return format2Date(dt.date()) + u'-' + timeOfDay(dt.time(), QStringLiteral("-"));
}

QString time2ShortDate(qint64 seconds)
{
    return date2Short(localDate(seconds));
}

QString date2Short(const QDate &date)
{
    return format2Date(date, QStringLiteral("-"), false);
}

QString format2Time(const QDateTime &dateTime)
{
    return timeOfDay(dateTime.time(), QStringLiteral(":"));
}

QString getWeekInCN(const QDate &date)
{
    static const char16_t *const names[] = {u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};
    const int weekday = date.dayOfWeek();
    // An invalid date has the weekday 0, which would index before the table.
    if (weekday < 1 || weekday > 7)
        return QString();
    return QString::fromUtf16(names[weekday - 1]);
}

bool isSameDay2(const QDate &a, const QDate &b)
{
    return a == b;
}

bool isSameDay(qint64 a, qint64 b)
{
    return localDate(a) == localDate(b);
}

bool isSameMonth(qint64 a, qint64 b)
{
    const QDate da = localDate(a);
    const QDate db = localDate(b);
    // The year is compared too, or March 2023 and March 2024 would count as one month.
    return da.year() == db.year() && da.month() == db.month();
}

bool isSameYear(qint64 a, qint64 b)
{
    return localDate(a).year() == localDate(b).year();
}

bool isToday(qint64 seconds)
{
    return localDate(seconds) == Clock::now().date();
}

bool isYesterday(qint64 seconds)
{
    // Steps back on the calendar; subtracting 86400 seconds could miss the day when a clock change
    // makes it 23 or 25 hours long.
    return localDate(seconds) == Clock::now().date().addDays(-1);
}

bool isTheDayBeforeYesterday(qint64 seconds)
{
    return localDate(seconds) == Clock::now().date().addDays(-2);
}

qint64 getStartOfDay(qint64 seconds)
{
    return Clock::toSeconds(localDate(seconds), QTime(0, 0));
}

qint64 getEndOfDay(qint64 seconds)
{
    // The last whole second that still belongs to the day, so a range ending here must include its
    // end.
    return Clock::toSeconds(localDate(seconds), QTime(23, 59, 59));
}

QDateTime getStartOfWeek(const QDateTime &dateTime)
{
    // Weekdays run from 1 for Monday to 7 for Sunday, so a Wednesday moves back 2 days and a
    // Sunday 6.
    return dateTime.addDays(1 - dateTime.date().dayOfWeek());
}

QDateTime getEndOfWeek(const QDateTime &dateTime)
{
    return dateTime.addDays(7 - dateTime.date().dayOfWeek());
}

int getLastDateOfMonth(int year, int month)
{
    // Month 14 of 2023 is carried to February 2024 and gives 29.
    return firstDayOfMonth(year, month).daysInMonth();
}

QDate firstDayOfMonth(qint64 year, qint64 month)
{
    // Beyond 2^40 months (or years) from 0 every pair lies outside the calendar years, so both
    // can be bounded there first; then months since January of the year 0 fit in 64 bits.
    constexpr qint64 bound = qint64(1) << 40;
    year = std::clamp(year, -bound, bound);
    month = std::clamp(month, -bound, bound);
    // Counts months from January of the year 0: year 2024 with month 14 gives 24301, which splits
    // into 2025 and remainder 1, so February 2025. Month 0 gives 24287, December 2023.
    const qint64 index = year * 12 + (month - 1);
    const qint64 first = qint64(kFirstCalendarYear) * 12;
    const qint64 last = qint64(kLastCalendarYear) * 12 + 11;
    // Clamping before the split keeps the index at 12 or more, so the division and remainder below
    // never meet a negative number.
    const qint64 clamped = std::clamp(index, first, last);
    return QDate(int(clamped / 12), int(clamped % 12) + 1, 1);
}

QDate firstDayOfYear(qint64 year)
{
    return QDate(int(std::clamp<qint64>(year, kFirstCalendarYear, kLastCalendarYear)), 1, 1);
}

bool isCalendarTime(qint64 seconds)
{
    // 0001-01-01 and 9999-12-31 in UTC, a day wider for the time zones; the local date decides.
    constexpr qint64 earliest = -62135596800 - 86400;
    constexpr qint64 latest = 253402300799 + 86400;
    // Far-out values are turned away before any date conversion. Near the ends the zone matters:
    // 253402300800 is already the year 10000 in UTC but still 9999 in a zone west of it.
    if (seconds < earliest || seconds > latest)
        return false;
    const int year = localDate(seconds).year();
    return year >= kFirstCalendarYear && year <= kLastCalendarYear;
}
