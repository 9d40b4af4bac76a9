#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class DateFilter;

// First and last second (both included) of a period.
struct TimeRangeInSec
{
    qint64 start = 0;
    qint64 end = 0;
    friend bool operator==(const TimeRangeInSec &, const TimeRangeInSec &) = default;
};

// A book's period setting: the calendar month (no setting), a month that starts on day d of 2
// to 31 ("m" followed by d; the book form offers 2 to 28), or the yearly setting "y" that only
// the server writes. A book without a config counts calendar months.
class BookConfig
{
public:
    // The calendar month.
    BookConfig() = default;

    // Nothing for an empty map; otherwise the setting of the map's "range". A "range" that is
    // neither a text nor null is a read error: nothing is returned and *ok is set to false.
    static std::optional<BookConfig> fromJson(const QJsonObject &map, bool *ok = nullptr);
    // {"range": text} for a set range; null for the calendar month.
    QJsonValue toJson() const;

    // Parses a setting text: null or empty is the calendar month; "y" the yearly setting;
    // "m" + d with d from 2 to 31 a month from day d ("m" with any other number keeps the
    // current values, "m" with no number is logged and keeps them too); any other text is an
    // unknown setting.
    void setRangeValue(const QString &text);

    // The stored setting: null for the calendar month.
    const QString &range() const { return m_range; }
    // 1 for the calendar month, d (2 to 31) for a month from day d, -1 for "y" and unknown
    // settings.
    qint64 startDay() const { return m_startDay; }
    bool isCustomMonth() const;

    // "m" + d for d > 1, else a null text.
    static QString buildRangeValue(qint64 startDay);

    // First and last second of the book's month (year, month): from day d of the month to the
    // day before day d of the next, days beyond a month's end carried into the following month
    // (day 31 of February 2025 is 3 March). Books without a custom month (no config, the yearly
    // setting, unknown settings) count calendar months.
    static TimeRangeInSec getTimeRangeInSec(int year, int month, const std::optional<BookConfig> &config);

    // First and last second of what the filter selects. Only a month filter follows the
    // book's setting; years, day ranges and the empty filter are calendar periods.
    static TimeRangeInSec getTimeRangeByDateFilter(const DateFilter &filter, const std::optional<BookConfig> &config);

    // For a custom month, its first and last day joined by " ~ " (the year written only when
    // the month's year is not the current one); a null text otherwise.
    static QString getRangDisplay(const std::optional<BookConfig> &config, int year, int month);

    friend bool operator==(const BookConfig &, const BookConfig &) = default;

private:
    QString m_range;
    qint64 m_startDay = 1;
};
