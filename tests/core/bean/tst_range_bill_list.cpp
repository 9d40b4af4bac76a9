/*
 * Checks how the bill lists turn bills into rows of headers and bills, grouped by day, month or
 * credit card cycle, in one group, or without headers. A typical test builds bills from a list of
 * times, passes them to refresh and compares the rows, rendered as text by layout, with an
 * expected string. Row indexes count headers as well as bills, so getGroupIndex and groupAt speak
 * of positions in the mixed list. Grouping and titles depend on the time zone and the current time
 * held by Clock, which init fixes before each test; a test that needs another zone must set it
 * before refresh.
 */
#include "bill_fixtures.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/billlist/group_short_forms.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_helper.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using namespace BillFixtures;

namespace {

// The offset is part of the text, so the result doesn't depend on the zone set in Clock. The
// result is in seconds.
qint64 at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

// Bills 1, 2, 3, … spending 10 each, at the given times.
QList<Bill> billsAt(const QStringList &times)
{
    // Ids follow the input position, not the time, so a layout such as "3 2* 1*" shows directly
    // how the list moved the bills.
    QList<Bill> out;
    for (qsizetype i = 0; i < times.size(); ++i)
        out << bill(i + 1, Bill::SPEND, 10, times.at(i));
    return out;
}

// The rows as text: "[title subtitle]" for a header, the id for a bill, "*" after the last
// bill of a group.
QString layout(const AbsRangeBillList &list)
{
    QStringList parts;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // groupAt gives null for a bill row, which is how the two kinds of row are told apart.
        if (const AbsBillGroup *group = list.groupAt(i)) {
            QString title = group->getTitle();
            // Only credit groups have a subtitle, the date range of the cycle. For other groups
            // the cast gives null and the title stands alone.
            if (const auto *credit = dynamic_cast<const BillGroupCredit *>(group);
                credit && !credit->getSubTitle().isEmpty())
                title += u' ' + credit->getSubTitle();
            parts << u'[' + title + u']';
        } else {
            // A row without a group is taken to be a bill with an id; both are dereferenced
            // unchecked.
            const Bill *b = list.billAt(i);
            parts << QString::number(*b->id) + (b->isGroupLast ? u"*"_s : QString());
        }
    }
    return parts.join(u' ');
}

// The card's id 7 is what creditFlows uses to tell money going into the card from money leaving
// it.
Asset creditCard(int stateDay, bool stateIn)
{
    Asset card;
    card.assetId = 7;
    card.type = 2;
    // Only 0 leaves the credit information out. Values such as -1 or 32 are stored as they are, so
    // that the list itself has to deal with them.
    if (stateDay != 0) { // 0: no credit information at all
        CreditInfo info;
        info.statedate = stateDay;
        info.statein = stateIn ? 1 : 0;
        card.creditInfo = info;
    }
    return card;
}

} // namespace

class TstRangeBillList : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Set anew for each data row, because dayGroups switches some rows to Europe/Berlin.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // The clock takes milliseconds while at gives seconds. With this fixed moment 03.31 is 今天,
        // 03.30 is 昨天 and 03.29 is 前天.
        Clock::setNowMs(at(u"2025-03-31T12:00:00+08:00"_s) * 1000); // a Monday
    }
    void cleanup() { env.reset(); }

    void emptyList()
    {
        // An empty list has no header at all, zero totals, and no index for any day, not even
        // today.
        RangeBillListDay list;
        list.refresh({});
        QVERIFY(list.isEmpty());
        QCOMPARE(list.groupCount(), 0);
        QCOMPARE(list.total().totalSpend(), 0.0);
        QCOMPARE(list.getGroupIndex(at(u"2025-03-31T08:00:00+08:00"_s)), std::nullopt);
    }

    void dayGroups_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("expected");
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("today and yesterday")
            << shanghai
            << QStringList{u"2025-03-31T11:00:00+08:00"_s, u"2025-03-31T10:00:00+08:00"_s,
                           u"2025-03-31T09:00:00+08:00"_s, u"2025-03-30T20:00:00+08:00"_s}
            << u"[03.31 今天] 1 2 3* [03.30 昨天] 4*"_s;
        QTest::newRow("sorted newest first")
            << shanghai
            << QStringList{u"2025-03-30T20:00:00+08:00"_s, u"2025-03-31T09:00:00+08:00"_s,
                           u"2025-03-31T11:00:00+08:00"_s}
            << u"[03.31 今天] 3 2* [03.30 昨天] 1*"_s;
        // Only the last three days get a relative name; from 03.28 back the title shows the
        // weekday.
        QTest::newRow("day before yesterday and weekdays")
            << shanghai
            << QStringList{u"2025-03-29T08:00:00+08:00"_s, u"2025-03-26T08:00:00+08:00"_s,
                           u"2025-03-23T08:00:00+08:00"_s}
            << u"[03.29 前天] 1* [03.26 星期三] 2* [03.23 星期日] 3*"_s;
        // The two times are one second apart and fall on the same UTC day (16:00:00 and 15:59:59
        // on 20 March), so grouping by UTC days would wrongly join them.
        QTest::newRow("local midnight parts the days")
            << shanghai << QStringList{u"2025-03-21T00:00:00+08:00"_s, u"2025-03-20T23:59:59+08:00"_s}
            << u"[03.21 星期五] 1* [03.20 星期四] 2*"_s;
        // This moment is 0 seconds since the epoch. It must count as a real day and not as "no
        // time" or "no group yet".
        QTest::newRow("the first day of 1970 starts a group")
            << shanghai << QStringList{u"1970-01-01T08:00:00+08:00"_s} << u"[01.01 星期四] 1*"_s;
        // On 30 March 2025 Berlin skips an hour, so that day has 23 hours. The fixed clock reads
        // 06:00 on 31 March in Berlin, which keeps 03.30 as yesterday.
        QTest::newRow("a day with a clock change is one day")
            << QByteArray("Europe/Berlin")
            << QStringList{u"2025-03-30T23:30:00+02:00"_s, u"2025-03-30T00:30:00+01:00"_s,
                           u"2025-03-29T23:30:00+01:00"_s}
            << u"[03.30 昨天] 1 2* [03.29 前天] 3*"_s;
        // On 26 October 2025 Berlin repeats the hour from 02:00, so bills 4 and 5 both read 02:30
        // or earlier but differ in offset from bill 3. Adding 86400 seconds to local midnight
        // would end the day at 23:00 and cut off bill 2 at 23:59:59.
        QTest::newRow("a day of 25 hours is one day")
            << QByteArray("Europe/Berlin")
            << QStringList{u"2025-10-27T00:00:00+01:00"_s, u"2025-10-26T23:59:59+01:00"_s,
                           u"2025-10-26T02:30:00+01:00"_s, u"2025-10-26T02:30:00+02:00"_s,
                           u"2025-10-26T00:00:00+02:00"_s, u"2025-10-25T23:59:59+02:00"_s}
            << u"[10.27 星期一] 1* [10.26 星期日] 2 3 4 5* [10.25 星期六] 6*"_s;
        QTest::newRow("a month of days in turn")
            << shanghai
            << QStringList{u"2025-03-02T00:00:00+08:00"_s, u"2025-03-01T23:59:59+08:00"_s,
                           u"2025-03-01T12:00:00+08:00"_s, u"2025-03-01T00:00:00+08:00"_s,
                           u"2025-02-28T23:59:59+08:00"_s}
            << u"[03.02 星期日] 1* [03.01 星期六] 2 3 4* [02.28 星期五] 5*"_s;
    }
    void dayGroups()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, times);
        QFETCH(QString, expected);
        // Replaces the zone from init, and must come before refresh, where the bills are grouped.
        Clock::setZone(QTimeZone(zone));
        RangeBillListDay list;
        list.refresh(billsAt(times));
        QCOMPARE(layout(list), expected);
    }

    // With false as second argument refresh leaves the bills in the given order, and the day
    // groups follow that order, here oldest first.
    void ascendingOrderWhenAsked()
    {
        RangeBillListDay list;
        list.refresh(
            billsAt({u"2025-03-30T08:00:00+08:00"_s, u"2025-03-31T08:00:00+08:00"_s, u"2025-03-31T09:00:00+08:00"_s}),
            false);
        QCOMPARE(layout(list), u"[03.30 昨天] 1* [03.31 今天] 2 3*"_s);
    }

    void changesRegroup()
    {
        RangeBillListDay list;
        list.refresh(billsAt({u"2025-03-31T11:00:00+08:00"_s, u"2025-03-31T10:00:00+08:00"_s,
                              u"2025-03-31T09:00:00+08:00"_s, u"2025-03-30T20:00:00+08:00"_s}));
        // The index is the row of the day's header: 0 for today, then bills 1 to 3, then 4 for
        // yesterday. Any time within the day finds it, whether or not a bill has that time.
        QCOMPARE(list.getGroupIndex(at(u"2025-03-31T00:00:00+08:00"_s)), qsizetype(0));
        QCOMPARE(list.getGroupIndex(at(u"2025-03-30T23:59:59+08:00"_s)), qsizetype(4));

        // The new bill is the oldest of today, so it joins the end of that group and takes the end
        // mark over from bill 3.
        list.append({bill(5, Bill::INCOME, 50, u"2025-03-31T08:00:00+08:00"_s)});
        QCOMPARE(layout(list), u"[03.31 今天] 1 2 3 5* [03.30 昨天] 4*"_s);
        QCOMPARE(list.total().totalSpend(), 40.0);
        QCOMPARE(list.total().totalIncome(), 50.0);
        QCOMPARE(list.groupAt(0)->getTotalIncome(), 50.0);
        // Today now fills rows 0 to 4, so yesterday's header has moved from row 4 to row 5, and
        // its income is untouched.
        QCOMPARE(list.groupAt(5)->getTotalIncome(), 0.0);

        // update finds the bill by its id. The new time moves it to the other day and the new
        // amount changes the total from 40 to 40 - 10 + 25 = 55. Yesterday then holds 25 + 10 =
        // 35, with its header back at row 4.
        Bill moved = bill(2, Bill::SPEND, 25, u"2025-03-30T21:00:00+08:00"_s);
        QVERIFY(list.update(moved));
        QCOMPARE(layout(list), u"[03.31 今天] 1 3 5* [03.30 昨天] 2 4*"_s);
        QCOMPARE(list.total().totalSpend(), 55.0);
        QCOMPARE(list.groupAt(4)->getTotalSpend(), 35.0);

        // remove goes by id alone: the amount 0 differs from the held bills, and bill 5 is held as
        // income.
        QVERIFY(list.remove(bill(1, Bill::SPEND, 0)));
        QVERIFY(list.remove(bill(3, Bill::SPEND, 0)));
        QVERIFY(list.remove(bill(5, Bill::SPEND, 0)));
        QCOMPARE(layout(list), u"[03.30 昨天] 2 4*"_s);
        // Once its last bill is gone a day loses its header as well, and the other day moves up to
        // row 0.
        QCOMPARE(list.getGroupIndex(at(u"2025-03-31T10:00:00+08:00"_s)), std::nullopt);
        QCOMPARE(list.getGroupIndex(at(u"2025-03-30T10:00:00+08:00"_s)), qsizetype(0));

        // An unknown id is reported with false and leaves the rows as they were.
        QVERIFY(!list.remove(bill(99, Bill::SPEND, 0)));
        QVERIFY(!list.update(bill(99, Bill::SPEND, 0)));
        QCOMPARE(layout(list), u"[03.30 昨天] 2 4*"_s);
    }

    // Bills added to a list stand where sorting all of them by time would put them: after the
    // bills of the same time, in the order they came, whatever order the list was in.
    void appendedBillsStandWhereASortPutsThem_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<bool>("heldInOrder"); // refreshed in time order (else as given)
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("rows");
        const QString a = u"2025-03-31T11:00:00+08:00"_s, b = u"2025-03-31T10:00:00+08:00"_s,
                      c = u"2025-03-30T20:00:00+08:00"_s, d = u"2025-03-29T09:00:00+08:00"_s;
        QTest::newRow("the newest") << QStringList{b, c} << true << QStringList{a}
                                    << u"[03.31 今天] 3 1* [03.30 昨天] 2*"_s;
        QTest::newRow("the oldest") << QStringList{a, b} << true << QStringList{d}
                                    << u"[03.31 今天] 1 2* [03.29 前天] 3*"_s;
        QTest::newRow("between two days")
            << QStringList{a, d} << true << QStringList{c} << u"[03.31 今天] 1* [03.30 昨天] 3* [03.29 前天] 2*"_s;
        // The added bill gets id 4 and has the time of bill 2, so it stands after 2, not before
        // it.
        QTest::newRow("the time of one held, after it")
            << QStringList{a, b, c} << true << QStringList{b} << u"[03.31 今天] 1 2 4* [03.30 昨天] 3*"_s;
        // Bill 1 is held; 2 to 5 are added as d, a, c, a. The two at time a keep their order of
        // arrival, giving 3 5 1, then 4, then 2.
        QTest::newRow("several, out of order, two of one time")
            << QStringList{b} << true << QStringList{d, a, c, a}
            << u"[03.31 今天] 3 5 1* [03.30 昨天] 4* [03.29 前天] 2*"_s;
        QTest::newRow("to an empty list")
            << QStringList{} << true << QStringList{c, a} << u"[03.31 今天] 2* [03.30 昨天] 1*"_s;
        // The held bills stand oldest first here. An insertion that trusts the list to be sorted
        // would misplace bill 3, so append has to put the whole list in time order.
        QTest::newRow("to a list held out of time order")
            << QStringList{d, a} << false << QStringList{b} << u"[03.31 今天] 2 3* [03.29 前天] 1*"_s;
    }

    void appendedBillsStandWhereASortPutsThem()
    {
        QFETCH(QStringList, held);
        QFETCH(bool, heldInOrder);
        QFETCH(QStringList, added);
        // Ids are given over held and added together, so the list built in two steps and the one
        // built at once can be compared by id.
        QList<Bill> all = billsAt(held + added);
        RangeBillListDay whole;
        whole.refresh(all);
        RangeBillListDay list;
        list.refresh(all.mid(0, held.size()), heldInOrder);
        list.append(all.mid(held.size()));
        // QTEST compares with the data column "rows". The next check compares with a full sort of
        // the same bills, so a wrong expectation in the table would show as well.
        QTEST(layout(list), "rows");
        QCOMPARE(layout(list), layout(whole));
    }

    // 11 January and 1 November must not share a day key.
    void dayIndexTellsAllDaysApart_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("row");
        // Written without padding, month and day give 111 for both 11 January and 1 November.
        // Newest first, November's header is row 0 with its bill in row 1, so January's is row 2.
        QTest::newRow("1 November") << u"2025-11-01T12:00:00+08:00"_s << 0;
        QTest::newRow("11 January") << u"2025-01-11T12:00:00+08:00"_s << 2;
        // A row of -1 means that the day has no bill and must give no index.
        QTest::newRow("1 December") << u"2025-12-01T12:00:00+08:00"_s << -1;
        QTest::newRow("12 January") << u"2025-01-12T12:00:00+08:00"_s << -1;
    }
    void dayIndexTellsAllDaysApart()
    {
        QFETCH(QString, day);
        QFETCH(int, row);
        RangeBillListDay list;
        list.refresh(billsAt({u"2025-01-11T09:00:00+08:00"_s, u"2025-11-01T09:00:00+08:00"_s}));
        const std::optional<qsizetype> index = list.getGroupIndex(at(day));
        QCOMPARE(index.has_value(), row >= 0);
        if (index)
            QCOMPARE(*index, qsizetype(row));
    }

    void monthGroups()
    {
        RangeBillListMonth list;
        list.refresh(billsAt({u"2025-03-01T00:00:00+08:00"_s, u"2025-02-28T23:59:59+08:00"_s,
                              u"2024-12-31T10:00:00+08:00"_s, u"2024-12-01T10:00:00+08:00"_s}));
        // Months of the current year show the month alone, others carry their year. Both December
        // bills, on the first and the last day, share one group.
        QCOMPARE(layout(list), u"[03月] 1* [02月] 2* [2024-12月] 3 4*"_s);
        QCOMPARE(list.getGroupIndex(at(u"2024-12-31T00:00:00+08:00"_s)), qsizetype(4));
    }

    void creditCycles_data()
    {
        QTest::addColumn<int>("stateDay"); // 0: the card has no credit information
        QTest::addColumn<bool>("stateIn");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("expected");
        const QStringList may{u"2025-05-15T09:00:00+08:00"_s, u"2025-05-14T09:00:00+08:00"_s,
                              u"2025-05-03T09:00:00+08:00"_s};
        // With statein off, the statement day opens the next cycle. A bill on 05/15 belongs to
        // 05/15 - 06/14, and the title takes the month in which the cycle ends, 06月.
        QTest::newRow("statement day counts in the next cycle")
            << 15 << false << may << u"[06月 05/15 - 06/14] 1* [05月 04/15 - 05/14] 2 3*"_s;
        // With statein on, the cycle still includes the statement day and starts one day later, so
        // all three bills fall into 04/16 - 05/15.
        QTest::newRow("statement day counts in its cycle") << 15 << true << may << u"[05月 04/16 - 05/15] 1 2 3*"_s;
        QTest::newRow("the day after the statement day, statein on")
            << 15 << true << QStringList{u"2025-05-16T00:00:00+08:00"_s, u"2025-05-15T23:59:59+08:00"_s}
            << u"[06月 05/16 - 06/15] 1* [05月 04/16 - 05/15] 2*"_s;
        QTest::newRow("January cycle") << 10 << false << QStringList{u"2025-01-05T09:00:00+08:00"_s}
                                       << u"[01月 12/10 - 01/09] 1*"_s;
        // The cycle that ends in January starts in December, so 9 January and 10 December share a
        // group while 9 December belongs to the one before.
        QTest::newRow("a cycle across the year end")
            << 10 << false
            << QStringList{u"2025-01-09T09:00:00+08:00"_s, u"2024-12-10T09:00:00+08:00"_s,
                           u"2024-12-09T09:00:00+08:00"_s}
            << u"[01月 12/10 - 01/09] 1 2* [12月 11/10 - 12/09] 3*"_s;
        // Title and subtitle are equal, yet the bills are a year apart. The groups stay separate
        // only if the cycle's key includes the year.
        QTest::newRow("December statements of two years")
            << 25 << true << QStringList{u"2025-12-26T09:00:00+08:00"_s, u"2024-12-26T09:00:00+08:00"_s}
            << u"[01月 12/26 - 01/25] 1* [01月 12/26 - 01/25] 2*"_s;
        QTest::newRow("the same month a year apart")
            << 15 << false << QStringList{u"2025-05-03T09:00:00+08:00"_s, u"2024-05-03T09:00:00+08:00"_s}
            << u"[05月 04/15 - 05/14] 1* [05月 04/15 - 05/14] 2*"_s;
        // Without credit information the cycle is the calendar month with statein off: even 05/01
        // counts for the next statement, hence 06月 for both bills.
        QTest::newRow("no credit information: day 1, no subtitle")
            << 0 << false << QStringList{u"2025-05-20T09:00:00+08:00"_s, u"2025-05-01T09:00:00+08:00"_s}
            << u"[06月] 1 2*"_s;
        // Here credit information exists and statein is on, so day 1 still closes the May cycle:
        // 05/01 goes to 05月 and 05/20 to 06月. This differs from the row above, where statein is
        // off.
        QTest::newRow("unset statement day counts as 1")
            << -1 << true << QStringList{u"2025-05-20T09:00:00+08:00"_s, u"2025-05-01T09:00:00+08:00"_s}
            << u"[06月] 1* [05月] 2*"_s;
        QTest::newRow("statement day 32 counts as 1")
            << 32 << true << QStringList{u"2025-05-20T09:00:00+08:00"_s, u"2025-05-01T09:00:00+08:00"_s}
            << u"[06月] 1* [05月] 2*"_s;
        // Adding to this day before checking its range would overflow an int.
        QTest::newRow("the largest statement day counts as 1")
            << std::numeric_limits<int>::max() << true
            << QStringList{u"2025-05-20T09:00:00+08:00"_s, u"2025-05-01T09:00:00+08:00"_s} << u"[06月] 1* [05月] 2*"_s;
    }
    void creditCycles()
    {
        QFETCH(int, stateDay);
        QFETCH(bool, stateIn);
        QFETCH(QStringList, times);
        QFETCH(QString, expected);
        RangeBillListCredit list(creditCard(stateDay, stateIn));
        list.refresh(billsAt(times));
        QCOMPARE(layout(list), expected);
    }

    void creditCycleMonth_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("stateDay");
        QTest::addColumn<bool>("stateIn");
        QTest::addColumn<int>("month");
        // The rows take the last second before the statement day, its first second and its last,
        // where an error in the comparison would show.
        QTest::newRow("before the day") << u"2025-05-14T23:59:59+08:00"_s << 15 << false << 5;
        QTest::newRow("on the day, off") << u"2025-05-15T00:00:00+08:00"_s << 15 << false << 6;
        QTest::newRow("on the day, on") << u"2025-05-15T23:59:59+08:00"_s << 15 << true << 5;
        // 20 December is past day 10, so the statement falls in the next month, which has to wrap
        // from 12 to 1 and not become 13.
        QTest::newRow("December into January") << u"2025-12-20T09:00:00+08:00"_s << 10 << false << 1;
    }
    void creditCycleMonth()
    {
        QFETCH(QString, time);
        QFETCH(int, stateDay);
        QFETCH(bool, stateIn);
        QFETCH(int, month);
        QCOMPARE(RangeBillListCredit::getStartCreditMonth(at(time), stateDay, stateIn), month);
        // Time 0 means no time here and gives -1, although the day list above groups the same
        // moment as 01.01.
        QCOMPARE(RangeBillListCredit::getStartCreditMonth(0, stateDay, stateIn), -1);
    }

    // A time outside the years 1 to 9999 is no time: it has no statement, and its bill starts
    // a group of its own, as a bill without time does.
    void creditCycleOfTimesOutsideTheCalendar_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::newRow("the largest time") << std::numeric_limits<qint64>::max();
        QTest::newRow("the smallest time") << std::numeric_limits<qint64>::min();
        // The value fits a qint64 as seconds, but converted to milliseconds it would be 10^19,
        // above the limit of about 9.22 * 10^18.
        QTest::newRow("in the year 316 million") << qint64(10000000000000000);
        // The first number is the start of the year 10000 in UTC. Two more days put the time past
        // the limit in every time zone; the next row does the same before the year 1.
        QTest::newRow("after the year 9999") << qint64(253402300800 + 2 * 86400);
        QTest::newRow("before the year 1") << qint64(-62135596800 - 2 * 86400);
    }
    void creditCycleOfTimesOutsideTheCalendar()
    {
        QFETCH(qint64, time);
        QCOMPARE(RangeBillListCredit::getCreditCycle(time, 15, false), qint64(-1));
        QCOMPARE(RangeBillListCredit::getStartCreditMonth(time, 15, true), -1);

        QList<Bill> bills =
            billsAt({u"2025-05-03T09:00:00+08:00"_s, u"2025-05-02T09:00:00+08:00"_s, u"2025-05-01T09:00:00+08:00"_s});
        // Two bills get the same invalid time and stand side by side. Grouping them by their
        // shared cycle value -1 would join them, so the expected count is 3: one dated group and
        // one for each of these.
        bills[1].time = time;
        bills[2].time = time;
        RangeBillListCredit list(creditCard(15, false));
        list.refresh(bills, false);
        QCOMPARE(list.groupCount(), 3);
    }

    void creditFlows()
    {
        QList<Bill> bills;
        // Both bills fall into the cycle 04/15 - 05/14, so there is one group. Spending from asset
        // 7 is an outflow of 50; the repayment from asset 8 to asset 7 is an inflow of 100.
        Bill spend = bill(1, Bill::SPEND, 50, u"2025-05-03T09:00:00+08:00"_s);
        spend.assetid = 7;
        Bill repay = bill(2, Bill::CREDIT_REPAY, 100, u"2025-05-04T09:00:00+08:00"_s);
        repay.fromid = 8;
        repay.targetid = 7;
        RangeBillListCredit list(creditCard(15, false));
        list.refresh({spend, repay});
        QCOMPARE(list.groupCount(), 1);
        QCOMPARE(list.groupAt(0)->getTotal(), u"流入:100.00 流出:50.00"_s);
        QCOMPARE(groupShortTotals(*list.groupAt(0)), QStringList()); // the flows keep their one form
        QCOMPARE(groupShortTitles(*list.groupAt(0)), QStringList());
        QCOMPARE(list.total().inflow(), 100.0);
    }

    void oneGroupLists()
    {
        const QList<Bill> bills =
            billsAt({u"2025-03-31T09:00:00+08:00"_s, u"2024-01-05T09:00:00+08:00"_s, u"2023-06-05T09:00:00+08:00"_s});
        // The bills span three calendar years, yet the debt list and the single group list each
        // put them under one header.
        RangeBillListDebt debt;
        debt.refresh(bills);
        QCOMPARE(layout(debt), u"[账单列表] 1 2 3*"_s);
        RangeBillListSingleGroup single;
        single.refresh(bills);
        QCOMPARE(layout(single), u"[笔账单] 1 2 3*"_s);
        // A second refresh replaces the bills. The day of the removed bill 1 is then no longer
        // found, while the day of bill 2, now first, gives the header at row 0.
        single.refresh(bills.mid(1));
        QCOMPARE(layout(single), u"[笔账单] 2 3*"_s);
        QCOMPARE(single.getGroupIndex(at(u"2025-03-31T00:00:00+08:00"_s)), std::nullopt);
        QCOMPARE(single.getGroupIndex(at(u"2024-01-05T00:00:00+08:00"_s)), qsizetype(0));
    }

    // A list without headers keeps the order it is given (a sheet sorted by money), marks no
    // group end and still sums its bills.
    void flatListsKeepTheirOrder()
    {
        QList<Bill> bills =
            billsAt({u"2023-06-05T09:00:00+08:00"_s, u"2025-03-31T09:00:00+08:00"_s, u"2024-01-05T09:00:00+08:00"_s});
        // A different amount in the middle makes the total 10 + 30 + 10 = 50 depend on each bill
        // being counted with its own money.
        bills[1].money = 30;
        RangeBillListFlat flat;
        flat.refresh(bills, false);
        QCOMPARE(layout(flat), u"1 2 3"_s);
        QCOMPARE(flat.size(), 3);
        // The list counts one group although it has no header row, so size is just the number of
        // bills. With no header to point to, getGroupIndex gives nothing even for a day that has a
        // bill.
        QCOMPARE(flat.groupCount(), 1);
        QCOMPARE(flat.getGroupIndex(at(u"2023-06-05T00:00:00+08:00"_s)), std::nullopt);
        QCOMPARE(flat.total().totalSpend(), 50.0);
        flat.refresh({}, false);
        QVERIFY(flat.isEmpty());
    }

    void groupTotals_data()
    {
        QTest::addColumn<QList<Bill>>("bills");
        QTest::addColumn<bool>("multiCurrency");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("shortTotals"); // for a header too narrow for the total
        const QString t = u"2025-03-31T09:00:00+08:00"_s;
        Bill pending = bill(3, Bill::BAOXIAO, 88, t);
        // 12.50 shortens to 13, with the half rounded up. Small amounts have no k or w form, so
        // there is just one short total.
        QTest::newRow("spend") << QList<Bill>{bill(1, Bill::SPEND, 12.5, t)} << false << u"支:12.50"_s
                               << QStringList{u"支:13"_s};
        QTest::newRow("spend with the base sign")
            << QList<Bill>{bill(1, Bill::SPEND, 12.5, t)} << true << u"支:¥12.50"_s << QStringList{u"支:¥13"_s};
        // The leading space belongs to the income part and stays even when no spending comes
        // before it.
        QTest::newRow("income only") << QList<Bill>{bill(1, Bill::INCOME, 50, t)} << false << u" 收:50.00"_s
                                     << QStringList{u" 收:50"_s};
        QTest::newRow("all three") << QList<Bill>{bill(1, Bill::SPEND, 12.5, t), bill(2, Bill::INCOME, 50, t), pending}
                                   << false << u"支:12.50 收:50.00 报销:88.00"_s
                                   << QStringList{u"支:13 收:50 报销:88"_s};
        // The short forms go from longer to shorter: whole numbers, one decimal with a unit, then
        // a rounded unit. 2712.4 becomes 2712, 2.7k and 3k; 125000 becomes 125000, 12.5w and 13w,
        // with k for thousands and w for ten thousands.
        QTest::newRow("thousands and ten thousands")
            << QList<Bill>{bill(1, Bill::SPEND, 2712.4, t), bill(2, Bill::INCOME, 125000, t)} << false
            << u"支:2712.40 收:125000.00"_s
            << QStringList{u"支:2712 收:125000"_s, u"支:2.7k 收:12.5w"_s, u"支:3k 收:13w"_s};
        // The unit is chosen before rounding: 9800 is below ten thousand, so it ends as 10k and
        // not as 1w.
        QTest::newRow("whole thousands") << QList<Bill>{bill(1, Bill::INCOME, 9800, t)} << false << u" 收:9800.00"_s
                                         << QStringList{u" 收:9800"_s, u" 收:9.8k"_s, u" 收:10k"_s};
        // A transfer is neither spending nor income, so the header has no total and no short
        // forms.
        QTest::newRow("nothing above zero")
            << QList<Bill>{bill(1, Bill::TRANSFER, 50, t)} << false << u""_s << QStringList{};
    }
    void groupTotals()
    {
        QFETCH(QList<Bill>, bills);
        QFETCH(bool, multiCurrency);
        QFETCH(QString, total);
        QFETCH(QStringList, shortTotals);
        // Both settings must be in place before the totals are read, since the ¥ sign depends on
        // them. The switch is written for false as well, so each row states its own case.
        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, multiCurrency ? 1 : 0);
        CurrencyHelper::resetBaseCurrency();
        RangeBillListDay list;
        list.refresh(bills);
        QCOMPARE(groupShortTotals(*list.groupAt(0)), shortTotals);
        QCOMPARE(list.groupAt(0)->getTotal(), total);
    }

    // A day's title in its shorter forms: the weekday as "周四", then the date alone.
    void dayTitleShortForms_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shortTitles");
        // 今天 has no shorter form, so the date alone is the only step. A weekday has two: first 星期四
        // becomes 周四, then it is dropped.
        QTest::newRow("today") << u"2025-03-31T09:00:00+08:00"_s << u"03.31 今天"_s << QStringList{u"03.31"_s};
        QTest::newRow("a weekday") << u"2025-03-20T09:00:00+08:00"_s << u"03.20 星期四"_s
                                   << QStringList{u"03.20 周四"_s, u"03.20"_s};
    }
    void dayTitleShortForms()
    {
        QFETCH(QString, time);
        QFETCH(QString, title);
        QFETCH(QStringList, shortTitles);
        RangeBillListDay list;
        list.refresh({bill(1, Bill::SPEND, 10, time)});
        QCOMPARE(list.groupAt(0)->getTitle(), title);
        QCOMPARE(groupShortTitles(*list.groupAt(0)), shortTitles);
    }
};

// This main runs without a GUI application, so the tests need no display. The moc output is
// included here because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstRangeBillList)
#include "tst_range_bill_list.moc"
