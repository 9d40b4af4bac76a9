/*
 * Exercises BillDao against a real database: bills are stored, one operation runs, and the outcome
 * is read back through the dao or by plain SQL. The helpers at the top build bills, books and
 * categories from a few values and reduce rows to short texts or id lists, so that a comparison
 * covers order as well as content. Slots ending in _data supply the rows for the slot of the same
 * name. init() must have opened the environment and set the clock's zone before a bill is built,
 * because times are written as local text. The later tests cover listings, server lists, sync
 * answers, the remark index behind the search, and bills read with only a row's columns.
 */
#include "bill_fixtures.h"

#include "core/bean/asset.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/read_lane.h"
#include "core/db/replaced_bill_dao.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

namespace {

// Seconds of a local time "2025-03-31 23:59:59" (the tests run in UTC+8).
qint64 at(const QString &localTime)
{
    // QDateTime serves only as a parser here: its date and time parts go to Clock, which applies
    // the zone that init() sets. The zone of the machine running the tests therefore does not
    // shift the seconds. The _data slots run before init(), so they hand over times as text and
    // the test body converts them.
    const QDateTime t = QDateTime::fromString(localTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return Clock::toSeconds(t.date(), t.time());
}

// Leaves the accounts, the extra and the pack id at a new bill's defaults. The update time of 100
// is a baseline that the sync tests rely on: a stored row with 150 counts as changed since it was
// sent, one with 100 as possibly the version sent. A category id of 0 means no category, and the
// default remark is a null QString inside a set optional, which differs from a reset remark.
Bill bill(qint64 id, const QString &user, qint64 book, int status, const QString &localTime, int type = Bill::SPEND,
          double money = 10, qint64 cateid = 0, const QString &remark = QString())
{
    Bill b;
    b.id = id;
    b.userid = user;
    b.bookId = book;
    b.status = status;
    b.time = at(localTime);
    b.type = type;
    b.money = money;
    b.cateid = cateid;
    b.remark = remark;
    b.updatetime = 100;
    return b;
}

// The level follows from the parent: with parent 5 the category is second-level (2), with the
// default -1 it is first-level (1). The owner is u1 unless the caller changes userid afterwards,
// as the logged-out case in listByCategory() does.
Category category(qint64 id, const QString &name, qint64 book = -1, qint64 parent = -1)
{
    Category c;
    c.id = id;
    c.name = name;
    c.userid = QStringLiteral("u1");
    c.bookId = book;
    c.type = 0;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

// An empty range leaves config without a value, which is how the tests express a book with no
// period setting of its own. A range such as "m10" gives it one.
Book book(qint64 id, const QString &range = QString())
{
    Book b;
    b.bookid = id;
    if (!range.isEmpty()) {
        BookConfig config;
        config.setRangeValue(range);
        b.config = config;
    }
    return b;
}

DateFilter month(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    return f;
}

// Keeps the order and any duplicates, so comparing the result checks sorting and repeated rows
// too. A bill without an id shows up as 0, an id the tests do not store.
QList<qint64> idsOf(const QList<Bill> &bills)
{
    QList<qint64> ids;
    for (const Bill &b : bills)
        ids << b.id.value_or(0);
    return ids;
}

// Every stored row as "id:status:remark", by id.
QStringList storedRows()
{
    // Reads the table past the dao, so rows marked as deleted (status 0) are visible here although
    // the listings hide them. A NULL remark and an empty one both print as nothing after the
    // second colon.
    QSqlQuery q(DBProvider::database());
    q.exec(QStringLiteral("SELECT id, status, remark FROM user_bill ORDER BY id"));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1:%2:%3")
                    .arg(q.value(0).toLongLong())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toString());
    return rows;
}

// The rows of the remark index as "bill id:remark", by id, once the bills written since the
// last time are in it.
QStringList indexedRows()
{
    // Folding first means that this call changes the state it reports on: afterwards the pending
    // notes are worked off. A test that wants to see the notes must call pendingIds() before it. A
    // failed fold returns one telling entry, which then shows in the comparison.
    if (!BillDao().foldRemarkIndex())
        return {QStringLiteral("fold failed")};
    QSqlQuery q(DBProvider::database());
    q.exec(QStringLiteral("SELECT rowid, remark FROM bill_remark_fts ORDER BY rowid"));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1:%2").arg(q.value(0).toLongLong()).arg(q.value(1).toString());
    return rows;
}

// The bills noted for the remark index and not yet in it.
QList<qint64> pendingIds()
{
    // Does not fold, unlike indexedRows(), so it can be called between two steps without
    // disturbing them.
    QSqlQuery q(DBProvider::database());
    q.exec(QStringLiteral("SELECT id FROM bill_remark_pending ORDER BY id"));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

QList<qint64> storedIds()
{
    // The id is the text before the first colon, so a remark that itself holds colons does no
    // harm: "3:0:a:b" still gives 3.
    QList<qint64> ids;
    for (const QString &row : storedRows())
        ids << row.section(u':', 0, 0).toLongLong();
    return ids;
}

} // namespace

// Each test, and each data row of a test, gets its own TestEnv from init() and drops it in
// cleanup(), so the expected lists can name the complete contents of the tables. QtTest calls the
// private slots by itself; the members above them are helpers and do not run as tests.
class TstBillDao : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Made once with the class, before any environment exists, and used with the database of
    // whichever environment is current.
    BillDao dao;

    void store(const QList<Bill> &bills)
    {
        // Bills go in one by one through insert(), which keeps the status given; saveAll() would
        // store them as synced. A failing QVERIFY returns from this helper only: the test is
        // marked as failed, but its body goes on.
        for (const Bill &b : bills)
            QVERIFY(dao.insert(b));
    }

    // March 2025 and its edges in the books -1, 3 and 7 of u1 and u2.
    void seedPeriods()
    {
        // The edges matter most. 102 and 303 sit on the last second of March, 202 on its first,
        // 104 on the first second of April and 203 on the last of February. 102 is pending (2) and
        // 105 deleted (0), the others synced (1). In the default book 302 belongs to u2 and 304 to
        // an empty user id, so a query for u1 should find neither.
        store({bill(101, "u1", 3, 1, "2025-03-05 10:00:00"), bill(102, "u1", 3, 2, "2025-03-31 23:59:59"),
               bill(103, "u2", 3, 1, "2025-03-20 08:00:00"), bill(104, "u1", 3, 1, "2025-04-01 00:00:00"),
               bill(105, "u1", 3, 0, "2025-03-15 12:00:00"), bill(201, "u1", 7, 1, "2025-03-10 09:00:00"),
               bill(202, "u2", 7, 1, "2025-03-01 00:00:00"), bill(203, "u1", 7, 1, "2025-02-28 23:59:59"),
               bill(301, "u1", -1, 1, "2025-03-12 12:00:00"), bill(302, "u2", -1, 1, "2025-03-13 12:00:00"),
               bill(303, "u1", -1, 1, "2025-03-31 23:59:59"), bill(304, "", -1, 1, "2025-03-14 12:00:00")});
    }

    // Every page of u1's account, read page after page from the newest; each page holds at most
    // limit bills (a failed read or a page over the limit ends it, the error set).
    QList<Bill> allAccountPages(qint64 account, int limit, BillDao::Columns columns, DbError *error) const
    {
        QList<Bill> all;
        std::optional<BillDao::AssetPageMark> mark;
        // The cap stops a walk whose mark does not advance; it would otherwise read the same page
        // without end. With pages of one bill a walk takes one more read than there are bills, the
        // last one empty, so 12 bills need 13 pages and stay well below 100.
        for (int pages = 0; pages < 100; ++pages) {
            const QList<Bill> page = dao.listByAssetPage(QStringLiteral("u1"), account, limit, mark, error, columns);
            // The size check comes before the error check, so that an oversized page is reported
            // through the same error and ends the walk with an empty list.
            if (page.size() > limit)
                error->set(QStringLiteral("a page of %1 bills").arg(page.size()));
            if (*error)
                return {};
            all << page;
            // A page shorter than the limit is the last one. Past this line the page holds exactly
            // limit bills, at least one, which is what makes last() and the two dereferences below
            // valid.
            if (page.size() < limit)
                break;
            // The mark is the time together with the id of the last bill shown. Time alone would
            // not do: with several bills in one second, the next page could not tell which of them
            // were already given.
            mark = BillDao::AssetPageMark{*page.last().time, *page.last().id};
        }
        return all;
    }

    // Bills of the kinds lists show, of u1's book 3 in March 2025 and on the account 11, each
    // with the columns a row does not show set: a spending with a category, images and a
    // remark, a transfer with a fee and the account texts, a coupon, a refunded spending and
    // its refund, another member's bill, one in another currency, a reimbursed one, one of an
    // installment plan, a pending and a deleted one.
    void storeOddBills()
    {
        using namespace BillFixtures;
        QList<Bill> bills;
        // The returned reference points into the growing list and is good only until the next
        // add(), which may move the elements. Each reference below is therefore used up before
        // another bill is added.
        const auto add = [&](qint64 id, int type, double money, const QString &time, const QString &remark) -> Bill & {
            Bill &b = bills.emplaceBack(bill(id, "u1", 3, Bill::STATUS_SYNCED, time, type, money, 5, remark));
            b.assetid = 11;
            b.descinfo = QStringLiteral("招行 储蓄卡");
            // Times, texts and pack ids are derived from the bill's id, so a value that ends up on
            // the wrong bill shows. Bill 9, for example, gets pack id 7009 and "from 9", which
            // leanBillsAreNeverStored() checks after a write.
            b.createtime = at("2025-03-01 08:00:00") + id;
            b.updatetime = at("2025-03-02 08:00:00") + id;
            b.fromact = QStringLiteral("from %1").arg(id);
            b.targetact = QStringLiteral("to %1").arg(id);
            b.packId = 7000 + id;
            b.platform = 2;
            return b;
        };
        add(1, Bill::SPEND, 25.5, "2025-03-03 12:00:00", QStringLiteral("午饭 咖啡")).images =
            QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")};
        Bill &transfer = add(2, Bill::TRANSFER, 100, "2025-03-04 09:00:00", QStringLiteral("转到信用卡 咖啡"));
        // With no account of its own the transfer belongs to account 11 only through its source,
        // so an account listing that looked at the account column alone would miss it.
        transfer.assetid = -1;
        transfer.fromid = 11;
        transfer.targetid = 12;
        transfer.cateid = 0;
        withFee(transfer, 2);
        withFee(add(3, Bill::SPEND, 40, "2025-03-05 10:00:00", QStringLiteral("券 咖啡")), -5);
        Bill &refunded = add(4, Bill::SPEND, 98, "2025-03-06 10:00:00", QStringLiteral("退了 咖啡"));
        // Bills 4 and 5 refer to each other: 4 notes that bill 5 refunded 30 of its 98, and 5
        // names 4 as the bill it refunds.
        extraOf(refunded).refund = BillExtra::RefundMap{{5, 30}};
        extraOf(add(5, Bill::REFUND, 30, "2025-03-07 10:00:00", QStringLiteral("退款 咖啡"))).refundsid = 4;
        Bill &member = add(6, Bill::INCOME, 300, "2025-03-08 10:00:00", QStringLiteral("他的 咖啡"));
        member.userid = QStringLiteral("u2");
        member.userName = QStringLiteral("小明");
        member.bookName = QStringLiteral("家庭");
        inCurrency(add(7, Bill::SPEND, 70, "2025-03-09 10:00:00", QStringLiteral("日元 咖啡")), QStringLiteral("JPY"),
                   1500, QStringLiteral("CNY"), 70);
        reimbursed(add(8, Bill::BAOXIAO, 120, "2025-03-10 10:00:00", QStringLiteral("报销 咖啡")), 100, 12);
        Bill &installment = add(9, Bill::SPEND, 50, "2025-03-11 10:00:00", QStringLiteral("分期 咖啡"));
        installment.platform = Bill::PLATFORM_INSTALLMENT;
        withFlag(installment, BillExtra::FLAG_NOT_BUDGET);
        add(10, Bill::SPEND, 9, "2025-03-12 10:00:00", QStringLiteral("待传 咖啡")).status = Bill::STATUS_PENDING;
        add(11, Bill::SPEND, 8, "2025-03-13 10:00:00", QStringLiteral("删了 咖啡")).status = Bill::STATUS_DELETED;
        // The one bill with its texts reset, so that NULL columns pass through the reads too.
        // Having no remark it does not answer the keyword 咖啡, but it is in the month and account
        // lists.
        Bill &noted = add(12, Bill::SPEND, 7, "2025-03-14 10:00:00", QString());
        noted.remark.reset();
        noted.descinfo.reset();
        noted.fromact.reset();
        noted.targetact.reset();
        store(bills);
        QVERIFY(CategoryDao().insert(category(5, QStringLiteral("餐饮"), 3)));
    }

private Q_SLOTS:
    // Runs before each test and each data row. The zone has to be set before at() is used, and the
    // separators are set so that formatted amounts do not depend on the machine's locale.
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
    }
    void cleanup()
    {
        // The zone is process-wide state, so it is given back here. QtTest calls cleanup() after a
        // failed test too, and the next one starts from the same point.
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // Books in the order of choice, each newest first; the default book only by the user.
    void listByTime_data()
    {
        QTest::addColumn<QList<qint64>>("books");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("oldestFirst");
        QTest::addColumn<QList<qint64>>("expected");
        // Book 3 comes first with 102 (31st), 103 (20th) and 101 (5th), then book 7 with 201
        // (10th) and 202 (1st at midnight). The lists are not merged by time. 105 is left out as
        // deleted, 104 and 203 as one second outside March. The pending 102 is listed.
        QTest::newRow("books 3 and 7") << QList<qint64>{3, 7} << QString() << QString() << false
                                       << QList<qint64>{102, 103, 101, 201, 202};
        QTest::newRow("books 7 and 3") << QList<qint64>{7, 3} << QString() << QString() << false
                                       << QList<qint64>{201, 202, 102, 103, 101};
        // Although u2 is asked for, the answer is u1's 303 and 301, not u2's 302. In the shared
        // books of the next row the same member does narrow the list, to 103 and 202.
        QTest::newRow("default book ignores the member")
            << QList<qint64>{-1} << "u2" << QString() << false << QList<qint64>{303, 301};
        QTest::newRow("member of a shared book")
            << QList<qint64>{3, 7} << "u2" << QString() << false << QList<qint64>{103, 202};
        QTest::newRow("oldest first") << QList<qint64>{3} << QString() << QString() << true
                                      << QList<qint64>{101, 103, 102};
        // March now runs from 10 March to 9 April. 104 of 1 April comes in as the newest, and 101
        // of 5 March drops out.
        QTest::newRow("month from the 10th")
            << QList<qint64>{3} << QString() << "m10" << false << QList<qint64>{104, 102, 103};
        // An empty choice of books means no bills and no error, rather than the bills of every
        // book.
        QTest::newRow("no book") << QList<qint64>{} << QString() << QString() << false << QList<qint64>{};
    }
    void listByTime()
    {
        QFETCH(QList<qint64>, books);
        QFETCH(QString, member);
        QFETCH(QString, range);
        QFETCH(bool, oldestFirst);
        QFETCH(QList<qint64>, expected);
        seedPeriods();
        BookFilter filter;
        for (const qint64 id : books) {
            const Book b = book(id, range);
            filter.addBook(&b);
        }
        BillTimeListOptions options;
        options.memberId = member;
        options.oldestFirst = oldestFirst;
        // The period setting travels beside the filter as a value of its own. With no range both
        // branches give an empty optional, so the calendar month applies.
        const std::optional<BookConfig> config = books.isEmpty() ? std::nullopt : book(0, range).config;
        DbError error;
        QCOMPARE(idsOf(dao.listByTime(QStringLiteral("u1"), filter, month(2025, 3), config, options, &error)),
                 expected);
        QVERIFY(!error);
    }

    void listingsByDayMonthAndMember()
    {
        seedPeriods();
        const Book three = book(3);
        const BookFilter books(&three);
        DateFilter day;
        // The day is given by a moment at noon, and the bill expected is the one at 23:59:59, so
        // the filter must widen the moment to the whole day.
        day.setSingleDayFilter(at("2025-03-31 12:00:00"));
        QCOMPARE(idsOf(dao.listByDay(QStringLiteral("u1"), day, books)), QList<qint64>({102}));
        QCOMPARE(idsOf(dao.listByMonth(QStringLiteral("u1"), book(-1), month(2025, 3))), QList<qint64>({303, 301}));
        // The first user id is the one asking, the second the member whose bills are wanted. 103
        // lies in the same book and month but is u2's, so it is left out.
        QCOMPARE(idsOf(dao.listByMember(QStringLiteral("u1"), QStringLiteral("u1"), month(2025, 3), books)),
                 QList<qint64>({102, 101}));
        // A filter sees the bills before their categories; what it refuses is left out.
        BillTimeListOptions options;
        // Book 3 gives 102, 103 and 101 in March; the pending 102 is refused and the order of the
        // others is unchanged.
        options.filter = [](const Bill &b) { return b.status == Bill::STATUS_SYNCED; };
        QCOMPARE(idsOf(dao.listByTime(QStringLiteral("u1"), books, month(2025, 3), std::nullopt, options)),
                 QList<qint64>({103, 101}));
    }

    // Each bill gets its category, read once for all bills; a missing one leaves none.
    void categoriesAreAttached()
    {
        // The names expected below run from the newest bill back: bill 5 has category id 0 and
        // bill 4 names category 99, which is not stored, so both give "-". Bill 3 gives 交通, and
        // bills 2 and 1 share 餐饮. A missing category must not remove the bill from the list.
        QVERIFY(CategoryDao().saveAll({category(5, "餐饮"), category(6, "交通")}));
        store({bill(1, "u1", -1, 1, "2025-03-01 10:00:00", 0, 10, 5),
               bill(2, "u1", -1, 1, "2025-03-02 10:00:00", 0, 10, 5),
               bill(3, "u1", -1, 1, "2025-03-03 10:00:00", 0, 10, 6),
               bill(4, "u1", -1, 1, "2025-03-04 10:00:00", 0, 10, 99),
               bill(5, "u1", -1, 1, "2025-03-05 10:00:00", 0, 10, 0)});
        const QList<Bill> bills = dao.listByMonth(QStringLiteral("u1"), book(-1), month(2025, 3));
        QStringList names;
        for (const Bill &b : bills)
            names << (b.category ? b.category->name.value_or(QString()) : QStringLiteral("-"));
        QCOMPARE(names, QStringList({"-", "-", "交通", "餐饮", "餐饮"}));
        // The last argument turns the category lookup off. findById() below works the other way
        // round: without its second argument it attaches none, and an unknown id gives an empty
        // optional.
        for (const Bill &b : dao.listByMonth(QStringLiteral("u1"), book(-1), month(2025, 3), false))
            QVERIFY(!b.category);
        QCOMPARE(dao.findById(3, true)->category->name, std::optional<QString>("交通"));
        QVERIFY(!dao.findById(3)->category);
        QVERIFY(!dao.findById(999, true));
    }

    // A long listing (the list grows many times while it is read) gives every stored bill, with
    // all its values and its category, in order; a filter leaves bills out anywhere in it, and
    // one unreadable row fails the whole listing.
    void longListingsKeepEveryValue()
    {
        QVERIFY(CategoryDao().saveAll({category(5, "餐饮"), category(6, "交通")}));
        QList<Bill> stored;
        for (int i = 1; i <= 1200; ++i) {
            // The divisors mix the cases. Bill 35 is pending (divides by 5), a reimbursable one
            // (by 7) and gets category 6 (odd, not divisible by 3); bill 36 is synced and has no
            // category. Amounts such as 35.25 are exact in binary, so the texts compared later
            // cannot differ by rounding.
            Bill b = bill(i, "u1", -1, i % 5 == 0 ? 2 : 1, "2025-03-01 00:00:00", i % 7 == 0 ? Bill::BAOXIAO : 0,
                          i + 0.25, i % 3 == 0 ? 0 : 5 + i % 2, QStringLiteral("备注 %1").arg(i));
            // One minute apart, 1,200 bills span 20 hours, so all of them stay on 1 March and no
            // two share a second. The order by time is then simply the order by id.
            b.time = *b.time + i * 60;
            b.assetid = 11;
            if (i % 7 == 0) {
                b.extra = BillExtra();
                b.extra->baoxiaoed = 1;
                b.extra->transfee = 1.5;
            }
            if (i % 11 == 0)
                b.images = QStringList{QStringLiteral("bill/%1.jpg").arg(i)};
            stored << b;
        }
        // insert() is used rather than saveAll() because a bulk save stores bills as synced, and
        // the filter below needs the pending ones. One transaction around the inserts spares a
        // commit for each row; all_of stops at the first insert that fails and passes the false
        // on.
        QVERIFY(TableAccess::runInTransaction(
            [&] { return std::all_of(stored.cbegin(), stored.cend(), [&](const Bill &b) { return dao.insert(b); }); }));
        // Builds the expected texts without using the listing: the stored bills from last to
        // first, each with its category looked up singly. Comparing the JSON text of whole bills
        // catches any value that was lost or swapped, not only wrong ids.
        const auto expectedOf = [&](const std::function<bool(const Bill &)> &keep) {
            QStringList out;
            for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
                if (keep && !keep(*it))
                    continue;
                Bill b = *it;
                if (b.cateid != 0)
                    b.category = CategoryDao().findById(*b.cateid);
                out << b.toJson().toJsonText();
            }
            return out;
        };
        const auto textsOf = [](const QList<Bill> &bills) {
            QStringList out;
            for (const Bill &b : bills)
                out << b.toJson().toJsonText();
            return out;
        };
        QCOMPARE(textsOf(dao.listByAsset(QStringLiteral("u1"), 11)), expectedOf({}));
        BillTimeListOptions options;
        // Accepts every fifth bill as pending, and the reimbursed ones set up on every seventh.
        // The refused bills are spread over the whole list, so a slip in how the kept ones are
        // moved together would show.
        options.filter = [](const Bill &b) { return b.status == Bill::STATUS_PENDING || b.hasBaoxiaoed(); };
        const Book defaultBook = book(-1);
        QCOMPARE(textsOf(dao.listByTime(QStringLiteral("u1"), BookFilter(&defaultBook), month(2025, 3), std::nullopt,
                                        options)),
                 expectedOf(options.filter));

        QSqlQuery q(DBProvider::database());
        // A lone brace is not valid JSON, so the extra of bill 600, in the middle of the list,
        // cannot be read. The listing must then come back empty with the error set, not with the
        // 599 or so bills that read well before it.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET extra='{' WHERE id=600")));
        DbError error;
        QVERIFY(dao.listByAsset(QStringLiteral("u1"), 11, &error).isEmpty());
        QVERIFY(error);
    }

    // A bill whose amount or type is kept as a text (or bytes), as another writer may leave
    // it, is left out of the listings and of the sums alike; the others read as before. (A row
    // broken in any other way still fails the listing: see above.)
    void billsWithoutANumberAreLeftOut_data()
    {
        QTest::addColumn<QString>("change");
        // SQLite lets a column hold a value of another type, which is what these updates use. The
        // bytes x'3132' spell 12 in ASCII, and still count as bytes and not as an amount.
        QTest::newRow("amount as a word") << "money='abc'";
        QTest::newRow("amount empty") << "money=''";
        QTest::newRow("amount as bytes") << "money=x'3132'";
        QTest::newRow("type as a word") << "type='x'";
    }
    void billsWithoutANumberAreLeftOut()
    {
        QFETCH(QString, change);
        QVERIFY(CategoryDao().saveAll({category(5, "餐饮")}));
        store({bill(1, "u1", -1, 1, "2025-03-01 10:00:00", Bill::SPEND, 10, 5),
               bill(2, "u1", -1, 1, "2025-03-02 10:00:00", Bill::SPEND, 20, 5),
               bill(3, "u1", -1, 1, "2025-03-03 10:00:00", Bill::INCOME, 30, 5)});
        QSqlQuery q(DBProvider::database());
        // The change is a piece of SQL and not a bound value because the column differs from row
        // to row. It hits bill 2, which lies between the two that must stay readable.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET %1 WHERE id=2").arg(change)));

        DbError error;
        const QList<Bill> listed = dao.listByMonth(QStringLiteral("u1"), book(-1), month(2025, 3), true, &error);
        QVERIFY(!error);
        QCOMPARE(idsOf(listed), QList<qint64>({3, 1}));
        QCOMPARE(listed.last().category->name, std::optional<QString>("餐饮"));

        QList<Bill> whole;
        // Both ends are inclusive, hence the last second of the month rather than the next
        // midnight.
        const TimeRangeInSec march{at("2025-03-01 00:00:00"), at("2025-03-31 23:59:59")};
        // The last argument collects bills that the sums hand out singly. None of these three
        // needs that, so it must stay empty, and the broken bill must not appear there either.
        const QList<BillDao::SumGroup> groups = dao.sumGroups(QStringLiteral("u1"), -1, march, {}, &error, &whole);
        QVERIFY(!error);
        QVERIFY(whole.isEmpty());
        QStringList sums;
        for (const BillDao::SumGroup &g : groups) {
            // A group with a wholeBillId stands for one bill and not for a sum, so it is passed
            // over here.
            if (g.wholeBillId == 0)
                sums << QStringLiteral("%1:%2:%3").arg(g.type.value_or(-1)).arg(g.money).arg(g.count);
        }
        // Sorted because the order of the groups is not what is tested. Spending must come to 10
        // from one bill: 30 from two would mean that the broken bill 2 was still added in.
        sums.sort();
        QCOMPARE(sums, QStringList({"0:10:1", "1:30:1"}));
    }

    // A category and then each of its second-level categories; the default book by user.
    void listByCategory()
    {
        QVERIFY(CategoryDao().saveAll({category(5, "交通"), category(51, "地铁", -1, 5), category(52, "公交", -1, 5)}));
        store({bill(1, "u1", -1, 1, "2025-03-01 10:00:00", 0, 10, 5),
               bill(2, "u1", -1, 1, "2025-03-09 10:00:00", 0, 10, 52),
               bill(3, "u1", -1, 1, "2025-03-08 10:00:00", 0, 10, 51),
               bill(4, "u1", -1, 1, "2025-03-07 10:00:00", 0, 10, 51),
               bill(5, "u1", 8, 1, "2025-03-07 10:00:00", 0, 10, 5),
               bill(6, "u2", 8, 1, "2025-03-06 10:00:00", 0, 10, 5),
               bill(7, "u1", -1, 0, "2025-03-05 10:00:00", 0, 10, 5)});
        // The groups follow each other: category 5 with bills 5 and 1, then 51 with 3 and 4, then
        // 52 with 2, although bill 2 is the newest of them. Bill 5 lies in book 8 and is still
        // found: with the default book the query goes by user and category. Bill 7 is left out as
        // deleted.
        QCOMPARE(idsOf(dao.listByCategory(QStringLiteral("u1"), -1, 5, month(2025, 3), std::nullopt, true)),
                 QList<qint64>({5, 1, 3, 4, 2}));
        QCOMPARE(idsOf(dao.listByCategory(QStringLiteral("u1"), -1, 5, month(2025, 3), std::nullopt, false)),
                 QList<qint64>({5, 1}));
        // For a shared book the query goes by the book instead: both users' bills of category 5 in
        // book 8, and none of u1's from the default book.
        QCOMPARE(idsOf(dao.listByCategory(QStringLiteral("u1"), 8, 5, month(2025, 3), std::nullopt, false)),
                 QList<qint64>({5, 6}));
        // Without a login: the bills recorded without one, their user id stored empty or null.
        store({bill(8, QString(), -1, 1, "2025-03-04 10:00:00", 0, 10, 5),
               bill(9, QStringLiteral(""), -1, 1, "2025-03-03 10:00:00", 0, 10, 5)});
        // A null and an empty user id must be treated alike. QString() is stored for bill 8 and an
        // empty text for bill 9, and one query without a user has to find both.
        QCOMPARE(idsOf(dao.listByCategory(QString(), -1, 5, month(2025, 3), std::nullopt, false)),
                 QList<qint64>({8, 9}));
        // Their sub-categories are those kept under the logout user, as the category pages keep them.
        Category metro = category(61, "地铁", -1, 5);
        // The bill itself has no user, while its sub-category is filed under a special user id.
        // The lookup of sub-categories must therefore translate the missing login; otherwise bill
        // 10 would not be reached through category 5.
        metro.userid = CategoryDao::kLogoutUserId;
        QVERIFY(CategoryDao().saveAll({metro}));
        store({bill(10, QString(), -1, 1, "2025-03-02 10:00:00", 0, 10, 61)});
        QCOMPARE(idsOf(dao.listByCategory(QString(), -1, 5, month(2025, 3), std::nullopt, true)),
                 QList<qint64>({8, 9, 10}));
    }

    // An account's bills page by page: each column's walk on its own index, merged, gives the
    // whole listing (listByAsset) in order of time and id, newest first, each bill once, for
    // any page size: bills naming the account as account, source or target or twice, of one
    // second across pages, deleted, another user's, pending, and of another account.
    void accountPages_data()
    {
        QTest::addColumn<qint64>("account");
        QTest::addColumn<int>("limit");
        // Account -1 is the value bills carry when they have no account, so it checks that "none"
        // is walked like any other value. A limit of 300 puts everything on one page, while the
        // small ones make page breaks fall inside a run of bills with the same second.
        for (const qint64 account : {qint64(11), qint64(12), qint64(13), qint64(-1)}) {
            for (const int limit : {1, 2, 3, 5, 300}) {
                QTest::addRow("account %lld, pages of %d", account, limit) << account << limit;
            }
        }
    }
    void accountPages()
    {
        QFETCH(qint64, account);
        QFETCH(int, limit);
        QList<Bill> stored;
        qint64 id = 100;
        // Ids count up from 100 in the order of the calls, so among bills of one second the one
        // added last has the highest id and is expected first.
        const auto add = [&](const QString &time, int type, qint64 asset, std::optional<qint64> from,
                             std::optional<qint64> target, const QString &user = QStringLiteral("u1"), int status = 1) {
            Bill b = bill(id++, user, -1, status, time, type);
            b.assetid = asset;
            b.fromid = from;
            b.targetid = target;
            stored << b;
        };
        // Three of one second in three columns, a transfer from the account to itself, a
        // repayment naming it as account and target.
        add("2025-03-05 10:00:00", Bill::SPEND, 11, std::nullopt, std::nullopt);
        add("2025-03-05 10:00:00", Bill::TRANSFER, -1, 11, 12);
        add("2025-03-05 10:00:00", Bill::TRANSFER, -1, 12, 11);
        add("2025-03-05 10:00:00", Bill::TRANSFER, 11, 11, 11);
        // Names account 12 as account and as target, and is the only bill that involves account
        // 13, so that account's listing holds a single bill.
        add("2025-03-04 09:00:00", Bill::CREDIT_REPAY, 12, 13, 12);
        add("2025-03-04 09:00:00", Bill::SPEND, 12, -1, -1);
        add("2025-03-03 08:00:00", Bill::SPEND, 11, -1, -1, QStringLiteral("u1"), Bill::STATUS_PENDING);
        add("2025-03-03 08:00:00", Bill::SPEND, 11, -1, -1, QStringLiteral("u1"), Bill::STATUS_DELETED);
        add("2025-03-03 08:00:00", Bill::SPEND, 11, -1, -1, QStringLiteral("u2"));
        add("2025-03-02 08:00:00", Bill::INCOME, -1, std::nullopt, std::nullopt);
        add("2025-03-02 08:00:00", Bill::INCOME, -1, -1, -1);
        // Alternates spendings of account 11 with transfers from 12 to 11 over the first three
        // days of February, so that the walks of the account and the target column take turns in
        // supplying the next bill.
        for (int k = 0; k < 7; ++k)
            add(QStringLiteral("2025-02-0%1 12:00:00").arg(1 + k % 3), k % 2 ? Bill::TRANSFER : Bill::SPEND,
                k % 2 ? -1 : 11, k % 2 ? std::optional<qint64>(12) : std::nullopt,
                k % 2 ? std::optional<qint64>(11) : std::nullopt);
        store(stored);

        QList<Bill> whole = dao.listByAsset(QStringLiteral("u1"), account);
        // Bills of one second are put in order of falling id here, because the pages promise that
        // order and the plain listing is not relied on for it. Apart from this the two results
        // must agree without further sorting.
        std::stable_sort(whole.begin(), whole.end(), [](const Bill &a, const Bill &b) {
            return a.time != b.time ? a.time > b.time : a.id > b.id;
        });
        // Two empty lists would compare as equal and prove nothing, so there must be something to
        // page through.
        QVERIFY(!whole.isEmpty());
        DbError error;
        const QList<Bill> paged = allAccountPages(account, limit, BillDao::Columns::Whole, &error);
        QVERIFY(!error);
        QCOMPARE(idsOf(paged), idsOf(whole));
        // Whole bills, with their categories, as the whole listing gives them.
        for (qsizetype i = 0; i < paged.size(); ++i)
            QCOMPARE(paged.at(i).toJson().toJsonText(), whole.at(i).toJson().toJsonText());
    }

    void accountPackPendingAndReimbursementLists()
    {
        QVERIFY(CategoryDao().saveAll({category(5, "餐饮")}));
        // Found for account 11 through its source and for 12 through its target; its own account
        // is -1. That is why bill 3 appears in both account lists below, and before bill 1 in the
        // first.
        Bill transfer = bill(3, "u1", -1, 1, "2025-03-03 10:00:00", Bill::TRANSFER);
        transfer.assetid = -1;
        transfer.fromid = 11;
        transfer.targetid = 12;
        Bill packed = bill(4, "u1", -1, 2, "2025-03-04 10:00:00");
        packed.packId = 77;
        // This reimbursed bill has an empty user id and is still expected in u1's list for book 3.
        Bill reimbursed = bill(6, "", 3, 1, "2025-03-06 10:00:00", Bill::BAOXIAO);
        reimbursed.extra = BillExtra();
        reimbursed.extra->baoxiaoed = 1;
        Bill spend = bill(1, "u1", -1, 1, "2025-03-01 10:00:00");
        spend.assetid = 11;
        store({spend, bill(2, "u1", -1, 0, "2025-03-02 10:00:00"), transfer, packed,
               bill(5, "u1", 3, 1, "2025-03-05 10:00:00", Bill::BAOXIAO), reimbursed,
               bill(7, "u1", 3, 2, "2025-03-07 10:00:00", Bill::BAOXIAO, 10, 5),
               bill(8, "", -1, 2, "2025-03-08 10:00:00", Bill::SPEND, 10, 5),
               bill(9, "u2", -1, 2, "2025-03-09 10:00:00")});

        QCOMPARE(idsOf(dao.listByAsset(QStringLiteral("u1"), 11)), QList<qint64>({3, 1}));
        QCOMPARE(idsOf(dao.listByAsset(QStringLiteral("u1"), 12)), QList<qint64>({3}));
        QCOMPARE(idsOf(dao.listByPackId(QStringLiteral("u1"), 77)), QList<qint64>({4}));
        // The last argument chooses between bills not yet reimbursed and those that are. Bill 7 is
        // not reimbursed either, but it is still pending and is left out of the list.
        QCOMPARE(idsOf(dao.loadBaoxiao(QStringLiteral("u1"), 3, false)), QList<qint64>({5}));
        QCOMPARE(idsOf(dao.loadBaoxiao(QStringLiteral("u1"), 3, true)), QList<qint64>({6}));
        // The user's and the logged-out bills waiting for upload, without categories.
        const QList<Bill> unSynced = dao.listUnSync(QStringLiteral("u1"));
        // Waiting for upload covers changes (status 2) and deletions (status 0), so bill 2 is
        // among them. Bill 8 has no user and goes along with u1's; bill 9 is u2's and does not.
        // Bills 7 and 8 name the stored category 5, so the check below shows that it was not read.
        QCOMPARE(idsOf(unSynced), QList<qint64>({8, 7, 4, 2}));
        for (const Bill &b : unSynced)
            QVERIFY(!b.category);
    }

    void lastBills()
    {
        // Freezes the clock at noon on 10 March, which puts one of the bills below, that of the
        // 11th, into the future.
        Clock::setNowMs(at("2025-03-10 12:00:00") * 1000);
        Category food = category(5, "餐饮", 3);
        Bill synced = bill(1, "u1", 3, 1, "2025-03-01 10:00:00", 0, 10, 5);
        synced.assetid = 21;
        Bill later = bill(2, "u1", 3, 1, "2025-03-11 10:00:00", 0, 10, 5);
        later.assetid = 22;
        Bill pending = bill(3, "u1", 3, 2, "2025-03-05 10:00:00", 0, 10, 5);
        pending.assetid = 23;
        store({later, pending});
        // The method answers with the account of the last bill, not with its id. The bill of 11
        // March lies after the current time and that of 5 March is pending, so neither counts and
        // the answer is -1. Once the synced bill of 1 March is there its account 21 is given,
        // although both others are newer.
        QCOMPARE(dao.findLastBillByCategory(QStringLiteral("u1"), food), qint64(-1));
        store({synced});
        QCOMPARE(dao.findLastBillByCategory(QStringLiteral("u1"), food), qint64(21));

        // The current book is the default book while nobody is logged in.
        const qint64 day = at("2025-03-02 00:00:00");
        store({bill(10, "u1", -1, 1, "2025-03-03 00:00:00"), bill(11, "u1", -1, 1, "2025-03-02 08:00:00"),
               bill(12, "u1", -1, 1, "2025-03-02 09:00:00"), bill(13, "u1", -1, 2, "2025-03-02 10:00:00")});
        // Bill 13 is later on that day but pending, and bill 10 falls on the next midnight, so 12
        // at 09:00 is the last one. A day without bills gives an empty optional.
        QCOMPARE(dao.findLastBillOfDay(QStringLiteral("u1"), day)->id, std::optional<qint64>(12));
        QVERIFY(!dao.findLastBillOfDay(QStringLiteral("u1"), at("2025-03-04 00:00:00")));
        Clock::setNowMs(std::nullopt);
    }

    // Bills waiting for upload keep their rows whenever a server list is stored.
    void pendingBillsSurviveServerLists_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("expected");
        // 1 synced, left out by the server; 2 edited and 3 deleted on the device; 4 synced and
        // changed on the server; 5 new; 6 synced and reimbursed.
        QTest::newRow("saveMonthBillList")
            << "month" << QStringList{"2:2:local", "3:0:local", "4:1:server", "5:1:server"};
        QTest::newRow("refreshBxList") << "bx"
                                       << QStringList{"2:2:local", "3:0:local", "4:1:server", "5:1:server",
                                                      "6:1:local"};
        QTest::newRow("saveAll") << "all" << QStringList{"1:1:local",  "2:2:local",  "3:0:local",
                                                         "4:1:server", "5:1:server", "6:1:local"};
        QTest::newRow("markBaoxiao") << "mark" << QStringList{"1:1:local",  "2:2:local",  "3:0:local",
                                                              "4:1:server", "5:1:server", "6:1:local"};
    }
    void pendingBillsSurviveServerLists()
    {
        QFETCH(QString, store);
        QFETCH(QStringList, expected);
        // The id doubles as the day of the month, so this works for ids of one digit.
        auto reimbursement = [](qint64 id, int status, const QString &remark) {
            return bill(id, "u1", 3, status, QStringLiteral("2025-03-0%1 10:00:00").arg(id), Bill::BAOXIAO, 10, 0,
                        remark);
        };
        Bill reimbursed = reimbursement(6, 1, "local");
        reimbursed.extra = BillExtra();
        reimbursed.extra->baoxiaoed = 1;
        // The local QString named store hides the method of that name, hence the explicit this.
        this->store({reimbursement(1, 1, "local"), reimbursement(2, 2, "local"), reimbursement(3, 0, "local"),
                     reimbursement(4, 1, "local"), reimbursed});
        // The server sends its own state for 2 and 3, which were changed on the device. Taking it
        // would lose the edit of 2 and bring back the deleted 3, so for these two the remark must
        // still read "local" afterwards.
        QList<Bill> server = {reimbursement(2, 1, "server"), reimbursement(3, 1, "server"),
                              reimbursement(4, 1, "server"), reimbursement(5, 1, "server")};
        DbError error;
        if (store == "month")
            QVERIFY(dao.saveMonthBillList(QStringLiteral("u1"), 3, server, month(2025, 3), std::nullopt, &error));
        else if (store == "bx")
            QVERIFY(dao.refreshBxList(QStringLiteral("u1"), 3, server, false, &error));
        else if (store == "all")
            QVERIFY(dao.saveAll(server, &error));
        else
            QVERIFY(dao.markBaoxiao(false, nullptr, server, {}, std::nullopt, &error));
        QVERIFY(!error);
        QCOMPARE(storedRows(), expected);
    }

    // A bill of a server list is in step with the server whatever status the list gives it;
    // one a row cannot hold is left out and the rest are stored.
    void serverListsStoreBillsAsSynced_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("saveMonthBillList") << "month";
        QTest::newRow("refreshBxList") << "bx";
        QTest::newRow("saveAll") << "all";
    }
    void serverListsStoreBillsAsSynced()
    {
        QFETCH(QString, store);
        // Covers a missing status, the values for deleted and pending, and a number outside the
        // three known ones. All of them are expected as 1 in the table.
        auto listed = [](qint64 id, std::optional<int> status) {
            Bill b =
                bill(id, "u1", 3, 1, QStringLiteral("2025-03-0%1 10:00:00").arg(id), Bill::BAOXIAO, 10, 0, "server");
            b.status = status;
            return b;
        };
        // A bill without a time or an id is skipped and the call still succeeds. A missing amount
        // is handled differently: there the whole list fails, as saveMonthBillListScope() shows.
        Bill noTime = listed(6, 1);
        noTime.time.reset();
        Bill noId = listed(7, 1);
        noId.id.reset();
        const QList<Bill> server{
            listed(1, std::nullopt), listed(2, 0), listed(3, 2), listed(4, 1), listed(5, 7), noTime, noId};
        DbError error;
        if (store == "month")
            QVERIFY(dao.saveMonthBillList(QStringLiteral("u1"), 3, server, month(2025, 3), std::nullopt, &error));
        else if (store == "bx")
            QVERIFY(dao.refreshBxList(QStringLiteral("u1"), 3, server, false, &error));
        else
            QVERIFY(dao.saveAll(server, &error));
        QVERIFY(!error);
        QCOMPARE(storedRows(), (QStringList{"1:1:server", "2:1:server", "3:1:server", "4:1:server", "5:1:server"}));

        // Listed, refreshed away and never uploaded, like any synced bill.
        const Book three = book(3);
        // The stored status decides what happens to the bills later. As synced bills they are
        // listed, are not offered for upload, and are removed by clearing the month. Had a pending
        // status been kept, the final clearing would leave those rows behind.
        QCOMPARE(dao.listByTime(QStringLiteral("u1"), BookFilter(&three), month(2025, 3), std::nullopt).size(), 5);
        QVERIFY(dao.listUnSync(QStringLiteral("u1")).isEmpty());
        QVERIFY(dao.clearMonthBillList(QStringLiteral("u1"), 3, month(2025, 3), std::nullopt));
        QVERIFY(storedRows().isEmpty());
    }

    // The month list replaces the book and user it was asked for, within the period.
    void saveMonthBillListScope()
    {
        seedPeriods();
        QVERIFY(dao.saveMonthBillList(QStringLiteral("u1"), -1, {bill(9, "u1", -1, 1, "2025-03-20 10:00:00")},
                                      month(2025, 3), std::nullopt));
        // Of the default book's March bills 301 and 303 made way for 9. 302 belongs to u2 and 304
        // to no user, so both stay, and the shared books are not touched.
        QCOMPARE(storedIds(), QList<qint64>({9, 101, 102, 103, 104, 105, 201, 202, 203, 302, 304}));
        // A replace that fails keeps what was there.
        Bill broken = bill(10, "u1", 3, 1, "2025-03-20 10:00:00");
        broken.money.reset(); // money may not be NULL
        DbError error;
        // Storing the list removes the synced bills of the period and writes the new ones. If the
        // removal were kept when a write fails, 101 and 103 would be missing from the list below,
        // so both steps must stand or fall together.
        QVERIFY(!dao.saveMonthBillList(QStringLiteral("u1"), 3, {broken}, month(2025, 3), std::nullopt, &error));
        QVERIFY(error);
        QCOMPARE(storedIds(), QList<qint64>({9, 101, 102, 103, 104, 105, 201, 202, 203, 302, 304}));
    }

    // The last second of a period is inside it, the next midnight outside.
    void clearingAPeriod_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<qint64>>("remaining");
        // Clearing a month spares what has not been uploaded: of book 3 the synced 101 and 103 go,
        // whoever wrote them, while the pending 102 and the deletion 105 stay. In the default book
        // u1's 301 and 303 go.
        QTest::newRow("clearMonthBillList, book 3")
            << "month3" << QList<qint64>{102, 104, 105, 201, 202, 203, 301, 302, 303, 304};
        QTest::newRow("clearMonthBillList, default book")
            << "month-1" << QList<qint64>{101, 102, 103, 104, 105, 201, 202, 203, 302, 304};
        // clearBook() goes by the user and not by the status: u1's 101, 102 and 105 are removed,
        // pending or not, and u2's 103 stays. These are the three rows that the call must report.
        QTest::newRow("clearBook") << "book3" << QList<qint64>{103, 104, 201, 202, 203, 301, 302, 303, 304};
        // The two kinds of book are cleared by different rules in one call: from book 7 both 201
        // and u2's 202 go, while from the default book only u1's 301 and 303 do. With a member
        // chosen, as in the next row, just 103 and 202 go.
        QTest::newRow("clear, books -1 and 7") << "clear" << QList<qint64>{101, 102, 103, 104, 105, 203, 302, 304};
        QTest::newRow("clear, member u2 of books 3 and 7")
            << "members" << QList<qint64>{101, 102, 104, 105, 201, 203, 301, 302, 303, 304};
    }
    void clearingAPeriod()
    {
        QFETCH(QString, operation);
        QFETCH(QList<qint64>, remaining);
        seedPeriods();
        const Book minusOne = book(-1);
        const Book three = book(3);
        const Book seven = book(7);
        BookFilter books;
        BookMemberFilter members;
        DbError error;
        if (operation == "month3") {
            QVERIFY(dao.clearMonthBillList(QStringLiteral("u1"), 3, month(2025, 3), std::nullopt, &error));
        } else if (operation == "month-1") {
            QVERIFY(dao.clearMonthBillList(QStringLiteral("u1"), -1, month(2025, 3), std::nullopt, &error));
        } else if (operation == "book3") {
            QCOMPARE(
                dao.clearBook(QStringLiteral("u1"), 3, at("2025-03-01 00:00:00"), at("2025-03-31 23:59:59"), &error),
                3);
        } else if (operation == "clear") {
            books.addBook(&minusOne);
            books.addBook(&seven);
            // The members filter is still empty here, which means that no member is singled out.
            QVERIFY(dao.clear(QStringLiteral("u1"), month(2025, 3), books, members, &error));
        } else {
            books.addBook(&three);
            books.addBook(&seven);
            BookMember u2;
            u2.id = QStringLiteral("u2");
            members.addMember(&u2);
            QVERIFY(dao.clear(QStringLiteral("u1"), month(2025, 3), books, members, &error));
        }
        QVERIFY(!error);
        QCOMPARE(storedIds(), remaining);
    }

    // The last second of a period belongs to it, in the default book and in a shared one, and
    // by a book's own period setting: listed, and cleared when synced; the next second is not.
    void lastSecondOfAPeriod_data()
    {
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("last"); // the period's last second
        QTest::addColumn<QString>("next"); // the first second of the next period
        // The number is written with LL because QtTest checks the type of each value against its
        // column while the table is filled; a plain int would not match a qint64 column.
        QTest::newRow("default book") << -1LL << QString() << "2025-03-31 23:59:59"
                                      << "2025-04-01 00:00:00";
        QTest::newRow("shared book") << 7LL << QString() << "2025-03-31 23:59:59"
                                     << "2025-04-01 00:00:00";
        QTest::newRow("shared book, month from the 10th") << 7LL << "m10"
                                                          << "2025-04-09 23:59:59"
                                                          << "2025-04-10 00:00:00";
    }
    void lastSecondOfAPeriod()
    {
        QFETCH(qint64, bookId);
        QFETCH(QString, range);
        QFETCH(QString, last);
        QFETCH(QString, next);
        // The same second in three states and the following second: 1 synced, 2 pending, 3
        // deleted, 4 synced but in the next period. Listing should give 1 and 2, and clearing
        // should remove 1 alone.
        store({bill(1, "u1", bookId, 1, last), bill(2, "u1", bookId, 2, last), bill(3, "u1", bookId, 0, last),
               bill(4, "u1", bookId, 1, next)});
        const Book chosen = book(bookId, range);
        DbError error;
        QList<qint64> listed =
            idsOf(dao.listByTime(QStringLiteral("u1"), BookFilter(&chosen), month(2025, 3), chosen.config, {}, &error));
        // Sorted because both bills carry the same second and their order is not the subject here.
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, QList<qint64>({1, 2}));
        QVERIFY(dao.clearMonthBillList(QStringLiteral("u1"), bookId, month(2025, 3), chosen.config, &error));
        QVERIFY(!error);
        QCOMPARE(storedIds(), QList<qint64>({2, 3, 4}));
    }

    // A reimbursement list from the server that cannot be stored leaves the stored one as it was.
    void aFailedReimbursementRefreshKeepsTheList()
    {
        store({bill(1, "u1", 3, 1, "2025-03-01 10:00:00", Bill::BAOXIAO)});
        Bill broken = bill(2, "u1", 3, 1, "2025-03-02 10:00:00", Bill::BAOXIAO);
        broken.money.reset(); // money may not be NULL
        DbError error;
        // The refresh replaces the synced open reimbursements of the book, so bill 1 would be
        // removed before bill 2 is written. The failing write has to undo that removal.
        QVERIFY(!dao.refreshBxList(QStringLiteral("u1"), 3, {broken}, false, &error));
        QVERIFY(error);
        QCOMPARE(storedIds(), QList<qint64>({1}));
    }

    // A row is confirmed only in the list it went up in, and only while it is the version
    // that was sent; every other id of the answer leaves its row alone.
    void saveSyncResult_data()
    {
        QTest::addColumn<int>("storedStatus");
        QTest::addColumn<int>("storedUpdate");
        QTest::addColumn<double>("storedMoney"); // 10 as sent
        QTest::addColumn<QString>("sentAs");     // change, deletion or none
        QTest::addColumn<QString>("named");      // new, update or del
        QTest::addColumn<int>("expected");       // the status after, -1 gone
        // Each row sets up the stored state, how the bill was sent, and which list of the answer
        // names it. Bill 1 was sent with update time 100 and amount 10, so the first three rows
        // hold exactly the version sent and are settled: two become synced and the deletion
        // removes the row.
        QTest::newRow("new") << 2 << 100 << 10.0 << "change"
                             << "new" << 1;
        QTest::newRow("updated") << 2 << 100 << 10.0 << "change"
                                 << "update" << 1;
        QTest::newRow("deleted") << 0 << 100 << 10.0 << "deletion"
                                 << "del" << -1;
        QTest::newRow("edited after sending") << 2 << 150 << 10.0 << "change"
                                              << "update" << 2;
        // The update time counts in seconds, so an edit within the second of sending leaves it at
        // 100. Only the amount, 12.5 against 10, tells the versions apart; comparing times alone
        // would mark the edit as uploaded and it would be lost to the server.
        QTest::newRow("edited in the second it was sent") << 2 << 100 << 12.5 << "change"
                                                          << "update" << 2;
        QTest::newRow("deleted after sending") << 0 << 100 << 10.0 << "change"
                                               << "new" << 0;
        QTest::newRow("not sent") << 2 << 100 << 10.0 << "none"
                                  << "new" << 2;
        QTest::newRow("pending, not sent, named deleted") << 2 << 150 << 10.0 << "none"
                                                          << "del" << 2;
        // The row is synced and named as deleted, but this upload did not carry it, so it must
        // stay. An answer settles only what was sent with it.
        QTest::newRow("synced, not sent, named deleted") << 1 << 100 << 10.0 << "none"
                                                         << "del" << 1;
        QTest::newRow("a change named deleted") << 2 << 100 << 10.0 << "change"
                                                << "del" << 2;
        QTest::newRow("a deletion named new") << 0 << 100 << 10.0 << "deletion"
                                              << "new" << 0;
        QTest::newRow("a deletion named updated") << 0 << 100 << 10.0 << "deletion"
                                                  << "update" << 0;
        QTest::newRow("a deletion changed since it was sent") << 2 << 150 << 10.0 << "deletion"
                                                              << "del" << 2;
    }
    void saveSyncResult()
    {
        QFETCH(int, storedStatus);
        QFETCH(int, storedUpdate);
        QFETCH(double, storedMoney);
        QFETCH(QString, sentAs);
        QFETCH(QString, named);
        QFETCH(int, expected);
        // The stored row and the bill sent are built separately. The row takes its values from the
        // data, while the sent one below keeps the defaults of bill(), and a difference between
        // the two stands for an edit made while the upload was under way.
        Bill stored = bill(1, "u1", -1, storedStatus, "2025-03-01 10:00:00");
        stored.updatetime = storedUpdate;
        stored.money = storedMoney;
        Bill other = bill(2, "u1", -1, 2, "2025-03-02 10:00:00");
        store({stored, other});
        // Bill 2 is sent each time and named in no list of the answer, so it must remain pending
        // for the next upload.
        QList<Bill> changes{other};
        QList<Bill> deletions;
        if (sentAs == "change")
            changes.prepend(bill(1, "u1", -1, Bill::STATUS_PENDING, "2025-03-01 10:00:00"));
        else if (sentAs == "deletion")
            deletions.prepend(bill(1, "u1", -1, Bill::STATUS_DELETED, "2025-03-01 10:00:00"));
        SyncDataSet result;
        // An id without a row is passed over in every list.
        const QList<qint64> ids{1, 999};
        if (named == "new")
            result.newIds = ids;
        else if (named == "update")
            result.updateIds = ids;
        else
            result.delIds = ids;
        DbError error;
        QVERIFY(dao.saveSyncResult(result, SyncSet<Bill>(changes, deletions), &error));
        QVERIFY(!error);
        const auto after = dao.findById(1);
        // Two values outside the real statuses keep the outcomes apart: -1 for a row that is gone
        // and -2 for a row whose status is NULL.
        QCOMPARE(after ? after->status.value_or(-2) : -1, expected);
        QCOMPARE(dao.findById(2)->status, std::optional<int>(2)); // sent but not named

        // No answer at all is not an error, but it confirms nothing: the call succeeds and the
        // sent bill 2 is still pending.
        QVERIFY(dao.saveSyncResult(std::nullopt, SyncSet<Bill>(changes, deletions)));
        QCOMPARE(dao.findById(2)->status, std::optional<int>(2));
    }

    // A change that the answer names as kept back (another device's version stands) is
    // replaced by that version, or removed when the bill was deleted elsewhere, and the version
    // sent is kept aside; so is a deletion that a later edit elsewhere overrules (named with
    // the bill as it stands). Only while the row is still that version.
    void saveSyncResultKeepsReplacedVersions_data()
    {
        QTest::addColumn<int>("storedStatus");
        QTest::addColumn<int>("storedUpdate"); // 100 as sent
        QTest::addColumn<QString>("sentAs");   // change, deletion or none
        QTest::addColumn<bool>("deletedElsewhere");
        QTest::addColumn<QString>("expected"); // "status money" after, "-" gone
        QTest::addColumn<int>("reason");       // of the kept version; 0 none kept
        // In the first row the standing version takes the place of the local one, hence status 1
        // and amount 99, and the sent one is kept with reason 1. In the second the row goes and
        // the reason is 2. Where the row was edited since, or was not sent, it keeps its amount of
        // 10 and nothing is set aside.
        QTest::newRow("edited elsewhere") << 2 << 100 << "change" << false << "1 99" << 1;
        QTest::newRow("deleted elsewhere") << 2 << 100 << "change" << true << "-" << 2;
        QTest::newRow("edited elsewhere, edited here since") << 2 << 150 << "change" << false << "2 10" << 0;
        QTest::newRow("deleted elsewhere, edited here since") << 2 << 150 << "change" << true << "2 10" << 0;
        QTest::newRow("edited elsewhere, not sent") << 2 << 100 << "none" << false << "2 10" << 0;
        QTest::newRow("a deletion overruled by a later edit elsewhere")
            << 0 << 100 << "deletion" << false << "1 99" << 1;
        // Both sides deleted the bill, so no version is lost and none is kept. Being named as
        // deleted elsewhere does not confirm the deletion either: the row stays at status 0.
        QTest::newRow("a deletion named as deleted elsewhere") << 0 << 100 << "deletion" << true << "0 10" << 0;
    }
    void saveSyncResultKeepsReplacedVersions()
    {
        QFETCH(int, storedStatus);
        QFETCH(int, storedUpdate);
        QFETCH(QString, sentAs);
        QFETCH(bool, deletedElsewhere);
        QFETCH(QString, expected);
        QFETCH(int, reason);
        Clock::setNowMs(at("2025-03-10 12:00:00") * 1000);
        // A failed check returns from the test at once, so the clock is released by a guard and
        // not by a last line that might be skipped.
        const auto resetClock = qScopeGuard([] { Clock::setNowMs(std::nullopt); });
        Bill stored = bill(1, "u1", -1, storedStatus, "2025-03-01 10:00:00");
        stored.updatetime = storedUpdate;
        stored.remark = QStringLiteral("mine");
        store({stored});
        // Equal to the stored row except for the update time, which is set back to 100. With
        // storedUpdate 150 the two therefore differ, and the row counts as edited after sending.
        Bill sentBill = stored;
        sentBill.updatetime = 100;
        QList<Bill> changes;
        QList<Bill> deletions;
        if (sentAs == "change")
            changes << sentBill;
        else if (sentAs == "deletion")
            deletions << sentBill;
        SyncDataSet result;
        // The id is named as updated and as kept back at the same time. Being kept back has to
        // win: a plain confirmation would leave the local amount in place, giving "1 10" instead
        // of "1 99".
        result.updateIds = QList<qint64>{1};
        if (deletedElsewhere) {
            result.keptDelIds = {1};
        } else {
            Bill standing = bill(1, "u1", -1, Bill::STATUS_SYNCED, "2025-03-01 10:00:00");
            standing.money = 99;
            standing.updatetime = 200;
            standing.remark = QStringLiteral("theirs");
            result.keptBills = {standing};
        }
        DbError error;
        QList<ReplacedBill> replaced;
        QVERIFY(dao.saveSyncResult(result, SyncSet<Bill>(changes, deletions), &error, &replaced));
        QVERIFY(!error);
        const auto after = dao.findById(1);
        QCOMPARE(after ? QStringLiteral("%1 %2").arg(*after->status).arg(*after->money) : QStringLiteral("-"),
                 expected);
        // The version kept is looked for in the table, and the list handed back through the last
        // argument must have the same length, so that what a caller is told agrees with what was
        // stored.
        const QList<ReplacedBill> kept = ReplacedBillDao().listRecent(QStringLiteral("u1"), Clock::nowSeconds());
        QCOMPARE(kept.size(), reason ? 1 : 0);
        QCOMPARE(replaced.size(), kept.size());
        if (reason) {
            QCOMPARE(kept.at(0).reason, reason);
            QCOMPARE(kept.at(0).billId, 1);
            QCOMPARE(kept.at(0).replacedAt, Clock::nowSeconds());
            // Compared as database rows, so each stored column of the version sent must have
            // survived, not just its remark.
            QCOMPARE(kept.at(0).bill.toDbRow(), sentBill.toDbRow());
        }
    }

    // What another device's change took from this device without its upload (its change
    // deleted unseen, its deletion undone by a later edit) is kept aside; the row of a bill
    // deleted elsewhere goes while it is in step with the server and no newer than the version
    // lost. A bill that this upload carried is its answer's to settle.
    void saveSyncResultKeepsWhatOtherDevicesReplaced_data()
    {
        QTest::addColumn<int>("storedStatus"); // -1 no row
        QTest::addColumn<int>("storedUpdate"); // 100: the version lost
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("sent");        // this upload carried the bill as a change
        QTest::addColumn<QString>("expected"); // "status updatetime" after, "-" gone
        QTest::addColumn<bool>("kept");
        // Here the version lost has update time 100. A synced row with 100 goes and the version is
        // kept. A row that is pending, deleted or newer (150) stands for something the other
        // device did not see, so it is left alone and nothing is kept.
        QTest::newRow("deleted elsewhere") << 1 << 100 << 2 << false << "-" << true;
        QTest::newRow("deleted elsewhere, no row here") << -1 << 0 << 2 << false << "-" << true;
        QTest::newRow("deleted elsewhere, changed here since") << 2 << 150 << 2 << false << "2 150" << false;
        QTest::newRow("deleted elsewhere, deleted here since") << 0 << 100 << 2 << false << "0 100" << false;
        QTest::newRow("deleted elsewhere, a newer version here") << 1 << 150 << 2 << false << "1 150" << false;
        // The upload's own answer confirms the bill, so it ends as synced with its time unchanged,
        // and the notice about it is passed over.
        QTest::newRow("deleted elsewhere, carried by this upload") << 2 << 100 << 2 << true << "1 100" << false;
        // For an undone deletion the lost version is kept whether or not the bill has a row here.
        // The row itself is neither created nor changed, as "-" here and "1 200" in the next line
        // show.
        QTest::newRow("a deletion undone elsewhere") << -1 << 0 << 1 << false << "-" << true;
        QTest::newRow("a deletion undone elsewhere, the bill back here") << 1 << 200 << 1 << false << "1 200" << true;
    }
    void saveSyncResultKeepsWhatOtherDevicesReplaced()
    {
        QFETCH(int, storedStatus);
        QFETCH(int, storedUpdate);
        QFETCH(int, reason);
        QFETCH(bool, sent);
        QFETCH(QString, expected);
        QFETCH(bool, kept);
        Clock::setNowMs(at("2025-03-10 12:00:00") * 1000);
        const auto resetClock = qScopeGuard([] { Clock::setNowMs(std::nullopt); });
        // -1 means that no row is stored. It is raised to 0 only so that the bill can be built;
        // the check below then does not store it.
        Bill stored = bill(1, "u1", -1, std::max(storedStatus, 0), "2025-03-01 10:00:00");
        stored.updatetime = storedUpdate;
        if (storedStatus >= 0)
            store({stored});
        Bill lost = bill(1, "u1", -1, Bill::STATUS_SYNCED, "2025-03-01 10:00:00");
        lost.updatetime = 100;
        lost.remark = QStringLiteral("lost");
        SyncDataSet result;
        // The notice carries no time of its own. The test expects the frozen current time on the
        // version kept, so saving the result has to stamp it.
        ReplacedBill notice;
        notice.billId = 1;
        notice.userId = QStringLiteral("u1");
        notice.reason = reason;
        notice.bill = lost;
        result.replacedElsewhere = {notice};
        QList<Bill> changes;
        if (sent) {
            changes << stored;
            result.updateIds = QList<qint64>{1};
        }
        DbError error;
        QList<ReplacedBill> replaced;
        QVERIFY(dao.saveSyncResult(result, SyncSet<Bill>(changes, {}), &error, &replaced));
        QVERIFY(!error);
        const auto after = dao.findById(1);
        QCOMPARE(after ? QStringLiteral("%1 %2").arg(*after->status).arg(*after->updatetime) : QStringLiteral("-"),
                 expected);
        const QList<ReplacedBill> keptNow = ReplacedBillDao().listRecent(QStringLiteral("u1"), Clock::nowSeconds());
        QCOMPARE(keptNow.size(), kept ? 1 : 0);
        QCOMPARE(replaced.size(), keptNow.size());
        if (kept) {
            QCOMPARE(keptNow.at(0).reason, reason);
            QCOMPARE(keptNow.at(0).replacedAt, Clock::nowSeconds());
            QCOMPARE(keptNow.at(0).bill.remark, QStringLiteral("lost"));
        }
    }

    // Replaced versions are kept for 30 days, one per bill, for the user and for no user.
    void replacedVersionsAreKeptThirtyDays()
    {
        const qint64 now = at("2025-03-31 12:00:00");
        auto version = [&](qint64 id, const QString &user, qint64 replacedAt, const QString &remark) {
            ReplacedBill out;
            out.billId = id;
            out.userId = user;
            out.replacedAt = replacedAt;
            out.bill = bill(id, user, -1, 2, "2025-03-01 10:00:00");
            out.bill.remark = remark;
            return out;
        };
        const ReplacedBillDao replaced;
        // 30 days are 30 * 86400 = 2,592,000 seconds. A version exactly that old is still kept,
        // and one second more is too old, so bills 1 and 2 sit on the two sides of the limit.
        QVERIFY(replaced.keep({version(1, "u1", now - 30 * 86400, "oldest kept"),
                               version(2, "u1", now - 30 * 86400 - 1, "too old"),
                               version(3, "", now - 10, "logged out"), version(4, "u2", now, "another user")},
                              now));
        // Two versions of one bill in the same call: the later one replaces the earlier, so
        // "second" is listed and "first" is not.
        QVERIFY(replaced.keep({version(5, "u1", now - 5, "first"), version(5, "u1", now, "second")}, now));
        QStringList listed;
        for (const ReplacedBill &kept : replaced.listRecent(QStringLiteral("u1"), now))
            listed << kept.bill.remark.value_or(QString());
        QCOMPARE(listed, (QStringList{"second", "logged out", "oldest kept"}));
        QCOMPARE(replaced.countRecent(QStringLiteral("u1"), now), 3);
        // A day later the oldest is gone from the table.
        QCOMPARE(replaced.listRecent(QStringLiteral("u1"), now + 86400).size(), 2);
        // Left are bills 3 and 5 and the version of u2's bill 4, which the user's own listing does
        // not show but the count over the whole table includes. Bill 1 has passed its 30 days by
        // then.
        QCOMPARE(replaced.count(), 3);
    }

    // The keyword is matched literally in remarks, as an amount and in category names.
    void search_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("days"); // "first,last" or empty for all dates
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("type"); // -1 all
        QTest::addColumn<QList<qint64>>("expected");
        // Bill 2 with "500元" would match if the percent sign were a wildcard. Bills 9 and 10 hold
        // the same text but belong to another book and another user.
        QTest::newRow("percent sign") << "50%" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{1};
        QTest::newRow("apostrophe") << "it's" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{3};
        QTest::newRow("underscore") << "_" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{7};
        // No remark holds this text; bills 6, 4 and 3 are found by their amount of 12.5, the
        // newest first.
        QTest::newRow("money") << "12.5" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{6, 4, 3};
        // Both bills are found by a 0 in their remarks, "50%" and "500元". Amounts such as 30 and
        // 40 do not count as matches.
        QTest::newRow("zero adds no money test") << "0" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{2, 1};
        // Found through the default book's category 9. Bill 5 has the word in its remark and the
        // same category but is deleted, and category 10 of the same name belongs to book 3.
        QTest::newRow("category name, never status 0") << "餐饮" << QString() << -1.0 << -1.0 << -1 << QList<qint64>{4};
        QTest::newRow("range end included") << "12.5"
                                            << "2025-03-31,2025-03-31" << -1.0 << -1.0 << -1 << QList<qint64>{6};
        // The keyword alone would find 1 and 2; the range from 35 to 45 leaves the amount 40 and
        // drops 30.
        QTest::newRow("money range") << "0" << QString() << 35.0 << 45.0 << -1 << QList<qint64>{2};
        QTest::newRow("single type") << "12.5" << QString() << -1.0 << -1.0 << 1 << QList<qint64>{3};
        // An empty keyword finds nothing, although as a pattern it would match any remark.
        QTest::newRow("empty keyword") << QString() << QString() << -1.0 << -1.0 << -1 << QList<qint64>{};
    }
    void search()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, days);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, type);
        QFETCH(QList<qint64>, expected);
        QVERIFY(CategoryDao().saveAll({category(9, "餐饮"), category(10, "餐饮", 3)}));
        store({bill(1, "u1", -1, 1, "2025-03-01 10:00:00", 0, 30, 0, "花了50%"),
               bill(2, "u1", -1, 1, "2025-03-02 10:00:00", 0, 40, 0, "500元"),
               bill(3, "u1", -1, 1, "2025-03-03 10:00:00", 1, 12.5, 0, "it's ok"),
               bill(4, "u1", -1, 1, "2025-03-04 10:00:00", 0, 12.5, 9, "午饭"),
               bill(5, "u1", -1, 0, "2025-03-05 10:00:00", 0, 5, 9, "餐饮费"),
               bill(6, "u1", -1, 2, "2025-03-31 23:59:59", 0, 12.5, 0, "x"),
               bill(7, "u1", -1, 1, "2025-03-07 10:00:00", 0, 1, 0, "x_y"),
               bill(8, "u1", -1, 1, "2025-03-08 10:00:00", 0, 1, 0, "xay"),
               bill(9, "u1", 3, 1, "2025-03-09 10:00:00", 0, 12.5, 10, "it's 50%"),
               bill(10, "u2", -1, 1, "2025-03-10 10:00:00", 0, 12.5, 9, "it's 50%")});
        // Left as built, the filter covers all dates; it is narrowed only when the row names days.
        DateFilter date;
        if (!days.isEmpty())
            date.setTimeRangeFilter(QDate::fromString(days.section(u',', 0, 0), Qt::ISODate),
                                    QDate::fromString(days.section(u',', 1, 1), Qt::ISODate), false);
        TypesFilter types(true);
        // Adding -1 stands for all types, so the rows that do not care about the type pass it
        // through the same call.
        types.add(type);
        const Book minusOne = book(-1);
        DbError error;
        QCOMPARE(idsOf(dao.search(QStringLiteral("u1"), keyword, date, MoneyFilter(min, max), types,
                                  BookFilter(&minusOne), &error)),
                 expected);
        QVERIFY(!error);
    }

    // The remark index only narrows the bills whose remarks are compared: the search finds
    // exactly what comparing every remark of the book finds (letters of another alphabet in
    // another case are no match, "%", "_", "/" and quotes are plain characters, nothing of the
    // keyword is read as an operator of the index), in the same order, also after remarks
    // changed, bills went and an older file gained the index. Keywords of fewer than three
    // characters (code points, not halves of a pair) compare every remark.
    void searchByTheRemarkIndexFindsWhatAScanFinds_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("change"); // "edit", "delete", "upgrade" or none
        QTest::addColumn<QList<qint64>>("expected");
        const QList<qint64> none;
        QTest::newRow("chinese") << "星巴克" << QString() << QList<qint64>{1};
        // The edit takes the word out of bill 1 and puts it into bill 13. An index that kept the
        // old remark would still offer 1, and one that missed the new remark would not offer 13.
        QTest::newRow("chinese, remarks edited") << "星巴克"
                                                 << "edit" << QList<qint64>{13};
        QTest::newRow("chinese, bill deleted") << "星巴克"
                                               << "delete" << none;
        QTest::newRow("chinese, older file upgraded") << "星巴克"
                                                      << "upgrade" << QList<qint64>{1};
        QTest::newRow("two characters") << "咖啡" << QString() << QList<qint64>{2, 1};
        QTest::newRow("long keyword") << "瑞幸咖啡 Latte" << QString() << QList<qint64>{2};
        // Bill 18 has an empty remark and is found through its category "Latte Bar"; it comes
        // first as the bill of 20 March. Bills 3 and 2 share a second, so the higher id leads.
        QTest::newRow("lower case finds any case, and a category") << "latte" << QString() << QList<qint64>{18, 3, 2};
        QTest::newRow("mixed case") << "LaTtE" << QString() << QList<qint64>{18, 3, 2};
        QTest::newRow("mixed case, remarks edited") << "LaTtE"
                                                    << "edit" << QList<qint64>{18, 2};
        QTest::newRow("mixed case, bill deleted") << "LaTtE"
                                                  << "delete" << QList<qint64>{18, 2};
        QTest::newRow("mixed case, older file upgraded") << "LaTtE"
                                                         << "upgrade" << QList<qint64>{18, 3, 2};
        // SQLite's LIKE folds the case of ASCII letters only. "Café" therefore matches through its
        // C, while the É of "CAFÉ NOIR" is a different character from é, and bill 5 is not found.
        QTest::newRow("accented letter only in its own case") << "café" << QString() << QList<qint64>{4};
        QTest::newRow("accented capital") << "CAFÉ" << QString() << QList<qint64>{5};
        QTest::newRow("accented, older file upgraded") << "café"
                                                       << "upgrade" << QList<qint64>{4};
        QTest::newRow("percent sign") << "50%" << QString() << QList<qint64>{6};
        QTest::newRow("percent sign, two characters") << "0%" << QString() << QList<qint64>{6};
        QTest::newRow("only percent signs") << "%%%" << QString() << none;
        // Bill 9 with "xaybz" is the counterpart: it would be found if the underscore stood for
        // any character.
        QTest::newRow("underscore") << "x_y" << QString() << QList<qint64>{8};
        QTest::newRow("underscores around") << "_y_" << QString() << QList<qint64>{8};
        QTest::newRow("underscore alone") << "_" << QString() << QList<qint64>{8};
        QTest::newRow("escape character") << "a/b" << QString() << QList<qint64>{11};
        QTest::newRow("escape characters around") << "/b/" << QString() << QList<qint64>{11};
        QTest::newRow("quoted word") << "\"hi\"" << QString() << QList<qint64>{10};
        // The keyword contains a quotation mark and a word that the index's query language reads
        // as an operator. It has to reach the index as plain text, or the query would fail or find
        // other bills.
        QTest::newRow("quote and operator") << "\" OR " << QString() << QList<qint64>{10};
        QTest::newRow("unbalanced quote") << "hi\" OR NOT" << QString() << QList<qint64>{10};
        QTest::newRow("apostrophe") << "it's" << QString() << QList<qint64>{14};
        QTest::newRow("operators of the index") << "OR NEAR(x) *" << QString() << QList<qint64>{19};
        QTest::newRow("star") << "*" << QString() << QList<qint64>{19};
        // Two characters here are four UTF-16 units. Counted by units the keyword would seem long
        // enough for the index, which works on three characters; counted by code points it is too
        // short and the remarks have to be compared.
        QTest::newRow("two characters outside the basic plane") << "😀😀" << QString() << QList<qint64>{12};
        QTest::newRow("three characters outside the basic plane") << "😀😀😀" << QString() << QList<qint64>{12};
        QTest::newRow("mixed with one outside the basic plane") << "😀 p" << QString() << QList<qint64>{12};
        QTest::newRow("category name") << "Bar" << QString() << QList<qint64>{18};
        QTest::newRow("nothing holds it") << "nothing here" << QString() << none;
        QTest::newRow("written after the index was brought up to date")
            << "星巴克" << "edit, unfolded" << QList<qint64>{13};
        QTest::newRow("deleted after the index was brought up to date")
            << "LaTtE" << "delete, unfolded" << QList<qint64>{18, 2};
    }
    void searchByTheRemarkIndexFindsWhatAScanFinds()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, change);
        QFETCH(QList<qint64>, expected);
        QVERIFY(CategoryDao().saveAll({category(9, "Latte Bar")}));
        auto remarked = [](qint64 id, const QString &remark, const QString &day = QStringLiteral("2025-03-10")) {
            return bill(id, "u1", -1, 1, day + QStringLiteral(" 10:00:00"), 0, 10, 0, remark);
        };
        // Holds the keyword nowhere but in its category, so it is reached only if the search looks
        // at category names besides the index.
        Bill fromCategory = remarked(18, QString(), QStringLiteral("2025-03-20"));
        fromCategory.cateid = 9;
        Bill noRemark = remarked(20, QString());
        noRemark.remark = std::nullopt;
        // Bills 1 to 3 in one second: the highest id first.
        store({remarked(1, "星巴克咖啡"),
               remarked(2, "瑞幸咖啡 Latte"),
               remarked(3, "LATTE art"),
               remarked(4, "Café au lait"),
               remarked(5, "CAFÉ NOIR"),
               remarked(6, "花了50%"),
               remarked(7, "50元"),
               remarked(8, "x_y_z"),
               remarked(9, "xaybz"),
               remarked(10, "say \"hi\" OR NOT"),
               remarked(11, "a/b/c"),
               remarked(12, "😀😀😀 party"),
               remarked(13, "午饭", "2025-03-05"),
               remarked(14, "it's ok"),
               bill(15, "u1", -1, 0, "2025-03-10 10:00:00", 0, 10, 0, "星巴克"),
               bill(16, "u2", -1, 1, "2025-03-10 10:00:00", 0, 10, 0, "星巴克 latte"),
               bill(17, "u1", 3, 1, "2025-03-10 10:00:00", 0, 10, 0, "星巴克 latte"),
               fromCategory,
               remarked(19, "AND OR NEAR(x) * end", "2025-03-01"),
               noRemark});
        // The index is filled before the change, so that the change meets existing entries and not
        // an empty index.
        QVERIFY(dao.foldRemarkIndex());
        if (change.startsWith(QLatin1String("edit"))) {
            // The three edits go through three different ways of writing: a whole update, an
            // update of single fields and a bulk save. Each of them has to leave a note for the
            // index.
            Bill edited = remarked(1, "Luckin");
            QVERIFY(dao.update(edited));
            QVERIFY(dao.updateFields(3, JsonMap{{"remark", "flat white"}}));
            QVERIFY(dao.saveAll({remarked(13, "午饭 星巴克", "2025-03-05")}));
        } else if (change.startsWith(QLatin1String("delete"))) {
            QVERIFY(dao.deleteById(1));
            QVERIFY(dao.deleteById(3));
        } else if (change == "upgrade") {
            // A file of the version before the index, reopened.
            QSqlQuery q(DBProvider::database());
            for (const char *sql :
                 {"DROP TABLE bill_remark_fts", "DROP TABLE bill_remark_pending",
                  "DROP TRIGGER bill_remark_pending_insert", "DROP TRIGGER bill_remark_pending_update",
                  "DROP TRIGGER bill_remark_pending_delete", "PRAGMA user_version = 315"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
            // The query is released before the connection is reset, since an SQLite database
            // cannot be closed properly while a statement on it is still open. The next call to
            // database() opens the file again and so runs the upgrade.
            q = QSqlQuery();
            DBProvider::resetForTests();
            QVERIFY(DBProvider::database().isOpen());
            // 20 bills less the three without an entry: 13 has a remark of two characters, 18 an
            // empty one and 20 none. The deleted 15 and those of other users and books are in the
            // index; the search sorts them out afterwards.
            QCOMPARE(indexedRows().size(), 17);
        }

        // The changed bills wait for the index or are in it again.
        if (!change.endsWith(QLatin1String("unfolded")))
            QVERIFY(dao.foldRemarkIndex());
        const Book minusOne = book(-1);
        DbError indexedError;
        const QList<Bill> indexed = dao.search(QStringLiteral("u1"), keyword, DateFilter(), MoneyFilter(),
                                               TypesFilter(), BookFilter(&minusOne), &indexedError);
        QVERIFY(!indexedError);
        DbError scanError;
        // The same search with the index left aside. Comparing the two shows whether the index
        // lost or added a bill, and the fixed list after it guards against both being wrong in the
        // same way.
        const QList<Bill> scanned =
            dao.search(QStringLiteral("u1"), keyword, DateFilter(), MoneyFilter(), TypesFilter(), BookFilter(&minusOne),
                       &scanError, BillDao::RemarkLookup::Scan);
        QVERIFY(!scanError);
        QCOMPARE(idsOf(indexed), idsOf(scanned));
        QCOMPARE(idsOf(indexed), expected);
    }

    // Any text is a keyword: a null character is one character like the others (in the keyword,
    // in remarks and in category names), and a keyword longer than a LIKE pattern may be finds
    // the remarks holding it, with or without the remark index.
    void searchTakesAnyKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("expected");
        const QChar nul(u'\0');
        const QList<qint64> none;
        // The null stands in the middle, so a comparison that stopped there would see only "abc"
        // and also find bill 1.
        QTest::newRow("null inside") << (QStringLiteral("abc") + nul + u'B') << QList<qint64>{3, 2};
        QTest::newRow("null alone") << QString(nul) << QList<qint64>{6, 3, 2};
        QTest::newRow("null first") << (nul + QStringLiteral("b")) << QList<qint64>{3, 2};
        QTest::newRow("null last") << (QStringLiteral("abc") + nul) << QList<qint64>{3, 2};
        QTest::newRow("null, letters of either case")
            << (QStringLiteral("ABC") + nul + QStringLiteral("bZ")) << QList<qint64>{2};
        // If the text were cut at the null, or the signs before it read as wildcards, bills would
        // be found. Taken literally, no remark holds it.
        QTest::newRow("null and LIKE characters") << (QStringLiteral("%_") + nul) << none;
        QTest::newRow("null in a category's name")
            << (QStringLiteral("n") + nul + QStringLiteral("u")) << QList<qint64>{6};
        QTest::newRow("null in a text no name holds") << (QStringLiteral("n") + nul + QStringLiteral("x")) << none;
        QTest::newRow("text before a null in remarks") << "abc" << QList<qint64>{3, 2, 1};
        QTest::newRow("60,000 Chinese characters") << QString(60000, u'长') << QList<qint64>{4};
        QTest::newRow("60,000 letters") << QString(60000, u'a') << QList<qint64>{5};
        QTest::newRow("60,000 letters, other case") << QString(60000, u'A') << QList<qint64>{5};
        QTest::newRow("longer than every remark") << QString(60001, u'长') << none;
        QTest::newRow("60,000 characters and a null") << (QString(59999, u'a') + nul) << none;
        // SQLite limits a LIKE pattern to 50,000 bytes by default. The character takes three bytes
        // in UTF-8, so 16,666 of them and the two percent signs around them make exactly 50,000.
        // One more gives 50,003, and the search has to compare in another way.
        QTest::newRow("longest pattern LIKE takes") << QString(16666, u'长') << QList<qint64>{4};
        QTest::newRow("one character longer") << QString(16667, u'长') << QList<qint64>{4};
        // Each percent sign needs an escape character in front of it, so 30,000 of them become
        // 60,000 bytes. The length has to be judged after escaping: the keyword itself would still
        // fit.
        QTest::newRow("escaped characters past the limit") << QString(30000, u'%') << QList<qint64>{7};
    }
    void searchTakesAnyKeyword()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, expected);
        const QChar nul(u'\0');
        QVERIFY(CategoryDao().saveAll({category(9, QStringLiteral("n") + nul + QStringLiteral("ull"))}));
        auto remarked = [](qint64 id, const QString &remark) {
            // The day follows from the id, 11 to 17 March, so the expected lists run from the
            // highest id down.
            return bill(id, "u1", -1, 1, QStringLiteral("2025-03-%1 10:00:00").arg(10 + id), 0, 10, 0, remark);
        };
        Bill fromCategory = remarked(6, QStringLiteral("其他"));
        fromCategory.cateid = 9;
        // The long remarks have other characters around the repeated one, so the keyword has to be
        // found inside them and is not equal to the whole remark. That also leaves exactly 60,000
        // repeats, one fewer than the row that must find nothing.
        store({remarked(1, "1abc"), remarked(2, QStringLiteral("xabc") + nul + QStringLiteral("Bz")),
               remarked(3, QStringLiteral("ABC") + nul + u'b'), remarked(4, u'<' + QString(60000, u'长') + u'>'),
               remarked(5, u'x' + QString(60000, u'a')), fromCategory,
               remarked(7, u'(' + QString(30000, u'%') + u')')});
        QVERIFY(dao.foldRemarkIndex());
        const Book minusOne = book(-1);
        for (const BillDao::RemarkLookup lookup : {BillDao::RemarkLookup::Indexed, BillDao::RemarkLookup::Scan}) {
            DbError error;
            const QList<Bill> found = dao.search(QStringLiteral("u1"), keyword, DateFilter(), MoneyFilter(),
                                                 TypesFilter(), BookFilter(&minusOne), &error, lookup);
            QVERIFY2(!error, qPrintable(error.message()));
            QCOMPARE(idsOf(found), expected);
        }
    }

    // Over all dates the bills the remark index names are looked up among the book's ids;
    // within a period the period's bills are walked. Either way the search finds what reading
    // every remark finds, in the book asked for only.
    void searchByTheRemarkIndexInBooksAndPeriods_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<QString>("period"); // first and last day, or none for all dates
        QTest::addColumn<QList<qint64>>("expected");
        // Bill 2 is pending and counts, bill 3 is deleted and does not. Bill 6 lies in the default
        // book too but is u2's, and bill 4 of 2023 shows that no period was applied.
        QTest::newRow("default book, all dates") << "星巴克" << qint64(-1) << QString() << QList<qint64>{2, 1, 4};
        QTest::newRow("default book, a period") << "星巴克" << qint64(-1) << "2025-03-01..2025-03-31"
                                                << QList<qint64>{2, 1};
        QTest::newRow("default book, a period without one") << "星巴克" << qint64(-1) << "2025-02-01..2025-02-28"
                                                            << QList<qint64>{};
        // In a shared book the other member's bill 5 is found along with u1's 7.
        QTest::newRow("another book, all dates") << "星巴克" << qint64(3) << QString() << QList<qint64>{5, 7};
        QTest::newRow("another book, a period") << "星巴克" << qint64(3) << "2024-01-01..2024-12-31"
                                                << QList<qint64>{7};
        QTest::newRow("a category's name, all dates") << "Latte Bar" << qint64(3) << QString() << QList<qint64>{8};
        QTest::newRow("a category's name, a period") << "Latte Bar" << qint64(3) << "2025-03-01..2025-03-31"
                                                     << QList<qint64>{};
        // Bill 9 is stored after the fold, so at this point the index knows it only as a note. The
        // search has to look at noted bills as well, with and without a period.
        QTest::newRow("not yet in the index, all dates") << "luckin" << qint64(-1) << QString() << QList<qint64>{9};
        QTest::newRow("not yet in the index, a period") << "luckin" << qint64(-1) << "2025-03-01..2025-03-31"
                                                        << QList<qint64>{9};
    }
    void searchByTheRemarkIndexInBooksAndPeriods()
    {
        QFETCH(QString, keyword);
        QFETCH(qint64, bookId);
        QFETCH(QString, period);
        QFETCH(QList<qint64>, expected);
        QVERIFY(CategoryDao().saveAll({category(9, "Latte Bar", 3)}));
        Bill fromCategory = bill(8, "u1", 3, 1, "2024-06-01 09:00:00");
        fromCategory.cateid = 9;
        store({bill(1, "u1", -1, 1, "2025-03-10 10:00:00", 0, 10, 0, "星巴克咖啡"),
               bill(2, "u1", -1, 2, "2025-03-20 10:00:00", 0, 10, 0, "去星巴克"),
               bill(3, "u1", -1, 0, "2025-03-21 10:00:00", 0, 10, 0, "星巴克 deleted"),
               bill(4, "u1", -1, 1, "2023-01-02 10:00:00", 0, 10, 0, "星巴克 old"),
               bill(5, "u2", 3, 1, "2025-03-11 10:00:00", 0, 10, 0, "星巴克 member"),
               bill(6, "u2", -1, 1, "2025-03-11 10:00:00", 0, 10, 0, "星巴克 other user"),
               bill(7, "u1", 3, 1, "2024-05-01 10:00:00", 0, 10, 0, "book 星巴克"),
               fromCategory});
        QVERIFY(dao.foldRemarkIndex());
        // Written after the index was brought up to date.
        store({bill(9, "u1", -1, 1, "2025-03-12 10:00:00", 0, 10, 0, "Luckin")});

        DateFilter date;
        // The two days are both part of the period. Without a period the filter stays as built,
        // which takes the other way through the search.
        if (!period.isEmpty()) {
            const QStringList days = period.split(QStringLiteral(".."));
            date.setTimeRangeFilter(QDate::fromString(days[0], Qt::ISODate), QDate::fromString(days[1], Qt::ISODate),
                                    false);
        }
        const Book searched = book(bookId);
        DbError indexedError;
        const QList<Bill> indexed = dao.search(QStringLiteral("u1"), keyword, date, MoneyFilter(), TypesFilter(),
                                               BookFilter(&searched), &indexedError);
        QVERIFY(!indexedError);
        DbError scanError;
        const QList<Bill> scanned = dao.search(QStringLiteral("u1"), keyword, date, MoneyFilter(), TypesFilter(),
                                               BookFilter(&searched), &scanError, BillDao::RemarkLookup::Scan);
        QVERIFY(!scanError);
        QCOMPARE(idsOf(indexed), idsOf(scanned));
        QCOMPARE(idsOf(indexed), expected);
    }

    // Keywords of every length over a year and over all dates, among usual and odd bills
    // (transfers, refunds, other members and users, another currency, deleted and pending
    // rows, short and missing remarks, a bill not yet in the remark index): the search finds
    // what reading every remark finds. Keywords of one or two characters are compared in the
    // book-and-time index, longer ones looked up in the remark index first.
    void searchFindsWhatReadingEveryRemarkFinds_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<bool>("allDates"); // else the year 2025
        QTest::addColumn<QList<qint64>>("expected");
        // Adds two rows for one keyword, one for 2025 and one for all dates, named accordingly.
        // Bill 8 is dated on the last second of 2024, so in the default book it is the difference
        // between the two lists.
        const auto both = [](const char *name, const QString &keyword, qint64 bookId, const QList<qint64> &year,
                             const QList<qint64> &all) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 2025").arg(QLatin1String(name)))) << keyword << bookId << false
                                                                                        << year;
            QTest::newRow(qPrintable(QStringLiteral("%1, all dates").arg(QLatin1String(name))))
                << keyword << bookId << true << all;
        };
        // Bill 4 is another user's and 6 is deleted, so both are missing although their remarks
        // match. With each further character the list shrinks: 14 holds just 瑞, while 3 and 7 end
        // after 瑞幸.
        both("1 character", QStringLiteral("瑞"), -1, {16, 14, 7, 3, 2, 1}, {16, 14, 7, 3, 2, 1, 8});
        both("2 characters", QStringLiteral("瑞幸"), -1, {16, 7, 3, 2, 1}, {16, 7, 3, 2, 1, 8});
        both("3 characters", QStringLiteral("瑞幸咖"), -1, {16, 2, 1}, {16, 2, 1, 8});
        both("6 characters, either case", QStringLiteral("瑞幸咖啡 l"), -1, {16, 2, 1}, {16, 2, 1, 8});
        // The capital finds small letters too. Bill 9, whose remark is the single letter, sits on
        // the first second of 2025 and so belongs to the year.
        both("1 letter, either case", QStringLiteral("A"), -1, {16, 15, 10, 2, 1, 9}, {16, 15, 10, 2, 1, 9, 8});
        both("2 letters", QStringLiteral("la"), -1, {16, 15, 10, 2, 1}, {16, 15, 10, 2, 1, 8});
        both("1 character of a category's name", QStringLiteral("餐"), -1, {11}, {11});
        both("a percent sign", QStringLiteral("%"), -1, {12}, {12});
        both("an underscore", QStringLiteral("_"), -1, {15}, {15});
        // One keyword, two reasons: bill 12 has it in its remark "100%", bill 2 in its amount.
        both("an amount", QStringLiteral("100"), -1, {12, 2}, {12, 2});
        both("nothing holds it", QStringLiteral("咖x"), -1, {}, {});
        both("another book with a member", QStringLiteral("瑞幸"), 3, {20}, {20, 21});
        both("another book, 1 character", QStringLiteral("员"), 3, {20}, {20});
    }
    void searchFindsWhatReadingEveryRemarkFinds()
    {
        QFETCH(QString, keyword);
        QFETCH(qint64, bookId);
        QFETCH(bool, allDates);
        QFETCH(QList<qint64>, expected);
        QVERIFY(CategoryDao().saveAll({category(9, "餐饮")}));
        const auto at2025 = [](qint64 id, const QString &day, int type, double money, const QString &remark,
                               int status = Bill::STATUS_SYNCED, const QString &user = QStringLiteral("u1"),
                               qint64 book = -1) {
            // A plain day such as "2025-03-11" is 10 characters long and gets 10:00 added.
            // Anything longer already has a time and is used as it is, which the two bills at the
            // turn of the year need.
            return bill(id, user, book, status, day.size() > 10 ? day : day + QStringLiteral(" 10:00:00"), type, money,
                        0, remark);
        };
        Bill transfer = at2025(2, "2025-03-11", Bill::TRANSFER, 100, "瑞幸咖啡 LATTE 转账");
        transfer.assetid = -1;
        transfer.fromid = 11;
        transfer.targetid = 12;
        Bill otherCurrency = at2025(10, "2025-05-05", Bill::SPEND, 30, "拿铁 latte");
        CurrencyExtra usd;
        usd.ss = QStringLiteral("USD");
        usd.sv = 4.2;
        usd.ts = QStringLiteral("CNY");
        usd.tv = 30;
        otherCurrency.setCurrencyExtra(usd);
        Bill fromCategory = at2025(11, "2025-06-01", Bill::SPEND, 18, QString());
        fromCategory.cateid = 9;
        Bill noRemark = at2025(13, "2025-06-03", Bill::SPEND, 5, QString());
        noRemark.remark = std::nullopt;
        store({at2025(1, "2025-03-10", Bill::SPEND, 25, "瑞幸咖啡 latte"), transfer,
               at2025(3, "2025-03-12", Bill::REFUND, 25, "退款 瑞幸"),
               at2025(4, "2025-03-12", Bill::SPEND, 9, "瑞幸 其他用户", Bill::STATUS_SYNCED, QStringLiteral("u2")),
               at2025(6, "2025-03-13", Bill::SPEND, 25, "瑞幸咖啡 latte", Bill::STATUS_DELETED),
               at2025(7, "2025-03-14", Bill::INCOME, 3, "瑞幸", Bill::STATUS_PENDING),
               at2025(8, "2024-12-31 23:59:59", Bill::SPEND, 25, "瑞幸咖啡 latte old"),
               at2025(9, "2025-01-01 00:00:00", Bill::SPEND, 1, "A"), otherCurrency, fromCategory,
               at2025(12, "2025-06-02", Bill::SPEND, 7, "100%"), noRemark,
               at2025(14, "2025-06-04", Bill::SPEND, 4, "瑞"),
               at2025(15, "2025-06-05", Bill::SPEND, 6, "la_te", Bill::STATUS_PENDING),
               at2025(20, "2025-03-10", Bill::SPEND, 8, "瑞幸 成员", Bill::STATUS_SYNCED, QStringLiteral("u2"), 3),
               at2025(21, "2023-01-01", Bill::SPEND, 8, "瑞幸咖啡 latte", Bill::STATUS_SYNCED, QStringLiteral("u1"), 3)});
        // What is stored from here on is only noted. Bill 16 below is therefore found through the
        // pending notes, and it leads most of the lists as the newest bill.
        QVERIFY(dao.foldRemarkIndex());
        // Written after the index was brought up to date.
        store({at2025(16, "2025-07-01", Bill::SPEND, 25, "瑞幸咖啡 latte new")});

        DateFilter date;
        if (!allDates)
            date.setYearFilter(2025, false);
        const Book searched = book(bookId);
        DbError indexedError;
        const QList<Bill> indexed = dao.search(QStringLiteral("u1"), keyword, date, MoneyFilter(), TypesFilter(),
                                               BookFilter(&searched), &indexedError);
        QVERIFY2(!indexedError, qPrintable(indexedError.message()));
        DbError scanError;
        const QList<Bill> scanned = dao.search(QStringLiteral("u1"), keyword, date, MoneyFilter(), TypesFilter(),
                                               BookFilter(&searched), &scanError, BillDao::RemarkLookup::Scan);
        QVERIFY(!scanError);
        QCOMPARE(idsOf(indexed), idsOf(scanned));
        QCOMPARE(idsOf(indexed), expected);
        // Whole bills, as stored: the currency and the transfer's accounts come along.
        for (const Bill &b : indexed) {
            // The ids alone would not show whether a found bill was read in full. These two carry
            // values in the extra and in the account columns, which a search that reads too few
            // columns would lose.
            if (b.id == 10)
                QCOMPARE(b.extra && b.extra->curr ? b.extra->curr->ss : std::nullopt, std::optional<QString>("USD"));
            if (b.id == 2)
                QCOMPARE(std::pair(b.fromid, b.targetid), std::pair(std::optional<qint64>(11), std::optional<qint64>(12)));
        }
    }

    // A search whose stop was told gives no bills and no error, whether it finds many or none;
    // the same search untold finds them all.
    void aStoppedSearchGivesNone()
    {
        QList<Bill> bills;
        for (qint64 id = 1; id <= 300; ++id)
            bills << bill(id, "u1", -1, 1, QStringLiteral("2025-03-10 10:00:00"), Bill::SPEND, 10, 0,
                          QStringLiteral("瑞幸 %1").arg(id));
        store(bills);
        const Book searched = book(-1);
        const std::optional<BillDao::SearchTerms> terms = BillDao::SearchTerms::of(
            QStringLiteral("u1"), QStringLiteral("瑞"), DateFilter(), MoneyFilter(), TypesFilter(), BookFilter(&searched));
        QVERIFY(terms);
        // One stop serves both searches: the first runs while it is untold and must find all 300
        // bills, so the empty second result can only come from the stop. The -1 sets no limit on
        // the number of bills.
        const ReadStop stop;
        DbError error;
        QCOMPARE(dao.search(*terms, &error, BillDao::RemarkLookup::Indexed, -1, &stop).size(), qsizetype(300));
        stop.stop();
        QVERIFY(dao.search(*terms, &error, BillDao::RemarkLookup::Indexed, -1, &stop).isEmpty());
        // An empty list with no error means the same here as a search that found nothing, so a
        // caller that stops a search has to remember that it did.
        QVERIFY(!error);
    }

    // The search reads the bills it finds from the book-and-time index's walk; the table's
    // own rows are visited for the found bills only.
    void theSearchWalksTheBookAndTimeIndex_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("allDates");
        QTest::newRow("1 character, a year") << "瑞" << false;
        QTest::newRow("2 characters, all dates") << "瑞幸" << true;
        QTest::newRow("3 characters, a year") << "瑞幸咖" << false;
    }
    void theSearchWalksTheBookAndTimeIndex()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, allDates);
        QSqlQuery q(DBProvider::database());
        // The statement is written out here and only explained, not run for its result, so it has
        // to be kept in the same shape as the one the search uses. Otherwise the test watches a
        // query that nobody issues.
        QString sql = QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM user_bill WHERE userid='u1' AND bookid=-1 AND "
                                     "status!=0 AND (remark LIKE ? ESCAPE '/' OR cateid IN (SELECT id FROM category "
                                     "WHERE name LIKE ? ESCAPE '/' AND userid='u1' AND bookid=-1))");
        // The bounds 1 and 2 match no bill and need not: the planner looks at the form of the
        // condition, and two limits on time are what it has to fit to the index.
        if (!allDates)
            sql += QStringLiteral(" AND time>=1 AND time<=2");
        sql += QStringLiteral(" ORDER BY time DESC, id DESC LIMIT 100");
        QVERIFY(q.prepare(sql));
        const QString pattern = u'%' + keyword + u'%';
        q.addBindValue(pattern);
        q.addBindValue(pattern);
        QVERIFY(q.exec());
        QStringList plan;
        // The fourth column of EXPLAIN QUERY PLAN holds the readable description of a step.
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(plan.join(u'|').contains(QLatin1String("USING INDEX idx_user_bill_book_time_search")),
                 qPrintable(plan.join(u'|')));
        // A temporary B-tree would mean that SQLite collects the rows and sorts them. The index
        // already gives them by time and id, which is what lets a limited search stop early.
        QVERIFY2(!plan.join(u'|').contains(QLatin1String("TEMP B-TREE")), qPrintable(plan.join(u'|')));
    }

    // The noted bills join the remark index in runs of a few, the lowest ids first; the search
    // finds the same before, between and after the runs, and the index ends as one fold leaves it.
    void theRemarkIndexFoldsInRuns()
    {
        QList<Bill> bills;
        // Ids 3, 6 and 9 get the short remark, so 7 of the 10 bills hold the keyword.
        for (qint64 id = 1; id <= 10; ++id)
            bills << bill(id, "u1", -1, 1, QStringLiteral("2025-03-1%1 10:00:00").arg(id % 10), 0, 10, 0,
                          id % 3 ? QStringLiteral("星巴克 %1").arg(id) : QStringLiteral("午饭"));
        store(bills);
        const Book searched = book(-1);
        const auto found = [&] {
            return idsOf(dao.search(QStringLiteral("u1"), QStringLiteral("星巴克"), DateFilter(), MoneyFilter(),
                                    TypesFilter(), BookFilter(&searched)));
        };
        const QList<qint64> expected = found();
        QCOMPARE(expected.size(), 7);
        // The short remarks are noted as well: whether a remark is long enough is decided when it
        // is folded, not when it is written.
        QCOMPARE(pendingIds().size(), 10);
        QList<int> left;
        bool more = true;
        // Four notes a run take the 10 down to 6, 2 and 0, and more turns false with the third
        // run. The bound of 10 ends the loop should it stay true.
        for (int run = 0; more && run < 10; ++run) {
            DbError error;
            QVERIFY(dao.foldRemarkIndex(4, &more, &error));
            QVERIFY(!error);
            left << int(pendingIds().size());
            QCOMPARE(found(), expected);
        }
        QCOMPARE(left, (QList<int>{6, 2, 0}));
        QCOMPARE(pendingIds(), QList<qint64>{});
        // Of the 10 bills worked off, the three with a remark of two characters leave no row in
        // the index.
        QCOMPARE(indexedRows().size(), 7);
    }

    // The newest bills the search finds first, with a limit: the first ones of the whole
    // result, whichever way the bills are found (remark index, amount, category, a period).
    void searchNewestFirst_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("period");
        // The number of bills stored decides which way is taken. The last row stores twice
        // kWalkForNewestFrom bills, so that the keyword is common enough for the search to walk by
        // time instead of collecting all matches first.
        QTest::addColumn<int>("count");
        QTest::newRow("three characters, all dates") << "星巴克" << false << 40;
        QTest::newRow("three characters, a period") << "星巴克" << true << 40;
        QTest::newRow("two characters, all dates") << "咖啡" << false << 40;
        QTest::newRow("one character, a period") << "咖" << true << 40;
        QTest::newRow("an amount") << "12.5" << false << 40;
        // The newest few are found by walking the book by time.
        QTest::newRow("three characters many bills hold, all dates")
            << "星巴克" << false << int(BillDao::kWalkForNewestFrom) * 2;
    }
    void searchNewestFirst()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, period);
        QFETCH(int, count);
        QList<Bill> bills;
        for (qint64 id = 1; id <= count; ++id) {
            // Pairs of one second, so that ties are broken by id.
            Bill b = bill(id, "u1", -1, id % 7 ? 1 : 2, "2025-03-01 10:00:00", 0, id % 5 ? 12.5 : 3, 0,
                          id % 4 ? QStringLiteral("星巴克咖啡 %1").arg(id) : QStringLiteral("午饭"));
            // The division is a whole-number one and comes first: ids 2 and 3 land on the next
            // day, 4 and 5 on the day after. Each pair shares a second, and a limit of 5 can cut
            // through such a pair.
            b.time = *b.time + id / 2 * 86400;
            // Another user's and a deleted bill among them.
            if (id % 97 == 0)
                b.userid = QStringLiteral("u2");
            if (id % 89 == 0)
                b.status = Bill::STATUS_DELETED;
            bills << b;
        }
        DbError saveError;
        QVERIFY2(dao.saveAll(bills, &saveError), qPrintable(saveError.message()));
        QVERIFY(dao.foldRemarkIndex());
        const Book searched = book(-1);
        std::optional<BillDao::SearchTerms> terms = BillDao::SearchTerms::of(
            QStringLiteral("u1"), keyword, DateFilter(), MoneyFilter(), TypesFilter(), BookFilter(&searched));
        QVERIFY(terms);
        // Set on the terms directly. Days 5 to 15 hold ids 8 to 29, and 16 of these have the
        // keyword in their remark, so a limit of 5 still cuts something off.
        if (period)
            terms->period = TimeRangeInSec{at("2025-03-05 00:00:00"), at("2025-03-15 23:59:59")};
        const QList<qint64> all = idsOf(dao.search(*terms));
        // Ensures that the limit of 5 really shortens the result. The other limits cover a single
        // bill, exactly as many as there are, and more than there are, where the list simply ends.
        QVERIFY(all.size() > 5);
        for (const int limit : {1, 5, 100, int(all.size()), int(all.size()) + 3})
            QCOMPARE(idsOf(dao.search(*terms, nullptr, BillDao::RemarkLookup::Indexed, limit)), all.mid(0, limit));
        // The same limit without the index must give the same beginning, so neither way may stop
        // before it has the newest bills.
        const QList<qint64> scanned = idsOf(dao.search(*terms, nullptr, BillDao::RemarkLookup::Scan, 100));
        QCOMPARE(scanned, all.mid(0, 100));
    }

    // The remark index holds the remarks of three characters or more, one row per bill, through
    // every way bills are written, replaced, renumbered and deleted.
    void theRemarkIndexFollowsTheBills()
    {
        auto remarked = [](qint64 id, const QString &remark) {
            return bill(id, "u1", -1, 1, "2025-03-10 10:00:00", 0, 10, 0, remark);
        };
        store({remarked(1, "星巴克咖啡"), remarked(2, "午饭"), remarked(3, QString())});
        // 午饭 has two characters and the third remark is empty, so only bill 1 has an entry.
        // Writing a longer remark to bill 2 in the next step adds it.
        QCOMPARE(indexedRows(), QStringList({"1:星巴克咖啡"}));

        QVERIFY(dao.update(remarked(2, "午饭 with friends")));
        QCOMPARE(indexedRows(), QStringList({"1:星巴克咖啡", "2:午饭 with friends"}));

        // A bulk save updates stored rows in place and inserts new ones.
        QVERIFY(dao.saveAll({remarked(1, "Luckin coffee"), remarked(4, "new one")}));
        QCOMPARE(indexedRows(), QStringList({"1:Luckin coffee", "2:午饭 with friends", "4:new one"}));

        // A change of other columns leaves the row; a remark too short to index removes it.
        QVERIFY(dao.updateFields(1, JsonMap{{"money", 20}}));
        QVERIFY(dao.updateFields(2, JsonMap{{"remark", "ab"}}));
        QCOMPARE(indexedRows(), QStringList({"1:Luckin coffee", "4:new one"}));

        QVERIFY(dao.deleteById(1));
        QCOMPARE(indexedRows(), QStringList({"4:new one"}));

        // A replaced row fires no deletion: the insert replaces its entry all the same.
        QSqlQuery q(DBProvider::database());
        QVERIFY(
            q.exec(QStringLiteral("INSERT OR REPLACE INTO user_bill (id, money, remark) VALUES (4, 1, 'replaced')")));
        QCOMPARE(indexedRows(), QStringList({"4:replaced"}));
        // A changed id has to move the entry: the row for 4 must go and one for 5 appear, although
        // the remark itself did not change.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET id=5 WHERE id=4")));
        QCOMPARE(indexedRows(), QStringList({"5:replaced"}));
        // Renumbered onto a stored bill, which the update replaces.
        store({remarked(6, "sixth bill")});
        QVERIFY(q.exec(QStringLiteral("UPDATE OR REPLACE user_bill SET id=6 WHERE id=5")));
        QCOMPARE(indexedRows(), QStringList({"6:replaced"}));

        // A whole period of a book at once (2, 3, 7 and 8; the bill written above has no user).
        store({remarked(7, "seventh bill"), remarked(8, "eighth bill")});
        // Counts the rows removed from the bill table, which is why the short 2 and the empty 3
        // are among the four although the index never had to drop them here. Bill 6 was written
        // without a user, so clearing u1's bills passes it over.
        QCOMPARE(dao.clearBook(QStringLiteral("u1"), -1, at("2025-03-01 00:00:00"), at("2025-04-01 00:00:00")), 4);
        QCOMPARE(indexedRows(), QStringList({"6:replaced"}));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM user_bill WHERE bookid=-1")));
        QCOMPARE(indexedRows(), QStringList());
        // A command of SQLite's FTS5 written as an insert: it stores nothing, and fails when the
        // index does not agree with its own contents.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO bill_remark_fts (bill_remark_fts) VALUES ('integrity-check')")));

        // Bills written are noted until they are brought into the index, once each.
        store({remarked(9, "星巴克咖啡"), remarked(10, "luckin")});
        // The second write to bill 10 must not add a second note. The notes name ids and not
        // remarks, so the fold takes the remark as it then stands.
        QVERIFY(q.exec(QStringLiteral("UPDATE user_bill SET remark='luckin coffee' WHERE id=10")));
        QCOMPARE(pendingIds(), QList<qint64>({9, 10}));
        QVERIFY(dao.foldRemarkIndex());
        QCOMPARE(pendingIds(), QList<qint64>());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM user_bill WHERE id=10")));
        // A deletion is noted too, because the entry that the fold just made for bill 10 has to be
        // taken out of the index later.
        QCOMPARE(pendingIds(), QList<qint64>({10}));

        // The search narrows by the index: a bill missing from it is not looked at.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM bill_remark_fts WHERE rowid=9")));
        const Book minusOne = book(-1);
        // The entry was removed behind the index's back while the bill is still stored. That the
        // indexed search now misses it proves that the index is really used; the scan below still
        // finds it.
        QCOMPARE(idsOf(dao.search(QStringLiteral("u1"), QStringLiteral("星巴克"), DateFilter(), MoneyFilter(),
                                  TypesFilter(), BookFilter(&minusOne))),
                 QList<qint64>());
        QCOMPARE(idsOf(dao.search(QStringLiteral("u1"), QStringLiteral("星巴克"), DateFilter(), MoneyFilter(),
                                  TypesFilter(), BookFilter(&minusOne), nullptr, BillDao::RemarkLookup::Scan)),
                 QList<qint64>({9}));
    }

    void deleteImportList()
    {
        Bill a = bill(1, "u1", -1, 2, "2025-03-01 10:00:00");
        a.packId = 77;
        Bill b = bill(2, "u1", -1, 1, "2025-03-01 10:00:00");
        b.packId = 77;
        Bill unpacked = bill(3, "u1", -1, 1, "2025-03-01 10:00:00");
        store({a, b, unpacked});
        // 0 and -1 stand for no import. The calls succeed and must remove nothing: bills without a
        // pack carry -1, so taking that value literally would delete bill 3 and any other bill
        // entered by hand.
        QVERIFY(dao.deleteImportList(QStringLiteral("u1"), 0));
        QVERIFY(dao.deleteImportList(QStringLiteral("u1"), -1));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3}));
        QVERIFY(dao.deleteImportList(QStringLiteral("u2"), 77));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3}));
        // Both bills of the pack go whatever their status, 1 being pending and 2 synced. The same
        // pack id asked for by u2 removed nothing before.
        QVERIFY(dao.deleteImportList(QStringLiteral("u1"), 77));
        QCOMPARE(storedIds(), QList<qint64>({3}));
    }

    // Bills and categories looked up by long lists of ids (read a number of ids per statement):
    // every known id once, whatever the length, the order or the unknown ids of the list.
    void readByIds_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("withUnknown");
        // Lists are read 500 ids at a time, so 500 fills one statement, 501 needs a second and
        // 1,001 a third with a single id in it. An empty list must give an empty result without an
        // error.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("one statement full") << 500 << false;
        QTest::newRow("one past a statement") << 501 << false;
        QTest::newRow("three statements, unknown ids among them") << 1001 << true;
    }
    void readByIds()
    {
        QFETCH(int, asked);
        QFETCH(bool, withUnknown);
        constexpr int kStored = 1100;
        QList<Bill> bills;
        for (int id = 1; id <= kStored; ++id) {
            // Bill and category share the id, so one list of ids serves both lookups, and the name
            // "c17" shows that category 17 was not mixed up with another.
            Bill b = bill(id, "u1", -1, 1, "2025-03-01 10:00:00", Bill::SPEND, id, id);
            b.category = category(id, QStringLiteral("c%1").arg(id));
            bills << b;
        }
        QVERIFY(dao.saveAll(bills));
        // Newest ids first, every tenth one an id nobody stored.
        QList<qint64> ids;
        QList<qint64> known;
        // Counts down from 1,100. For 1,001 ids the unknown ones are those at i = 9, 19 up to 999,
        // which is 100 of them, leaving 901 known. The smallest known id is 1,100 - 1,000 = 100,
        // so the list does not run below the stored ids.
        for (int i = 0; ids.size() < asked; ++i) {
            if (withUnknown && i % 10 == 9) {
                ids << 100000 + i;
                continue;
            }
            ids << kStored - i;
            known << kStored - i;
        }
        std::sort(known.begin(), known.end());

        DbError error;
        QList<qint64> read = idsOf(dao.readWhole(ids, &error));
        QVERIFY2(!error, qPrintable(error.message()));
        // Sorted before comparing, as the order in which the bills come back is not part of what
        // is checked. A bill read twice would still show, since duplicates are kept.
        std::sort(read.begin(), read.end());
        QCOMPARE(read, known);

        const QHash<qint64, Category> categories = CategoryDao().mapByIds(ids, &error);
        QVERIFY2(!error, qPrintable(error.message()));
        QList<qint64> found = categories.keys();
        std::sort(found.begin(), found.end());
        QCOMPARE(found, known);
        for (const qint64 id : known)
            QCOMPARE(categories.value(id).name, std::optional<QString>(QStringLiteral("c%1").arg(id)));
    }

    // Bills carry their categories into the category table: the first of one id wins.
    void saveAllStoresCategories()
    {
        Bill a = bill(1, "u1", -1, 1, "2025-03-01 10:00:00", 0, 10, 5);
        a.category = category(5, "first");
        Bill b = bill(2, "u1", -1, 1, "2025-03-02 10:00:00", 0, 10, 5);
        b.category = category(5, "second");
        // The third bill has no category and must add none, so the table ends with the single row
        // for id 5.
        QVERIFY(dao.saveAll({a, b, bill(3, "u1", -1, 1, "2025-03-03 10:00:00")}));
        QCOMPARE(CategoryDao().findById(5)->name, std::optional<QString>("first"));
        QCOMPARE(CategoryDao().count(), 1);
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3}));
    }

    void markBaoxiao()
    {
        Bill a = bill(1, "u1", 3, 1, "2025-03-01 10:00:00", Bill::BAOXIAO, 100);
        Bill b = bill(2, "u1", 3, 1, "2025-03-02 10:00:00", Bill::BAOXIAO, 50);
        store({a, b});
        Asset account;
        account.assetId = 31;
        account.name = QStringLiteral("银行卡");
        QList<Bill> bills{a, b};
        // The map goes from the bill's id as text to the amount paid back. Bill 1 gets 80 of its
        // 100, while bill 2 is not in the map and counts with its full 50. The account becomes the
        // bill's target.
        QVERIFY(dao.markBaoxiao(true, &account, bills, {{QStringLiteral("1"), 80.0}},
                                QDateTime::fromSecsSinceEpoch(at("2025-03-10 10:00:00"))));
        const Bill one = *dao.findById(1);
        QVERIFY(one.hasBaoxiaoed());
        QCOMPARE(one.getBaoXiaoedMoney(), 80.0);
        QCOMPARE(one.targetid, std::optional<qint64>(31));
        QCOMPARE(dao.findById(2)->getBaoXiaoedMoney(), 50.0);
        QVERIFY(bills.first().hasBaoxiaoed()); // the caller's bills are marked too
        // The same list is used to undo it, already marked by the first call. Undoing needs
        // neither an account nor amounts.
        QVERIFY(dao.markBaoxiao(false, nullptr, bills, {}));
        QVERIFY(!dao.findById(1)->hasBaoxiaoed());
    }

    // The lists that show rows read only the rows' columns: the same bills in the same order,
    // with every value a row uses as the whole read gives it and the others at their defaults;
    // each reads whole again as stored.
    void leanListsReadWhatTheRowsShow_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("month") << "month";
        QTest::newRow("account page") << "account page";
        QTest::newRow("account page of two") << "account page of two";
        QTest::newRow("search, all dates") << "search";
        QTest::newRow("search, newest 3") << "search newest";
    }
    void leanListsReadWhatTheRowsShow()
    {
        QFETCH(QString, list);
        storeOddBills();
        // Runs the chosen list with either set of columns, so that both reads differ in nothing
        // but the columns. Pages of two make the walk over the account take its marks from lean
        // bills too.
        const auto read = [&](BillDao::Columns columns, DbError *error) -> QList<Bill> {
            const QString u1 = QStringLiteral("u1");
            if (list == QLatin1String("month"))
                return dao.listByMonth(u1, book(3), month(2025, 3), true, error, columns);
            if (list.startsWith(QLatin1String("account page")))
                return allAccountPages(11, list.endsWith(QLatin1String("two")) ? 2 : 300, columns, error);
            // The terms are filled in by hand, so the period and the other limits stay at their
            // defaults and the search covers all dates.
            BillDao::SearchTerms terms;
            terms.userId = u1;
            terms.keyword = QStringLiteral("咖啡");
            terms.bookId = 3;
            return dao.search(terms, error, BillDao::RemarkLookup::Indexed,
                              list.endsWith(QLatin1String("newest")) ? 3 : -1, nullptr, columns);
        };
        DbError error;
        const QList<Bill> whole = read(BillDao::Columns::Whole, &error);
        QVERIFY2(!error, qPrintable(error.message()));
        const QList<Bill> lean = read(BillDao::Columns::Row, &error);
        QVERIFY2(!error, qPrintable(error.message()));
        // Three is what the search for the newest gives at most; the check makes sure that the
        // loop below has bills to compare.
        QVERIFY(whole.size() >= 3);
        QCOMPARE(idsOf(lean), idsOf(whole));
        for (qsizetype i = 0; i < whole.size(); ++i) {
            const Bill &w = whole.at(i);
            const Bill &l = lean.at(i);
            QVERIFY(!w.lean);
            QVERIFY(l.lean);
            // Not read: the defaults of a new bill.
            QCOMPARE(l.createtime, std::nullopt);
            QCOMPARE(l.updatetime, std::nullopt);
            QCOMPARE(l.fromact, std::nullopt);
            QCOMPARE(l.targetact, std::nullopt);
            QCOMPARE(l.packId, qint64(-1));
            QCOMPARE(l.platform, 0);
            // Read: as the whole read gives them, the category included.
            Bill completed = l;
            completed.createtime = w.createtime;
            completed.updatetime = w.updatetime;
            completed.fromact = w.fromact;
            completed.targetact = w.targetact;
            completed.packId = w.packId;
            completed.platform = w.platform;
            QCOMPARE(completed.toJson().toJsonText(), w.toJson().toJsonText());
            // Reads the row again by its bill and clears the lean mark, which is how a bill from a
            // list becomes fit for editing.
            const Bill again = dao.whole(l, &error);
            QVERIFY2(!error, qPrintable(error.message()));
            QVERIFY(!again.lean);
            QCOMPARE(again.toJson().toJsonText(), w.toJson().toJsonText());
        }
    }

    // A lean bill is never stored: each write refuses it with a reason and the stored rows stay
    // as they were, column for column (storing it would have emptied the columns it lacks).
    void leanBillsAreNeverStored_data()
    {
        QTest::addColumn<QString>("write");
        for (const char *write : {"insert", "update", "insertOrReplace", "saveAll", "markBaoxiao", "markUnBaoxiao"})
            QTest::newRow(write) << QString::fromLatin1(write);
    }
    void leanBillsAreNeverStored()
    {
        QFETCH(QString, write);
        storeOddBills();
        // Takes every column and writes NULL as a word, so a value turned from text into NULL or
        // into an empty text is noticed. A comparison of ids or remarks would miss that.
        const auto rows = [] {
            QSqlQuery q(DBProvider::database());
            q.exec(QStringLiteral("SELECT * FROM user_bill ORDER BY id"));
            QStringList out;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                out << values.join(u'|');
            }
            return out;
        };
        const QStringList before = rows();
        QList<Bill> lean =
            dao.listByMonth(QStringLiteral("u1"), book(3), month(2025, 3), true, nullptr, BillDao::Columns::Row);
        QVERIFY(lean.size() > 5);
        QList<Bill> reimbursements;
        for (const Bill &b : std::as_const(lean)) {
            if (b.type == Bill::BAOXIAO)
                reimbursements << b;
        }
        QCOMPARE(reimbursements.size(), 1);
        // Bill 9 is used because it has a platform value and a pack id, both among the columns a
        // lean read skips, so storing the lean bill would visibly damage it.
        const auto installment =
            std::find_if(lean.cbegin(), lean.cend(), [](const Bill &b) { return b.id == qint64(9); });
        QVERIFY(installment != lean.cend());
        Bill changed = *installment;
        changed.remark = QStringLiteral("changed");
        // A new id makes sure that insert() cannot fail just because the id is taken, which would
        // hide a missing check for lean bills.
        if (write == QLatin1String("insert"))
            changed.id = 999;
        DbError error;
        bool ok = true;
        if (write == QLatin1String("insert"))
            ok = dao.insert(changed, &error);
        else if (write == QLatin1String("update"))
            ok = dao.update(changed, &error);
        else if (write == QLatin1String("insertOrReplace"))
            ok = dao.insertOrReplace(changed, &error);
        else if (write == QLatin1String("saveAll"))
            ok = dao.saveAll({lean.at(1), changed}, &error);
        else if (write == QLatin1String("markBaoxiao"))
            ok = dao.markBaoxiao(true, nullptr, reimbursements, {}, std::nullopt, &error);
        else
            ok = dao.markBaoxiao(false, nullptr, reimbursements, {}, std::nullopt, &error);
        QVERIFY(!ok);
        QVERIFY(error);
        // The reason is checked as well, since a write could fail for some other cause and the
        // test would then pass without showing anything about lean bills.
        QVERIFY2(error.message().contains(QStringLiteral("read for a list's row only")), qPrintable(error.message()));
        QCOMPARE(rows(), before);
        // Read whole, the same write stores it.
        if (write == QLatin1String("update")) {
            // whole() brings back the row as stored, so the remark set on the lean copy is not in
            // it and has to be set once more. The values checked below, such as pack id 7009, are
            // those that a lean write would have emptied.
            Bill whole = dao.whole(changed);
            whole.remark = QStringLiteral("changed");
            QVERIFY(dao.update(whole));
            const Bill stored = *dao.findById(*changed.id);
            QCOMPARE(stored.remark, std::optional<QString>(QStringLiteral("changed")));
            QCOMPARE(stored.packId, qint64(7009));
            QCOMPARE(stored.platform, Bill::PLATFORM_INSTALLMENT);
            QCOMPARE(stored.createtime, std::optional<qint64>(at("2025-03-01 08:00:00") + 9));
            QCOMPARE(stored.fromact, std::optional<QString>(QStringLiteral("from 9")));
        }
    }

    // A bill whose row went meanwhile stays as it was read: acting on it then fails where it is
    // stored rather than storing the part read.
    void aLeanBillWhoseRowWentStaysLean()
    {
        storeOddBills();
        const QList<Bill> lean =
            dao.listByMonth(QStringLiteral("u1"), book(3), month(2025, 3), true, nullptr, BillDao::Columns::Row);
        QVERIFY(!lean.isEmpty());
        QVERIFY(dao.deleteById(*lean.first().id));
        DbError error;
        // A missing row is not an error: the bill comes back as it was given, still marked as
        // lean. The caller has to look at the mark, because the error alone does not tell.
        const Bill gone = dao.whole(lean.first(), &error);
        QVERIFY(!error);
        QVERIFY(gone.lean);
        // The write that could bring back a deleted bill is refused, so the row stays gone instead
        // of returning with half of its columns empty.
        QVERIFY(!dao.insertOrReplace(gone));
        QVERIFY(!dao.findById(*lean.first().id));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstBillDao)
#include "tst_bill_dao.moc"
