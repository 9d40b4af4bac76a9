#pragma once

#include <QString>

#include <optional>

class ApiCall;
class JsonIn;

// Periods of the calls that list by date: the date part of the filter object "flts" ("month":
// "<year>,<month>", "year": "<year>", "date": "<start>,<end>" in seconds or "-1"), the book's period
// setting ("m<d>": months start on day d) and the device's UTC offset ("Tzoffset" header; the
// server's own zone without it). Ranges are whole seconds, both ends included.
namespace Periods {
struct DateFilter
{
    int year = -1;
    int month = -1;    // 1 to 12 for a month filter
    qint64 start = -1; // a range filter's ends; -1 when unset
    qint64 end = -1;
    bool isMonth() const { return year > 0 && month > 0; }
    bool isYear() const { return year > 0 && month <= 0; }
};
struct Range
{
    qint64 start = 0;
    qint64 end = 0;
};

// The date member of a filter object; none when it has none. Bad input for a malformed one.
std::optional<DateFilter> dateFilter(const JsonIn &flts);
// The first day of a book's month from its period setting: d for "m<d>" (d > 1), else 1.
int startDay(const QString &range);
// The device's UTC offset in seconds at the call's month, when the call sent it.
std::optional<int> utcOffset(ApiCall &call);
// The range of a book's month: from day d of the month to day d of the next, local time.
Range monthRange(int year, int month, int startDay, std::optional<int> utcOffset);
// The range a filter selects; only month filters follow the book's period setting.
Range range(const DateFilter &filter, const QString &bookRange, std::optional<int> utcOffset);
} // namespace Periods
