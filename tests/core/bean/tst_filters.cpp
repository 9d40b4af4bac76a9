/*
 * Checks the filters for dates, amounts, sort order, types, books, members and accounts: the
 * parameter text they build, their ranges in seconds, their titles, and how a choice changes and
 * notifies. init pins the Clock to Shanghai and noon on 31 March 2025 before each row, and tests
 * that set another zone or time count on that to start anew. The slots ending in _data run before
 * init, so their rows hold plain values or functions, and the filters are built in the test
 * itself.
 */
#include "book_fixtures.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/assets_filter.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/sort_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Takes a time with its own UTC offset, so an expected value depends neither on the Clock nor on
// the zone of the machine. That keeps the expected seconds independent of the code under test.
qint64 at(const QString &isoWithOffset)
{
    const QDateTime dt = QDateTime::fromString(isoWithOffset, Qt::ISODate);
    Q_ASSERT(dt.isValid());
    return dt.toSecsSinceEpoch();
}

QDate day(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

void pin(const char *zone, const QString &nowIso)
{
    Clock::setZone(QTimeZone(zone));
    Clock::setNowMs(at(nowIso) * 1000);
}

DateFilter monthFilter(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    return f;
}

DateFilter yearFilter(int year)
{
    return DateFilter::newYearFilter(year);
}

DateFilter rangeFilter(const QDate &start, const QDate &end)
{
    DateFilter f;
    f.setTimeRangeFilter(start, end, false);
    return f;
}

// The three kinds are told apart by sign: (2024, 12) gives a month, (2024, -1) a year, and (-1,
// -1) a range from the two dates. Invalid dates in a range are allowed and give the empty or
// incomplete filter.
DateFilter filterOf(int year, int month, const QDate &from, const QDate &to)
{
    DateFilter f;
    if (year > 0 && month > 0)
        f.setMonthFilter(year, month, false);
    else if (year > 0)
        f.setYearFilter(year, false);
    else
        f.setTimeRangeFilter(from, to, false);
    return f;
}

// Builds the filters of one "flts" case and returns the parameter text.
using ParamsCase = std::function<QString()>;

// Borrows the filters only for the call and returns finished text, so locals of the calling lambda
// will do. Null entries are allowed.
QString params(const QList<const BaseFilter *> &filters)
{
    return BaseFilter::buildFilterParams(filters);
}

Book bookWith(qint64 id, const QString &range = QString())
{
    Book b = testBook(id, u"u1"_s);
    // Tells a null range from an empty one: only a null text leaves the book without a config.
    if (!range.isNull()) {
        BookConfig c;
        c.setRangeValue(range);
        b.config = c;
    }
    return b;
}

BookMember member(const QString &userId)
{
    BookMember m;
    m.id = userId;
    m.name = userId;
    m.bookid = 101;
    return m;
}

Asset account(qint64 id)
{
    Asset a;
    a.assetId = id;
    a.name = u"account"_s;
    return a;
}

QString bookIds(const BookFilter &f)
{
    QStringList ids;
    for (const Book &b : f.books())
        ids << QString::number(*b.bookid);
    return ids.join(u' ');
}

TypesFilter typesOf(bool single, const QList<int> &added)
{
    TypesFilter t(single);
    for (int type : added)
        t.add(type);
    return t;
}

} // namespace

// Needed for a std::function column in QTest::addColumn and QFETCH. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace that holds ParamsCase.
Q_DECLARE_METATYPE(ParamsCase)

class TstFilters : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // On the 31st, going back one month by date arithmetic meets a February without that day,
        // so the month tests start from a hard case.
        pin("Asia/Shanghai", u"2025-03-31T12:00:00+08:00"_s);
    }
    void cleanup() { env.reset(); }

    // Each lambda builds its filters, turns them into text and lets them go. It runs only when the
    // test calls build(), under the pinned clock.
    void filterParameter_data()
    {
        QTest::addColumn<ParamsCase>("build");
        QTest::addColumn<QString>("json");

        // Each filter kind alone.
        QTest::newRow("empty date") << ParamsCase([] { return params({std::make_unique<DateFilter>().get()}); })
                                    << uR"({"date":"-1"})"_s;
        QTest::newRow("month, unpadded") << ParamsCase([] {
            const DateFilter f = monthFilter(2025, 3);
            return params({&f});
        }) << uR"({"month":"2025,3"})"_s;
        QTest::newRow("year") << ParamsCase([] {
            const DateFilter f = yearFilter(2024);
            return params({&f});
        }) << uR"({"year":"2024"})"_s;
        // The range runs from the first second of the first day to the last second of the last,
        // both included.
        QTest::newRow("range of days") << ParamsCase([] {
            const DateFilter f = rangeFilter(day("2025-03-05"), day("2025-03-07"));
            return params({&f});
        }) << uR"({"date":"%1,%2"})"_s.arg(at(u"2025-03-05T00:00:00+08:00"_s)).arg(at(u"2025-03-07T23:59:59+08:00"_s));
        // A range with one end missing is sent like an empty filter, although isAll() is false for
        // it when the start is set.
        QTest::newRow("incomplete range") << ParamsCase([] {
            const DateFilter f = rangeFilter(day("2025-03-05"), QDate());
            return params({&f});
        }) << uR"({"date":"-1"})"_s;
        // -1.0 marks an open bound. Amounts keep a decimal point even when whole, so 50 becomes
        // 50.0 in the next row.
        QTest::newRow("money open") << ParamsCase([] {
            const MoneyFilter f;
            return params({&f});
        }) << uR"({"moneyrange":"-1.0,-1.0"})"_s;
        QTest::newRow("money bounds") << ParamsCase([] {
            const MoneyFilter f(50, 120.5);
            return params({&f});
        }) << uR"({"moneyrange":"50.0,120.5"})"_s;
        // Needs the shortest text that gives the number back: no long tail of digits after 0.1 and
        // no exponent for 1234567.89.
        QTest::newRow("money shortest text") << ParamsCase([] {
            const MoneyFilter f(0.1, 1234567.89);
            return params({&f});
        }) << uR"({"moneyrange":"0.1,1234567.89"})"_s;
        QTest::newRow("sort") << ParamsCase([] {
            const SortFilter f(3, true);
            return params({&f});
        }) << uR"({"sort":"3,1"})"_s;
        QTest::newRow("types, all") << ParamsCase([] {
            const TypesFilter f;
            return params({&f});
        }) << uR"({"types":"-1"})"_s;
        QTest::newRow("types, several") << ParamsCase([] {
            const TypesFilter f = typesOf(false, {0, 1});
            return params({&f});
        }) << uR"({"types":"0,1"})"_s;
        // copy(nullptr) leaves no type chosen, and the text is empty; that is not the same as all
        // types, written as -1.
        QTest::newRow("types, none chosen") << ParamsCase([] {
            TypesFilter f;
            f.copy(nullptr);
            return params({&f});
        }) << uR"({"types":""})"_s;
        // A single-choice filter writes the key type instead of types and keeps the last type
        // added, 1.
        QTest::newRow("type, single") << ParamsCase([] {
            const TypesFilter f = typesOf(true, {0, 1});
            return params({&f});
        }) << uR"({"type":"1"})"_s;

        // The order of adding decides, not the id: 202 stays ahead of 101.
        QTest::newRow("books in the order of choice") << ParamsCase([] {
            const Book b202 = bookWith(202), b101 = bookWith(101);
            BookFilter f(&b202);
            f.addBook(&b101);
            return params({&f});
        }) << uR"({"books":"202,101"})"_s;
        QTest::newRow("no books") << ParamsCase([] {
            const BookFilter f;
            return params({&f});
        }) << uR"({"books":""})"_s;
        QTest::newRow("members") << ParamsCase([] {
            const BookMember a = member(u"u2"_s), b = member(u"u1"_s);
            BookMemberFilter f(&a);
            f.addMember(&b);
            return params({&f});
        }) << uR"({"members":"u2,u1"})"_s;
        QTest::newRow("no members") << ParamsCase([] {
            const BookMemberFilter f;
            return params({&f});
        }) << uR"({"members":""})"_s;
        // The id is above 2^53 and has to reach the text without passing through a double.
        QTest::newRow("account") << ParamsCase([] {
            const Asset a = account(123456789012345678);
            AssetsFilter f;
            f.add(&a);
            return params({&f});
        }) << uR"({"assets":"123456789012345678"})"_s;
        QTest::newRow("all accounts") << ParamsCase([] {
            const AssetsFilter f;
            return params({&f});
        }) << uR"({"assets":""})"_s;

        // Lists of filters.
        QTest::newRow("a month and two books") << ParamsCase([] {
            const DateFilter month = monthFilter(2025, 3);
            const Book b101 = bookWith(101), b202 = bookWith(202);
            BookFilter books(&b101);
            books.addBook(&b202);
            return params({&month, &books});
        }) << uR"({"month":"2025,3","books":"101,202"})"_s;
        QTest::newRow("statistics filters with gaps") << ParamsCase([] {
            const DateFilter year = yearFilter(2024);
            const BookMemberFilter members;
            return params({nullptr, &year, nullptr, &members});
        }) << uR"({"year":"2024","members":""})"_s;
        QTest::newRow("no filters") << ParamsCase([] { return params({}); }) << u"{}"_s;
        QTest::newRow("gaps are skipped") << ParamsCase([] {
            const DateFilter f = monthFilter(2025, 3);
            const SortFilter s(4, false);
            return params({nullptr, &f, nullptr, &s, nullptr});
        }) << uR"({"month":"2025,3","sort":"4,0"})"_s;
        QTest::newRow("only gaps") << ParamsCase([] { return params({nullptr, nullptr}); }) << u"{}"_s;
        // The second month filter overwrites the value of the first, 2025,3 giving way to 2024,12,
        // but the key keeps its place. The text therefore depends on insertion order being kept; a
        // QJsonObject would sort the keys and put moneyrange first.
        QTest::newRow("a later key replaces the value in place") << ParamsCase([] {
            const DateFilter a = monthFilter(2025, 3);
            const MoneyFilter m(1, 2);
            const DateFilter b = monthFilter(2024, 12);
            return params({&a, &m, &b});
        }) << uR"({"month":"2024,12","moneyrange":"1.0,2.0"})"_s;
    }
    void filterParameter()
    {
        QFETCH(ParamsCase, build);
        QFETCH(QString, json);
        QCOMPARE(build(), json);
    }

    // A filter is described by its fields: a month (year and month), a year (month -1), or a
    // range of days (year -1).
    void dateRanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QByteArray shanghai("Asia/Shanghai");
        const QByteArray berlin("Europe/Berlin");
        QTest::newRow("month") << shanghai << 2025 << 3 << QDate() << QDate() << u"2025-03-01T00:00:00+08:00"_s
                               << u"2025-03-31T23:59:59+08:00"_s;
        QTest::newRow("December") << shanghai << 2024 << 12 << QDate() << QDate() << u"2024-12-01T00:00:00+08:00"_s
                                  << u"2024-12-31T23:59:59+08:00"_s;
        QTest::newRow("year") << shanghai << 2024 << -1 << QDate() << QDate() << u"2024-01-01T00:00:00+08:00"_s
                              << u"2024-12-31T23:59:59+08:00"_s;
        QTest::newRow("range") << shanghai << -1 << -1 << day("2025-03-05") << day("2025-03-07")
                               << u"2025-03-05T00:00:00+08:00"_s << u"2025-03-07T23:59:59+08:00"_s;
        // Without a start the range begins at second 0, 1970-01-01 in UTC, not at a local
        // midnight.
        QTest::newRow("range without start") << shanghai << -1 << -1 << QDate() << day("2025-03-07")
                                             << u"1970-01-01T00:00:00Z"_s << u"2025-03-07T23:59:59+08:00"_s;
        // Clocks go forward on 30 March, so the offset changes within the month, which lasts 31 *
        // 86400 - 3600 = 2674800 seconds.
        QTest::newRow("month with a clock change") << berlin << 2025 << 3 << QDate() << QDate()
                                                   << u"2025-03-01T00:00:00+01:00"_s << u"2025-03-31T23:59:59+02:00"_s;
        // From start to end there are 23 * 3600 - 1 = 82799 seconds. Adding 86399 to the start
        // would land in the next day.
        QTest::newRow("short day (23 hours)") << berlin << -1 << -1 << day("2025-03-30") << day("2025-03-30")
                                              << u"2025-03-30T00:00:00+01:00"_s << u"2025-03-30T23:59:59+02:00"_s;
        // Here the distance is 25 * 3600 - 1 = 89999 seconds; start plus 86399 would end an hour
        // early, at 22:59:59.
        QTest::newRow("long day (25 hours)") << berlin << -1 << -1 << day("2025-10-26") << day("2025-10-26")
                                             << u"2025-10-26T00:00:00+02:00"_s << u"2025-10-26T23:59:59+01:00"_s;
        // Months past 12 carry into the year in 64 bits; periods end with the year 9999.
        const QByteArray utc("UTC");
        const int intMax = std::numeric_limits<int>::max();
        // Month 14 is two past December: one year is carried and February 2026 remains, with 28
        // days.
        QTest::newRow("month 14") << utc << 2025 << 14 << QDate() << QDate() << u"2026-02-01T00:00:00Z"_s
                                  << u"2026-02-28T23:59:59Z"_s;
        // Carrying 2147483647 months leads far past the year 9999. The result is the last month of
        // that year, December, and not the month the remainder would give (2147483646 mod 12 = 6,
        // July).
        QTest::newRow("the largest month")
            << utc << 2025 << intMax << QDate() << QDate() << u"9999-12-01T00:00:00Z"_s << u"9999-12-31T23:59:59Z"_s;
        QTest::newRow("December of the largest year")
            << utc << intMax << 12 << QDate() << QDate() << u"9999-12-01T00:00:00Z"_s << u"9999-12-31T23:59:59Z"_s;
        // The start is held back along with the end, so the range is the whole year 9999 and not
        // an inverted one.
        QTest::newRow("the largest year")
            << utc << intMax << -1 << QDate() << QDate() << u"9999-01-01T00:00:00Z"_s << u"9999-12-31T23:59:59Z"_s;
    }
    void dateRanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // The zone decides where a day begins, so it is set before the filter is built and asked.
        Clock::setZone(QTimeZone(zone));
        const DateFilter f = filterOf(year, month, from, to);
        QCOMPARE(f.getStartDayInSec(), at(start));
        QCOMPARE(f.getEndDayInSec(), at(end));
        // The book period of a calendar-month book is the same range.
        const TimeRangeInSec r = BookConfig::getTimeRangeByDateFilter(f, std::nullopt);
        QCOMPARE(r.start, at(start));
        QCOMPARE(r.end, at(end));
    }

    void singleDayFromAnyTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("afternoon") << QByteArray("Asia/Shanghai") << u"2025-03-05T17:45:10+08:00"_s
                                   << u"2025-03-05T00:00:00+08:00"_s << u"2025-03-05T23:59:59+08:00"_s;
        QTest::newRow("last second") << QByteArray("Asia/Shanghai") << u"2025-03-05T23:59:59+08:00"_s
                                     << u"2025-03-05T00:00:00+08:00"_s << u"2025-03-05T23:59:59+08:00"_s;
        QTest::newRow("day of a clock change") << QByteArray("Europe/Berlin") << u"2025-03-30T12:00:00+02:00"_s
                                               << u"2025-03-30T00:00:00+01:00"_s << u"2025-03-30T23:59:59+02:00"_s;
    }
    void singleDayFromAnyTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, time);
        QFETCH(QString, start);
        QFETCH(QString, end);
        Clock::setZone(QTimeZone(zone));
        DateFilter f;
        // The given second only selects a day in the Clock's zone; the range covers that whole
        // day, and 23:59:59 still belongs to it.
        f.setSingleDayFilter(at(time));
        QCOMPARE(f.getStartDayInSec(), at(start));
        QCOMPARE(f.getEndDayInSec(), at(end));
        QCOMPARE(f.getKey(), u"date"_s);
    }

    void openEndReachesCenturiesAhead()
    {
        const DateFilter empty;
        QVERIFY(empty.isAll());
        QCOMPARE(empty.getStartDayInSec(), qint64(0));
        // With no end set, the bound is nowMs / 100 - 1, about ten times the current Unix time in
        // seconds. For the pinned 1743393600000 ms that is 17433935999 s, in the year 2522.
        QCOMPARE(empty.getEndDayInSec(), Clock::nowMs() / 100 - 1);
        const DateFilter noEnd = rangeFilter(day("2025-03-05"), QDate());
        QVERIFY(!noEnd.isAll());
        QCOMPARE(noEnd.getStartDayInSec(), at(u"2025-03-05T00:00:00+08:00"_s));
        QCOMPARE(noEnd.getEndDayInSec(), Clock::nowMs() / 100 - 1);
    }

    // With m10 a month starts on day 10: December 2025 runs from 10 December to 9 January, across
    // the end of the year. Years and ranges of days ignore the setting.
    void bookPeriodOfAFilter_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("month follows the start day")
            << 2025 << 12 << QDate() << QDate() << u"2025-12-10T00:00:00+08:00"_s << u"2026-01-09T23:59:59+08:00"_s;
        QTest::newRow("year stays the calendar year")
            << 2025 << -1 << QDate() << QDate() << u"2025-01-01T00:00:00+08:00"_s << u"2025-12-31T23:59:59+08:00"_s;
        QTest::newRow("days stay the days") << -1 << -1 << day("2025-03-05") << day("2025-03-07")
                                            << u"2025-03-05T00:00:00+08:00"_s << u"2025-03-07T23:59:59+08:00"_s;
    }
    void bookPeriodOfAFilter()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, start);
        QFETCH(QString, end);
        BookConfig m10;
        m10.setRangeValue(u"m10"_s);
        const TimeRangeInSec r = BookConfig::getTimeRangeByDateFilter(filterOf(year, month, from, to), m10);
        QCOMPARE(r.start, at(start));
        QCOMPARE(r.end, at(end));
    }

    // forStat picks between two title functions. getTitle uses relative words for the current and
    // previous month or year and numbers for the others; getTitleForStat names a complete period
    // by its numbers even when it is the last year.
    void titles_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("forStat");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        const QString march31 = u"2025-03-31T12:00:00+08:00"_s;
        const QString jan15 = u"2025-01-15T09:00:00+08:00"_s;
        const QDate none;
        QTest::newRow("all") << march31 << false << -1 << -1 << none << none << u"全部"_s;
        QTest::newRow("this year") << march31 << false << 2025 << -1 << none << none << u"今年"_s;
        QTest::newRow("last year") << march31 << false << 2024 << -1 << none << none << u"去年"_s;
        QTest::newRow("another year") << march31 << false << 2023 << -1 << none << none << u"2023 年"_s;
        QTest::newRow("this month") << march31 << false << 2025 << 3 << none << none << u"本月"_s;
        QTest::newRow("last month") << march31 << false << 2025 << 2 << none << none << u"上月"_s;
        // December 2024 is the previous month seen from January 2025, so year and month have to be
        // compared together.
        QTest::newRow("last month in January") << jan15 << false << 2024 << 12 << none << none << u"上月"_s;
        QTest::newRow("same month last year") << jan15 << false << 2024 << 1 << none << none << u"2024-01"_s;
        QTest::newRow("another month") << march31 << false << 2024 << 7 << none << none << u"2024-07"_s;
        // getTitle marks an incomplete range with its own text, while getTitleForStat gives it the
        // same title as an empty filter.
        QTest::newRow("incomplete range")
            << march31 << false << -1 << -1 << none << day("2025-03-01") << u"ErrorDate"_s;
        // These exact dates, 1 January of last year to 31 December of this one, are recognised and
        // titled by their years; the range in the next row gets the general title for custom
        // dates.
        QTest::newRow("last two years") << march31 << false << -1 << -1 << day("2024-01-01") << day("2025-12-31")
                                        << u"2024-2025"_s;
        QTest::newRow("custom range") << march31 << false << -1 << -1 << day("2025-03-05") << day("2025-03-07")
                                      << u"自定义日期"_s;

        QTest::newRow("stat: year") << march31 << true << 2024 << -1 << none << none << u"2024全年"_s;
        QTest::newRow("stat: month") << march31 << true << 2025 << 7 << none << none << u"2025年07月"_s;
        QTest::newRow("stat: range") << march31 << true << -1 << -1 << day("2025-03-05") << day("2025-03-07")
                                     << u"2025-03-05 ~ 2025-03-07"_s;
        QTest::newRow("stat: incomplete") << march31 << true << -1 << -1 << day("2025-03-05") << none << u"统计报表"_s;
        QTest::newRow("stat: all") << march31 << true << -1 << -1 << none << none << u"统计报表"_s;
    }
    void titles()
    {
        QFETCH(QString, now);
        QFETCH(bool, forStat);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        Clock::setNowMs(at(now) * 1000);
        const DateFilter f = filterOf(year, month, from, to);
        QCOMPARE(forStat ? DateFilter::getTitleForStat(f) : DateFilter::getTitle(f), expected);
    }

    // The two years are the previous one and the current one to its last day, so under the pinned
    // date in March 2025 the range ends in the future.
    void lastTwoYearsRange()
    {
        DateFilter f;
        f.convertLast2Year();
        QVERIFY(f.isLast2Year());
        QCOMPARE(f.start(), day("2024-01-01"));
        QCOMPARE(f.end(), day("2025-12-31"));
        QCOMPARE(DateFilter::getTitle(f), u"2024-2025"_s);
    }

    // In January the previous month lies in the previous year: from 15 January 2025 it is December
    // 2024.
    void currentPeriods_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("lastYear");
        QTest::addColumn<int>("lastMonth");
        QTest::newRow("end of March") << u"2025-03-31T23:00:00+08:00"_s << 2025 << 2;
        QTest::newRow("mid January") << u"2025-01-15T09:00:00+08:00"_s << 2024 << 12;
    }
    void currentPeriods()
    {
        QFETCH(QString, now);
        QFETCH(int, lastYear);
        QFETCH(int, lastMonth);
        Clock::setNowMs(at(now) * 1000);
        const DateFilter last = DateFilter::newLastMonthFilter();
        QCOMPARE(last.year(), lastYear);
        QCOMPARE(last.month(), lastMonth);
        QVERIFY(last.isLastMonth());
        QVERIFY(!last.isThisMonth());
        QVERIFY(DateFilter::newMonthFilter().isThisMonth());
        // A period test also depends on the kind of filter: a year filter is no month, and a month
        // filter within 2025 is not this year.
        QVERIFY(!yearFilter(2025).isLastMonth());
        QVERIFY(DateFilter::newYearFilter(2025).isThisYear());
        QVERIFY(DateFilter::newYearFilter(2024).isLastYear());
        QVERIFY(!monthFilter(2025, 1).isThisYear());
    }

    // Counts of the current period stop at today: 31 days on 31 March, 12 on the 12th, and 3
    // months of 2025 in March. Past periods count in full: 29 days for February 2024 and 12 months
    // for 2024.
    void dayAndMonthCounts()
    {
        QCOMPARE(DateFilter::newMonthFilter().getDayCountOfMonthFilter(), 31);
        Clock::setNowMs(at(u"2025-03-12T08:00:00+08:00"_s) * 1000);
        QCOMPARE(DateFilter::newMonthFilter().getDayCountOfMonthFilter(), 12);
        QCOMPARE(monthFilter(2024, 2).getDayCountOfMonthFilter(), 29);
        QCOMPARE(yearFilter(2025).getMonthCountOfYearFilter(), 3);
        QCOMPARE(yearFilter(2024).getMonthCountOfYearFilter(), 12);
    }

    // The last argument of the setters turns the notification off; left out, it is on. Of the
    // first three calls only setMonthFilter notifies, then setSingleDayFilter and convertLast2Year
    // bring the count to 3.
    void settersNotifyUnlessTold()
    {
        DateFilter f;
        QSignalSpy spy(&f, &ChangeNotifier::changed);
        f.setMonthFilter(2025, 3);
        f.setYearFilter(2024, false);
        f.setTimeRangeFilter(day("2025-03-01"), day("2025-03-02"), false);
        QCOMPARE(spy.count(), 1);
        f.setSingleDayFilter(at(u"2025-03-05T10:00:00+08:00"_s));
        f.convertLast2Year();
        QCOMPARE(spy.count(), 3);
        QVERIFY(f.isLast2Year());

        const DateFilter month = monthFilter(2025, 3);
        f.copy(&month, false);
        QCOMPARE(spy.count(), 3);
        QVERIFY(f == month);
        // Copying a month clears the range of days f held before, so that no old dates remain
        // beside year and month.
        QCOMPARE(f.start(), QDate());
    }

    // copy() takes nothing from a filter that is empty or has only a start: it keeps the old month
    // and stays silent. For TypesFilter, copy(nullptr) does the opposite and empties the choice.
    void copyOfAnEmptyFilterChangesNothing_data()
    {
        QTest::addColumn<bool>("fromNull");
        QTest::addColumn<QDate>("otherStart");
        QTest::newRow("empty") << false << QDate();
        QTest::newRow("incomplete") << false << day("2025-01-01");
        QTest::newRow("none") << true << QDate();
    }
    void copyOfAnEmptyFilterChangesNothing()
    {
        QFETCH(bool, fromNull);
        QFETCH(QDate, otherStart);
        DateFilter f = monthFilter(2025, 3);
        QSignalSpy spy(&f, &ChangeNotifier::changed);
        const DateFilter other = rangeFilter(otherStart, QDate());
        f.copy(fromNull ? nullptr : &other);
        QCOMPARE(f.year(), 2025);
        QCOMPARE(f.month(), 3);
        QCOMPARE(spy.count(), 0);
    }

    // Connections belong to the QObject they were made on. The copy gets the values of f but not
    // its listeners, and later changes to it do not reach f.
    void aCopyTakesNoListeners()
    {
        DateFilter f = monthFilter(2025, 3);
        QSignalSpy spy(&f, &ChangeNotifier::changed);
        DateFilter copy(f);
        copy.setYearFilter(2020);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.month(), 3);
    }

    // The steps share one filter, and the count tracks them: a duplicate or null notifies nobody,
    // adding b makes 1, the two toggles make 3 (a leaves, c joins), and selecting a alone makes 4.
    void bookChoice()
    {
        const Book a = bookWith(1), b = bookWith(2), c = bookWith(3);
        BookFilter f(&a);
        QSignalSpy spy(&f, &ChangeNotifier::changed);
        QVERIFY(!f.addBook(&a));
        QVERIFY(!f.addBook(nullptr));
        QCOMPARE(spy.count(), 0);
        QVERIFY(f.addBook(&b));
        QCOMPARE(bookIds(f), u"1 2"_s);
        QVERIFY(f.contains(2));
        QVERIFY(!f.singleSelect(&b)); // already chosen: the choice stays, other books included
        QCOMPARE(bookIds(f), u"1 2"_s);
        f.toggle(a);
        f.toggle(c);
        QCOMPARE(bookIds(f), u"2 3"_s);
        QCOMPARE(spy.count(), 3);
        QVERIFY(f.singleSelect(&a));
        QCOMPARE(bookIds(f), u"1"_s);
        QCOMPARE(spy.count(), 4);

        BookFilter copy;
        QSignalSpy copySpy(&copy, &ChangeNotifier::changed);
        copy.copy(f, false);
        QCOMPARE(bookIds(copy), u"1"_s);
        QCOMPARE(copySpy.count(), 0);
        // An empty book filter is copied as it is and clears the choice, unlike an empty
        // DateFilter.
        copy.copy(BookFilter());
        QCOMPARE(copySpy.count(), 1);
        QVERIFY(copy.books().isEmpty());
    }

    // A shared setting needs all chosen books to agree; one book without a setting is enough to
    // have none.
    void commonBookPeriod_data()
    {
        QTest::addColumn<QStringList>("settings"); // one per chosen book; a null text: no setting
        QTest::addColumn<QString>("expected");     // the shared setting; a null text: none
        QTest::newRow("no book") << QStringList{} << QString();
        QTest::newRow("one book") << QStringList{u"m10"_s} << u"m10"_s;
        QTest::newRow("one book without setting") << QStringList{QString()} << QString();
        QTest::newRow("same setting") << QStringList{u"m10"_s, u"m10"_s} << u"m10"_s;
        QTest::newRow("settings differ") << QStringList{u"m10"_s, u"m5"_s} << QString();
        QTest::newRow("one without setting") << QStringList{u"m10"_s, QString()} << QString();
    }
    void commonBookPeriod()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, expected);
        BookFilter f;
        for (qsizetype i = 0; i < settings.size(); ++i) {
            // Ids start at 1 and differ, since a book already chosen would be refused. b ends with
            // each pass, so the filter must keep its own copy.
            const Book b = bookWith(i + 1, settings.at(i));
            f.addBook(&b);
        }
        const std::optional<BookConfig> config = f.getBookConfig();
        QCOMPARE(config.has_value(), !expected.isNull());
        if (config)
            QCOMPARE(config->range(), expected);
    }

    // Null pointers are ignored without a notification. The count is 1 after the repeated
    // addMember, 2 when toggle adds b, and 3 when toggle takes a out.
    void memberChoice()
    {
        const BookMember a = member(u"a"_s), b = member(u"b"_s);
        BookMemberFilter f(&a);
        QSignalSpy spy(&f, &ChangeNotifier::changed);
        f.addMember(&a); // chosen already: notifies, adds nothing
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.asSet(), QStringList{u"a"_s});
        f.addMember(nullptr);
        f.toggle(nullptr);
        QCOMPARE(spy.count(), 1);
        f.toggle(&b);
        QVERIFY(f.contains(u"b"_s));
        QVERIFY(f.contains2(b));
        f.toggle(&a);
        QCOMPARE(f.asSet(), QStringList{u"b"_s});
        QVERIFY(!f.contains(u"a"_s));
        QCOMPARE(spy.count(), 3);
    }

    // One account at most is chosen: adding b replaces a instead of joining it. Adding null or the
    // account already chosen returns false.
    void accountChoice()
    {
        const Asset a = account(7), b = account(8);
        AssetsFilter f;
        QVERIFY(f.isAll());
        QVERIFY(!f.add(nullptr));
        QVERIFY(f.add(&a));
        QVERIFY(!f.add(&a));
        QCOMPARE(f.getValue(), u"7"_s);
        QVERIFY(f.add(&b));
        QCOMPARE(f.getValue(), u"8"_s);
        QVERIFY(!f.isAll());
    }

    // -1 stands for all types and does not share the list with others: the first type added takes
    // its place, and adding -1 again clears 0 and 1. A type already there is not repeated. In
    // single mode a new type replaces the one before.
    void typesChoice_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<bool>("all");
        QTest::newRow("new") << false << QList<int>{} << QList<int>{-1} << true;
        QTest::newRow("one type ends all") << false << QList<int>{0} << QList<int>{0} << false;
        QTest::newRow("types join") << false << QList<int>{0, 1} << QList<int>{0, 1} << false;
        QTest::newRow("a type twice") << false << QList<int>{0, 1, 0} << QList<int>{0, 1} << false;
        QTest::newRow("all again") << false << QList<int>{0, 1, -1} << QList<int>{-1} << true;
        QTest::newRow("single keeps the last") << true << QList<int>{0, 1} << QList<int>{1} << false;
    }
    void typesChoice()
    {
        QFETCH(bool, single);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, types);
        QFETCH(bool, all);
        const TypesFilter f = typesOf(single, added);
        QCOMPARE(f.types(), types);
        QCOMPARE(f.isAll(), all);
        QCOMPARE(f.contains(types.first()), true);
    }

    // Valid text is two numbers with one comma between them. The flag 1 means ascending; another
    // number, as in 3,2, reads as descending.
    void sortText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<bool>("asc");
        QTest::newRow("descending") << u"4,0"_s << true << 4 << false;
        QTest::newRow("ascending") << u"3,1"_s << true << 3 << true;
        QTest::newRow("other flag is descending") << u"3,2"_s << true << 3 << false;
        QTest::newRow("empty") << u""_s << false << 0 << false;
        QTest::newRow("no comma") << u"4"_s << false << 0 << false;
        QTest::newRow("letters") << u"a,1"_s << false << 0 << false;
        QTest::newRow("three parts") << u"4,0,1"_s << false << 0 << false;
    }
    void sortText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, sortBy);
        QFETCH(bool, asc);
        const std::optional<SortFilter> parsed = SortFilter::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (!parsed)
            return;
        QCOMPARE(parsed->sortBy, sortBy);
        QCOMPARE(parsed->asc, asc);
        // Compares the value, not the text: 3,2 is written back as 3,0, and that reads as the same
        // order.
        QCOMPARE(SortFilter::parse(parsed->getValue()), parsed);
    }
};

QTEST_GUILESS_MAIN(TstFilters)
#include "tst_filters.moc"
