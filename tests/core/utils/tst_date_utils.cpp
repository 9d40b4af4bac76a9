/*
 * Checks the date helpers against fixed moments, with each expected result written out as text,
 * dates or numbers. ISO texts with an explicit offset are turned into epoch seconds, so a moment
 * doesn't depend on the pinned zone; the helpers then read it back in the zone held by Clock. That
 * zone, and in one test the current time, is shared state that must be set before a helper is
 * called. Most cases sit on an edge: the last second of a day, a clock change, a month outside 1
 * to 12, or the ends of the supported calendar.
 */
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "test_env.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// The offset in the text fixes the moment, so the result is the same whatever zone Clock holds.
QDateTime iso(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

// Gives the epoch seconds that most helpers take. Inputs and expected bounds both pass through
// here, so two texts with different offsets compare equal when they name the same moment.
qint64 sec(const QString &text)
{
    return iso(text).toSecsSinceEpoch();
}

// A local time of the pinned zone, for arguments that are dates with a time of day.
QDateTime local(const QString &text)
{
    // Goes through seconds so that the result carries Clock's zone instead of the offset in the
    // text. Call it after the zone is set.
    return Clock::fromSeconds(sec(text));
}
} // namespace

// Qt Test runs each slot ending in _data first, then calls the slot of the same name once per row.
// The column types there must match the types given to QFETCH.
class TstDateUtils : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Runs before every test function and every data row, so rows start from a new environment in
    // Shanghai time. Tests that need another zone set it in their own body.
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
    }
    // Runs after each row, also when a check in it has failed.
    void cleanup() { env.reset(); }

    void texts()
    {
        const QDate d(2025, 3, 7);
        QCOMPARE(format2Date(d), u"2025-03-07"_s);
        QCOMPARE(format2Date(d, u"-"_s, false), u"03-07"_s);
        QCOMPARE(format2Date(d, u"/"_s), u"2025/03/07"_s);
        // A null separator gives the same text as the dash.
        QCOMPARE(format2Date(d, QString()), u"2025-03-07"_s);
        QCOMPARE(format2Date(d, u""_s), u"20250307"_s);
        // Years below 1000 are padded to four digits, so 987 becomes 0987.
        QCOMPARE(format2Date(QDate(987, 1, 2)), u"0987-01-02"_s);
        QCOMPARE(date2Short(d), u"03-07"_s);
        QCOMPARE(twoDigits(7), u"07"_s);
        QCOMPARE(twoDigits(12), u"12"_s);
        QCOMPARE(fourDigits(987), u"0987"_s);

        // The offset matches the pinned Shanghai zone, so the expected texts show the same wall
        // time as this input.
        const qint64 t = sec(u"2025-03-07T09:05:30+08:00"_s);
        QCOMPARE(time2Date(t), u"2025-03-07"_s);
        QCOMPARE(time2Date(t, u"."_s), u"2025.03.07"_s);
        QCOMPARE(time2DateTime(t), u"2025-03-07 09:05:30"_s);
        QCOMPARE(time2DateTimeNoSecond(t), u"2025-03-07 09:05"_s);
        // With false the date and time parts are all joined by dashes, leaving no space or colon
        // in the text.
        QCOMPARE(time2DateTimeNoSecond(t, false), u"2025-03-07-09-05"_s);
        QCOMPARE(time2ShortDate(t), u"03-07"_s);
        QCOMPARE(format2Time(Clock::fromSeconds(t)), u"09:05"_s);

        // The same moment in another zone is another local day.
        Clock::setZone(QTimeZone("Europe/Berlin"));
        // 03:00 at +08:00 is 19:00 UTC on the 6th, and Berlin is one hour ahead of UTC in early
        // March, hence 20:00 on the 6th.
        QCOMPARE(time2DateTime(sec(u"2025-03-07T03:00:00+08:00"_s)), u"2025-03-06 20:00:00"_s);
    }

    // The rows take the first, a middle and the last day of one week, so a name list that started
    // with Sunday would fail.
    void weekdayNames_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("Monday") << QDate(2025, 3, 3) << u"周一"_s;
        QTest::newRow("Wednesday") << QDate(2025, 3, 5) << u"周三"_s;
        QTest::newRow("Sunday") << QDate(2025, 3, 9) << u"周日"_s;
    }
    void weekdayNames()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(getWeekInCN(date), name);
    }

    void calendarTests()
    {
        const qint64 lastSecond = sec(u"2025-03-07T23:59:59+08:00"_s);
        const qint64 midnight = sec(u"2025-03-08T00:00:00+08:00"_s);
        // The two times are one second apart, yet midnight already belongs to the new day.
        QVERIFY(!isSameDay(lastSecond, midnight));
        QVERIFY(isSameDay(midnight, sec(u"2025-03-08T23:59:59+08:00"_s)));
        QVERIFY(!isSameMonth(sec(u"2025-01-31T12:00:00+08:00"_s), sec(u"2025-02-01T12:00:00+08:00"_s)));
        QVERIFY(isSameMonth(sec(u"2025-02-01T00:00:00+08:00"_s), sec(u"2025-02-28T23:59:59+08:00"_s)));
        // The month number is the same in both, so the year has to be compared as well.
        QVERIFY(!isSameMonth(sec(u"2024-02-01T00:00:00+08:00"_s), sec(u"2025-02-01T00:00:00+08:00"_s)));
        QVERIFY(isSameYear(sec(u"2025-01-01T00:00:00+08:00"_s), sec(u"2025-12-31T23:59:59+08:00"_s)));
        QVERIFY(!isSameYear(sec(u"2024-12-31T23:59:59+08:00"_s), sec(u"2025-01-01T00:00:00+08:00"_s)));
        QVERIFY(isSameDay2(QDate(2025, 3, 7), QDate(2025, 3, 7)));
    }

    void relativeDays_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("daysAgo"); // 0 today, 1 yesterday, 2 the day before, -1 none of them
        QTest::newRow("today at midnight")
            << u"Asia/Shanghai"_s << u"2025-03-07T09:00:00+08:00"_s << u"2025-03-07T00:00:00+08:00"_s << 0;
        QTest::newRow("yesterday's last second")
            << u"Asia/Shanghai"_s << u"2025-03-07T09:00:00+08:00"_s << u"2025-03-06T23:59:59+08:00"_s << 1;
        // The time lies 48 hours and one second back. Counting calendar days still gives two,
        // where a limit of 48 hours would miss it.
        QTest::newRow("the day before") << u"Asia/Shanghai"_s << u"2025-03-07T00:00:01+08:00"_s
                                        << u"2025-03-05T00:00:00+08:00"_s << 2;
        // One second before the day before yesterday begins, so none of the three checks may
        // accept it.
        QTest::newRow("three days ago") << u"Asia/Shanghai"_s << u"2025-03-07T09:00:00+08:00"_s
                                        << u"2025-03-04T23:59:59+08:00"_s << -1;
        QTest::newRow("tomorrow") << u"Asia/Shanghai"_s << u"2025-03-07T09:00:00+08:00"_s
                                  << u"2025-03-08T00:00:00+08:00"_s << -1;
        // The day after a 23-hour day: 24 hours back would land two days back.
        QTest::newRow("yesterday was the spring change day")
            << u"Europe/Berlin"_s << u"2025-03-31T00:30:00+02:00"_s << u"2025-03-30T00:10:00+01:00"_s << 1;
        // 48 hours back from 23:30 on the 27th is 00:30 on the 26th, because the 26th lasts 25
        // hours. Only counting calendar days reaches the 25th.
        QTest::newRow("day before a 25-hour day")
            << u"Europe/Berlin"_s << u"2025-10-27T23:30:00+01:00"_s << u"2025-10-25T23:50:00+02:00"_s << 2;
    }
    void relativeDays()
    {
        QFETCH(QString, zone);
        QFETCH(QString, now);
        QFETCH(QString, time);
        QFETCH(int, daysAgo);
        Clock::setZone(QTimeZone(zone.toUtf8()));
        // Pins the current time, so the answers don't depend on when the test runs.
        Clock::setNowMs(iso(now).toMSecsSinceEpoch());
        const qint64 t = sec(time);
        // All three checks run for each row, which also proves that a time is accepted by no more
        // than one of them.
        QCOMPARE(isToday(t), daysAgo == 0);
        QCOMPARE(isYesterday(t), daysAgo == 1);
        QCOMPARE(isTheDayBeforeYesterday(t), daysAgo == 2);
    }

    void dayBounds_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The end is the last second of the day, not the next midnight, so a 24-hour day gives
        // 86400 - 1 = 86399.
        QTest::addColumn<qint64>("length"); // end - start
        QTest::newRow("plain day") << u"Asia/Shanghai"_s << u"2025-03-07T09:05:30+08:00"_s
                                   << u"2025-03-07T00:00:00+08:00"_s << u"2025-03-07T23:59:59+08:00"_s << qint64(86399);
        // The day has 23 hours: 82800 - 1 = 82799.
        QTest::newRow("spring change day")
            << u"Europe/Berlin"_s << u"2025-03-30T12:00:00+02:00"_s << u"2025-03-30T00:00:00+01:00"_s
            << u"2025-03-30T23:59:59+02:00"_s << qint64(82799);
        // The day has 25 hours: 90000 - 1 = 89999. The input is 00:00 UTC, an hour before the
        // change, so Berlin still reads 02:00 summer time although the text carries the winter
        // offset.
        QTest::newRow("autumn change day")
            << u"Europe/Berlin"_s << u"2025-10-26T01:00:00+01:00"_s << u"2025-10-26T00:00:00+02:00"_s
            << u"2025-10-26T23:59:59+01:00"_s << qint64(89999);
        // Clocks put forward at midnight: the day starts at its first existing second.
        QTest::newRow("day without a midnight")
            << u"America/Asuncion"_s << u"2023-10-01T12:00:00-03:00"_s << u"2023-10-01T01:00:00-03:00"_s
            << u"2023-10-01T23:59:59-03:00"_s << qint64(82799);
    }
    void dayBounds()
    {
        QFETCH(QString, zone);
        QFETCH(QString, time);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, length);
        Clock::setZone(QTimeZone(zone.toUtf8()));
        const qint64 t = sec(time);
        QCOMPARE(getStartOfDay(t), sec(start));
        QCOMPARE(getEndOfDay(t), sec(end));
        // Once both bounds match, this checks the row itself: its length must agree with its start
        // and end texts.
        QCOMPARE(getEndOfDay(t) - getStartOfDay(t), length);
    }

    // A week runs from Monday to Sunday. The helpers move the date but keep the time of day, so
    // the results are not cut to midnight or to the last second.
    void weekBounds_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("monday");
        QTest::addColumn<QString>("sunday");
        QTest::newRow("midweek") << u"Asia/Shanghai"_s << u"2025-03-05T10:00:00+08:00"_s
                                 << u"2025-03-03T10:00:00+08:00"_s << u"2025-03-09T10:00:00+08:00"_s;
        QTest::newRow("a Monday is its own start") << u"Asia/Shanghai"_s << u"2025-03-03T00:00:00+08:00"_s
                                                   << u"2025-03-03T00:00:00+08:00"_s << u"2025-03-09T00:00:00+08:00"_s;
        // Sunday closes the week that began six days earlier; it doesn't open a new one.
        QTest::newRow("a Sunday is its own end") << u"Asia/Shanghai"_s << u"2025-03-09T23:59:59+08:00"_s
                                                 << u"2025-03-03T23:59:59+08:00"_s << u"2025-03-09T23:59:59+08:00"_s;
        // Calendar days keep the time of day across a clock change.
        QTest::newRow("week with the spring change")
            << u"Europe/Berlin"_s << u"2025-03-26T10:00:00+01:00"_s << u"2025-03-24T10:00:00+01:00"_s
            << u"2025-03-30T10:00:00+02:00"_s;
        // Monday and Sunday have the same wall time but lie 143 hours apart, not 144, so stepping
        // back by fixed 24-hour days would miss by an hour.
        QTest::newRow("Sunday after the spring change")
            << u"Europe/Berlin"_s << u"2025-03-30T23:59:59+02:00"_s << u"2025-03-24T23:59:59+01:00"_s
            << u"2025-03-30T23:59:59+02:00"_s;
        // On the Sunday the clocks change only after midnight, so its 00:00 still has the summer
        // offset.
        QTest::newRow("week with the autumn change")
            << u"Europe/Berlin"_s << u"2025-10-20T00:00:00+02:00"_s << u"2025-10-20T00:00:00+02:00"_s
            << u"2025-10-26T00:00:00+02:00"_s;
    }
    void weekBounds()
    {
        QFETCH(QString, zone);
        QFETCH(QString, date);
        QFETCH(QString, monday);
        QFETCH(QString, sunday);
        Clock::setZone(QTimeZone(zone.toUtf8()));
        // Built after setZone, since the weekday and time of day come from the zone the value
        // carries.
        const QDateTime d = local(date);
        QCOMPARE(getStartOfWeek(d).toSecsSinceEpoch(), sec(monday));
        QCOMPARE(getEndOfWeek(d).toSecsSinceEpoch(), sec(sunday));
    }

    void monthLengths_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("leap February") << 2024 << 2 << 29;
        QTest::newRow("February") << 2025 << 2 << 28;
        QTest::newRow("December") << 2025 << 12 << 31;
        QTest::newRow("April") << 2025 << 4 << 30;
        // Month 13 of 2025 is January 2026, and month 0 in the next row is December 2024.
        QTest::newRow("month 13 is January") << 2025 << 13 << 31;
        QTest::newRow("month 0 is December") << 2025 << 0 << 31;
        QTest::newRow("the smallest month is January of the year 1") << 2025 << std::numeric_limits<int>::min() << 31;
        // The year is held at the end of the range and takes the month with it: the 2 passed here
        // would otherwise give a February length.
        QTest::newRow("any month of the largest year is December 9999") << std::numeric_limits<int>::max() << 2 << 31;
    }
    void monthLengths()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(getLastDateOfMonth(year, month), days);
    }

    // Months past 12 or below 1 carry into the year in 64 bits; the months end with January of
    // the year 1 and December 9999.
    void firstDaysOfMonths_data()
    {
        // Held as qint64 because the columns are qint64, and Qt Test rejects a row value of
        // another type.
        constexpr qint64 intMax = std::numeric_limits<int>::max();
        constexpr qint64 intMin = std::numeric_limits<int>::min();
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<QDate>("first");
        QTest::newRow("January") << qint64(2025) << qint64(1) << QDate(2025, 1, 1);
        QTest::newRow("month 14") << qint64(2025) << qint64(14) << QDate(2026, 2, 1);
        QTest::newRow("month 0") << qint64(2025) << qint64(0) << QDate(2024, 12, 1);
        // Month 1 is January 2025, so month -11 lies twelve months earlier, in January 2024; month
        // -12 is one more back, in December 2023.
        QTest::newRow("month -11") << qint64(2025) << qint64(-11) << QDate(2024, 1, 1);
        QTest::newRow("month -12") << qint64(2025) << qint64(-12) << QDate(2023, 12, 1);
        QTest::newRow("the largest int month") << qint64(2025) << intMax << QDate(9999, 12, 1);
        QTest::newRow("the smallest int month") << qint64(2025) << intMin << QDate(1, 1, 1);
        QTest::newRow("the largest int year") << intMax << qint64(1) << QDate(9999, 12, 1);
        QTest::newRow("the smallest int year") << intMin << qint64(12) << QDate(1, 1, 1);
        // One month before the first supported one, so it is raised to January of the year 1.
        QTest::newRow("December of the year 0") << qint64(0) << qint64(12) << QDate(1, 1, 1);
        QTest::newRow("month 13 of 9999") << qint64(9999) << qint64(13) << QDate(9999, 12, 1);
        // The month takes away only a twelfth of its size in years, so the year outweighs it and
        // the result stays at the upper end. Working out year * 12 directly would overflow.
        QTest::newRow("64-bit ends") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min()
                                     << QDate(9999, 12, 1);
        QTest::newRow("64-bit ends the other way")
            << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max() << QDate(1, 1, 1);
        // The month is 1 - 24012 = -24011, which is 2001 years back from January 12000. Limiting
        // the year to 9999 before carrying the months would end in 7998 instead.
        QTest::newRow("a year's worth of months back from far ahead")
            << qint64(12000) << qint64(1 - 12 * 2001) << QDate(9999, 1, 1);
    }
    void firstDaysOfMonths()
    {
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        QFETCH(QDate, first);
        QCOMPARE(firstDayOfMonth(year, month), first);
    }

    void calendarTimes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("calendar");
        QTest::newRow("the epoch") << qint64(0) << true;
        // Both ends of the range belong to it: this second and the last one of 9999 are accepted,
        // their outer neighbours are not.
        QTest::newRow("first second of the year 1") << qint64(-62135596800) << true;
        QTest::newRow("a second before the year 1") << qint64(-62135596801) << false;
        QTest::newRow("last second of 9999") << qint64(253402300799) << true;
        QTest::newRow("first second of 10000") << qint64(253402300800) << false;
        // The two extremes don't fit in 64 bits once multiplied by 1000, so they also cover a
        // conversion to milliseconds.
        QTest::newRow("the largest time") << std::numeric_limits<qint64>::max() << false;
        QTest::newRow("the smallest time") << std::numeric_limits<qint64>::min() << false;
    }
    void calendarTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, calendar);
        // The limits in the rows are UTC moments. In the Shanghai zone set by init they would fall
        // eight hours into a local day.
        Clock::setZone(QTimeZone("UTC"));
        QCOMPARE(isCalendarTime(seconds), calendar);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDateUtils)
#include "tst_date_utils.moc"
