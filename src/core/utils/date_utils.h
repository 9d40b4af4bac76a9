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

// Day 1 of the month, with months past 12 or below 1 carried into the year.
QDate firstDayOfMonth(int year, int month);
