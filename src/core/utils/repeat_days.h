#pragma once

#include <QDate>
#include <QJsonArray>
#include <QString>

#include <optional>

// Which calendar days a repeat rule runs on. Days are dates of one time zone; nothing here counts
// hours, so a change of daylight-saving time moves no run. The program's display of the next run
// and the local server's booking of runs both decide with these functions.
//
// Rules ("type" and its values):
// - "day": every day;
// - "week": the listed weekdays, 1 Monday to 7 Sunday;
// - "month": the listed days of the month (1 to 31), 32 the last day; a day a month lacks runs
//   over into the next month as calendar arithmetic counts it (the 31st of April is 1 May, the
//   30th of February 2 March in a common year and 1 March in a leap year);
// - "year": the listed dates "M-D" (month 1 to 12, day 1 to 31); a date a year lacks runs over
//   the same way (2-29 is 1 March in a common year and 29 February in a leap year);
// - "bystep": every n days from the start (n below 1 counts as 1).
// No run before the start counts: a run that runs over into the next month counts when the
// date the rule names (the 31st of April) is not before the start; the start itself is a run
// when the rule names it (for "day" and "bystep" always). Two named dates that fall on one day
// make one run. Week and month values may be numbers or texts of whole numbers.
namespace RepeatDays {

// Whether the rule is one these functions schedule: a known type with the values it needs.
bool isSchedulable(const QString &type, const QJsonArray &values);

// Whether the day is a run day of the rule for a task started on the start day.
bool isRunDay(const QString &type, const QJsonArray &values, const QDate &start, const QDate &day);

// The first run day after `after` (not on it) and not before the start; none for a rule that
// is not schedulable or that names no day within the next nine years (2-32).
std::optional<QDate> nextRunDay(const QString &type, const QJsonArray &values, const QDate &start, const QDate &after);

// A whole number read from a number or from a text holding one; none otherwise.
std::optional<int> readInt(const QJsonValue &value);

} // namespace RepeatDays
