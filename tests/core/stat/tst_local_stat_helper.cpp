/*
 * Checks the statistics that LocalStatHelper derives from bills, both from lists handed in and
 * from rows stored in a test database. Expected figures are either written out as short
 * "key=value" texts or taken from LocalStatHelper::compute run over the same bills as the listing
 * returns them. Both ways go through summary(), which flattens a statistics object into printable
 * strings. Times depend on a process-wide clock and zone, so a test that needs fixed dates pins
 * the zone first, then the clock, and only then makes its bills. init() and cleanup() surround
 * each data row with a new environment and an unpinned clock.
 */
#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/read_lane.h"
#include "core/stat/local_stat_helper.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QMap>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

using namespace BillFixtures;

namespace {

// Has to stay above the categories: objects at namespace scope in one file are built in the order
// they are written, and category() copies this string while kFood and the others are being built.
const QString kMe = QStringLiteral("u1");

Category category(qint64 id, const QString &name, int type, qint64 parent = Category::NON_PARENT_ID)
{
    // The level follows from the parent: a positive parent id gives level 2, anything else level
    // 1. The user and book -1 match the default book of u1 that the tests read.
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.userid = kMe;
    c.bookId = -1;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

// Categories: 1 餐饮 with child 11 早餐, 2 工资 (income), and 31 an orphan child of 30.
const Category kFood = category(1, QStringLiteral("餐饮"), 0);
const Category kBreakfast = category(11, QStringLiteral("早餐"), 0, 1);
const Category kSalary = category(2, QStringLiteral("工资"), 1);
// Its parent, id 30, is defined nowhere and never saved. That makes it the case of a child whose
// parent cannot be looked up.
const Category kOrphan = category(31, QStringLiteral("孤儿"), 0, 30);

// A bill at a local day and hour of the program's zone.
Bill at(qint64 id, int type, double money, const QDate &day, int hour = 10, const Category *c = nullptr)
{
    // The time is computed from the zone in force at the moment of the call. A bill made before
    // Clock::setZone would land on another instant, perhaps on another day, which is why the data
    // tables carry functions that make bills instead of finished bills.
    Bill b = bill(id, type, money);
    b.time = Clock::toSeconds(day, QTime(hour, 0));
    b.userid = kMe;
    if (c) {
        // Both the category object and its id are filled in: bills handed straight to processStat
        // carry the object along, while bills read back from the database come without it and have
        // to be resolved through the id.
        b.category = *c;
        b.cateid = *c->id;
    }
    return b;
}

QString num(double v)
{
    // Ten significant digits hide the rounding noise of floating sums, so 0.1 + 0.2 prints as 0.3
    // and results added up in a different order still compare equal. A share such as 30 / 31
    // prints as 0.9677419355.
    return QString::number(v, 'g', 10);
}

QString rowText(const BaseStat &r)
{
    // The order is spend, income, reimbursement surplus, transfer fee, count. A day with one
    // expense of 70 reads "70/0/0/0/1". An unset figure prints as 0, so the tests do not tell
    // unset from zero here.
    return num(r.spend.value_or(0)) + u'/' + num(r.income.value_or(0)) + u'/' + num(r.baoxiaoincome.value_or(0)) +
           u'/' + num(r.transfee.value_or(0)) + u'/' + QString::number(r.count);
}

QString cateText(const std::optional<QList<CategoryStat>> &rows)
{
    // An unset list gives "-" and an empty list gives an empty text, so an expectation can tell
    // "not computed" from "computed, nothing found". Day, month and member lists follow the same
    // rule in summary().
    if (!rows)
        return QStringLiteral("-");
    QStringList out;
    for (const CategoryStat &c : *rows) {
        QString t = c.category ? c.category->name.value_or(QString()) : QStringLiteral("?");
        // The figure in parentheses is the amount booked on the category itself, without its
        // children. "餐饮:20/0/0/0/1(0){早餐:20/0/0/0/1}" says that all 20 came from the child 早餐.
        t += u':' + rowText(c) + u'(' + num(c.selfvalue.value_or(0)) + u')';
        if (c.sublist) {
            QStringList subs;
            for (const CategoryStat &s : *c.sublist)
                subs << s.category->name.value_or(QString()) + u':' + rowText(s);
            t += u'{' + subs.join(u';') + u'}';
        }
        out << t;
    }
    return out.join(u',');
}

// Every figure of the statistics under a short key; lists joined by "," without blanks.
QMap<QString, QString> summary(const TimeRangeStatistics &s)
{
    // Rows are joined in the order they arrive, so comparing two summaries also compares the order
    // of days, months, categories and members. A figure that is missing here is checked by no
    // test.
    QMap<QString, QString> m;
    m["spend"] = num(s.totalspend.value_or(0));
    m["income"] = num(s.totalincome.value_or(0));
    m["sc"] = QString::number(s.spendcount.value_or(0));
    m["ic"] = QString::number(s.incomecount.value_or(0));
    m["transfer"] = num(s.totaltransfer.value_or(0));
    m["repay"] = num(s.totalcredithuankuan.value_or(0));
    m["fee"] = num(s.totaltransfee.value_or(0));
    m["coupon"] = num(s.totalcoupon.value_or(0));
    m["bx"] = num(s.totalbaoxiao.value_or(0));
    m["bxin"] = num(s.totalbaoxiaoincome.value_or(0));
    m["refund"] = num(s.totalrefund.value_or(0));
    m["refin"] = num(s.refundincome.value_or(0));
    m["flag"] = num(s.totalflag.value_or(0));
    m["davg"] = num(s.dayaveragespend.value_or(0));
    m["dinc"] = num(s.dayaverageincome.value_or(0));
    m["mavg"] = num(s.monthaveragespend.value_or(0));
    QStringList days;
    if (s.daybills) {
        for (const DayStat &d : *s.daybills)
            days << d.date.value_or(QString()) + u':' + rowText(d);
    }
    m["days"] = s.daybills ? days.join(u',') : QStringLiteral("-");
    QStringList months;
    if (s.monthbills) {
        // The trailing "*" marks the average row, which would otherwise look like one more month.
        for (const MonthStat &r : *s.monthbills)
            months << r.title.value_or(QString()) + u':' + rowText(r) + (r.isaverage ? QStringLiteral("*") : QString());
    }
    m["months"] = s.monthbills ? months.join(u',') : QStringLiteral("-");
    m["cats"] = cateText(s.catebills);
    m["incats"] = cateText(s.incatebills);
    QStringList members;
    if (s.memberdata) {
        // An unset name prints as "none" while a name stored as an empty text prints as nothing,
        // so the two stay distinguishable.
        for (const MemberStat &r : *s.memberdata)
            members << r.userid.value_or(QString()) + u'|' + r.name.value_or(QStringLiteral("none")) + u':' + rowText(r);
    }
    m["members"] = s.memberdata ? members.join(u',') : QStringLiteral("-");
    return m;
}

// Checks each "key=value" of the expectation against the summary.
void expect(const TimeRangeStatistics &s, const QString &expected)
{
    // Only the keys named in the expectation are compared; the other figures go unchecked. Parts
    // are separated by blanks, so no expected value may contain one. "days=" demands an empty
    // list, "days=-" an unset one.
    const QMap<QString, QString> m = summary(s);
    for (const QString &part : expected.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        const QString key = part.left(eq);
        // Without this check a mistyped key would yield an empty text and could match an empty
        // expectation. A failed check here leaves only this helper, yet the running test is still
        // recorded as failed.
        QVERIFY2(m.contains(key), qPrintable(key));
        QCOMPARE(m.value(key), part.mid(eq + 1));
    }
}

DateFilter monthFilter(int y, int m)
{
    DateFilter f;
    f.setMonthFilter(y, m, false);
    return f;
}
DateFilter yearFilter(int y)
{
    DateFilter f;
    f.setYearFilter(y, false);
    return f;
}
DateFilter rangeFilter(const QDate &a, const QDate &b)
{
    DateFilter f;
    f.setTimeRangeFilter(a, b, false);
    return f;
}

using BillMaker = std::function<QList<Bill>()>;
using FilterMaker = std::function<DateFilter()>;

} // namespace

// QTest columns accept only types known to Qt's meta-type system. The macro specializes a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(BillMaker)
Q_DECLARE_METATYPE(FilterMaker)

class TstLocalStatHelper : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

    void login(const QString &name = QStringLiteral("小明"))
    {
        // The name given here is what member rows show for u1, since at() puts only the user id on
        // a bill. This is how "u1|小明" gets into the expectations, while u3, who has no name
        // anywhere, shows as "none".
        User user;
        user.id = kMe;
        user.name = name;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls this before each data row, not once per test function, so no row sees the
        // bills of another. The orphan category is left out on purpose; tests that store bills
        // with it save it themselves.
        env = std::make_unique<TestEnv>();
        QVERIFY(CategoryDao().saveAll({kFood, kBreakfast, kSalary}));
    }
    void cleanup()
    {
        // The pinned time and zone are global to the process and would leak into the next test.
        // QTest calls cleanup() after a failed test too, so the reset does not depend on the test
        // reaching its end.
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // processStat over bills handed in, with the clock and the zone pinned; each row checks
    // the figures it names.
    void processStat_data()
    {
        // storedEqualsOnePass runs over this same table without looking at "expected", so a new
        // row must hold bills that can also be saved. Two of the range rows sit on either side of
        // a limit: 365 days still give day rows, 366 days give "-".
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<FilterMaker>("filter");
        QTest::addColumn<BillMaker>("bills");
        QTest::addColumn<QString>("expected");

        // The bill makers capture these days by value because they run inside the test function,
        // long after this function has returned.
        const QDate d5(2024, 3, 5), d4(2024, 3, 4);
        const FilterMaker march = [] { return monthFilter(2024, 3); };
        // Each case runs in a zone without clock changes and in one whose clocks go forward on 31
        // March 2024. The expectations are the same for both, so the figures may depend on local
        // calendar days only.
        for (const QByteArray &zone : {QByteArray("Asia/Shanghai"), QByteArray("Europe/Berlin")}) {
            // Returns a pointer because a deduced lambda return type drops the reference that
            // addRow gives, and QTestData cannot be copied.
            auto row = [&](const char *name) { return &QTest::addRow("%s %s", zone.constData(), name); };
            *row("empty month") << zone << QDate(2024, 5, 1) << march << BillMaker([] { return QList<Bill>(); })
                                << "spend=0 income=0 davg=0 dinc=0 days= cats= incats= members= months=-";
            *row("refund below the money") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // A refund lowers the expense it belongs to: 100 - 30 = 70, still counted as one
                // expense, and nothing appears as refund income.
                Bill b = at(1, Bill::SPEND, 100, d5, 10, &kFood);
                withRefund(b, 30);
                return QList<Bill>{b};
            }) << "spend=70 sc=1 ic=0 refin=0 days=03-05:70/0/0/0/1 cats=餐饮:70/0/0/0/1(70)";
            *row("refund equal to the money") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // With nothing left over, the bill leaves both counts and opens no category row,
                // but its day still gets a row of zeros.
                Bill b = at(1, Bill::SPEND, 100, d5, 10, &kFood);
                withRefund(b, 100);
                return QList<Bill>{b};
            }) << "spend=0 sc=0 ic=0 refin=0 days=03-05:0/0/0/0/0 cats=";
            *row("refund above the money") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // The surplus 130 - 100 = 30 turns into refund income and one counted income. It
                // enters the daily income average, 30 / 31 days, yet the day's own row stays at
                // zero.
                Bill b = at(1, Bill::SPEND, 100, d5, 10, &kFood);
                withRefund(b, 130);
                return QList<Bill>{b};
            }) << "spend=0 sc=0 ic=1 refin=30 days=03-05:0/0/0/0/0 cats= dinc=0.9677419355";
            *row("reimbursed with a remainder") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // The unpaid part, 100 - 80 = 20, becomes spending. It raises the count of the
                // category rows but neither the expense count nor the day's count. The bill sits
                // on the child category, so the parent's own amount is 0.
                Bill b = at(1, Bill::BAOXIAO, 100, d5, 10, &kBreakfast);
                reimbursed(b, 80);
                return QList<Bill>{b};
            }) << "spend=20 bx=100 bxin=0 sc=0 ic=0 days=03-05:20/0/0/0/0 cats=餐饮:20/0/0/0/1(0){早餐:20/0/0/0/1}";
            *row("reimbursed with a surplus") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // Here 120 - 100 = 20 is a surplus. It goes to the third figure of the day and
                // member rows instead of to income, and no category row is opened for it.
                Bill b = at(1, Bill::BAOXIAO, 100, d5, 10, &kFood);
                reimbursed(b, 120);
                return QList<Bill>{b};
            }) << "spend=0 bx=100 bxin=20 sc=0 ic=0 days=03-05:0/0/20/0/0 cats= members=u1|小明:0/0/20/0/1";
            *row("not reimbursed") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // Until something is paid back, the 100 shows up only in the reimbursable total
                // and does not count as spending.
                return QList<Bill>{at(1, Bill::BAOXIAO, 100, d5, 10, &kFood)};
            }) << "spend=0 bx=100 bxin=0 days=03-05:0/0/0/0/0 cats= members=";
            *row("flagged bills") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // Flagged income and expenses leave the normal totals and are netted apart: 100 -
                // 40 = 60. The flag does not stop a transfer from being counted, so its 500
                // remains.
                Bill s = at(1, Bill::SPEND, 40, d5, 10, &kFood);
                withFlag(s, 1);
                Bill i = at(2, Bill::INCOME, 100, d5, 9, &kSalary);
                withFlag(i, 1);
                Bill t = at(3, Bill::TRANSFER, 500, d4);
                withFlag(t, 1);
                return QList<Bill>{s, i, t};
            }) << "spend=0 income=0 flag=60 transfer=500 sc=0 ic=0 cats= incats= members= "
                  "days=03-05:0/0/0/0/0,03-04:0/0/0/0/0";
            *row("transfer with a fee, repayment with a coupon") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // The sign of the fee decides where it goes: +2 is a transfer fee, -5 is reported
                // as a coupon of 5. Only the fee reaches the rows, so the member has one row with
                // a count of 1 while both days keep a count of 0.
                Bill t = at(1, Bill::TRANSFER, 500, d5);
                withFee(t, 2);
                Bill r = at(2, Bill::CREDIT_REPAY, 300, d4);
                withFee(r, -5);
                return QList<Bill>{t, r};
            }) << "transfer=500 repay=300 fee=2 coupon=5 spend=0 days=03-05:0/0/0/2/0,03-04:0/0/0/0/0 "
                  "members=u1|小明:0/0/0/2/1";
            *row("debt and refund bills open empty rows") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                return QList<Bill>{at(1, Bill::DEBT_BORROW, 1000, d5), at(2, Bill::REFUND, 30, d4)};
            }) << "spend=0 refund=30 days=03-05:0/0/0/0/0,03-04:0/0/0/0/0 members=";
            *row("foreign currency in the base currency") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // The converted amount 72.5 is what counts, not the 10 in the bill's own currency.
                Bill b = at(1, Bill::SPEND, 10, d5, 10, &kFood);
                inCurrency(b, QStringLiteral("USD"), 10, QStringLiteral("CNY"), 72.5);
                return QList<Bill>{b};
            }) << "spend=72.5 cats=餐饮:72.5/0/0/0/1(72.5)";
            *row("missing parent category") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // With no category known for id 30, the id itself serves as the name of the parent
                // row, and the child is listed beneath it as usual.
                return QList<Bill>{at(1, Bill::SPEND, 9, d5, 10, &kOrphan)};
            }) << "spend=9 cats=30:9/0/0/0/1(0){孤儿:9/0/0/0/1}";
            *row("bill without a category still counts") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                return QList<Bill>{at(1, Bill::SPEND, 9, d5)};
            }) << "spend=9 sc=1 cats= days=03-05:9/0/0/0/1";
            *row("member names") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // Member rows come out in the order of the bills. The bill without a user opens no
                // member row but still counts in the totals: 10 + 5 + 7 = 22 over 3 expenses, and
                // 4 bills in the day.
                Bill a = at(1, Bill::SPEND, 10, d5, 12, &kFood);
                a.userid = QStringLiteral("u2");
                a.userName = QStringLiteral("小红");
                Bill b = at(2, Bill::INCOME, 50, d5, 11, &kSalary);
                Bill c = at(3, Bill::SPEND, 5, d5, 10, &kFood);
                c.userid = QStringLiteral("u3");
                Bill d = at(4, Bill::SPEND, 7, d5, 9, &kFood);
                d.userid = std::nullopt;
                return QList<Bill>{a, b, c, d};
            }) << "spend=22 income=50 sc=3 ic=1 members=u2|小红:10/0/0/0/1,u1|小明:0/50/0/0/1,u3|none:5/0/0/0/1 "
                  "cats=餐饮:22/0/0/0/3(22) incats=工资:0/50/0/0/1(50) days=03-05:22/50/0/0/4";
            *row("one local day from 00:30 to 23:30") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // Hours 23 and 0 of 5 March must share one row, 1 + 2 = 3. In both zones local
                // midnight is still 4 March in UTC, so grouping by UTC days would move the second
                // bill to the wrong row.
                return QList<Bill>{at(1, Bill::SPEND, 1, d5, 23), at(2, Bill::SPEND, 2, d5, 0),
                                   at(3, Bill::SPEND, 4, d4, 23)};
            }) << "days=03-05:3/0/0/0/2,03-04:4/0/0/0/1";
            // March has 31 calendar days also where a clock change shortens one of them.
            *row("day average of a past month") << zone << QDate(2024, 5, 1) << march << BillMaker([=] {
                // A past month is divided by its full length: 310 / 31 = 10 and 62 / 31 = 2.
                return QList<Bill>{at(1, Bill::SPEND, 310, d5), at(2, Bill::INCOME, 62, d4)};
            }) << "davg=10 dinc=2 mavg=0";
            *row("current month divides by the days so far") << zone << QDate(2024, 3, 10) << march
                                                             << BillMaker([=] {
                                                                    // Today counts as a whole day: by 10 March ten days
                                                                    // have begun, so 100 / 10 = 10.
                                                                    return QList<Bill>{at(1, Bill::SPEND, 100, d5)};
                                                                }) << "davg=10";
            *row("future month") << zone << QDate(2024, 2, 10) << march << BillMaker([] { return QList<Bill>(); })
                                 << "davg=0 dinc=0 days=";
            *row("365-day range has day rows")
                << zone << QDate(2025, 5, 1)
                << FilterMaker([] { return rangeFilter(QDate(2023, 3, 5), QDate(2024, 3, 3)); })
                << BillMaker([=] { return QList<Bill>{at(1, Bill::SPEND, 365, QDate(2023, 3, 5))}; })
                << "days=03-05:365/0/0/0/1 davg=1";
            *row("366-day range has none")
                << zone << QDate(2025, 5, 1)
                << FilterMaker([] { return rangeFilter(QDate(2024, 1, 1), QDate(2024, 12, 31)); })
                << BillMaker([=] { return QList<Bill>{at(1, Bill::SPEND, 366, QDate(2024, 2, 29))}; })
                << "days=- months=- davg=1 spend=366";
            *row("range ending in the future") << zone << QDate(2024, 3, 10)
                                               << FilterMaker([] { return rangeFilter(QDate(2024, 3, 1), QDate(2024, 3, 31)); })
                                               << BillMaker([=] { return QList<Bill>{at(1, Bill::SPEND, 50, d5)}; })
                                               << "davg=5";
            *row("range starting after today") << zone << QDate(2024, 3, 10)
                                               << FilterMaker([] { return rangeFilter(QDate(2024, 4, 1), QDate(2024, 4, 30)); })
                                               << BillMaker([] { return QList<Bill>(); }) << "davg=0 dinc=0";
            *row("year with its average row") << zone << QDate(2025, 1, 10) << FilterMaker([] { return yearFilter(2024); })
                                              << BillMaker([=] {
                                                     // This transfer puts January into the table through
                                                     // its fee alone, with a count of 0. The average row
                                                     // divides by the three months that have rows: 93 / 3
                                                     // = 31, 90 / 3 = 30, fee 3 / 3 = 1, and 4 bills over
                                                     // 3 months show as 1. The monthly average includes
                                                     // the fee: (93 + 3) / 3 = 32.
                                                     Bill t = at(5, Bill::TRANSFER, 10, QDate(2024, 1, 3));
                                                     withFee(t, 3);
                                                     // The two March expenses lie at the edges of the
                                                     // month, hour 0 on the 1st and hour 23 on the 31st,
                                                     // the day of the clock change in Berlin. Both must
                                                     // fall into March: 60 + 3 = 63.
                                                     return QList<Bill>{at(1, Bill::SPEND, 30, QDate(2024, 11, 2), 10, &kFood),
                                                                        at(2, Bill::INCOME, 90, QDate(2024, 11, 1), 10, &kSalary),
                                                                        at(3, Bill::SPEND, 60, QDate(2024, 3, 31), 23, &kFood),
                                                                        at(4, Bill::SPEND, 3, QDate(2024, 3, 1), 0, &kFood), t};
                                                 })
                                              << "months=11月:30/90/0/0/2,3月:63/0/0/0/2,1月:0/0/0/3/0,平均:31/30/0/1/1* "
                                                 "mavg=32 davg=0 dinc=0 days=- spend=93 fee=3";
            *row("all time divides from the oldest bill") << zone << QDate(2024, 3, 10) << FilterMaker([] { return DateFilter(); })
                                                          << BillMaker([=] {
                                                                 // Without a start date the divisor runs from the
                                                                 // oldest bill to today: 1 to 10 March is ten days,
                                                                 // so 100 / 10 = 10.
                                                                 return QList<Bill>{at(1, Bill::SPEND, 30, QDate(2024, 3, 5)),
                                                                                    at(2, Bill::SPEND, 70, QDate(2024, 3, 1))};
                                                             })
                                                          << "davg=10 days=- months=- spend=100";
            *row("all time without bills") << zone << QDate(2024, 3, 10) << FilterMaker([] { return DateFilter(); })
                                           << BillMaker([] { return QList<Bill>(); }) << "davg=0 dinc=0";
        }
    }
    void processStat()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(FilterMaker, filter);
        QFETCH(BillMaker, bills);
        QFETCH(QString, expected);
        // Comes before the next line because toSeconds reads the zone: "today at 15:00" has to
        // mean 15:00 in the zone of this row.
        Clock::setZone(QTimeZone(zone));
        Clock::setNowMs(Clock::toSeconds(today, QTime(15, 0)) * 1000);
        login();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        Book book = testBook(-1, kMe);
        const BookFilter books(&book);
        // bills() is called here, once the zone is set. The temporary helper lives until the end
        // of the full expression, so it outlasts the coroutine that waitFor runs to completion.
        const TimeRangeStatistics s = QCoro::waitFor(LocalStatHelper().processStat(filter(), BookFilter(books), bills()));
        expect(s, expected);
    }

    // stat reads the stored bills: the chosen books' (the default book only the user's), not
    // deleted, the members' when chosen, several books merged newest first.
    void stat_data()
    {
        QTest::addColumn<QList<qint64>>("books");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("expected");
        // Of the six stored bills only the user's own 10 is left: the 99 belongs to u9, the 50 is
        // deleted, the 1000 lies in April and the other two are in book 7.
        QTest::newRow("default book") << QList<qint64>{-1} << QStringList() << "spend=10 sc=1 days=03-05:10/0/0/0/1";
        QTest::newRow("shared book, all members")
            << QList<qint64>{7} << QStringList() << "spend=11 days=03-05:1/0/0/0/1,03-04:10/0/0/0/1";
        QTest::newRow("shared book, one member")
            << QList<qint64>{7} << QStringList{"u2"} << "spend=10 days=03-04:10/0/0/0/1 members=u2|小红:10/0/0/0/1";
        // The 5 March row mixes both books, 10 + 1 = 11 from two bills, and the total is 10 + 10 +
        // 1 = 21.
        QTest::newRow("two books merged")
            << QList<qint64>{7, -1} << QStringList() << "spend=21 days=03-05:11/0/0/0/2,03-04:10/0/0/0/1";
        // An empty choice of books gives unset lists, not empty ones, although the month filter
        // alone would call for day rows.
        QTest::newRow("no book") << QList<qint64>{} << QStringList() << "spend=0 days=- cats=-";
    }
    void stat()
    {
        QFETCH(QList<qint64>, books);
        QFETCH(QStringList, members);
        QFETCH(QString, expected);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2024, 5, 1)) * 1000);
        login();
        const QDate d5(2024, 3, 5), d4(2024, 3, 4);
        Bill mine = at(1, Bill::SPEND, 10, d5, 10, &kFood);
        Bill other = at(2, Bill::SPEND, 99, d5, 10, &kFood);
        other.userid = QStringLiteral("u9"); // another user's bill in their default book
        Bill deleted = at(3, Bill::SPEND, 50, d5, 10, &kFood);
        deleted.status = Bill::STATUS_DELETED;
        Bill shared1 = at(4, Bill::SPEND, 10, d4, 10, &kFood);
        shared1.bookId = 7;
        shared1.userid = QStringLiteral("u2");
        shared1.userName = QStringLiteral("小红");
        Bill shared2 = at(5, Bill::SPEND, 1, d5, 8, &kFood);
        shared2.bookId = 7;
        // Lies just past the end of the month; a range that ran one day too long would show up as
        // an extra 1000.
        Bill outside = at(6, Bill::SPEND, 1000, QDate(2024, 4, 1), 8, &kFood);
        for (Bill *b : {&mine, &other, &deleted, &shared1, &shared2, &outside})
            QVERIFY(BillDao().insert(*b));
        BookFilter bookFilter;
        for (qint64 id : books) {
            const Book b = testBook(id, kMe);
            bookFilter.addBook(&b);
        }
        BookMemberFilter memberFilter;
        for (const QString &id : members) {
            BookMember m;
            m.id = id;
            memberFilter.addMember(&m);
        }
        DateFilter date = monthFilter(2024, 3);
        ReadLane lane;
        const std::optional<TimeRangeStatistics> s =
            QCoro::waitFor(LocalStatHelper().stat({&date, &bookFilter, &memberFilter}, lane));
        // The result is optional, so it has to be checked before it is dereferenced below.
        QVERIFY(s);
        expect(*s, expected);
    }

    // Long periods: the figures are those of one pass over all the bills, also across
    // books, a second holding many bills and a quiet stretch of years.
    void longPeriods_data()
    {
        QTest::addColumn<FilterMaker>("filter");
        QTest::newRow("all time") << FilterMaker([] { return DateFilter(); });
        QTest::newRow("a year") << FilterMaker([] { return yearFilter(2023); });
        QTest::newRow("two years, no day rows")
            << FilterMaker([] { return rangeFilter(QDate(2022, 3, 1), QDate(2024, 2, 29)); });
        // July 2023 contains the forty bills that share one second, so this short period meets
        // them too.
        QTest::newRow("a month") << FilterMaker([] { return monthFilter(2023, 7); });
    }
    void longPeriods()
    {
        QFETCH(FilterMaker, filter);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2024, 6, 15), QTime(15, 0)) * 1000);
        login();
        QList<Bill> stored;
        qint64 id = 100;
        // One bill in 2012, then two or three a week from 2019 on in two books.
        stored << at(id++, Bill::SPEND, 5, QDate(2012, 1, 3), 9, &kFood);
        // A bill every third day makes about 660 of them. Amounts end in .25, which binary
        // floating point holds exactly, so the sums do not depend on the order of adding.
        for (QDate day(2019, 1, 1); day < QDate(2024, 6, 1); day = day.addDays(3)) {
            const qint64 n = id++;
            Bill b = at(n, n % 4 == 0 ? Bill::INCOME : Bill::SPEND, double(n % 97) + 0.25, day, int(n % 24),
                        n % 4 == 0 ? &kSalary : (n % 3 == 0 ? &kBreakfast : &kFood));
            // Every fifth id goes to the shared book under u2. The incomes are every fourth id, so
            // both books receive incomes as well as expenses.
            if (n % 5 == 0) {
                b.bookId = 7;
                b.userid = QStringLiteral("u2");
            }
            stored << b;
        }
        // Forty bills in one second.
        for (int i = 0; i < 40; ++i)
            stored << at(id++, Bill::SPEND, 1, QDate(2023, 7, 9), 12, &kFood);
        QVERIFY(BillDao().saveAll(stored));

        BookFilter books;
        for (const qint64 bookId : {qint64(7), qint64(-1)}) {
            const Book b = testBook(bookId, kMe);
            books.addBook(&b);
        }
        const DateFilter date = filter();
        const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(date, books.getBookConfig());
        QList<Bill> all = BillDao().listByPeriod(kMe, books, range);
        // Listing two books need not give one sequence by time, while the one-pass count is meant
        // to see the newest bill first. The stable sort keeps bills of the same second in the
        // order they were listed.
        std::stable_sort(all.begin(), all.end(),
                         [](const Bill &a, const Bill &b) { return a.time.value_or(0) > b.time.value_or(0); });
        // Two empty results would compare equal and prove nothing.
        QVERIFY(!all.isEmpty());
        const TimeRangeStatistics onePass = LocalStatHelper::compute(date, books, all);

        ReadLane lane;
        const std::optional<TimeRangeStatistics> read = QCoro::waitFor(LocalStatHelper().stat({&date, &books}, lane));
        QVERIFY(read);
        // Compares the whole maps, so a difference in any single figure or in the order of rows
        // fails the test.
        QCOMPARE(summary(*read), summary(onePass));
    }

    // The stored bills' statistics, summed in SQL, are those of the same bills counted one by
    // one: every row of processStat stored and read back.
    void storedEqualsOnePass_data() { processStat_data(); }
    void storedEqualsOnePass()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(FilterMaker, filter);
        QFETCH(BillMaker, bills);
        Clock::setZone(QTimeZone(zone));
        Clock::setNowMs(Clock::toSeconds(today, QTime(15, 0)) * 1000);
        login();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        QList<Bill> list = bills();
        // Only the child is saved. Its parent 30 stays unknown, so the stored path has to deal
        // with the missing parent as well.
        QVERIFY(CategoryDao().saveAll({kOrphan}));
        // Some rows of the table have no bills, so saving an empty list has to succeed.
        QVERIFY(BillDao().saveAll(list));
        Book book = testBook(-1, kMe);
        const BookFilter books(&book);
        const DateFilter date = filter();
        ReadLane lane;
        const std::optional<TimeRangeStatistics> stored = QCoro::waitFor(LocalStatHelper().stat({&date, &books}, lane));
        QVERIFY(stored);
        // As listed, newest first; without the categories the stored rows cannot give.
        const QList<Bill> read = BillDao().listByPeriod(kMe, books, BookConfig::getTimeRangeByDateFilter(date, std::nullopt));
        // The reference is computed from the bills read back, not from those handed in. Both sides
        // start from the same stored rows, and a difference can come only from the way they are
        // summed.
        QCOMPARE(summary(*stored), summary(LocalStatHelper::compute(date, books, read)));
    }

    // A table of usual and odd stored bills over books, members, users and periods: the
    // figures summed in SQL equal those of the same bills listed and counted one by one.
    // Plain bills of one day, category and member fall into one sum; bills with a fee, a
    // coupon, a refund, a currency, a reimbursement, a flag or any other extra are read
    // whole; deleted bills, other users' bills and bills whose amount or type is a text are
    // left out, pending ones count.
    void storedOddBills_data()
    {
        QTest::addColumn<QList<qint64>>("books");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<FilterMaker>("filter");
        QTest::addColumn<bool>("loggedIn");
        const FilterMaker march = [] { return monthFilter(2024, 3); };
        const FilterMaker year = [] { return yearFilter(2024); };
        const FilterMaker all = [] { return DateFilter(); };
        const FilterMaker shortRange = [] { return rangeFilter(QDate(2024, 2, 20), QDate(2024, 3, 10)); };
        const FilterMaker longRange = [] { return rangeFilter(QDate(2023, 1, 1), QDate(2024, 12, 31)); };
        // Five periods times five choices of books, members and login give 25 rows. The short
        // range covers 20 days and has day rows, the long one covers two years and has none.
        for (const auto &[name, maker] : {std::pair{"month", march}, std::pair{"year", year}, std::pair{"all time", all},
                                          std::pair{"range with days", shortRange},
                                          std::pair{"range without days", longRange}}) {
            QTest::addRow("default book, %s", name) << QList<qint64>{-1} << QStringList() << maker << true;
            QTest::addRow("shared book, %s", name) << QList<qint64>{7} << QStringList() << maker << true;
            QTest::addRow("two books, %s", name) << QList<qint64>{7, -1} << QStringList() << maker << true;
            QTest::addRow("one member, %s", name) << QList<qint64>{7} << QStringList{"u2"} << maker << true;
            QTest::addRow("logged out, %s", name) << QList<qint64>{-1} << QStringList() << maker << false;
        }
    }
    void storedOddBills()
    {
        QFETCH(QList<qint64>, books);
        QFETCH(QStringList, members);
        QFETCH(FilterMaker, filter);
        QFETCH(bool, loggedIn);
        Clock::setZone(QTimeZone("Europe/Berlin"));
        Clock::setNowMs(Clock::toSeconds(QDate(2024, 6, 1), QTime(15, 0)) * 1000);
        if (loggedIn)
            login();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        QVERIFY(CategoryDao().saveAll({kOrphan}));
        // When logged out, the listing is asked for an empty user id, and the default book's bills
        // below are stored without a user to match.
        const QString me = loggedIn ? kMe : QString();
        QList<Bill> list;
        // The first id matters: the SQL statements further down pick bills by number, and 1000 + k
        // is the bill made in round k of the loop. Changing the start or adding a bill ahead of
        // the loop would make them hit other bills.
        qint64 id = 1000;
        // Bills on a few days around a clock change, several in one second, in two books.
        const QList<QDate> days{QDate(2023, 12, 31), QDate(2024, 2, 29), QDate(2024, 3, 1), QDate(2024, 3, 9),
                                QDate(2024, 3, 31), QDate(2024, 4, 1)};
        const Category *cats[] = {&kFood, &kBreakfast, &kSalary, &kOrphan, nullptr};
        // Days, types, amounts and categories repeat after 6, 9, 7 and 5 rounds. Their common
        // period is 630, so no combination comes back within the 60 rounds.
        for (int k = 0; k < 60; ++k) {
            const QDate day = days.at(k % days.size());
            const int type = QList<int>{Bill::SPEND, Bill::INCOME, Bill::TRANSFER, Bill::CREDIT_REPAY, Bill::BAOXIAO,
                                        Bill::REFUND, Bill::DEBT_BORROW, Bill::INTEREST_EXPENSE,
                                        Bill::INTEREST_INCOME}.at(k % 9);
            // Zero and a negative amount are included so that summing in SQL and counting one by
            // one must treat them alike.
            const double money = QList<double>{12.5, 0.1, 99.99, 0, -3, 1000.01, 7.3}.at(k % 7);
            // Multiples of 3 fall on 31 December or 9 March and get hour 12, which puts ten bills
            // into each of two seconds. The remaining bills spread over the hours 8 to 20.
            Bill b = at(id++, type, money, day, k % 3 == 0 ? 12 : 8 + k % 13, cats[k % 5]);
            b.userid = me.isEmpty() ? std::optional<QString>() : std::optional<QString>(me);
            if (k % 4 == 1) {
                b.bookId = 7;
                b.userid = QStringLiteral("u%1").arg(2 + k % 2);
                b.userName = k % 8 == 1 ? std::optional<QString>(QStringLiteral("小红")) : std::nullopt;
            }
            if (k % 11 == 3)
                b.status = Bill::STATUS_PENDING;
            list << b;
        }
        // Odd ones: each kind of extra, values of odd kinds, other users', deleted rows.
        const QDate d(2024, 3, 9);
        Bill fee = at(id++, Bill::TRANSFER, 300, d, 9);
        withFee(fee, 2.5);
        Bill coupon = at(id++, Bill::CREDIT_REPAY, 200, d, 9);
        withFee(coupon, -4);
        Bill refunded = at(id++, Bill::SPEND, 100, d, 9, &kFood);
        withRefund(refunded, 30);
        Bill overRefunded = at(id++, Bill::SPEND, 100, d, 9, &kBreakfast);
        withRefund(overRefunded, 130);
        Bill foreign = at(id++, Bill::SPEND, 10, d, 9, &kFood);
        inCurrency(foreign, QStringLiteral("USD"), 10, QStringLiteral("CNY"), 72.5);
        // Its converted amount is in EUR although the base currency set above is CNY, so both ways
        // of counting have to agree on which amount applies.
        Bill otherBase = at(id++, Bill::INCOME, 10, d, 9, &kSalary);
        inCurrency(otherBase, QStringLiteral("USD"), 10, QStringLiteral("EUR"), 9.1);
        Bill reimbursedRemain = at(id++, Bill::BAOXIAO, 100, d, 9, &kBreakfast);
        reimbursed(reimbursedRemain, 80);
        Bill reimbursedSurplus = at(id++, Bill::BAOXIAO, 100, d, 9, &kFood);
        reimbursed(reimbursedSurplus, 120);
        Bill flagged = at(id++, Bill::SPEND, 40, d, 9, &kFood);
        withFlag(flagged, 1);
        // A second flag value beside the 1 above; both ways must give it the same effect.
        Bill budgetFlag = at(id++, Bill::SPEND, 41, d, 9, &kFood);
        withFlag(budgetFlag, 2);
        // An extra object is present but nothing in it is set, which differs from a bill that has
        // no extra at all.
        Bill emptyExtra = at(id++, Bill::SPEND, 5, d, 9, &kFood);
        emptyExtra.extra = BillExtra();
        // Gives the rows that choose member u2 something to find, a transfer of 50 with a fee of 1
        // on a day that lies in all five periods.
        Bill sharedFee = at(id++, Bill::TRANSFER, 50, d, 10);
        sharedFee.bookId = 7;
        sharedFee.userid = QStringLiteral("u2");
        withFee(sharedFee, 1);
        // The large amounts of this bill and the next are deliberate: if either were counted by
        // mistake, the totals would be off by thousands.
        Bill deleted = at(id++, Bill::SPEND, 5000, d, 9, &kFood);
        deleted.status = Bill::STATUS_DELETED;
        Bill otherUser = at(id++, Bill::SPEND, 7000, d, 9, &kFood);
        otherUser.userid = QStringLiteral("u9");
        for (Bill *b : {&fee, &coupon, &refunded, &overRefunded, &foreign, &otherBase, &reimbursedRemain,
                        &reimbursedSurplus, &flagged, &budgetFlag, &emptyExtra, &deleted}) {
            // at() assigned u1, which would hide these bills from a logged-out reader, so the user
            // is cleared in that case.
            if (b->bookId == -1)
                b->userid = me.isEmpty() ? std::optional<QString>() : std::optional<QString>(me);
            list << *b;
        }
        // These two are added outside the loop above. The loop would replace the user of
        // otherUser, and the bill of u9 would become the reader's own.
        list << sharedFee << otherUser;
        QVERIFY(BillDao().saveAll(list));
        // Extras as other writers leave them: an empty object, one with a key of no meaning
        // here, a null extra written as SQL null.
        QSqlQuery q(DBProvider::database());
        // An UPDATE that matches no row also succeeds, so these checks do not notice a wrong id.
        // The rows have to be saved first, under the numbers expected here.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra='{}' WHERE id=1005")));
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra='{\"note\":1}' WHERE id=1010")));
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra=NULL WHERE id IN (1020, 1021)")));
        // A member's name stored empty.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET username='' WHERE id=1033")));
        // Amounts and a type kept as texts: those bills are left out, as the listing leaves them.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET money='abc' WHERE id=1027")));
        // Round 9 made an expense of 99.99 in the shared book on 9 March; with an empty text as
        // its amount it must vanish from both sides.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET money='' WHERE id=1009")));
        // Round 19 made an income of 1000.01 on 29 February in the default book. It disappears
        // because its type can no longer be read as a number.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET type='x' WHERE id=1019")));

        BookFilter bookFilter;
        for (qint64 bookId : books) {
            const Book b = testBook(bookId, kMe);
            bookFilter.addBook(&b);
        }
        BookMemberFilter memberFilter;
        for (const QString &member : members) {
            BookMember m;
            m.id = member;
            memberFilter.addMember(&m);
        }
        const DateFilter date = filter();
        ReadLane lane;
        const std::optional<TimeRangeStatistics> stored =
            QCoro::waitFor(LocalStatHelper().stat({&date, &bookFilter, &memberFilter}, lane));
        QVERIFY(stored);

        // One by one: the bills as listed, newest first across the books, the chosen members'.
        BillTimeListOptions options;
        // Without chosen members no filter is set and all listed bills count. With them, a bill
        // that has no user never matches.
        if (!members.isEmpty())
            options.filter = [members](const Bill &b) { return b.userid && members.contains(*b.userid); };
        QList<Bill> read =
            BillDao().listByPeriod(me, bookFilter, BookConfig::getTimeRangeByDateFilter(date, std::nullopt), options);
        std::stable_sort(read.begin(), read.end(),
                         [](const Bill &a, const Bill &b) { return a.time.value_or(0) > b.time.value_or(0); });
        const TimeRangeStatistics onePass = LocalStatHelper::compute(date, bookFilter, read);
        QCOMPARE(summary(*stored), summary(onePass));
        // Guards against a comparison in which both sides found nothing. Transfers are accepted
        // too, because a chosen member may have neither spending nor income.
        QVERIFY(stored->totalspend.value_or(0) > 0 || stored->totalincome.value_or(0) > 0 ||
                stored->totaltransfer.value_or(0) > 0);

        // The sums read from the index that holds their columns equal those read from the
        // bills' rows, as a file without that index reads them.
        QVERIFY(q.exec(QStringLiteral("DROP INDEX idx_user_bill_stat")));
        // Repeats the read on the same lane with the index gone. The first result had to be taken
        // before the drop, and the statement has no IF EXISTS, so each data row needs a database
        // that starts with the index.
        const std::optional<TimeRangeStatistics> fromRows =
            QCoro::waitFor(LocalStatHelper().stat({&date, &bookFilter, &memberFilter}, lane));
        QVERIFY(fromRows);
        QCOMPARE(summary(*stored), summary(*fromRows));
    }

    // The statistics are read on a reading thread through its own connection: what the
    // window's thread has written but not committed yet is not read, and the window's thread
    // is free while they are read.
    void readsOnItsOwnConnection()
    {
        login();
        // Saved before the transaction opens, so this bill is already committed when the reading
        // thread looks.
        QVERIFY(BillDao().saveAll({at(1, Bill::SPEND, 10, QDate(2024, 3, 5), 10, &kFood)}));
        const Book b = testBook(-1, kMe);
        BookFilter books(&b);
        DateFilter march = monthFilter(2024, 3);
        QSqlDatabase db = DBProvider::database();
        QVERIFY(db.transaction());
        // Stays uncommitted while the statistics are read. A read through this thread's connection
        // would see it and report 1010 instead of 10.
        QVERIFY(BillDao().insert(at(2, Bill::SPEND, 1000, QDate(2024, 3, 6), 10, &kFood)));
        ReadLane lane;
        const std::optional<TimeRangeStatistics> s = QCoro::waitFor(LocalStatHelper().stat({&march, &books}, lane));
        // Comes before the checks because a failing QVERIFY returns at once and would leave the
        // transaction open.
        QVERIFY(db.rollback());
        QVERIFY(s);
        // The clock is not pinned in this test, so only figures that do not depend on today are
        // named.
        expect(*s, "spend=10 sc=1");
    }

    // The filters are taken by kind, the last of each; a list without a date filter gives
    // the all-zero statistics.
    void statWithoutDateFilter()
    {
        const Book b = testBook(-1, kMe);
        BookFilter books(&b);
        ReadLane lane;
        const std::optional<TimeRangeStatistics> s = QCoro::waitFor(LocalStatHelper().stat({&books}, lane));
        QVERIFY(s);
        // The totals are zero and the lists are unset, the same shape that an empty choice of
        // books gives.
        expect(*s, "spend=0 income=0 davg=0 days=- cats=- members=-");
    }
};

QTEST_GUILESS_MAIN(TstLocalStatHelper)
#include "tst_local_stat_helper.moc"
