// The preview of installment plans: the split of an amount by the remainder rules, the
// planned bills (dates across month ends, the interest rules, the row limit, descriptions)
// and the next execution date.

#include "test_env.h"

#include "core/installment/installment_utils.h"
#include "core/utils/clock.h"

#include <QTest>

namespace {

using Split = QList<double>;

// Seconds of a local date and time. Without hour and minute it is midnight, the time the later
// periods are booked at, so a test that checks the start's own time must pass both.
qint64 at(int y, int m, int d, int hour = 0, int minute = 0)
{
    return Clock::toSeconds(QDate(y, m, d), QTime(hour, minute));
}

// "yyyy-MM-dd hh:mm" of a bill's local time.
QString when(const Bill &bill)
{
    // A bill without a time reads as second 0, so it shows up as a wrong date in the comparison
    // rather than stopping the test.
    return Clock::fromSeconds(bill.time.value_or(0)).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

// "money|description" of a bill; "-" for no description.
QString row(const Bill &bill)
{
    // A missing amount shows as -1.00, which no expected row contains, so it cannot pass for an
    // amount of 0.00. Two fixed decimals keep binary residue out of the text: 33.34 + 3.34 reads
    // 36.68.
    return QString::number(bill.money.value_or(-1), 'f', 2) + u'|' + bill.descinfo.value_or(QStringLiteral("-"));
}

// Builds the input of the preview tests. The remainder rule goes into lefttype and the interest
// rule into feetype. The category with id 7 and the remark are fixed because planRows() looks for
// just these values in the bills; change them in both places.
Installment plan(double money, double fee, int count, const QString &lefttype, const QString &feetype,
                 qint64 start = at(2024, 3, 15, 14, 30))
{
    Installment i;
    i.totalMoney = money;
    i.totalFee = fee;
    i.totalCount = count;
    i.startInSec = start;
    InstallmentData data;
    data.lefttype = lefttype;
    data.feetype = feetype;
    Category food;
    food.id = 7;
    food.name = QStringLiteral("餐饮");
    data.category = food;
    data.remark = QStringLiteral("手机");
    i.data = data;
    return i;
}

} // namespace

// Needed for Installment to be a column type in addColumn and QFETCH. It has to stand at global
// scope and before the first use as a column, hence its place between the unnamed namespace and
// the class.
Q_DECLARE_METATYPE(Installment)

class TstInstallmentUtils : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so no
    // row sees the environment of the one before.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // The expected pair is the first period's amount, then the last period's. The periods between
    // take the regular share: the second value under "first" and "rndf", the first value under
    // "last" and "rnd".
    void split_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<Split>("split");
        // The share is cut to 33.33 and the first period takes the rest: 100 - 2 * 33.33 = 33.34.
        QTest::newRow("100/3 first") << 100.0 << 3 << "first" << Split{33.34, 33.33};
        QTest::newRow("100/3 last") << 100.0 << 3 << "last" << Split{33.33, 33.34};
        QTest::newRow("100/3 rndf") << 100.0 << 3 << "rndf" << Split{33.34, 33.33};
        QTest::newRow("100/3 rnd") << 100.0 << 3 << "rnd" << Split{33.33, 33.34};
        // 200 / 3 = 66.666… is cut to 66.66, so 200 - 2 * 66.66 = 66.68 remains for the odd
        // period.
        QTest::newRow("200/3 first") << 200.0 << 3 << "first" << Split{66.68, 66.66};
        QTest::newRow("200/3 last") << 200.0 << 3 << "last" << Split{66.66, 66.68};
        // Rounded up, the first period takes less than the others.
        QTest::newRow("200/3 rndf") << 200.0 << 3 << "rndf" << Split{66.66, 66.67};
        // Here the share is rounded to 66.67 and the last period gets 200 - 2 * 66.67 = 66.66.
        QTest::newRow("200/3 rnd") << 200.0 << 3 << "rnd" << Split{66.67, 66.66};
        // Whole cents: no binary residue in the remainder.
        QTest::newRow("5000/7 first") << 5000.0 << 7 << "first" << Split{714.32, 714.28};
        // Rounded share 714.29, and 5000 - 6 * 714.29 = 714.26 for the last period.
        QTest::newRow("5000/7 rnd") << 5000.0 << 7 << "rnd" << Split{714.29, 714.26};
        // Rounding up would leave a negative remainder: the cut share instead.
        QTest::newRow("0.07/10 rndf") << 0.07 << 10 << "rndf" << Split{0.07, 0.0};
        // 0.007 rounds to 0.01, and nine such shares make 0.09, more than the total. With the cut
        // share of 0.00 the last period carries all 0.07.
        QTest::newRow("0.07/10 rnd") << 0.07 << 10 << "rnd" << Split{0.0, 0.07};
        QTest::newRow("0.07/10 first") << 0.07 << 10 << "first" << Split{0.07, 0.0};
        QTest::newRow("0.07/10 last") << 0.07 << 10 << "last" << Split{0.0, 0.07};
        // Halves of a cent round away from zero.
        QTest::newRow("10.01/2 rndf") << 10.01 << 2 << "rndf" << Split{5.0, 5.01};
        QTest::newRow("10.01/2 rnd") << 10.01 << 2 << "rnd" << Split{5.01, 5.0};
        QTest::newRow("0.10/3 last") << 0.10 << 3 << "last" << Split{0.03, 0.04};
        // Even amounts whose binary quotient lies a hair below the cent.
        QTest::newRow("2.30/2 first") << 2.30 << 2 << "first" << Split{1.15, 1.15};
        QTest::newRow("3.45/3 last") << 3.45 << 3 << "last" << Split{1.15, 1.15};
        QTest::newRow("0.3/3 rnd") << 0.3 << 3 << "rnd" << Split{0.1, 0.1};
        // An even division needs no remainder rule, so even an unknown rule yields the share.
        // addRow formats a separate row name for each rule.
        for (const char *rule : {"first", "last", "rndf", "rnd", "other"})
            QTest::addRow("120/12 %s", rule) << 120.0 << 12 << rule << Split{10.0, 10.0};
        // With a remainder and a rule that is not known, both values are zero instead of a guess
        // at who takes the odd cents.
        QTest::newRow("uneven, other rule") << 100.0 << 3 << "other" << Split{0.0, 0.0};
        // The first period is also the last, so both values are the whole amount.
        QTest::newRow("one period") << 99.99 << 1 << "rnd" << Split{99.99, 99.99};
        // A count of zero must give zeros and not divide by it.
        QTest::newRow("no periods") << 100.0 << 0 << "first" << Split{0.0, 0.0};
    }
    void split()
    {
        QFETCH(double, total);
        QFETCH(int, count);
        QFETCH(QString, rule);
        QTEST(getInstallmentLeftValue(total, count, rule), "split");
    }

    // Each period's amount and description by the remainder and interest rules.
    void planRows_data()
    {
        QTest::addColumn<Installment>("installment");
        QTest::addColumn<QStringList>("rows");
        // The interest is split by the same remainder rule as the principal: 10 / 3 gives 3.34 and
        // twice 3.33, so the first bill is 33.34 + 3.34 = 36.68.
        QTest::newRow("first, interest spread")
            << plan(100, 10, 3, "first", "ave")
            << QStringList{"36.68|本金 33.34 + 利息 3.34", "36.66|本金 33.33 + 利息 3.33",
                           "36.66|本金 33.33 + 利息 3.33"};
        QTest::newRow("last, interest spread")
            << plan(100, 10, 3, "last", "ave")
            << QStringList{"36.66|本金 33.33 + 利息 3.33", "36.66|本金 33.33 + 利息 3.33",
                           "36.68|本金 33.34 + 利息 3.34"};
        // The interest is not divided here: the first bill carries all 9.00, and the others leave
        // the interest part out of their description.
        QTest::newRow("last, interest first")
            << plan(100, 9, 3, "last", "first")
            << QStringList{"42.33|本金 33.33 + 利息 9.00", "33.33|本金 33.33", "33.34|本金 33.34"};
        // The odd principal share and the interest fall on different bills: the first takes 66.66,
        // the last 66.67 + 6.00 = 72.67.
        QTest::newRow("rndf, interest last")
            << plan(200, 6, 3, "rndf", "last")
            << QStringList{"66.66|本金 66.66", "66.67|本金 66.67", "72.67|本金 66.67 + 利息 6.00"};
        QTest::newRow("no interest") << plan(90, 0, 3, "rnd", "ave")
                                     << QStringList{"30.00|本金 30.00", "30.00|本金 30.00", "30.00|本金 30.00"};
        // Unlike split(), where an even amount ignores the rule, an unknown rule leaves the bills
        // at zero without a description, although 100 / 2 is even.
        QTest::newRow("another remainder rule") << plan(100, 10, 2, "other", "ave") << QStringList{"0.00|-", "0.00|-"};
        // The amounts in the description carry no group marks: 6000.00, not 6,000.00.
        QTest::newRow("large amounts") << plan(12000, 0, 2, "first", "ave")
                                       << QStringList{"6000.00|本金 6000.00", "6000.00|本金 6000.00"};
    }
    void planRows()
    {
        QFETCH(Installment, installment);
        QStringList rows;
        const QList<Bill> bills = generatePlanBills(installment);
        for (const Bill &b : bills) {
            rows << row(b);
            QCOMPARE(b.type, std::optional<int>(Bill::SPEND));
            QCOMPARE(b.status, std::optional<int>(Bill::STATUS_SYNCED));
            QCOMPARE(b.cateid, std::optional<qint64>(7));
            QCOMPARE(b.category->name, std::optional<QString>(QStringLiteral("餐饮")));
            QCOMPARE(b.remark, std::optional<QString>(QStringLiteral("手机")));
            QVERIFY(!b.id && !b.userid);
            // plan() names no asset, and the bill says so with -1 rather than with an empty value.
            QCOMPARE(b.assetid, std::optional<qint64>(-1));
        }
        // This also catches an empty plan, for which the loop above would check nothing.
        QTEST(rows, "rows");
    }

    // More than 120 periods: 120 rows; the last period's share and interest never show.
    void rowLimit()
    {
        // Under "last" the interest of 12.10 belongs to period 121, which lies beyond the limit.
        // If it were moved to the last row shown, that row would read 13.10 and not 1.00.
        const QList<Bill> bills = generatePlanBills(plan(121, 12.1, 121, "last", "last"));
        QCOMPARE(bills.size(), 120);
        for (const Bill &b : bills)
            QCOMPARE(row(b), QStringLiteral("1.00|本金 1.00"));
        // Exactly 120 periods are still shown in full.
        QCOMPARE(generatePlanBills(plan(120, 0, 120, "first", "ave")).size(), 120);
        Installment none = plan(100, 0, 3, "first", "ave");
        // Without a category the bills get the category id -1.
        none.data->category.reset();
        QCOMPARE(generatePlanBills(none).first().cateid, std::optional<qint64>(-1));
    }

    // The first period at the start itself, each later one a month on at midnight, on the
    // start's day or the month's last day.
    void planDates_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QStringList>("dates");
        // Each date is counted from the start's day, not from the bill before: after 29 February
        // the plan returns to 31 March. Stepping from bill to bill would stay on the 29th.
        QTest::newRow("31 January in a leap year")
            << at(2024, 1, 31, 9, 15)
            << QStringList{"2024-01-31 09:15", "2024-02-29 00:00", "2024-03-31 00:00", "2024-04-30 00:00",
                           "2024-05-31 00:00"};
        QTest::newRow("15 March at 14:30") << at(2024, 3, 15, 14, 30)
                                           << QStringList{"2024-03-15 14:30", "2024-04-15 00:00", "2024-05-15 00:00",
                                                          "2024-06-15 00:00", "2024-07-15 00:00"};
        // The year changes within the plan, and the 30th is cut to 28 February, then restored in
        // March.
        QTest::newRow("across the year's end")
            << at(2024, 11, 30, 8, 0)
            << QStringList{"2024-11-30 08:00", "2024-12-30 00:00", "2025-01-30 00:00", "2025-02-28 00:00",
                           "2025-03-30 00:00"};
    }
    void planDates()
    {
        QFETCH(qint64, start);
        QStringList dates;
        for (const Bill &b : generatePlanBills(plan(500, 0, 5, "first", "ave", start)))
            dates << when(b);
        QTEST(dates, "dates");
    }

    // The start gives the day of the month to execute on; the result is the first such day after
    // the reference, at midnight.
    void nextDate_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<QString>("next");
        const qint64 march15 = at(2024, 3, 15, 14, 30);
        // Noon by default, so a reference on the execution day is already past that day's
        // midnight.
        auto ref = [](int y, int m, int d, int h = 12) { return Clock::localDateTime(QDate(y, m, d), QTime(h, 0)); };
        QTest::newRow("before the day") << march15 << ref(2024, 4, 10) << "2024-04-15";
        QTest::newRow("on the day") << march15 << ref(2024, 4, 15) << "2024-05-15";
        // The reference equals the execution moment itself. It must still move on a month, since
        // the result has to be later than the reference.
        QTest::newRow("on the day at midnight") << march15 << ref(2024, 4, 15, 0) << "2024-05-15";
        QTest::newRow("after the day") << march15 << ref(2024, 4, 20) << "2024-05-15";
        QTest::newRow("the start's own day") << march15 << ref(2024, 3, 15, 20) << "2024-04-15";
        QTest::newRow("into the next year") << at(2024, 12, 15) << ref(2024, 12, 20) << "2025-01-15";
        QTest::newRow("31st, leap February") << at(2024, 1, 31) << ref(2024, 2, 5) << "2024-02-29";
        QTest::newRow("31st, February") << at(2025, 1, 31) << ref(2025, 2, 5) << "2025-02-28";
        // On a shorter month's last day, the execution day itself: a month later.
        QTest::newRow("31st, on 29 February") << at(2024, 1, 31) << ref(2024, 2, 29) << "2024-03-31";
        // 30 April stands in for the 31st, and the next date goes back to the full day, 31 May.
        QTest::newRow("31st, on 30 April") << at(2024, 1, 31) << ref(2024, 4, 30) << "2024-05-31";
        // A start still ahead: its first period is booked on the start's day.
        QTest::newRow("start ahead") << at(2024, 6, 15) << ref(2024, 6, 1) << "2024-06-15";
        // The start's own month counts: fitting the 31st into the reference's month would give 30
        // June, before the plan begins.
        QTest::newRow("start ahead, another month") << at(2024, 8, 31) << ref(2024, 6, 1) << "2024-08-31";
    }
    void nextDate()
    {
        QFETCH(qint64, start);
        QFETCH(QDateTime, reference);
        const QDateTime next = getInstallmentNextRepeatDate(start, reference);
        // The start's time of day, such as 14:30, must not carry over into the result.
        QCOMPARE(next.time(), QTime(0, 0));
        QVERIFY(next > reference);
        QTEST(next.date().toString(Qt::ISODate), "next");
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstInstallmentUtils)
#include "tst_installment_utils.moc"
