/*
 * Checks how budgets are listed, filled with their used amounts, replaced and stored, with a new
 * TestEnv for each test and data row. The tests write categories, budgets and bills through the
 * DAOs, read the result back through UserBudgetDao and compare short texts or id lists, so a
 * mismatch shows the whole outcome at once. Categories have to be stored before a listing is read,
 * because a budget whose category cannot be found is left out of it. The last test reads such rows
 * through LocalMonthBillList, which has to arrive at budget figures of the same form.
 */
#include "bill_fixtures.h"
#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/local_month_bill_list.h"
#include "core/db/user_budget_dao.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QTest>
#include <QTimeZone>

#include <tuple>

using namespace BillFixtures;

namespace {

// Categories of the default book: P (10) with its child C (11), and Q (20).
constexpr qint64 P = 10;
constexpr qint64 C = 11;
constexpr qint64 Q = 20;

// A parent above 0 makes the category a child of level 2; the default of -1 gives a top one of
// level 1. Only C is stored as a child here.
Category category(qint64 id, qint64 parent = -1)
{
    Category c;
    c.id = id;
    c.name = QStringLiteral("c%1").arg(id);
    c.userid = QStringLiteral("u1");
    c.bookId = -1;
    c.type = 0;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

DateFilter march()
{
    DateFilter f;
    f.setMonthFilter(2025, 3, false);
    return f;
}

// The category is set only for a category budget, so the cateid passed with another flag is
// dropped. The creation time equals the id, which makes the order by creation the order by id
// unless a test overwrites it.
UserBudget budget(qint64 id, const QString &user, qint64 book, int flag, qint64 cateid, double money,
                  const QString &typeinfo = QStringLiteral("2025,3"))
{
    UserBudget b(book, flag, money, UserBudget::TYPE_MONTH, typeinfo, user);
    b.budgetId = id;
    if (flag == UserBudget::FLAG_CATEGORY)
        b.cateid = cateid;
    b.createtimeInSec = id;
    return b;
}

// A bill of u1 in the default book in March 2025.
Bill spent(qint64 id, int type, double money, qint64 cateid)
{
    // The last digit of the id picks the day: id 1 falls on 11 March, id 7 on 17 March. Ids with
    // different last digits therefore land on different days, which localMonthBillList relies on
    // for its day count.
    Bill b = bill(id, type, money, QStringLiteral("2025-03-1%1T10:00:00+08:00").arg(id % 10));
    b.userid = QStringLiteral("u1");
    b.cateid = cateid;
    return b;
}

// "cateid:used/count" for each budget, "full:used/count" for the whole-book one.
QString usage(const QList<UserBudget> &budgets)
{
    // The amounts are printed with at most six significant digits, so a sum like 30.1 + 0.2 + 8
    // reads 38.3 whatever tiny binary remainder it carries.
    QStringList parts;
    for (const UserBudget &b : budgets)
        parts << QStringLiteral("%1:%2/%3")
                     .arg(b.isFull() ? QStringLiteral("full") : QString::number(b.cateid.value_or(0)))
                     .arg(b.used)
                     .arg(b.count);
    return parts.join(u' ');
}

QList<qint64> idsOf(const QList<UserBudget> &budgets)
{
    QList<qint64> ids;
    for (const UserBudget &b : budgets)
        ids << b.budgetId.value_or(0);
    return ids;
}

} // namespace

class TstUserBudgetDao : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Lives as long as the test object while env is replaced around each test, so it has to keep
    // working after the database under it was changed or reset.
    UserBudgetDao dao;

    // Budgets of March for the whole default book, P, C and Q; the bills go to the bill table.
    void seed(const QList<Bill> &bills)
    {
        // The categories go in first: without them the listing would drop budgets 2 to 4 and the
        // expected texts would lose their parts for 10, 11 and 20.
        QVERIFY(CategoryDao().saveAll({category(P), category(C, P), category(Q)}));
        QVERIFY(dao.saveAll({budget(1, "u1", -1, UserBudget::FLAG_FULL, 0, 1000), budget(2, "u1", -1, 2, P, 300),
                             budget(3, "u1", -1, 2, C, 100), budget(4, "u1", -1, 2, Q, 100)}));
        for (const Bill &b : bills)
            QVERIFY(BillDao().insert(b));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The month's limits depend on the zone. The bills are written with +08:00, so fixing the
        // same zone keeps them inside March on a machine set to another one.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
    }
    void cleanup()
    {
        // The zone is global state; taking the override back keeps it from reaching code that runs
        // after this test.
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // A bill counts for its category's budget and, for a child category, its parent's too. The
    // amounts summed in SQL (without the bills) are those of the bills read one by one.
    void usedAmounts_data()
    {
        QTest::addColumn<QList<Bill>>("bills");
        QTest::addColumn<QString>("expected");
        Bill fee = spent(1, Bill::TRANSFER, 100, 0);
        Bill refunded = spent(1, Bill::SPEND, 100, P);
        Bill notBudgeted = spent(1, Bill::SPEND, 100, P);
        Bill notCounted = spent(2, Bill::SPEND, 10, P);
        Bill pending = spent(1, Bill::BAOXIAO, 100, Q);
        Bill covered = spent(1, Bill::BAOXIAO, 100, Q);
        Bill withFeeOnChild = spent(1, Bill::SPEND, 10, C);
        Bill otherMonth = spent(2, Bill::SPEND, 10, P);
        // Thirty days before 12 March is 10 February, so the bill is outside the filter although
        // it matches in user, book and category.
        otherMonth.time = *otherMonth.time - 30 * 86400;
        Bill otherBook = spent(3, Bill::SPEND, 10, P);
        otherBook.bookId = 5;
        // P takes its own 20 and the 30 of its child C, hence 50 from two bills; C has just the
        // 30. The whole-book budget sums 50 too but keeps its count at 0, as in every row here.
        QTest::newRow("child and parent") << QList<Bill>{spent(1, Bill::SPEND, 30, C), spent(2, Bill::SPEND, 20, P)}
                                          << "full:50/0 10:50/2 11:30/1 20:0/0";
        // Of a transfer of 100 with a fee of 2 just the fee is spending, and having no budgeted
        // category it reaches the whole-book budget alone.
        QTest::newRow("transfer fee, whole book only")
            << QList<Bill>{withFee(fee, 2)} << "full:2/0 10:0/0 11:0/0 20:0/0";
        QTest::newRow("refunds") << QList<Bill>{withRefund(refunded, 40)} << "full:60/0 10:60/1 11:0/0 20:0/0";
        // Flag 2 keeps the 100 out of the used amount while flag 1 lets the 10 through; both bills
        // still raise P's count to 2.
        QTest::newRow("kept out of budgets, still counted")
            << QList<Bill>{withFlag(notBudgeted, 2), withFlag(notCounted, 1)} << "full:10/0 10:10/2 11:0/0 20:0/0";
        QTest::newRow("reimbursement not reimbursed") << QList<Bill>{pending} << "full:0/0 10:0/0 11:0/0 20:0/1";
        // What was paid back is taken off: 100 - 70 leaves 30 used. In the row before, with
        // nothing paid back yet, the bill uses 0 and is still counted.
        QTest::newRow("reimbursed with 70")
            << QList<Bill>{reimbursed(covered, 70)} << "full:30/0 10:0/0 11:0/0 20:30/1";
        QTest::newRow("fee of a spending")
            << QList<Bill>{withFee(withFeeOnChild, 1)} << "full:11/0 10:11/1 11:11/1 20:0/0";
        QTest::newRow("income, other month, other book")
            << QList<Bill>{spent(1, Bill::INCOME, 50, P), otherMonth, otherBook} << "full:0/0 10:0/0 11:0/0 20:0/0";
        Bill deleted = spent(4, Bill::SPEND, 70, P);
        deleted.status = Bill::STATUS_DELETED;
        Bill pendingSpend = spent(5, Bill::SPEND, 8, C);
        pendingSpend.status = Bill::STATUS_PENDING;
        Bill otherUser = spent(6, Bill::SPEND, 9, P);
        otherUser.userid = QStringLiteral("u2");
        // C gets 30.1 + 0.2 + 0 + 8 = 38.3 from four bills, the pending one included. On Q the -5
        // adds nothing but is counted, so 4 is used by two bills. The deleted bill and the one of
        // u2 appear nowhere, and the whole book comes to 38.3 + 4 = 42.3.
        QTest::newRow("several plain bills of a category, none above 0, deleted, pending, another user's")
            << QList<Bill>{spent(1, Bill::SPEND, 30.1, C), spent(2, Bill::SPEND, 0.2, C), spent(3, Bill::SPEND, 0, C),
                           spent(7, Bill::SPEND, -5, Q), spent(8, Bill::INTEREST_EXPENSE, 4, Q), deleted,
                           pendingSpend, otherUser}
            << "full:42.3/0 10:38.3/4 11:38.3/4 20:4/2";
    }
    void usedAmounts()
    {
        QFETCH(QList<Bill>, bills);
        QFETCH(QString, expected);
        seed(bills);
        Book book;
        book.bookid = -1;
        // Without bills the sums come from SQL, with them from the bills read; both ways have to
        // give the same text. Even the row that uses nothing must return bills when they are asked
        // for.
        for (const bool withBills : {false, true}) {
            DbError error;
            const BudgetStat stat = dao.listByDateFilter(QStringLiteral("u1"), book, march(), &error, withBills);
            QVERIFY(!error);
            QCOMPARE(usage(stat.list), expected);
            QCOMPARE(stat.bills.isEmpty(), !withBills);
        }
    }

    // Whole-book budgets first, then by sort and creation; a budget whose category is gone, or
    // of another kind, is left out. The default book's budgets are the user's only.
    void listedBudgets()
    {
        QVERIFY(CategoryDao().saveAll({category(P), category(C, P)}));
        // Of these, 8, 5 and 11 remain for u1: 6 names category 99, which is not stored, 7 has
        // flag 3, 9 belongs to u2, 10 is for April, and 12 and 13 are in book 7. Budget 8 comes
        // first as the whole-book one, then 5 and 11 by creation.
        QVERIFY(
            dao.saveAll({budget(5, "u1", -1, 2, C, 10), budget(6, "u1", -1, 2, 99, 10), budget(7, "u1", -1, 3, P, 10),
                         budget(8, "u1", -1, 1, 0, 10), budget(9, "u2", -1, 1, 0, 10),
                         budget(10, "u1", -1, 1, 0, 10, QStringLiteral("2025,4")), budget(11, "u1", -1, 2, P, 10),
                         budget(12, "u2", 7, 1, 0, 10), budget(13, "u1", 7, 2, P, 10)}));
        QVERIFY(BillDao().insert(spent(1, Bill::SPEND, 30, C)));
        Book defaultBook;
        defaultBook.bookid = -1;
        BudgetStat stat = dao.listByDateFilter(QStringLiteral("u1"), defaultBook, march(), nullptr, true);
        QCOMPARE(idsOf(stat.list), QList<qint64>({8, 5, 11}));
        QCOMPARE(stat.list.at(1).category->name, std::optional<QString>("c11"));
        QCOMPARE(stat.bills.size(), 1);
        Book shared;
        shared.bookid = 7;
        // The reader u3 owns neither budget: in a book other than the default one the budgets of
        // every user are listed.
        QCOMPARE(idsOf(dao.listByDateFilter(QStringLiteral("u3"), shared, march()).list), QList<qint64>({12, 13}));
    }

    // The default book's budgets of the period are replaced for the user only; another book's
    // for everyone. The categories the budgets carry are stored.
    void saveBudgetList_data()
    {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<bool>("none");
        QTest::addColumn<QList<qint64>>("remaining");
        // Only budget 1 is u1's for the default book in March, so it alone makes room for 20. For
        // book 7 both 4 and 5 go, though u2 made the second.
        QTest::newRow("default book") << qint64(-1) << false << QList<qint64>{2, 3, 4, 5, 6, 20};
        QTest::newRow("default book, no list") << qint64(-1) << true << QList<qint64>{2, 3, 4, 5, 6};
        QTest::newRow("shared book") << qint64(7) << false << QList<qint64>{1, 2, 3, 6, 20};
    }
    void saveBudgetList()
    {
        QFETCH(qint64, book);
        QFETCH(bool, none);
        QFETCH(QList<qint64>, remaining);
        // u1's and u2's default books in March, u1's April, book 7 by u1 and u2.
        QVERIFY(dao.saveAll({budget(1, "u1", -1, 1, 0, 10), budget(2, "u2", -1, 1, 0, 10),
                             budget(3, "u1", -1, 1, 0, 10, QStringLiteral("2025,4")), budget(4, "u1", 7, 1, 0, 10),
                             budget(5, "u2", 7, 2, P, 10), budget(6, "u1", 8, 1, 0, 10)}));
        // Category Q is not stored beforehand; it travels inside the budget, so finding it
        // afterwards proves that the save stored it.
        UserBudget added = budget(20, "u1", book, 2, Q, 50);
        added.category = category(Q);
        // No list at all still clears the period: budget 1 goes and nothing takes its place.
        const std::optional<QList<UserBudget>> list =
            none ? std::nullopt : std::optional<QList<UserBudget>>(QList<UserBudget>{added});
        DbError error;
        QVERIFY(dao.saveBudgetList(QStringLiteral("u1"), book, march(), list, &error));
        QVERIFY(!error);
        // Sorting by id makes the comparison independent of the order in which the rows were
        // written.
        ListOptions byId;
        byId.orderCols = {{QStringLiteral("budgetid"), true}};
        QCOMPARE(idsOf(dao.listAll({}, {}, byId)), remaining);
        QCOMPARE(CategoryDao().exist(Q), !none);
    }

    // Budgets saved in one call share their creation time: the listing orders them by id after
    // it, as the server's does, so every read gives the same order, after a restart too.
    void budgetsSavedTogetherKeepTheirOrder()
    {
        QVERIFY(CategoryDao().saveAll({category(P), category(C, P), category(Q)}));
        QList<UserBudget> saved;
        for (const auto &[id, flag, cateid] : {std::tuple{qint64(90), 2, Q}, std::tuple{qint64(40), 2, C},
                                               std::tuple{qint64(70), 2, P}, std::tuple{qint64(95), 1, qint64(0)}}) {
            UserBudget b = budget(id, "u1", -1, flag, cateid, 10);
            // Replaces the time taken from the id, so creation can no longer decide between the
            // three category budgets and the id has to.
            b.createtimeInSec = 1700000000;
            saved << b;
        }
        QVERIFY(dao.saveBudgetList(QStringLiteral("u1"), -1, march(), saved));
        Book book;
        book.bookid = -1;
        const QList<qint64> expected{95, 40, 70, 90};
        for (int read = 0; read < 10; ++read)
            QCOMPARE(idsOf(dao.listRows(QStringLiteral("u1"), book, march())), expected);
        // Drops the open database so that the next read has to open it again, as after a restart;
        // env stays, and with it the stored rows.
        DBProvider::resetForTests();
        QCOMPARE(idsOf(dao.listRows(QStringLiteral("u1"), book, march())), expected);
        QCOMPARE(idsOf(dao.listByDateFilter(QStringLiteral("u1"), book, march()).list), expected);
    }

    // A list that cannot be stored leaves the period's budgets as they were.
    void aFailedSaveKeepsThePeriod()
    {
        QVERIFY(dao.saveAll({budget(1, "u1", -1, UserBudget::FLAG_FULL, 0, 10)}));
        UserBudget broken = budget(20, "u1", -1, UserBudget::FLAG_CATEGORY, Q, 50);
        broken.money.reset(); // the limit may not be NULL
        DbError error;
        // Budget 1 belongs to the period being replaced, so the save has to undo its removal when
        // the new row is refused. Finding it afterwards shows that both steps succeed or fail
        // together.
        QVERIFY(!dao.saveBudgetList(QStringLiteral("u1"), -1, march(), QList<UserBudget>{broken}, &error));
        QVERIFY(error);
        QCOMPARE(idsOf(dao.listAll()), QList<qint64>({1}));
    }

    // The category's bills and its children's in the current book (the default book here).
    void loadCateBudgetStat()
    {
        Bill flagged = spent(3, Bill::SPEND, 40, C);
        // The bill of 40 with flag 2 counts without being used: P gets 30 + 20 = 50 from three
        // bills, C gets 30 from two. The 5 on Q reaches neither.
        seed({spent(1, Bill::SPEND, 30, C), spent(2, Bill::SPEND, 20, P), withFlag(flagged, 2),
              spent(4, Bill::SPEND, 5, Q)});
        UserBudget parent = budget(2, "u1", -1, 2, P, 300);
        QVERIFY(dao.loadCateBudgetStat(QStringLiteral("u1"), march(), parent));
        QCOMPARE(parent.used, 50.0);
        QCOMPARE(parent.count, 3);
        UserBudget child = budget(3, "u1", -1, 2, C, 100);
        QVERIFY(dao.loadCateBudgetStat(QStringLiteral("u1"), march(), child));
        QCOMPARE(child.used, 30.0);
        QCOMPARE(child.count, 2);
    }

    // The home page's month from the local tables, with or without its budgets.
    void localMonthBillList()
    {
        // Three bills on three days give six entries, one for each day and one for each bill.
        // Spending is 30.5 + 20 = 50.5, which leaves 49.5 of the income of 100; the income does
        // not touch the budgets below.
        seed({spent(1, Bill::SPEND, 30.5, C), spent(2, Bill::INCOME, 100, 0), spent(3, Bill::SPEND, 20, P)});
        Book book;
        book.bookid = -1;
        DbError error;
        const auto plain = LocalMonthBillList::load(QStringLiteral("u1"), book, march(), false, &error);
        QVERIFY(plain && !error);
        QCOMPARE(plain->year, std::optional<int>(2025));
        QCOMPARE(plain->month, std::optional<int>(3));
        QCOMPARE(plain->size(), 6); // three days, three bills
        QCOMPARE(plain->totalSpend(), 50.5);
        QCOMPARE(plain->getYuE(), 49.5);
        QVERIFY(!plain->hasBudget());

        const auto withBudget = LocalMonthBillList::load(QStringLiteral("u1"), book, march(), true, &error);
        QVERIFY(withBudget && !error);
        QCOMPARE(withBudget->size(), 6);
        QVERIFY(withBudget->hasBudget());
        QCOMPARE(usage(withBudget->budgets->budgets()), QStringLiteral("full:50.5/0 10:50.5/2 11:30.5/1 20:0/0"));
    }
};

QTEST_GUILESS_MAIN(TstUserBudgetDao)
#include "tst_user_budget_dao.moc"
