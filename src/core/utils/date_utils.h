#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Date texts and day, week and month tests. Times are whole seconds since the epoch and are
// read in the program's time zone (Clock). Texts use digits and fixed separators whatever the
// language; only the weekday name is a word, always Chinese.

// 7 -> "07"; 12 -> "12".
QString twoDigits(int n);
// 987 -> "0987".
QString fourDigits(int n);

// yyyy-MM-dd (or MM-dd without the year) with the given separator; a null separator counts as "-".
QString format2Date(const QDate &date, const QString &separation = QStringLiteral("-"), bool withYear = true);
// format2Date of the local date of the time, with the year.
QString time2Date(qint64 seconds, const QString &separation = QString());
// yyyy-MM-dd HH:mm:ss
QString time2DateTime(qint64 seconds);
// yyyy-MM-dd HH:mm, or yyyy-MM-dd-HH-mm (usable in file names) when isTimeFormat is false.
QString time2DateTimeNoSecond(qint64 seconds, bool isTimeFormat = true);
// MM-dd of the local date.
QString time2ShortDate(qint64 seconds);
// MM-dd
QString date2Short(const QDate &date);
// HH:mm
QString format2Time(const QDateTime &dateTime);
// "周一" … "周日"
QString getWeekInCN(const QDate &date);

bool isSameDay2(const QDate &a, const QDate &b);
// Calendar tests in local time: one second across local midnight is another day.
bool isSameDay(qint64 a, qint64 b);
bool isSameMonth(qint64 a, qint64 b);
bool isSameYear(qint64 a, qint64 b);
bool isToday(qint64 seconds);
// The calendar day before today (also on a day with a clock change).
bool isYesterday(qint64 seconds);
bool isTheDayBeforeYesterday(qint64 seconds);

// Local 00:00:00 of the day of the time.
qint64 getStartOfDay(qint64 seconds);
// Local 23:59:59 of the day of the time.
qint64 getEndOfDay(qint64 seconds);
// The Monday of the week at the same local time of day.
QDateTime getStartOfWeek(const QDateTime &dateTime);
// The Sunday of the week at the same local time of day.
QDateTime getEndOfWeek(const QDateTime &dateTime);
// Number of days of the month; the month may run past 12 or below 1 (the calendar carries it).
int getLastDateOfMonth(int year, int month);

// The years that dates, periods and bill times cover.
constexpr int kFirstCalendarYear = 1;
constexpr int kLastCalendarYear = 9999;

// Day 1 of the month, with months past 12 or below 1 carried into the year (in 64 bits, so any
// pair of numbers is a month). A month before January of the year 1 counts as that January, one
// after December 9999 as that December.
QDate firstDayOfMonth(qint64 year, qint64 month);

// 1 January of the year; a year before 1 counts as the year 1, one after 9999 as 9999.
QDate firstDayOfYear(qint64 year);

// Whether the time falls on a local date of the years 1 to 9999. A time outside them is no
// time that a date text or a period can hold.
bool isCalendarTime(qint64 seconds);
