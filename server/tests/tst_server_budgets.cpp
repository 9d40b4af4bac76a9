// budget/* and currency/listv2: budgets of a period with their use, and the currency list.

#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

using namespace TestData;

namespace {
// Local noon of the day in epoch seconds. Noon lies twelve hours from either end of the day, so a
// bill on 31 March or 1 April falls clearly on its own side of the month's edge.
qint64 at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

// Builds one changelist entry as for a new budget, with `budgetid` 0. Flag 1 is the budget of the
// whole book and leaves `cateid` at 0; flag 2 limits the category named by `cateid`.
QJsonObject budget(int flag, double money, qint64 cateid = 0)
{
    return {{QStringLiteral("budgetid"), 0},
            {QStringLiteral("flag"), flag},
            {QStringLiteral("cateid"), cateid},
            {QStringLiteral("money"), money}};
}
} // namespace

// Each test talks to its own `ServerFixture`: bills go straight into the store with `insertBill`,
// budgets go in through `submit`, and the results are read from the reply, from `list` or from the
// `budgets` table. `submit` and `list` check nothing themselves, so a test compares `ec` or the
// returned data.
class TstServerBudgets : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Registered again for each test by `init`. Both use book -1, their own default book, so the
    // same `bookid` means different books for the two of them.
    TestUser ann;
    TestUser bob;

    // `flts` is the period as JSON text, such as `{"month":"2025,3"}`, and is passed on unchanged.
    // Asking for a month can also fill it from the month before, as
    // `aMonthNeverSetTakesOverTheMonthBefore` shows.
    TestReply list(const TestUser &as, qint64 bookid, const QString &flts)
    {
        return f->call(QStringLiteral("budget/list"),
                       {{QStringLiteral("uid"), as.id},
                        {QStringLiteral("bookid"), QString::number(bookid)},
                        {QStringLiteral("flts"), flts}},
                       as);
    }
    // `budgets` is the complete set for the period, not a set of changes: a stored budget left out
    // of it is gone afterwards, and an empty array empties the period.
    TestReply submit(const TestUser &as, qint64 bookid, const QString &flts, const QJsonArray &budgets)
    {
        return f->call(QStringLiteral("budget/submitv2"),
                       {{QStringLiteral("uid"), as.id},
                        {QStringLiteral("bookid"), QString::number(bookid)},
                        {QStringLiteral("flts"), flts},
                        {QStringLiteral("changelist"), ServerFixture::json(budgets)}},
                       as);
    }
    // Finds the id in ann's default book, either of a top category or of a child in its `sublist`.
    // An unknown child gives 0, the same value `budget` uses for no category, so a misspelt name
    // does not fail here but in a later comparison.
    qint64 category(const QString &name, const QString &child = QString())
    {
        const QJsonObject parent = named(categories(*f, ann, -1, 0), name);
        if (child.isEmpty())
            return parent.value(QStringLiteral("id")).toInteger();
        for (const QJsonValue &c : parent.value(QStringLiteral("sublist")).toArray()) {
            if (c.toObject().value(QStringLiteral("name")).toString() == child)
                return c.toObject().value(QStringLiteral("id")).toInteger();
        }
        return 0;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row, so no budget
    // or bill carries over from one case to the next.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    // Runs after failed tests too. Dropping the fixture here means the old one is gone before
    // `init` builds the next.
    void cleanup() { f.reset(); }

    void savedBudgetsComeBackWithTheirUse()
    {
        const qint64 food = category(QStringLiteral("餐饮"));
        const qint64 lunch = category(QStringLiteral("餐饮"), QStringLiteral("午餐"));
        const qint64 transport = category(QStringLiteral("交通"));
        // Bills 1 to 3 are the ones that count towards use; each of the four after them has one
        // reason to be left out. They must be stored before `submit`, because its reply already
        // carries the use.
        insertBill(*f, 1, ann.id, -1, lunch, 30, at(2025, 3, 2));
        insertBill(*f, 2, ann.id, -1, food, 20, at(2025, 3, 31));
        insertBill(*f, 3, ann.id, -1, transport, 12.5, at(2025, 3, 15));
        insertBill(*f, 4, ann.id, -1, transport, 100, at(2025, 3, 15), 0,
                   QStringLiteral(R"({"flag":2})"));                // not in budgets
        insertBill(*f, 5, ann.id, -1, food, 500, at(2025, 4, 1));   // next month
        insertBill(*f, 6, ann.id, -1, food, 70, at(2025, 3, 3), 1); // income
        // It has the same book number and category id as ann's bills, so only the user keeps it
        // out of her sums.
        insertBill(*f, 7, bob.id, -1, food, 99, at(2025, 3, 3));    // another user's default book

        const QString march = QStringLiteral(R"({"month":"2025,3"})");
        // The checks below go by position: the reply lists the budgets in the order they are sent
        // here.
        const TestReply saved = submit(ann, -1, march, {budget(1, 1000), budget(2, 300, food), budget(2, 100, lunch)});
        QCOMPARE(saved.ec, 200);
        const QJsonArray budgets = saved.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(budgets.size(), 3);
        const QJsonObject whole = budgets.at(0).toObject();
        QCOMPARE(whole.value(QStringLiteral("flag")).toInt(), 1);
        QCOMPARE(whole.value(QStringLiteral("type")).toInt(), 1);
        QCOMPARE(whole.value(QStringLiteral("typeinfo")).toString(), QStringLiteral("2025,3"));
        QCOMPARE(whole.value(QStringLiteral("money")).toDouble(), 1000.0);
        // 30 + 20 + 12.5 = 62.5 from three bills. The amounts differ enough that a wrongly counted
        // bill shows in the sum, for example 162.5 with the transport bill of 100.
        QCOMPARE(whole.value(QStringLiteral("used")).toDouble(), 62.5);
        QCOMPARE(whole.value(QStringLiteral("count")).toInt(), 3);
        const QJsonObject foodBudget = budgets.at(1).toObject();
        QCOMPARE(foodBudget.value(QStringLiteral("used")).toDouble(), 50.0); // the parent counts its children
        QCOMPARE(foodBudget.value(QStringLiteral("category")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("餐饮"));
        // Use flows up but not down: the 20 booked on the parent category does not touch its
        // child's budget.
        QCOMPARE(budgets.at(2).toObject().value(QStringLiteral("used")).toDouble(), 30.0);
        // `bills` is wider than the use: five fits all of ann's March bills (1, 2, 3, 4 and 6),
        // including the income and the one kept out of budgets.
        QCOMPARE(saved.data.value(QStringLiteral("bills")).toArray().size(), 5);

        // Saving again with known ids keeps them; the list is the period's whole set.
        QJsonArray again{budgets.at(0).toObject(), budgets.at(2).toObject()};
        // The entries are sent back just as the server returned them, ids included, and without
        // the food budget. That one must vanish, while the lunch budget moves to position 1 with
        // its old `budgetid`.
        const TestReply second = submit(ann, -1, march, again);
        QCOMPARE(second.data.value(QStringLiteral("list")).toArray().size(), 2);
        QCOMPARE(second.data.value(QStringLiteral("list")).toArray().at(1).toObject().value(QStringLiteral("budgetid")),
                 budgets.at(2).toObject().value(QStringLiteral("budgetid")));
        QCOMPARE(list(ann, -1, march).data.value(QStringLiteral("list")).toArray().size(), 2);
        QCOMPARE(list(bob, -1, march).data.value(QStringLiteral("list")).toArray().size(), 0);
    }

    // December to January is used so that the step to the month before also has to cross the year.
    void aMonthNeverSetTakesOverTheMonthBefore()
    {
        QCOMPARE(submit(ann, -1, QStringLiteral(R"({"month":"2024,12"})"), {budget(1, 800)}).ec, 200);
        const TestReply january = list(ann, -1, QStringLiteral(R"({"month":"2025,1"})"));
        const QJsonArray taken = january.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.at(0).toObject().value(QStringLiteral("typeinfo")).toString(), QStringLiteral("2025,1"));
        QCOMPARE(taken.at(0).toObject().value(QStringLiteral("money")).toDouble(), 800.0);
        // A month emptied on purpose stays empty.
        QCOMPARE(submit(ann, -1, QStringLiteral(R"({"month":"2025,1"})"), {}).ec, 200);
        // December still holds its 800, so an empty answer proves that the server tells a month
        // saved as empty from one never set.
        QCOMPARE(
            list(ann, -1, QStringLiteral(R"({"month":"2025,1"})")).data.value(QStringLiteral("list")).toArray().size(),
            0);
        // Years are not copied.
        QCOMPARE(submit(ann, -1, QStringLiteral(R"({"year":"2024"})"), {budget(1, 9000)}).ec, 200);
        // With the month rule applied to years, the 9000 of 2024 would appear here as one entry.
        QCOMPARE(
            list(ann, -1, QStringLiteral(R"({"year":"2025"})")).data.value(QStringLiteral("list")).toArray().size(), 0);
    }

    // `changelist` is raw text because some rows need values that `budget` cannot build, such as
    // words for `money`. The first two rows send an empty list, so only the period can be the
    // cause of the refusal.
    void badBudgetsStoreNothing_data()
    {
        QTest::addColumn<QString>("flts");
        QTest::addColumn<QString>("changelist");
        QTest::addColumn<QString>("em");
        QTest::newRow("day range") << R"({"date":"0,100"})"
                                   << "[]"
                                   << "预算只能按月或按年设置";
        QTest::newRow("month 13") << R"({"month":"2025,13"})"
                                  << "[]"
                                  << "参数 flts 的日期无效";
        QTest::newRow("negative limit") << R"({"month":"2025,3"})"
                                        << R"([{"flag":1,"money":-5}])"
                                        << "预算额度无效";
        // Either entry would do alone; it is the second one with flag 1 that makes the list
        // invalid.
        QTest::newRow("two whole-book budgets") << R"({"month":"2025,3"})"
                                                << R"([{"flag":1,"money":5},{"flag":1,"money":6}])"
                                                << "只能有一个总预算";
        QTest::newRow("unknown category") << R"({"month":"2025,3"})"
                                          << R"([{"flag":2,"money":5,"cateid":42}])"
                                          << "预算的分类无效";
        QTest::newRow("unknown flag") << R"({"month":"2025,3"})"
                                      << R"([{"flag":7,"money":5}])"
                                      << "参数 changelist 无效";
        QTest::newRow("money as words") << R"({"month":"2025,3"})"
                                        << R"([{"flag":1,"money":"many"}])"
                                        << "字段 money 的值无效";
    }
    void badBudgetsStoreNothing()
    {
        QFETCH(QString, flts);
        QFETCH(QString, changelist);
        QFETCH(QString, em);
        // A valid budget is stored first, in the same month most rows aim at, so a refused call
        // that had already cleared or replaced the set would be noticed.
        QCOMPARE(submit(ann, -1, QStringLiteral(R"({"month":"2025,3"})"), {budget(1, 100)}).ec, 200);
        const TestReply reply = f->call(QStringLiteral("budget/submitv2"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("bookid"), QStringLiteral("-1")},
                                         {QStringLiteral("flts"), flts},
                                         {QStringLiteral("changelist"), changelist}},
                                        ann);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(reply.em, em);
        // The count alone would miss a replacement by one other row, so the amount is compared as
        // well.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM budgets")).toInt(), 1);
        QCOMPARE(f->db().value(QStringLiteral("SELECT money FROM budgets")).toDouble(), 100.0);
    }

    // Bob's category id does exist, which sets this case apart from the unknown id 42 above: the
    // category must belong to the caller.
    void aCategoryOfAnotherUserCannotCarryABudget()
    {
        const qint64 bobsFood =
            named(categories(*f, bob, -1, 0), QStringLiteral("餐饮")).value(QStringLiteral("id")).toInteger();
        const TestReply reply = submit(ann, -1, QStringLiteral(R"({"month":"2025,3"})"), {budget(2, 100, bobsFood)});
        QCOMPARE(reply.ec, 400);
        QCOMPARE(
            list(ann, -1, QStringLiteral(R"({"month":"2025,3"})")).data.value(QStringLiteral("list")).toArray().size(),
            0);
        // Unlike -1, which each user resolves to a book of their own, this id names ann's book, so
        // bob is refused with 403 instead of getting an empty list.
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QCOMPARE(list(bob, book, QStringLiteral(R"({"month":"2025,3"})")).ec, 403);
    }

    // The call passes no user, so the list has to be answered without a session.
    void theCurrencyListCarriesRates()
    {
        const TestReply reply = f->call(QStringLiteral("currency/listv2"), {{QStringLiteral("uid"), QString()}});
        QCOMPARE(reply.ec, 200);
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        QVERIFY(list.size() >= 20);
        const QJsonObject cny = list.at(0).toObject();
        QCOMPARE(cny.value(QStringLiteral("symbol")).toString(), QStringLiteral("CNY"));
        QCOMPARE(cny.value(QStringLiteral("name")).toString(), QStringLiteral("人民币"));
        QCOMPARE(cny.value(QStringLiteral("baseprice")).toDouble(), 1.0);
        // A missing `baseprice` reads as 0 and fails the first check just as a zero rate does.
        for (const QJsonValue &v : list) {
            QVERIFY(v.toObject().value(QStringLiteral("baseprice")).toDouble() > 0);
            // The devices list the currencies of type 1 and keep the choice of them themselves.
            QCOMPARE(v.toObject().value(QStringLiteral("type")).toInt(), 1);
            QCOMPARE(v.toObject().value(QStringLiteral("iscommon")).toInt(), 0);
            QCOMPARE(v.toObject().value(QStringLiteral("symbol")).toString().size(), 3);
        }
    }
};

QTEST_GUILESS_MAIN(TstServerBudgets)
#include "tst_server_budgets.moc"
