#include "core/utils/repeat_days.h"

#include <QStringList>

#include <cmath>

namespace RepeatDays {
namespace {

// Nine years hold a 29 February however the leap years fall (1900-like centuries included).
constexpr int kSearchDays = 9 * 366;

int stepOf(const QJsonArray &values)
{
    const std::optional<int> step = values.isEmpty() ? std::nullopt : readInt(values.first());
    return step && *step >= 1 ? *step : 1;
}

bool listsInt(const QJsonArray &values, int wanted)
{
    for (const QJsonValue &value : values) {
        if (readInt(value) == wanted)
            return true;
    }
    return false;
}

// A "M-D" text as month and day; none for anything else.
std::optional<std::pair<int, int>> monthDay(const QJsonValue &value)
{
    const QStringList parts = value.toString().split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okMonth = false;
    bool okDay = false;
    const int month = parts[0].trimmed().toInt(&okMonth);
    const int day = parts[1].trimmed().toInt(&okDay);
    if (!okMonth || !okDay)
        return std::nullopt;
    return std::pair(month, day);
}

// The day a rule's date falls on: day `day` (1 to 31) of the month counted from its first day,
// so a day the month lacks runs over into the next month; none when the date is not the day's
// or lies before the start. A date before the start's day in the start's month lies before it.
bool fallsOn(int year, int month, int day, const QDate &start, const QDate &on)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const QDate first(year, month, 1);
    if (first.addDays(day - 1) != on)
        return false;
    return first > start || (first.year() == start.year() && first.month() == start.month() && day >= start.day());
}

// Whether a day of the month, as a month rule lists it (32 the last day), falls on the day: in
// the day's own month, or run over from the month before.
bool monthDayFallsOn(int listed, const QDate &start, const QDate &on)
{
    if (listed == 32)
        return on.day() == on.daysInMonth();
    const QDate before = on.addMonths(-1);
    return fallsOn(on.year(), on.month(), listed, start, on) ||
           fallsOn(before.year(), before.month(), listed, start, on);
}

} // namespace

std::optional<int> readInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e9)
            return int(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

bool isSchedulable(const QString &type, const QJsonArray &values)
{
    if (type == u"day")
        return true;
    if (type == u"week" || type == u"month" || type == u"year" || type == u"bystep")
        return !values.isEmpty();
    return false;
}

bool isRunDay(const QString &type, const QJsonArray &values, const QDate &start, const QDate &day)
{
    if (!start.isValid() || !day.isValid() || day < start || !isSchedulable(type, values))
        return false;
    if (type == u"day")
        return true;
    if (type == u"week")
        return listsInt(values, day.dayOfWeek());
    if (type == u"month") {
        for (const QJsonValue &value : values) {
            const std::optional<int> listed = readInt(value);
            if (listed && monthDayFallsOn(*listed, start, day))
                return true;
        }
        return false;
    }
    if (type == u"year") {
        for (const QJsonValue &value : values) {
            const auto date = monthDay(value);
            if (date && fallsOn(day.year(), date->first, date->second, start, day))
                return true;
        }
        return false;
    }
    if (type == u"bystep")
        return start.daysTo(day) % stepOf(values) == 0;
    return false;
}

std::optional<QDate> nextRunDay(const QString &type, const QJsonArray &values, const QDate &start, const QDate &after)
{
    if (!start.isValid() || !after.isValid() || !isSchedulable(type, values))
        return std::nullopt;
    QDate day = after.addDays(1);
    if (day < start)
        day = start;
    if (type == u"bystep") { // straight to the step's next day
        const int step = stepOf(values);
        const qint64 rest = start.daysTo(day) % step;
        return rest == 0 ? day : day.addDays(step - rest);
    }
    for (int i = 0; i < kSearchDays; ++i, day = day.addDays(1)) {
        if (isRunDay(type, values, start, day))
            return day;
    }
    return std::nullopt;
}

} // namespace RepeatDays
