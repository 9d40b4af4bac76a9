/*
 * Checks how a loose list of budgets becomes an ordered set with consistent limits, and how single
 * budgets are made, read and written. Short texts are expanded into budgets and a period filter,
 * handed to BudgetSetV2, and the set is turned back into one line of text for comparison. The rule
 * behind most rows is that a parent's limit covers its children and the whole-book limit covers
 * the parents plus the children whose parent has no budget. The filter gives a whole-book budget
 * made by the set its period.
 */
#include "budget_fixtures.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/budget/budget_stat.h"
#include "core/bean/filter/date_filter.h"
#include "core/i18n/message_catalogue.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace BudgetFixtures;
using RecordTest::parseObject;

namespace {

// Budgets from a short text: "full:900" a whole-book budget, "20:100" the budget of parent
// category 20, "21/20:80" of its child 21, "nocat:50" a category budget without category,
// "odd:60" one whose category is neither a parent nor a proper child, "flag3:70" another flag;
// "#n" after a category gives it the sort number n ("21/20#2:80").
QList<UserBudget> budgetsOf(const QString &text)
{
    QList<UserBudget> out;
    // Skipping empty parts makes an empty text give an empty list rather than one budget with no
    // name.
    for (const QString &token : text.split(u' ', Qt::SkipEmptyParts)) {
        // For "21/20#2:80" head is "21/20#2" and kind is "21/20"; the money is the part after the
        // colon.
        const QString head = token.section(u':', 0, 0);
        const QString kind = head.section(u'#', 0, 0);
        // This branch reads the part before the slash as a number, so "#n" works with numeric
        // categories and not with names such as "full". A parent of -1 means that the category has
        // none.
        if (head.contains(u'#')) {
            UserBudget b = categoryBudget(kind.section(u'/', 0, 0).toLongLong(), token.section(u':', 1, 1).toDouble(),
                                          kind.contains(u'/') ? kind.section(u'/', 1, 1).toLongLong() : -1);
            b.category->sort = head.section(u'#', 1, 1).toInt();
            out << b;
            continue;
        }
        const double money = token.section(u':', 1, 1).toDouble();
        if (kind == u"full") {
            out << fullBudget(money);
        } else if (kind == u"nocat") {
            // Starts as a normal category budget and then loses its category, so the missing
            // category is the one thing wrong with it.
            UserBudget b = categoryBudget(40, money);
            b.category.reset();
            out << b;
        } else if (kind == u"odd") {
            // Level 2 marks a child, but parent 0 names no parent, so the budget fits neither
            // kind.
            UserBudget b = categoryBudget(41, money);
            b.category->level = 2;
            b.category->parentid = 0;
            out << b;
        } else if (kind == u"flag3") {
            UserBudget b = categoryBudget(42, money);
            b.flag = 3;
            out << b;
        } else {
            out << categoryBudget(kind.section(u'/', 0, 0).toLongLong(), money,
                                  kind.contains(u'/') ? kind.section(u'/', 1, 1).toLongLong() : -1);
        }
    }
    return out;
}

// A null pointer stands for "no period". A kind not named here, such as "range", gives a filter
// with nothing set, for the caller to fill in.
std::unique_ptr<DateFilter> filterOf(const QString &kind)
{
    if (kind == u"none")
        return nullptr;
    auto f = std::make_unique<DateFilter>();
    if (kind == u"month")
        f->setMonthFilter(2025, 3, false);
    else if (kind == u"year")
        f->setYearFilter(2025, false);
    return f;
}

} // namespace

class TstBudgets : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // In the expected text "full 1 2025,3:130" is the whole-book budget with its type, its period
    // and its limit. A "+" marks a parent that has child budgets below it, and a "." marks the
    // last child of such a group.
    void ordering_data()
    {
        QTest::addColumn<QString>("budgets");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        // The children need 80 + 50 = 130, so the parent rises from 100 to 130. No whole-book
        // budget was given, so one is made with the same sum.
        QTest::newRow("parent raised to its children, whole book made")
            << u"20:100 21/20:80 22/20:50"_s << u"month"_s << u"full 1 2025,3:130 20:130+ 21:80 22:50."_s;
        QTest::newRow("children keep their order, parent first")
            << u"21/20:10 20:5 22/20:20"_s << u"month"_s << u"full 1 2025,3:30 20:30+ 21:10 22:20."_s;
        QTest::newRow("parent above its children keeps its limit")
            << u"20:500 21/20:80"_s << u"month"_s << u"full 1 2025,3:500 20:500+ 21:80."_s;
        // Category 23 belongs to 99, which has no budget. It goes to the end without group marks,
        // and its 70 counts directly: 100 + 10 + 70 = 180.
        QTest::newRow("child without parent budget stands last and counts")
            << u"23/99:70 20:100 30:10"_s << u"month"_s << u"full 1 2025,3:180 20:100 30:10 23:70"_s;
        QTest::newRow("whole book above the categories")
            << u"full:900 20:100 30:300"_s << u"month"_s << u"full 1 2025,3:900 20:100 30:300"_s;
        // The categories need 500 + 450 = 950, so the given 900 is too low and is raised.
        QTest::newRow("whole book raised to the categories")
            << u"20:500 full:900 30:450"_s << u"month"_s << u"full 1 2025,3:950 20:500 30:450"_s;
        // Parents are raised first: 60 + 60 = 120 replaces the 10, and that 120 then lifts the
        // whole book from 100. Summing before raising would miss it.
        QTest::newRow("raised parents count in the whole book")
            << u"full:100 20:10 21/20:60 22/20:60"_s << u"month"_s << u"full 1 2025,3:120 20:120+ 21:60 22:60."_s;
        QTest::newRow("the last whole-book budget wins")
            << u"full:100 20:50 full:200"_s << u"month"_s << u"full 1 2025,3:200 20:50"_s;
        QTest::newRow("budgets of no or odd categories are left out")
            << u"nocat:50 odd:60 flag3:70 20:10"_s << u"month"_s << u"full 1 2025,3:10 20:10"_s;
        // The second budget of 20 replaces the first but keeps its place ahead of 30, and the sum
        // is 70 + 50 = 120.
        QTest::newRow("a later budget of a parent takes the group's place")
            << u"20:100 30:50 20:70 21/20:10"_s << u"month"_s << u"full 1 2025,3:120 20:70+ 21:10. 30:50"_s;
        // The categories' places in the tree do not reorder the budgets ("#n" sort numbers).
        QTest::newRow("groups and children in the order they come")
            << u"30#1:50 21/20#1:10 20#0:100 22/20#0:20"_s << u"month"_s
            << u"full 1 2025,3:150 30:50 20:100+ 21:10 22:20."_s;
        QTest::newRow("the same sort number: in the order they come")
            << u"31#0:5 30#0:6 20#2:7"_s << u"month"_s << u"full 1 2025,3:18 31:5 30:6 20:7"_s;
        QTest::newRow("children without their parent's budget in the order they come")
            << u"23/99#1:5 31/98#0:6 24/99#0:7 20#0:1"_s << u"month"_s << u"full 1 2025,3:19 20:1 23:5 31:6 24:7"_s;
        QTest::newRow("whole book alone") << u"full:300"_s << u"month"_s << u"full 1 2025,3:300"_s;
        // With no budgets at all, no whole-book budget is made either.
        QTest::newRow("nothing") << u""_s << u"month"_s << u""_s;
        QTest::newRow("made for a year") << u"20:10"_s << u"year"_s << u"full 2 2025:10 20:10"_s;
        // Without a filter the type is -1 and the period is unset, shown as "-".
        QTest::newRow("made without a period") << u"20:10"_s << u"none"_s << u"full -1 -:10 20:10"_s;
    }
    void ordering()
    {
        QFETCH(QString, budgets);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        const auto f = filterOf(filter);
        BudgetSetV2 set;
        // The pointer is null for the kind "none", and refresh has to accept that.
        set.refresh(budgetsOf(budgets), f.get());
        QCOMPARE(budgetRows(set), expected);
        // Ordering an ordered set changes nothing.
        set.refresh(set.budgets(), f.get());
        QCOMPARE(budgetRows(set), expected);
    }

    void addCategory()
    {
        const auto month = filterOf(u"month"_s);
        BudgetSetV2 set;
        set.refresh(budgetsOf(u"20:100 21/20:80"_s), month.get());

        // The limit comes from the second argument: the budget passed in holds 100, since a
        // requested 0 turns into 100 (see newBudgets), yet 50 is what gets stored. The parent then
        // rises to 80 + 50 = 130.
        QVERIFY(set.addCategory(categoryBudget(22, 0, 20), 50, month.get()));
        QCOMPARE(budgetRows(set), u"full 1 2025,3:130 20:130+ 21:80 22:50."_s);

        // Category 21 is already in the set, so it is replaced in its place and not added again.
        // The limits follow, 200 + 50 = 250, and the new used amount of 12 comes along.
        UserBudget changed = categoryBudget(21, 0, 20, 12);
        QVERIFY(set.addCategory(changed, 200, month.get()));
        QCOMPARE(budgetRows(set), u"full 1 2025,3:250 20:250+ 21:200 22:50."_s);
        QCOMPARE(set.budgets().at(2).used, 12.0);

        // A limit of zero or less removes the category's budget.
        QVERIFY(set.addCategory(categoryBudget(22, 0, 20), 0, month.get()));
        QVERIFY(set.addCategory(categoryBudget(21, 0, 20), -1, month.get()));
        // The parent stays at 250 after its children are gone: limits are raised to fit but not
        // lowered again.
        QCOMPARE(budgetRows(set), u"full 1 2025,3:250 20:250"_s);
        QVERIFY(!set.budgets().at(1).hasSub);

        QVERIFY(set.addCategory(categoryBudget(30, 0), 0, month.get())); // nothing to remove or add
        QCOMPARE(budgetRows(set), u"full 1 2025,3:250 20:250"_s);

        // A budget without a category is refused, and so is a whole-book budget; the return value
        // is how the caller learns of it.
        UserBudget noCategory = categoryBudget(31, 10);
        noCategory.category.reset();
        QVERIFY(!set.addCategory(noCategory, 10, month.get()));
        QVERIFY(!set.addCategory(fullBudget(10), 10, month.get()));
    }

    // The floor here is 100 + 50 = 150: parent 20, plus 23, whose parent has no budget. Child 21
    // is already covered by its parent. So 1000 is taken as it is, while 10 becomes 150.
    void addFull()
    {
        const auto month = filterOf(u"month"_s);
        BudgetSetV2 set;
        set.refresh(budgetsOf(u"20:100 21/20:80 23/99:50"_s), month.get());
        QVERIFY(set.addFull(fullBudget(0), 1000));
        QCOMPARE(set.getFullBudget()->money, 1000.0);
        QVERIFY(set.addFull(fullBudget(0), 10));
        QCOMPARE(set.getFullBudget()->money, 150.0); // never below the categories

        // addFull takes no filter, so in an empty set the period comes from the budget passed in.
        BudgetSetV2 empty;
        QVERIFY(empty.addFull(fullBudget(0), 40));
        QCOMPARE(budgetRows(empty), u"full 1 2025,3:40"_s);
        QVERIFY(!empty.addFull(categoryBudget(20, 10), 40));
    }

    // Child 21 is skipped because its parent is in the list, and the whole-book budget is no
    // category. That leaves limits of 100 + 50 = 150 and used amounts of 30 + 10 = 40; counting
    // the child as well would add its money twice.
    void limitAndUsedOfCategories()
    {
        const QList<UserBudget> list{fullBudget(1000), categoryBudget(20, 100, -1, 30), categoryBudget(21, 80, 20, 70),
                                     categoryBudget(23, 50, 99, 10)};
        const Pair<double, double> sums = BudgetSetV2::getLimitAndUsedOfCategory(list);
        QCOMPARE(sums.first, 150.0);
        QCOMPARE(sums.second, 40.0);
    }

    // Only a month or a year can carry a budget here; a range of days gives type -1 and no period
    // text.
    void periodOfAFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeInfo");
        QTest::newRow("month, not padded") << u"month"_s << 1 << u"2025,3"_s;
        QTest::newRow("year") << u"year"_s << 2 << u"2025"_s;
        QTest::newRow("range of days") << u"range"_s << -1 << QString();
    }
    void periodOfAFilter()
    {
        QFETCH(QString, filter);
        QFETCH(int, type);
        QFETCH(QString, typeInfo);
        auto f = filterOf(filter);
        // The filter comes back from filterOf with no period set, and the range is filled in here.
        if (filter == u"range")
            f->setTimeRangeFilter(QDate(2025, 3, 1), QDate(2025, 3, 9), false);
        QCOMPARE(UserBudget::buildTypeByFilter(*f), type);
        QCOMPARE(UserBudget::buildTypeInfo(*f).value_or(QString()), typeInfo);
        // value_or above turns an unset period into a null text, so presence has to be checked on
        // its own.
        QCOMPARE(UserBudget::buildTypeInfo(*f).has_value(), !typeInfo.isNull());
    }

    void newBudgets()
    {
        // A limit of zero or less is replaced by 100, while a small positive one such as 0.5 is
        // kept.
        QCOMPARE(categoryBudget(20, 0).money, 100.0);
        QCOMPARE(categoryBudget(20, -5).money, 100.0);
        QCOMPARE(categoryBudget(20, 0.5).money, 0.5);
        const UserBudget c = categoryBudget(20, 10);
        QCOMPARE(c.flag, UserBudget::FLAG_CATEGORY);
        QCOMPARE(c.cateid, qint64(20));

        const auto month = filterOf(u"month"_s);
        const UserBudget full = UserBudget::newFullBudget(month.get(), 25);
        QCOMPARE(full.flag, UserBudget::FLAG_FULL);
        QCOMPARE(full.bookid, qint64(-1)); // no current book
        // The "?" would appear if the user were unset, so this proves a user id that is present
        // but empty.
        QCOMPARE(full.userid.value_or(u"?"_s), QString());
        QCOMPARE(full.typeinfo, u"2025,3"_s);
        QCOMPARE(full.money, 25.0);
    }

    void json_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("written");
        // The id is above 2^53, so it would lose digits if it passed through a double. The used
        // amount, the count and the category are read but are missing from the written form.
        QTest::newRow("a category budget from the server")
            << u"{'budgetid':123456789012345678,'userid':'u1','bookid':-1,'type':1,'typeinfo':'2025,3','flag':2,"
               "'cateid':20,'money':300,'createtime':1740000000,'used':12.5,'count':2,'totalCateUsed':3,"
               "'category':{'id':20,'name':'Food'}}"_s
            << true
            << u"{'budgetid':123456789012345678,'userid':'u1','bookid':-1,'type':1,'typeinfo':'2025,3','flag':2,"
               "'cateid':20,'money':300,'createtime':1740000000}"_s;
        QTest::newRow("without budget id") << u"{'userid':'u1','money':3}"_s << false << QString();
        QTest::newRow("empty") << u"{}"_s << false << QString();
    }
    void json()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(QString, written);
        ReadError error;
        const std::optional<UserBudget> b = UserBudget::fromJson(parseObject(json), &error);
        // Holds for the rows without an id too: they give no budget, yet that is not an error.
        QVERIFY(!error.isSet());
        QCOMPARE(b.has_value(), read);
        if (!b)
            return;
        QCOMPARE(b->toJson().toJsonText(), RecordTest::jq(written));
        QCOMPARE(b->used, 12.5);
        QCOMPARE(b->count, 2);
        QCOMPARE(b->category->name, u"Food"_s);
    }

    // Money that is not a number is an error, unlike a missing id, which just gives nothing.
    void unreadableBudget()
    {
        ReadError error;
        QVERIFY(!UserBudget::fromJson(parseObject(u"{'budgetid':1,'money':'lots'}"_s), &error));
        QVERIFY(error.isSet());
    }

    void sampleBudgets()
    {
        // Loaded before the list is built because the category names compared below are the
        // Chinese texts.
        MessageCatalogue::load(u"zh"_s);
        const auto month = filterOf(u"month"_s);
        const BudgetStat demo = UserBudget::buildDemoList(*month);
        QCOMPARE(demo.list.size(), 8);
        QVERIFY(demo.bills.isEmpty());
        QCOMPARE(demo.list.at(1).category->name, u"三餐"_s);
        QCOMPARE(demo.list.at(1).userid, u""_s);
        QCOMPARE(demo.list.at(1).bookid, qint64(-1));
        QCOMPARE(demo.list.at(4).category->parentid, qint64(528));
        QCOMPARE(demo.list.at(4).category->level, 2);

        BudgetSetV2 set;
        set.refresh(demo.list, month.get());
        // The sample list already fits together: the children of 528 add up to 200 + 800 + 800 =
        // 1800, and the parents to 800 + 2200 + 1800 + 400 = 5200. The list has 8 entries and the
        // set has 8 as well, so nothing is left out.
        QCOMPARE(budgetRows(set), u"full 1 2025,3:5200 272:800 273:2200 528:1800+ 274:200 275:800 276:800. 277:400"_s);
        const UserBudget &travel = set.budgets().last();
        // The last sample has used more than its limit, so the demo also shows an overspent
        // budget.
        QVERIFY(travel.used > *travel.money);

        const auto year = filterOf(u"year"_s);
        // The same builder follows the filter: for a year, type and period change along with it.
        const BudgetStat yearly = UserBudget::buildDemoList(*year);
        QCOMPARE(yearly.list.at(1).type, UserBudget::TYPE_YEAR);
        QCOMPARE(yearly.list.at(1).typeinfo, u"2025"_s);
    }
};

// A main without a GUI is enough for these value classes; the moc output has to follow the class
// it describes.
QTEST_GUILESS_MAIN(TstBudgets)
#include "tst_budgets.moc"
