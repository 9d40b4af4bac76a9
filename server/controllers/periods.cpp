/*
 * Turns the date part of a filter object into a span of epoch seconds. dateFilter parses and
 * checks the text; range then picks the two ends, going through startDay and monthRange for a
 * month filter. Ends that come from calendar days are midnights at the device's offset, or in the
 * server's zone without one. No state is kept between calls.
 */
#include "controllers/periods.h"

#include "base/api_call.h"
#include "base/json_in.h"

#include <QDateTime>
#include <QStringList>

#include <limits>

namespace {
// 2024-03-01 with offset 28800 gives 1709222400, which is 16:00 UTC on 29 February.
qint64 localMidnight(const QDate &date, std::optional<int> utcOffset)
{
    const QDateTime at = utcOffset ? QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, *utcOffset)
                                   : QDateTime(date, QTime(0, 0), Qt::LocalTime);
    return at.toSecsSinceEpoch();
}

ApiError badFilter()
{
    return ApiError::badInput(QStringLiteral("参数 flts 的日期无效"));
}

int yearOf(const QString &text)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year < 1900 || year > 9999)
        throw badFilter();
    return year;
}
} // namespace

std::optional<Periods::DateFilter> Periods::dateFilter(const JsonIn &flts)
{
    DateFilter out;
    if (const std::optional<QString> month = flts.text(QStringLiteral("month"))) {
        // value() yields an empty string past the end of the list, so "2024" fails as bad input
        // instead of indexing out of range.
        const QStringList parts = month->split(u',');
        bool ok = false;
        out.year = yearOf(parts.value(0));
        out.month = parts.value(1).trimmed().toInt(&ok);
        if (parts.size() != 2 || !ok || out.month < 1 || out.month > 12)
            throw badFilter();
        return out;
    }
    if (const std::optional<QString> year = flts.text(QStringLiteral("year"))) {
        out.year = yearOf(*year);
        return out;
    }
    if (const std::optional<QString> date = flts.text(QStringLiteral("date"))) {
        // Leaves both ends at -1, which range() opens to 0 and the largest second; nullopt below
        // means there was no date member.
        if (date->trimmed() == u"-1")
            return out;
        const QStringList parts = date->split(u',');
        bool startOk = false;
        bool endOk = false;
        out.start = parts.value(0).trimmed().toLongLong(&startOk);
        out.end = parts.value(1).trimmed().toLongLong(&endOk);
        if (parts.size() != 2 || !startOk || !endOk)
            throw badFilter();
        return out;
    }
    return std::nullopt;
}

int Periods::startDay(const QString &range)
{
    if (!range.startsWith(u'm'))
        return 1;
    bool ok = false;
    const int day = range.mid(1).toInt(&ok);
    // "m15" gives 15; "m0", "m32" and "mx" give 1.
    return ok && day > 1 && day <= 31 ? day : 1;
}

std::optional<int> Periods::utcOffset(ApiCall &call)
{
    const QByteArray header = call.header("Tzoffset");
    bool ok = false;
    const int offset = header.trimmed().toInt(&ok);
    if (!ok || offset < -16 * 3600 || offset > 16 * 3600)
        return std::nullopt;
    return offset;
}

Periods::Range Periods::monthRange(int year, int month, int startDay, std::optional<int> utcOffset)
{
    // Both ends add the same days to a first of the month, so neighbouring months meet without gap
    // or overlap. Start day 15 in March 2024 runs from 15 March 00:00 to 14 April 23:59:59.
    const QDate first = QDate(year, month, 1).addDays(startDay - 1);
    const QDate next = QDate(year, month, 1).addMonths(1).addDays(startDay - 1);
    return {localMidnight(first, utcOffset), localMidnight(next, utcOffset) - 1};
}

Periods::Range Periods::range(const DateFilter &filter, const QString &bookRange, std::optional<int> utcOffset)
{
    if (filter.isMonth())
        return monthRange(filter.year, filter.month, startDay(bookRange), utcOffset);
    if (filter.isYear())
        return {localMidnight(QDate(filter.year, 1, 1), utcOffset),
                localMidnight(QDate(filter.year + 1, 1, 1), utcOffset) - 1};
    return {filter.start >= 0 ? filter.start : 0, filter.end >= 0 ? filter.end : std::numeric_limits<qint64>::max()};
}
