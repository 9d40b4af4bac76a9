/*
 * Checks how repeat rules turn into run days, next runs and the texts shown for them, mostly with
 * tables of rules and expected results. getNextRepeatTime is given only a rule and a start and
 * takes the current day from Clock, so pinNow has to run before it; the RepeatDays functions get
 * every day as an argument and need no clock. The run days found by asking about each day in turn
 * must match those reached by stepping from one run day to the next. Over a span of years the next
 * run shown must agree with them as well.
 */
#include "core/cycle/repeat_task_utils.h"
#include "core/i18n/message_catalogue.h"
#include "core/utils/clock.h"
#include "core/utils/repeat_days.h"
#include "repeat_rule_years.h"
#include "test_env.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

// The test tables carry these types as columns, which go through the meta-type system; the
// declarations have to stand at global scope, before the first use.
Q_DECLARE_METATYPE(RepeatConfig)
Q_DECLARE_METATYPE(std::optional<RepeatEnd>)

namespace {
// Tells an empty list of values from none at all: rule("day") carries an empty list, while passing
// false leaves the value unset.
RepeatConfig rule(const QString &type, const QJsonArray &values = {}, bool withValues = true)
{
    RepeatConfig config;
    config.type = type;
    if (withValues)
        config.value = values;
    return config;
}

// Pins the zone and the wall clock to a local date and time of it.
void pinNow(const QString &zone, const QString &localDateTime)
{
    // The zone has to be set first, because the local time is converted with it: 10:00 on
    // 2024-05-25 is 02:00 UTC in Shanghai but 08:00 UTC in Berlin.
    Clock::setZone(QTimeZone(zone.toLatin1()));
    // The pattern wants two digits in every field; a text that does not fit gives an invalid date
    // instead of an error.
    const QDateTime at = QDateTime::fromString(localDateTime, QStringLiteral("yyyy-MM-dd HH:mm"));
    Clock::setNowMs(Clock::localDateTime(at.date(), at.time()).toMSecsSinceEpoch());
}

// Berlin changes its clocks in spring and autumn and Shanghai does not, so a calculation that
// takes every day for 24 hours long can show up in one zone only.
const QStringList kZones{QStringLiteral("Asia/Shanghai"), QStringLiteral("Europe/Berlin")};
} // namespace

class TstRepeatTaskUtils : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The expected descriptions and end texts are Chinese, so this catalogue has to be loaded
        // before them.
        MessageCatalogue::load(QStringLiteral("zh"));
    }
    void cleanup() { env.reset(); }

    // Today is never the result, whatever the hour: on Wednesday 2024-05-15 the weekdays {1, 3}
    // give Monday 2024-05-20. A start that still lies ahead can be the result itself, if the rule
    // falls on it, as Saturday 2024-06-01 does for weekday 6.
    void nextRun_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<RepeatConfig>("config");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected"); // empty: none
        struct Row
        {
            const char *tag;
            RepeatConfig config;
            QString start;
            QString now;
            QString expected;
        };
        // In a month rule 32 is the last day, while a day the month lacks runs over: the 31st of
        // February 2024, which has 29 days, becomes 2 March. What counts against the start is the
        // date that was due, not the one it lands on: with a start of 2024-07-01 the 31st of June
        // does not run on 1 July, so 31 July is next. Steps are counted from the start: 10 days
        // from 2024-05-01 give 11, 21 and 31 May, so the 31st follows the 25th.
        const QList<Row> rows{
            {"day, start ahead counts", rule("day"), "2024-06-01", "2024-05-25 10:00", "2024-06-01"},
            {"day, start past", rule("day"), "2024-05-01", "2024-05-25 10:00", "2024-05-26"},
            {"day, null values", rule("day", {}, false), "2024-05-01", "2024-05-25 10:00", "2024-05-26"},
            {"week after today's weekday", rule("week", {1, 3}), "2024-01-01", "2024-05-14 10:00", "2024-05-15"},
            {"week wraps to next week", rule("week", {1, 3}), "2024-01-01", "2024-05-15 10:00", "2024-05-20"},
            {"week value as text", rule("week", {QStringLiteral("3")}), "2024-01-01", "2024-05-14 10:00", "2024-05-15"},
            {"week, start ahead on a run day", rule("week", {6}), "2024-06-01", "2024-05-14 10:00", "2024-06-01"},
            {"month 15 and last", rule("month", {15, 32}), "2024-01-01", "2024-02-10 10:00", "2024-02-15"},
            {"month last of a leap February", rule("month", {15, 32}), "2024-01-01", "2024-02-20 10:00", "2024-02-29"},
            {"month last from 31 January", rule("month", {32}), "2024-01-01", "2024-01-31 10:00", "2024-02-29"},
            {"month last, common year", rule("month", {32}), "2023-01-01", "2023-01-31 10:00", "2023-02-28"},
            {"month 31 runs over April into May", rule("month", {31}), "2024-01-01", "2024-04-15 10:00", "2024-05-01"},
            {"month 31 runs over a leap February", rule("month", {31}), "2024-01-01", "2024-01-31 10:00", "2024-03-02"},
            {"month 30 runs over a common February", rule("month", {30}), "2023-01-01", "2023-01-30 08:00",
             "2023-03-02"},
            {"month 30, the run of February still ahead", rule("month", {30}), "2023-01-01", "2023-03-01 08:00",
             "2023-03-02"},
            {"month into next year", rule("month", {5}), "2024-01-01", "2024-12-20 10:00", "2025-01-05"},
            {"month, start ahead on the day", rule("month", {15}), "2024-06-15", "2024-05-25 10:00", "2024-06-15"},
            {"month 31, start in June", rule("month", {31}), "2024-06-15", "2024-05-25 10:00", "2024-07-01"},
            {"month 31, start after the 31st of June", rule("month", {31}), "2024-07-01", "2024-05-25 10:00",
             "2024-07-31"},
            {"month value as text", rule("month", {QStringLiteral("20")}), "2024-01-01", "2024-05-14 10:00",
             "2024-05-20"},
            {"year earliest candidate", rule("year", {QStringLiteral("3-15"), QStringLiteral("12-25")}), "2024-01-01",
             "2024-06-01 10:00", "2024-12-25"},
            {"year date of today has passed", rule("year", {QStringLiteral("6-1")}), "2024-01-01", "2024-06-01 10:00",
             "2025-06-01"},
            {"year 2-29 runs on 1 March of a common year", rule("year", {QStringLiteral("2-29")}), "2024-01-01",
             "2025-03-01 10:00", "2026-03-01"},
            {"year 2-29 on the day before", rule("year", {QStringLiteral("2-29")}), "2024-01-01", "2025-02-28 10:00",
             "2025-03-01"},
            {"year 2-29, start after it in a common year", rule("year", {QStringLiteral("2-29")}), "2025-03-01",
             "2025-02-20 10:00", "2026-03-01"},
            {"year never before the start", rule("year", {QStringLiteral("7-1")}), "2025-01-01", "2024-06-01 10:00",
             "2025-07-01"},
            {"year 2-31 runs over into March", rule("year", {QStringLiteral("2-31")}), "2024-01-01", "2024-06-01 10:00",
             "2025-03-03"},
            {"year date beyond any month", rule("year", {QStringLiteral("2-32")}), "2024-01-01", "2024-06-01 10:00",
             ""},
            {"year month beyond the year", rule("year", {QStringLiteral("13-1")}), "2024-01-01", "2024-06-01 10:00",
             ""},
            {"year without values", rule("year"), "2024-01-01", "2024-06-01 10:00", ""},
            {"step from a past start", rule("bystep", {10}), "2024-05-01", "2024-05-25 12:00", "2024-05-31"},
            {"step, start ahead counts", rule("bystep", {10}), "2024-06-01", "2024-05-25 10:00", "2024-06-01"},
            {"step 0 reads as 1", rule("bystep", {0}), "2024-05-01", "2024-05-25 10:00", "2024-05-26"},
            {"step across spring daylight saving", rule("bystep", {10}), "2024-03-01", "2024-04-10 23:30",
             "2024-04-20"},
            {"step across autumn daylight saving", rule("bystep", {10}), "2024-10-01", "2024-10-31 00:30",
             "2024-11-10"},
            {"step without a start", rule("bystep", {10}), "", "2024-05-25 10:00", ""},
            {"week without values", rule("week"), "2024-01-01", "2024-05-25 10:00", ""},
            {"month with an empty list", rule("month", QJsonArray()), "2024-01-01", "2024-05-25 10:00", ""},
            {"unknown type", rule("hour", {1}), "2024-01-01", "2024-05-25 10:00", ""},
        };
        // Every row runs in both zones with the same expected date, since the rules work on
        // calendar days. The zone in the tag keeps the row names distinct.
        for (const QString &zone : kZones) {
            for (const Row &row : rows)
                QTest::addRow("%s, %s", row.tag, qPrintable(zone))
                    << zone << row.config << row.start << row.now << row.expected;
        }
    }
    void nextRun()
    {
        QFETCH(QString, zone);
        QFETCH(RepeatConfig, config);
        QFETCH(QString, start);
        QFETCH(QString, now);
        QFETCH(QString, expected);
        pinNow(zone, now);
        const std::optional<QDateTime> next = getNextRepeatTime(config, start);
        if (expected.isEmpty()) {
            // The message shows the run that should not exist; the inner check keeps it from
            // reading an empty optional when all is well.
            QVERIFY2(!next, qPrintable(next ? next->toString(Qt::ISODate) : QString()));
            // Needed, because the checks below read a next run that these rows do not have.
            return;
        }
        QVERIFY(next);
        QCOMPARE(next->date().toString(Qt::ISODate), expected);
        // A run is reported as midnight of its day in the pinned zone, whatever time of day it is
        // now.
        QCOMPARE(next->time(), QTime(0, 0));
        QCOMPARE(next->timeZone(), Clock::zone());
    }

    void noRule()
    {
        pinNow(QStringLiteral("Asia/Shanghai"), QStringLiteral("2024-05-25 10:00"));
        QVERIFY(!getNextRepeatTime(std::nullopt, QStringLiteral("2024-01-01")));
        RepeatConfig untyped;
        // The values are there, so the missing type is the only reason left for finding no run.
        untyped.value = QJsonArray{1};
        QVERIFY(!getNextRepeatTime(untyped, QStringLiteral("2024-01-01")));
    }

    // The run days themselves, which the local server books: never before the start, the start
    // included, a month's missing days run over into the next month.
    void runDays_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonArray>("values");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("days");
        QTest::newRow("day from its start") << "day" << QJsonArray() << "2024-05-03"
                                            << "2024-05-01"
                                            << "2024-05-05" << QStringList{"2024-05-03", "2024-05-04", "2024-05-05"};
        // February 2024 has 29 days, so its 31st falls on 2 March, and the 31st of April on 1 May.
        // The 31st of June would be 1 July, just outside the range.
        QTest::newRow("month 31 in spring")
            << "month" << QJsonArray{31} << "2024-01-01"
            << "2024-01-01"
            << "2024-06-30" << QStringList{"2024-01-31", "2024-03-02", "2024-03-31", "2024-05-01", "2024-05-31"};
        // In February 2023 the last day is the 28th and the 29th runs over to 1 March. In February
        // 2024 both values fall on the 29th, which is listed once.
        QTest::newRow("month 29 and last in February")
            << "month" << QJsonArray{29, 32} << "2023-01-01"
            << "2023-02-01"
            << "2024-03-01" << QStringList{"2023-02-28", "2023-03-01", "2023-03-29", "2023-03-31", "2023-04-29",
                                           "2023-04-30", "2023-05-29", "2023-05-31", "2023-06-29", "2023-06-30",
                                           "2023-07-29", "2023-07-31", "2023-08-29", "2023-08-31", "2023-09-29",
                                           "2023-09-30", "2023-10-29", "2023-10-31", "2023-11-29", "2023-11-30",
                                           "2023-12-29", "2023-12-31", "2024-01-29", "2024-01-31", "2024-02-29"};
        // Three days after 27 February is 1 March here, because 2024 has a 29 February.
        QTest::newRow("step 3") << "bystep" << QJsonArray{3} << "2024-02-27"
                                << "2024-02-01"
                                << "2024-03-08" << QStringList{"2024-02-27", "2024-03-01", "2024-03-04", "2024-03-07"};
        // The same rule runs on 1 March in a common year and on the day itself in a leap year.
        QTest::newRow("year 2-29") << "year" << QJsonArray{QStringLiteral("2-29")} << "2023-01-01"
                                   << "2023-01-01"
                                   << "2024-12-31" << QStringList{"2023-03-01", "2024-02-29"};
        // The 31st of April would land on 1 May, the start itself, but it was due before the start
        // and does not count. The 31st of June does, on 1 July.
        QTest::newRow("month 31 from a start after the 31st of April")
            << "month" << QJsonArray{31} << "2024-05-01"
            << "2024-04-01"
            << "2024-07-01" << QStringList{"2024-05-31", "2024-07-01"};
        // The 30th of February 2025 would land on 2 March, the start day. Being due before the
        // start it is left out, so the first run is 30 March.
        QTest::newRow("month 30 from a start on the day it runs over to") << "month" << QJsonArray{30} << "2025-03-02"
                                                                          << "2025-03-01"
                                                                          << "2025-03-31" << QStringList{"2025-03-30"};
        // Weekdays count from Monday as 1 to Sunday as 7, as in QDate; 5 May 2024 is a Sunday.
        QTest::newRow("week Sunday") << "week" << QJsonArray{7} << "2024-05-01"
                                     << "2024-05-01"
                                     << "2024-05-14" << QStringList{"2024-05-05", "2024-05-12"};
    }
    void runDays()
    {
        QFETCH(QString, type);
        QFETCH(QJsonArray, values);
        QFETCH(QString, start);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, days);
        const QDate startDay = QDate::fromString(start, Qt::ISODate);
        QStringList found;
        // Both ends of the range are included, and days before the start are asked about too,
        // where the answer must be no.
        for (QDate day = QDate::fromString(from, Qt::ISODate); day <= QDate::fromString(to, Qt::ISODate);
             day = day.addDays(1)) {
            if (RepeatDays::isRunDay(type, values, startDay, day))
                found << day.toString(Qt::ISODate);
        }
        QCOMPARE(found, days);
        // The next run day agrees with the run days.
        QDate after = QDate::fromString(from, Qt::ISODate).addDays(-1);
        for (const QString &day : days) {
            // nextRunDay looks strictly after the given day. The walk therefore begins one day
            // before the range, so that a run on its first day is found, and goes on from each day
            // it returns.
            const std::optional<QDate> next = RepeatDays::nextRunDay(type, values, startDay, after);
            QVERIFY(next);
            QCOMPARE(next->toString(Qt::ISODate), day);
            after = *next;
        }
    }

    // Dates some months or years lack run over into the next month, year after year: the run
    // days, the next run day after each one, and the next run the lists show on the day before
    // a run and on the run's day.
    void runDaysOverTheYears_data()
    {
        RepeatRuleYears::addRows();
    }
    void runDaysOverTheYears()
    {
        QFETCH(int, index);
        // The table rows hold only an index; the rule with its type, values and expected days is
        // looked up here.
        const RepeatRuleYears::Rule r = RepeatRuleYears::rules().at(index);
        const QString type = QString::fromLatin1(r.type);
        const QDate start(RepeatRuleYears::kFirstYear, 1, 1);
        const QDate last(RepeatRuleYears::kLastYear, 12, 31);
        QStringList found;
        for (QDate day = start; day <= last; day = day.addDays(1)) {
            // The expected days cover only the months that listsMonth admits for the rule. The
            // filter looks at the month a run lands in, not the one it was due in.
            if (RepeatRuleYears::listsMonth(r, day.month()) && RepeatDays::isRunDay(type, r.values, start, day))
                found << day.toString(Qt::ISODate);
        }
        QCOMPARE(found, r.days);

        QStringList walked;
        // Starts one day before the start so that a run on 1 January is not missed. The walk
        // passes through the unlisted months as well and only leaves them out of the result, so a
        // wrong step there still shows up later.
        for (std::optional<QDate> next = RepeatDays::nextRunDay(type, r.values, start, start.addDays(-1));
             next && *next <= last; next = RepeatDays::nextRunDay(type, r.values, start, *next)) {
            if (RepeatRuleYears::listsMonth(r, next->month()))
                walked << next->toString(Qt::ISODate);
        }
        QCOMPARE(walked, r.days);

        const RepeatConfig config = rule(type, r.values);
        for (const QString &day : r.days) {
            const QDate runDay = QDate::fromString(day, Qt::ISODate);
            // At 10:00 on the day before, that run is the next one; at 10:00 on the day itself it
            // must no longer be offered.
            pinNow(QStringLiteral("Asia/Shanghai"),
                   runDay.addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 10:00"));
            std::optional<QDateTime> next = getNextRepeatTime(config, start.toString(Qt::ISODate));
            QVERIFY2(next, qPrintable(day));
            QCOMPARE(next->date().toString(Qt::ISODate), day);
            pinNow(QStringLiteral("Asia/Shanghai"), day + QStringLiteral(" 10:00"));
            next = getNextRepeatTime(config, start.toString(Qt::ISODate));
            // Only a later date is asked for, not the next listed day, because the following run
            // may fall in a month the list leaves out.
            QVERIFY2(next && next->date() > runDay, qPrintable(day));
        }
    }

    void description_data()
    {
        QTest::addColumn<RepeatConfig>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day") << rule("day", {}, false) << "每天";
        QTest::newRow("workdays") << rule("week", {1, 2, 3, 4, 5}) << "每周(周一,周二,周三,周四,周五)";
        // Weekday numbers given as text are still turned into names, unlike the last day in a
        // month rule further down.
        QTest::newRow("week as text") << rule("week", {QStringLiteral("1"), QStringLiteral("7")}) << "每周(周一,周日)";
        // Without values the brackets are left out altogether.
        QTest::newRow("week without values") << rule("week") << "每周";
        QTest::newRow("month with the last day") << rule("month", {1, 15, 32}) << "每月(1,15,月末)";
        // Only the number 32 is worded as the last day; the text "32" is shown as it stands.
        QTest::newRow("month value as text") << rule("month", {QStringLiteral("32")}) << "每月(32)";
        QTest::newRow("year") << rule("year", {QStringLiteral("3-15"), QStringLiteral("12-25")}) << "每年(3-15,12-25)";
        QTest::newRow("step") << rule("bystep", {7}) << "每 7 天";
        // With no step to show, the letter N takes the place of the number.
        QTest::newRow("step without value") << rule("bystep") << "每N天";
        // An unknown type has no wording of its own, so only the bracketed values remain.
        QTest::newRow("other type") << rule("hour", {QStringLiteral("x")}) << "(x)";
    }
    void description()
    {
        QFETCH(RepeatConfig, config);
        QFETCH(QString, expected);
        QCOMPARE(getRepeatDescription(config), expected);
    }

    void endText_data()
    {
        QTest::addColumn<std::optional<RepeatEnd>>("end");
        QTest::addColumn<QString>("expected");
        // Returns the optional and not the bare RepeatEnd, because QTest requires the data of a
        // row to have exactly the type of its column.
        const auto end = [](int count, std::optional<QString> date) {
            RepeatEnd e;
            e.count = count;
            e.date = std::move(date);
            return std::optional<RepeatEnd>(e);
        };
        QTest::newRow("never") << std::optional<RepeatEnd>() << "永不结束";
        QTest::newRow("count") << end(12, std::nullopt) << "执行 12 次后结束";
        // The count is looked at first; the date matters only when the count sets no limit, as
        // with -1 in the next row.
        QTest::newRow("count wins over a date") << end(12, QStringLiteral("2025-06-30")) << "执行 12 次后结束";
        QTest::newRow("date") << end(-1, QStringLiteral("2025-06-30")) << "在 2025-06-30 日后结束";
        // A count of 0 sets no limit either; otherwise this would read as ending after 0 runs.
        QTest::newRow("neither") << end(0, QString()) << "暂未支持";
    }
    void endText()
    {
        QFETCH(std::optional<RepeatEnd>, end);
        QFETCH(QString, expected);
        QCOMPARE(getRepeatEnd(end), expected);
    }

    void time_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("single digits") << "8:5"
                                       << "08:05";
        QTest::newRow("already two digits") << "21:30"
                                            << "21:30";
        // One part that is not a number leaves the whole text as it was: the valid 8 is not padded
        // on its own.
        QTest::newRow("not numbers") << "8:xx"
                                     << "8:xx";
        // Only hours and minutes are handled; with a third part the text comes back unchanged, not
        // cut or padded.
        QTest::newRow("three parts") << "8:5:1"
                                     << "8:5:1";
    }
    void time()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(normalizeRepeatTime(stored), shown);
    }
};

// No window system is needed, as only functions returning dates and texts are tested.
QTEST_GUILESS_MAIN(TstRepeatTaskUtils)
#include "tst_repeat_task_utils.moc"
