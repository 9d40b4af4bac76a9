/*
 * Parses a book's period setting and turns a year and month into the period it covers.
 * setRangeValue is the one writer of m_range and m_startDay and keeps them in step: "m5" goes with
 * 5, "y" with -1, a null text with 1 for the calendar month or -1 for an unknown setting. The
 * period methods read the start day through monthStartDay, which turns -1 into 1.
 */
#include "core/bean/book_config.h"

#include "core/bean/filter/date_filter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"

#include <QDebug>

namespace {

// The start days of a custom month: 2 to 31 (the book form offers 2 to 28; another device or the
// server may hold 29 to 31). A larger number reads as the calendar month: m400 would move the
// month by a year, and a day beyond every calendar would give a period without a second.
constexpr qint64 kFirstStartDay = 2;
constexpr qint64 kLastStartDay = 31;

qint64 monthStartDay(const std::optional<BookConfig> &config)
{
    if (!config || config->startDay() < 1) // the yearly setting and unknown texts: calendar months
        return 1;
    return config->startDay();
}

} // namespace

std::optional<BookConfig> BookConfig::fromJson(const QJsonObject &map, bool *ok)
{
    if (ok)
        *ok = true;
    if (map.isEmpty())
        return std::nullopt;
    const QJsonValue range = map.value(QLatin1String("range"));
    if (!range.isString() && !range.isNull() && !range.isUndefined()) {
        qWarning() << "========= BookConfig: \"range\" is not a text:" << range;
        if (ok)
            *ok = false;
        return std::nullopt;
    }
    BookConfig config;
    // A null or missing "range" becomes a null text here, so a map with other keys gives a
    // calendar-month config, not nullopt.
    config.setRangeValue(range.toString());
    return config;
}

QJsonValue BookConfig::toJson() const
{
    // An unknown setting has an empty m_range as well and is therefore written as null too.
    if (m_range.isEmpty())
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("range"), m_range}};
}

void BookConfig::setRangeValue(const QString &text)
{
    if (text.isEmpty()) {
        m_range = QString();
        m_startDay = 1;
        return;
    }
    if (text == QLatin1String("y")) {
        m_range = text;
        m_startDay = -1;
        return;
    }
    if (text.startsWith(u'm')) {
        bool parsed = false;
        const qint64 day = text.mid(1).toLongLong(&parsed);
        if (!parsed) {
            qDebug().noquote() << "========= BookConfig: start day is not a number:" << text;
            return;
        }
        // "m31" is taken; "m1" and "m32" change neither field, so a fresh config stays on the
        // calendar month.
        if (day >= kFirstStartDay && day <= kLastStartDay) {
            m_range = text;
            m_startDay = day;
        }
        return;
    }
    m_range = QString();
    m_startDay = -1;
}

bool BookConfig::isCustomMonth() const
{
    return !m_range.isNull() && m_range.startsWith(u'm');
}

QString BookConfig::buildRangeValue(qint64 startDay)
{
    // The upper limit is not checked here: 40 gives "m40", which setRangeValue passes over.
    if (startDay > 1)
        return QStringLiteral("m") + QString::number(startDay);
    return QString();
}

TimeRangeInSec BookConfig::getTimeRangeInSec(int year, int month, const std::optional<BookConfig> &config)
{
    const qint64 day = monthStartDay(config);
    const QDate monthStart = firstDayOfMonth(year, month);
    // Days are added to the first of the month, and the month is moved before the days, because
    // addMonths would cut day 31 down to a shorter month's last day. The end is one second before
    // the next period's start, so periods neither overlap nor leave a gap. Day 5 of March 2025
    // runs from 5 March through 4 April.
    const QDate first = monthStart.addDays(day - 1);
    const QDate next = monthStart.addMonths(1).addDays(day - 1);
    return {Clock::toSeconds(first), Clock::toSeconds(next) - 1};
}

TimeRangeInSec BookConfig::getTimeRangeByDateFilter(const DateFilter &filter, const std::optional<BookConfig> &config)
{
    if (filter.shape() == DateFilter::Shape::Month)
        return getTimeRangeInSec(filter.year(), filter.month(), config);
    return {filter.getStartDayInSec(), filter.getEndDayInSec()};
}

QString BookConfig::getRangDisplay(const std::optional<BookConfig> &config, int year, int month)
{
    if (!config || !config->isCustomMonth())
        return QString();
    const qint64 day = config->startDay();
    const QDate monthStart = firstDayOfMonth(year, month);
    const QDate first = monthStart.addDays(day - 1);
    // The last day is included, hence one day less than the next start: for day 5, 1 April plus 3
    // days is 4 April.
    const QDate last = monthStart.addMonths(1).addDays(day - 2);
    // The asked month's year decides for both dates, also when a December period ends in January.
    const bool withYear = year != Clock::now().date().year();
    return format2Date(first, QStringLiteral("-"), withYear) + QStringLiteral(" ~ ") +
           format2Date(last, QStringLiteral("-"), withYear);
}
