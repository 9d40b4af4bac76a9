/*
 * Checks how a book's month setting is read from text and JSON, and how it turns a year and month
 * into the first and last second of a book month. Text goes through the setter into a BookConfig,
 * which is combined with the zone held by Clock, and the outcome is compared with instants written
 * as ISO text. Table tests come in pairs: QtTest runs the method once per row of the method with
 * the same name plus `_data`. Clock's zone and time are static settings that the range and display
 * calls do not take as arguments, so a test sets them first.
 */
#include "core/bean/book_config.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// The offset in the text fixes the instant, so the expected value does not depend on Clock's zone:
// "2025-03-01T00:00:00+08:00" is 16:00 UTC on 28 February.
qint64 at(const QString &isoWithOffset)
{
    const QDateTime dt = QDateTime::fromString(isoWithOffset, Qt::ISODate);
    // In a debug build a mistyped date in a row stops here, instead of showing up later as a
    // puzzling number of seconds.
    Q_ASSERT(dt.isValid());
    return dt.toSecsSinceEpoch();
}

// Keeps apart two cases that both count calendar months: a null text gives no config, while an
// ignored text such as "m400" gives a config left at its defaults.
std::optional<BookConfig> configOf(const QString &range)
{
    if (range.isNull())
        return std::nullopt;
    BookConfig c;
    c.setRangeValue(range);
    return c;
}
} // namespace

class TstBookConfig : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // QtTest calls this before each test method and before each row of a table test, so no
    // environment spans two rows.
    void init() { env = std::make_unique<TestEnv>(); }
    // Destroys the old environment before the next init. Without this, the assignment in init
    // would build the new one while the old one still exists.
    void cleanup() { env.reset(); }

    // A null range means that the setting reads back as unset. Start day 1 stands for the calendar
    // month, and -1 for text that is not a month setting at all.
    void parsesTheSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("range");
        QTest::addColumn<qint64>("startDay");
        QTest::addColumn<bool>("custom");
        QTest::newRow("null") << QString() << QString() << qint64(1) << false;
        QTest::newRow("empty") << u""_s << QString() << qint64(1) << false;
        QTest::newRow("month from the 10th") << u"m10"_s << u"m10"_s << qint64(10) << true;
        QTest::newRow("month from the 2nd") << u"m2"_s << u"m2"_s << qint64(2) << true;
        QTest::newRow("month from the 28th") << u"m28"_s << u"m28"_s << qint64(28) << true;
        // Days the book form does not offer, which another device or the server may hold.
        QTest::newRow("month from the 29th") << u"m29"_s << u"m29"_s << qint64(29) << true;
        QTest::newRow("month from the 30th") << u"m30"_s << u"m30"_s << qint64(30) << true;
        // 31 is the last number kept as a start day, even though some months are shorter;
        // monthRanges shows where such a month then begins.
        QTest::newRow("month from the 31st") << u"m31"_s << u"m31"_s << qint64(31) << true;
        // Beyond any month's days: the calendar month.
        QTest::newRow("m32 stays calendar") << u"m32"_s << QString() << qint64(1) << false;
        QTest::newRow("m40 stays calendar") << u"m40"_s << QString() << qint64(1) << false;
        QTest::newRow("m400 stays calendar") << u"m400"_s << QString() << qint64(1) << false;
        QTest::newRow("m107000000000 stays calendar") << u"m107000000000"_s << QString() << qint64(1) << false;
        // This is 2^63 - 1, which still fits a signed 64-bit number, while the number in the next
        // row does not. Both must end up as the calendar month.
        QTest::newRow("the largest number stays calendar")
            << u"m9223372036854775807"_s << QString() << qint64(1) << false;
        QTest::newRow("a number beyond 64 bits is ignored")
            << u"m99999999999999999999"_s << QString() << qint64(1) << false;
        // Day 1 is the calendar month itself, so it is not kept as a custom setting and the range
        // stays null.
        QTest::newRow("m1 stays calendar") << u"m1"_s << QString() << qint64(1) << false;
        QTest::newRow("m0 stays calendar") << u"m0"_s << QString() << qint64(1) << false;
        QTest::newRow("m-5 stays calendar") << u"m-5"_s << QString() << qint64(1) << false;
        QTest::newRow("m5x is ignored") << u"m5x"_s << QString() << qint64(1) << false;
        QTest::newRow("m alone is ignored") << u"m"_s << QString() << qint64(1) << false;
        // The yearly text is kept and reads back, but it has no start day and is not a custom
        // month.
        QTest::newRow("yearly") << u"y"_s << u"y"_s << qint64(-1) << false;
        // Unlike a bad month number, which leaves start day 1, text of an unknown form gives -1,
        // though its range is null as well.
        QTest::newRow("unknown text") << u"w3"_s << QString() << qint64(-1) << false;
    }
    void parsesTheSetting()
    {
        QFETCH(QString, text);
        QFETCH(QString, range);
        QFETCH(qint64, startDay);
        QFETCH(bool, custom);
        BookConfig c;
        c.setRangeValue(text);
        QCOMPARE(c.range(), range);
        // QString's comparison treats null and empty as equal, so the line above would accept
        // either; this one tells them apart.
        QCOMPARE(c.range().isNull(), range.isNull());
        QCOMPARE(c.startDay(), startDay);
        QCOMPARE(c.isCustomMonth(), custom);
    }

    // Setting text that is not accepted is no reset: after "m10", the texts "m1", "mx" and "m400"
    // all leave day 10 in place. A caller that wants the calendar month back cannot get it by
    // setting "m1" on the same object.
    void ignoredTextKeepsThePreviousSetting()
    {
        BookConfig c;
        c.setRangeValue(u"m10"_s);
        c.setRangeValue(u"m1"_s);
        c.setRangeValue(u"mx"_s);
        c.setRangeValue(u"m400"_s);
        QCOMPARE(c.range(), u"m10"_s);
        QCOMPARE(c.startDay(), qint64(10));
    }

    // Reading has three outcomes: no config, a config, or no config with the flag cleared for a
    // value of the wrong kind.
    void jsonForm()
    {
        QCOMPARE(BookConfig::fromJson({}), std::nullopt);

        const auto c = BookConfig::fromJson({{u"range"_s, u"m15"_s}});
        QVERIFY(c);
        QCOMPARE(c->startDay(), qint64(15));
        QCOMPARE(QJsonDocument(c->toJson().toObject()).toJson(QJsonDocument::Compact), "{\"range\":\"m15\"}");

        // An object with some other key is not treated like the empty object above: it yields a
        // config. That config counts calendar months and is written as JSON null, just as one read
        // from a null range is.
        const auto calendar = BookConfig::fromJson({{u"other"_s, 1}});
        QVERIFY(calendar);
        QCOMPARE(calendar->startDay(), qint64(1));
        QVERIFY(calendar->toJson().isNull());
        QVERIFY(BookConfig::fromJson({{u"range"_s, QJsonValue::Null}})->toJson().isNull());

        // Starts as true so that the false checked below can only come from fromJson.
        bool ok = true;
        QCOMPARE(BookConfig::fromJson({{u"range"_s, 10}}, &ok), std::nullopt);
        QVERIFY(!ok);
    }

    // The reverse of parsing: days 0 and 1 give null, matching the parser, which keeps neither
    // "m0" nor "m1".
    void buildRangeValue()
    {
        QVERIFY(BookConfig::buildRangeValue(1).isNull());
        QVERIFY(BookConfig::buildRangeValue(0).isNull());
        QCOMPARE(BookConfig::buildRangeValue(2), u"m2"_s);
        QCOMPARE(BookConfig::buildRangeValue(28), u"m28"_s);
    }

    // A book month carries the name of the calendar month it is counted from, and its end is the
    // last second that still belongs to it, hence 23:59:59. The offsets are written out so that a
    // clock change inside a period shows up in the expected values.
    void monthRanges_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("range"); // null: no config
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        const QString sh = u"Asia/Shanghai"_s;
        const QString be = u"Europe/Berlin"_s;
        QTest::newRow("calendar month") << sh << QString() << 2025 << 3 << u"2025-03-01T00:00:00+08:00"_s
                                        << u"2025-03-31T23:59:59+08:00"_s;
        QTest::newRow("from the 10th across the year end")
            << sh << u"m10"_s << 2025 << 12 << u"2025-12-10T00:00:00+08:00"_s << u"2026-01-09T23:59:59+08:00"_s;
        QTest::newRow("from the 10th, next month")
            << sh << u"m10"_s << 2026 << 1 << u"2026-01-10T00:00:00+08:00"_s << u"2026-02-09T23:59:59+08:00"_s;
        QTest::newRow("from the 28th in February")
            << sh << u"m28"_s << 2025 << 2 << u"2025-02-28T00:00:00+08:00"_s << u"2025-03-27T23:59:59+08:00"_s;
        // A start day the month lacks runs into the next month: day 31 of February is 3 March.
        QTest::newRow("from the 31st in January")
            << sh << u"m31"_s << 2025 << 1 << u"2025-01-31T00:00:00+08:00"_s << u"2025-03-02T23:59:59+08:00"_s;
        // February 2025 has 28 days, so day 31 is 31 - 28 = 3 days into March. The period ends one
        // second before March's own day 31 begins, which leaves 3 to 30 March: 28 days, as many as
        // February has.
        QTest::newRow("day 31 of February runs into March")
            << sh << u"m31"_s << 2025 << 2 << u"2025-03-03T00:00:00+08:00"_s << u"2025-03-30T23:59:59+08:00"_s;
        QTest::newRow("from the 31st in March")
            << sh << u"m31"_s << 2025 << 3 << u"2025-03-31T00:00:00+08:00"_s << u"2025-04-30T23:59:59+08:00"_s;
        // April has 30 days, so day 31 is 1 May, and the period lasts until the day before 31 May.
        QTest::newRow("day 31 of April runs into May")
            << sh << u"m31"_s << 2025 << 4 << u"2025-05-01T00:00:00+08:00"_s << u"2025-05-30T23:59:59+08:00"_s;
        // February 2024 has 29 days, so day 30 is 1 March, a day earlier than it would be in a
        // common year.
        QTest::newRow("day 30 of February in a leap year")
            << sh << u"m30"_s << 2024 << 2 << u"2024-03-01T00:00:00+08:00"_s << u"2024-03-29T23:59:59+08:00"_s;
        QTest::newRow("from the 29th in a leap February")
            << sh << u"m29"_s << 2024 << 2 << u"2024-02-29T00:00:00+08:00"_s << u"2024-03-28T23:59:59+08:00"_s;
        QTest::newRow("m32 counts calendar months")
            << sh << u"m32"_s << 2025 << 2 << u"2025-02-01T00:00:00+08:00"_s << u"2025-02-28T23:59:59+08:00"_s;
        QTest::newRow("m400 counts calendar months")
            << sh << u"m400"_s << 2025 << 3 << u"2025-03-01T00:00:00+08:00"_s << u"2025-03-31T23:59:59+08:00"_s;
        QTest::newRow("m107000000000 counts calendar months")
            << sh << u"m107000000000"_s << 2025 << 3 << u"2025-03-01T00:00:00+08:00"_s
            << u"2025-03-31T23:59:59+08:00"_s;
        // Month 13 of 2025 carries one year and becomes January 2026, so a caller may add to a
        // month without wrapping it.
        QTest::newRow("month 13 is January")
            << sh << QString() << 2025 << 13 << u"2026-01-01T00:00:00+08:00"_s << u"2026-01-31T23:59:59+08:00"_s;
        QTest::newRow("yearly setting counts calendar months")
            << sh << u"y"_s << 2025 << 3 << u"2025-03-01T00:00:00+08:00"_s << u"2025-03-31T23:59:59+08:00"_s;
        QTest::newRow("unknown setting counts calendar months")
            << sh << u"w"_s << 2025 << 3 << u"2025-03-01T00:00:00+08:00"_s << u"2025-03-31T23:59:59+08:00"_s;
        // The clock goes forward inside this month, so it lasts 31 * 86400 - 3600 seconds. Adding
        // whole days of 86400 seconds to the start would put the end an hour too late.
        QTest::newRow("calendar month over a spring change")
            << be << QString() << 2025 << 3 << u"2025-03-01T00:00:00+01:00"_s << u"2025-03-31T23:59:59+02:00"_s;
        // Midnight comes before the change on that day, so the start still has the winter offset
        // and the end has the summer one.
        QTest::newRow("starting on the spring change day")
            << be << u"m28"_s << 2021 << 3 << u"2021-03-28T00:00:00+01:00"_s << u"2021-04-27T23:59:59+02:00"_s;
        QTest::newRow("from the 30th on the spring change day")
            << be << u"m30"_s << 2025 << 3 << u"2025-03-30T00:00:00+01:00"_s << u"2025-04-29T23:59:59+02:00"_s;
        // The opposite case: the clock goes back on the first day, so these 31 days last an hour
        // longer than 31 * 86400 seconds.
        QTest::newRow("starting on the autumn change day")
            << be << u"m26"_s << 2025 << 10 << u"2025-10-26T00:00:00+02:00"_s << u"2025-11-25T23:59:59+01:00"_s;
        QTest::newRow("across the year end in Berlin")
            << be << u"m10"_s << 2025 << 12 << u"2025-12-10T00:00:00+01:00"_s << u"2026-01-09T23:59:59+01:00"_s;
        // Months past 12 or below 1 carry into the year in 64 bits; periods end with the years
        // 1 and 9999.
        const QString utc = u"UTC"_s;
        // Carrying this month lands in a year of about 179 million, and the period is held at the
        // last month of 9999.
        QTest::newRow("the largest month") << utc << QString() << 2025 << std::numeric_limits<int>::max()
                                           << u"9999-12-01T00:00:00Z"_s << u"9999-12-31T23:59:59Z"_s;
        QTest::newRow("the smallest month") << utc << QString() << 2025 << std::numeric_limits<int>::min()
                                            << u"0001-01-01T00:00:00Z"_s << u"0001-01-31T23:59:59Z"_s;
        QTest::newRow("December of the largest year") << utc << QString() << std::numeric_limits<int>::max() << 12
                                                      << u"9999-12-01T00:00:00Z"_s << u"9999-12-31T23:59:59Z"_s;
        // Month 0 means December of the year before, which is already below the smallest int. The
        // period is held at January of year 1, but start day 28 still applies within it.
        QTest::newRow("month 0 of the smallest year") << utc << u"m28"_s << std::numeric_limits<int>::min() << 0
                                                      << u"0001-01-28T00:00:00Z"_s << u"0001-02-27T23:59:59Z"_s;
    }
    void monthRanges()
    {
        QFETCH(QString, zone);
        QFETCH(QString, range);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Must come before the range is computed, since the zone decides where local midnight
        // falls.
        Clock::setZone(QTimeZone(zone.toUtf8()));
        const TimeRangeInSec r = BookConfig::getTimeRangeInSec(year, month, configOf(range));
        QCOMPARE(r.start, at(start));
        QCOMPARE(r.end, at(end));
    }

    // For every start day from 2 to 31, over two years: each book month begins one second after
    // the one before ends and lasts as many days as its calendar month.
    void everyStartDaysMonthsFollowOneAnother()
    {
        // UTC has no clock changes, so a day is exactly 86400 seconds, which the length check
        // below relies on.
        Clock::setZone(QTimeZone("UTC"));
        for (int day = 2; day <= 31; ++day) {
            const auto config = configOf(u"m"_s + QString::number(day));
            // Calendar months would pass the checks below as well, so this makes sure that the
            // start day was really accepted.
            QVERIFY(config && config->isCustomMonth());
            // December 2023 gives the first month of the loop a predecessor to follow.
            TimeRangeInSec previous = BookConfig::getTimeRangeInSec(2023, 12, config);
            // Months 13 to 24 are those of 2025, so the loop also covers the carry into the next
            // year, and both a leap and a common February.
            for (int month = 1; month <= 24; ++month) {
                const TimeRangeInSec r = BookConfig::getTimeRangeInSec(2024, month, config);
                const QString what = QStringLiteral("m%1, month %2").arg(day).arg(month);
                QVERIFY2(r.start == previous.end + 1, qPrintable(what));
                // For day 31 and month 2 the period is 2 to 30 March 2024, which is 29 days, the
                // length of February 2024.
                const int calendarDays = QDate(2024, 1, 1).addMonths(month - 1).daysInMonth();
                QVERIFY2((r.end + 1 - r.start) == qint64(calendarDays) * 86400, qPrintable(what));
                previous = r;
            }
        }
    }

    // Looking up the book month by the calendar month of a date would be wrong for early days:
    // with start day 10, 5 January 2026 lies in the period from 10 December to 9 January.
    void earlyDaysBelongToThePreviousBookMonth()
    {
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        const auto config = configOf(u"m10"_s);
        const qint64 fifthOfJanuary = at(u"2026-01-05T12:00:00+08:00"_s);
        const TimeRangeInSec december = BookConfig::getTimeRangeInSec(2025, 12, config);
        const TimeRangeInSec january = BookConfig::getTimeRangeInSec(2026, 1, config);
        QVERIFY(fifthOfJanuary >= december.start && fifthOfJanuary <= december.end);
        QVERIFY(fifthOfJanuary < january.start);
        QCOMPARE(january.start, december.end + 1);
    }

    // The period line of a book month of 2025 (of its month column); its dates carry their
    // years when today lies in another year.
    void rangeDisplay_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("expected"); // null: no display
        // The end date falls in 2026, yet no year is shown: what counts is the book month's year,
        // 2025, against today's. In the next row today shares the end date's year, and the years
        // appear all the same.
        QTest::newRow("this year") << u"m10"_s << u"2025-06-01T12:00:00+08:00"_s << 12 << u"12-10 ~ 01-09"_s;
        QTest::newRow("another year") << u"m10"_s << u"2026-02-01T12:00:00+08:00"_s << 12
                                      << u"2025-12-10 ~ 2026-01-09"_s;
        // A null text tells the caller to show no line. It is returned for a missing config as
        // well as for the yearly and ignored settings below.
        QTest::newRow("calendar month") << QString() << u"2025-06-01T12:00:00+08:00"_s << 12 << QString();
        QTest::newRow("yearly setting") << u"y"_s << u"2025-06-01T12:00:00+08:00"_s << 12 << QString();
        QTest::newRow("m400") << u"m400"_s << u"2025-06-01T12:00:00+08:00"_s << 12 << QString();
        QTest::newRow("from the 31st") << u"m31"_s << u"2025-06-01T12:00:00+08:00"_s << 12 << u"12-31 ~ 01-30"_s;
        // A start day that February lacks runs into March, on the page's line too.
        QTest::newRow("from the 31st in January")
            << u"m31"_s << u"2025-06-01T12:00:00+08:00"_s << 1 << u"01-31 ~ 03-02"_s;
        QTest::newRow("day 31 of February runs into March")
            << u"m31"_s << u"2025-06-01T12:00:00+08:00"_s << 2 << u"03-03 ~ 03-30"_s;
    }
    void rangeDisplay()
    {
        QFETCH(QString, range);
        QFETCH(QString, today);
        QFETCH(int, month);
        QFETCH(QString, expected);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // The clock takes milliseconds, while at() gives seconds.
        Clock::setNowMs(at(today) * 1000);
        const QString text = BookConfig::getRangDisplay(configOf(range), 2025, month);
        QCOMPARE(text, expected);
        // Needed because an empty text would pass the comparison above where null is expected.
        QCOMPARE(text.isNull(), expected.isNull());
    }
};

// Supplies a main with a core application and no GUI. The moc output is included after the class
// because a Q_OBJECT class defined in a source file has no header for moc to be built from.
QTEST_GUILESS_MAIN(TstBookConfig)
#include "tst_book_config.moc"
