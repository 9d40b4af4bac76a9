/*
 * Turns a repeat rule, its end and its time of day into display text, and finds the next run day.
 * Run days come from RepeatDays and today's date from Clock, so this code only prepares the input
 * and formats the result. Rule values are raw JSON, so valueText and plainText accept numbers as
 * well as texts.
 */
#include "core/cycle/repeat_task_utils.h"

#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/repeat_days.h"

#include <QStringList>

namespace {

// The list starts at Monday, so weekday n of a rule is found at index n - 1.
const QStringList &weekNames()
{
    static const QStringList names{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    return names;
}

// A value as it stands: a text unchanged, a whole number without decimals.
QString plainText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // When readInt gives no int, the number is printed as a double instead.
        const std::optional<int> number = RepeatDays::readInt(value);
        return number ? QString::number(*number) : QString::number(value.toDouble());
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Day 32 of a month rule means its last day, and weekday 3 becomes 周三. Values outside these cases,
// such as weekday 8, fall through to plainText and appear as they stand.
QString valueText(const QString &type, const QJsonValue &value)
{
    if (type == u"month" && value.isDouble()) {
        const std::optional<int> day = RepeatDays::readInt(value);
        if (day == 32)
            return S::last_date_of_month();
    }
    if (type == u"week") {
        const std::optional<int> day = RepeatDays::readInt(value);
        if (day && *day >= 1 && *day <= 7)
            return weekNames().at(*day - 1);
    }
    return plainText(value);
}

} // namespace

std::optional<QDateTime> getNextRepeatTime(const std::optional<RepeatConfig> &config, const QString &start)
{
    if (!config || !config->type)
        return std::nullopt;
    const QString &type = *config->type;
    const QJsonArray values = config->value.value_or(QJsonArray());
    QDate startDay = QDate::fromString(start.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!startDay.isValid()) {
        if (type == u"bystep")
            return std::nullopt; // a step counts from the start
        // For the other types the start only sets a lower limit, so a date far in the past lets
        // the rule run without one.
        startDay = QDate(1900, 1, 1);
    }
    const std::optional<QDate> next = RepeatDays::nextRunDay(type, values, startDay, Clock::now().date());
    // No day is passed on as none, whether the rule is unusable or never matches.
    if (!next)
        return std::nullopt;
    return Clock::localDateTime(*next);
}

QString getRepeatDescription(const std::optional<RepeatConfig> &config)
{
    if (!config)
        return QString();
    const QString type = config->type.value_or(QString());
    const QJsonArray values = config->value.value_or(QJsonArray());
    if (type == u"bystep") {
        if (values.isEmpty())
            return S::repeattask_repeat_bystep();
        // A step rule uses just its first value; further ones are not shown.
        return S::repeattask_repeat_bystep_prefix() + QLatin1Char(' ') + plainText(values.first()) + QLatin1Char(' ') +
               S::repeattask_repeat_bystep_suffix();
    }
    QString head;
    if (type == u"day")
        head = S::repeattask_repeat_day();
    else if (type == u"week")
        head = S::repeattask_repeat_week();
    else if (type == u"month")
        head = S::repeattask_repeat_month();
    else if (type == u"year")
        head = S::repeattask_repeat_year();
    // Without values there are no brackets, which is how a daily rule normally reads. An unknown
    // type has an empty head, so its text is just the bracketed values, or nothing.
    if (values.isEmpty())
        return head;
    QStringList parts;
    for (const QJsonValue &value : values)
        parts << valueText(type, value);
    return head + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString getRepeatEnd(const std::optional<RepeatEnd> &end)
{
    if (!end)
        return S::repeattask_end_never();
    // The count is tested first, so it wins when an end holds both a count and a date.
    if (end->count >= 1) {
        return S::repeattask_end_by_count_prefix() + QLatin1Char(' ') + QString::number(end->count) + QLatin1Char(' ') +
               S::repeattask_end_by_count_suffix();
    }
    // The date is dereferenced without a further check, so byDate() must be true only when a date
    // is set.
    if (end->byDate()) {
        return S::repeattask_end_by_date_prefix() + QLatin1Char(' ') + *end->date + QLatin1Char(' ') +
               S::repeattask_end_by_date_suffix();
    }
    return S::not_support();
}

QString normalizeRepeatTime(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    // Exactly two parts are expected: 8:05:00 has three and comes back unchanged, as does an empty
    // text.
    if (parts.size() != 2)
        return time;
    bool okHour = false;
    bool okMinute = false;
    const int hour = parts[0].toInt(&okHour);
    const int minute = parts[1].toInt(&okMinute);
    if (!okHour || !okMinute)
        return time;
    return twoDigits(hour) + QLatin1Char(':') + twoDigits(minute);
}
