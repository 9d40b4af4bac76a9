/*
 * Checks how a month of bills is built from a JSON reply or local rows, written back to JSON, and
 * changed in place. Small text helpers flatten a list, its budgets and its sync ids into strings
 * such as "H 1 2 H 3", so one comparison covers order, grouping and absence together. Table-driven
 * slots feed replies through the parser and compare those strings; the remaining slots call the
 * list directly. A fresh environment and a pinned clock surround each run.
 */
#include "bill_fixtures.h"
#include "budget_fixtures.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/utils/clock.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace BillFixtures;
using namespace BudgetFixtures;
using RecordTest::parseObject;

namespace {

// Three bills of two days of March 2025 (Shanghai): 1 and 2 on the 5th, 3 on the 4th.
const char *kThreeBills = "{'id':1,'type':0,'money':30.5,'time':1741165200},"
                          "{'id':2,'type':1,'money':100,'time':1741150800},"
                          "{'id':3,'type':0,'money':12,'time':1741078800}";

// The ids and flags of the rows: "H" for a day header, the id for a bill.
QString rows(const MonthBillList &list)
{
    QStringList parts;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The item needs a name because get_if returns a pointer into it, which must stay valid
        // while the id is read.
        const MonthBillList::Item item = list.item(i);
        if (const Bill *const *b = std::get_if<const Bill *>(&item))
            parts << QString::number(*(*b)->id);
        else
            parts << u"H"_s;
    }
    return parts.join(u' ');
}

// Keeps a missing id list apart from an empty one: the first gives "none", the second "[]".
QString idsOf(const std::optional<QList<qint64>> &ids)
{
    if (!ids)
        return u"none"_s;
    QStringList parts;
    for (qint64 id : *ids)
        parts << QString::number(id);
    return u'[' + parts.join(u',') + u']';
}

// Gives the new, updated and deleted ids in that order. No sync result at all reads "none", while
// a result whose bill part is absent reads "no bill part".
QString syncText(const std::optional<SyncDataAll> &sync)
{
    if (!sync)
        return u"none"_s;
    if (!sync->bill)
        return u"no bill part"_s;
    return idsOf(sync->bill->newIds) + u' ' + idsOf(sync->bill->updateIds) + u' ' + idsOf(sync->bill->delIds);
}

} // namespace

// Qt Test calls a slot's _data partner first, then init and cleanup around every row, so the _data
// slots must not rely on env or on the pinned clock.
class TstMonthBillList : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(qint64(1743393600) * 1000); // 2025-03-31 12:00 in Shanghai
    }
    // Runs after a failed test too, so no environment carries over into the next row.
    void cleanup() { env.reset(); }

    void fromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("hasBudgetSet");
        QTest::addColumn<QString>("budgets");
        QTest::addColumn<QString>("sync");
        const QString bills = QString::fromLatin1(kThreeBills);
        QTest::newRow("no budgets") << u"{'year':2025,'month':3,'list':[%1]}"_s.arg(bills) << u"H 1 2 H 3"_s << false
                                    << QString() << u"none"_s;
        QTest::newRow("budgets null") << u"{'year':2025,'month':3,'list':[%1],'budgets':null}"_s.arg(bills)
                                      << u"H 1 2 H 3"_s << false << QString() << u"none"_s;
        // An empty array still counts as a budget set, unlike null or a missing member, yet
        // hasBudget() stays false because the set holds no budget.
        QTest::newRow("empty budgets") << u"{'year':2025,'month':3,'list':[],'budgets':[]}"_s << u""_s << true << u""_s
                                       << u"none"_s;
        // The children 21 and 22 add up to 80 + 50 = 130, more than the 100 of their parent 20, so
        // the parent is raised to 130. The whole-book budget takes that 130 without adding the
        // children again, and its year and month come from the reply.
        QTest::newRow("category budgets get a whole-book budget of the month")
            << u"{'year':2025,'month':3,'list':[],'budgets':["
               "{'budgetid':11,'flag':2,'cateid':20,'money':100,'category':{'id':20,'level':1,'parentid':-1}},"
               "{'budgetid':12,'flag':2,'cateid':21,'money':80,'category':{'id':21,'level':2,'parentid':20}},"
               "{'budgetid':13,'flag':2,'cateid':22,'money':50,'category':{'id':22,'level':2,'parentid':20}}]}"_s
            << u""_s << true << u"full 1 2025,3:130 20:130+ 21:80 22:50."_s << u"none"_s;
        // Entries that are not objects are skipped, whereas an object with an unreadable field
        // makes the whole reply fail, as unreadableReplies checks.
        QTest::newRow("entries that are not bills are left out")
            << u"{'year':2025,'month':3,'list':[5,'x',null,[],{'id':7,'type':0,'money':1,'time':1741165200}]}"_s
            << u"H 7"_s << false << QString() << u"none"_s;
        QTest::newRow("sync result null")
            << u"{'year':2025,'month':3,'list':[],'sync_result':null}"_s << u""_s << false << QString() << u"none"_s;
        // The long id is above 2^53, so passing it through a double would change its last digits
        // and fail the comparison.
        QTest::newRow("sync result of bills")
            << u"{'list':[],'sync_result':{'bill':{'new_ids':[1],'update_ids':[],'del_ids':[123456789012345678]}}}"_s
            << u""_s << false << QString() << u"[1] [] [123456789012345678]"_s;
        // Ids placed directly under sync_result are taken as the bill part; the absent del_ids
        // stays "none" instead of becoming an empty list.
        QTest::newRow("sync result without the bill member")
            << u"{'list':[],'sync_result':{'new_ids':[1],'update_ids':[2]}}"_s << u""_s << false << QString()
            << u"[1] [2] none"_s;
    }
    void fromReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, rows);
        QFETCH(bool, hasBudgetSet);
        QFETCH(QString, budgets);
        QFETCH(QString, sync);
        ReadError error;
        const std::optional<MonthBillList> list = MonthBillList::fromJson(parseObject(reply), &error);
        QVERIFY2(list, qPrintable(error.message()));
        // The fetched column hides the helper of the same name, hence the leading colons.
        QCOMPARE(::rows(*list), rows);
        if (!list->isEmpty()) {
            // The first row is the header of the newest day, made from its first bill.
            const MonthBillList::Item first = list->item(0);
            const BillGroupDay *const *header = std::get_if<const BillGroupDay *>(&first);
            QVERIFY(header);
            QCOMPARE((*header)->time(), *std::get<const Bill *>(list->item(1))->time);
        }
        QCOMPARE(list->budgets.has_value(), hasBudgetSet);
        QCOMPARE(list->hasBudget(), !budgets.isEmpty());
        if (list->budgets)
            QCOMPARE(budgetRows(*list->budgets), budgets);
        QCOMPARE(syncText(list->syncResult), sync);
    }

    void unreadableReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("list of another kind") << u"{'year':2025,'month':3,'list':{}}"_s;
        QTest::newRow("a bill that cannot be read") << u"{'list':[{'id':1,'time':'yesterday'}]}"_s;
        QTest::newRow("budgets of another kind") << u"{'list':[],'budgets':'none'}"_s;
        QTest::newRow("a budget that cannot be read") << u"{'list':[],'budgets':[{'budgetid':'x'}]}"_s;
        QTest::newRow("sync result of another kind") << u"{'list':[],'sync_result':5}"_s;
        // Text holding digits is not converted to a number; the reply is refused.
        QTest::newRow("year as text") << u"{'year':'2025','list':[]}"_s;
    }
    void unreadableReplies()
    {
        QFETCH(QString, reply);
        ReadError error;
        QVERIFY(!MonthBillList::fromJson(parseObject(reply), &error));
        QVERIFY(error.isSet());
    }

    void writtenFormReadsBack_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("sync");
        const QString bills = QString::fromLatin1(kThreeBills);
        QTest::newRow("with a sync result")
            << u"{'year':2025,'month':3,'list':[%1],'sync_result':{'bill':{'new_ids':[3],'update_ids':[1,2]}}}"_s.arg(
                   bills)
            << u"[3] [1,2] none"_s;
        // The flat form must give the same ids after writing and reading again, whatever shape it
        // is written in.
        QTest::newRow("flat sync result")
            << u"{'year':2025,'month':3,'list':[%1],'sync_result':{'del_ids':[9]}}"_s.arg(bills) << u"none none [9]"_s;
        QTest::newRow("sync result without bill part")
            << u"{'year':2025,'month':3,'list':[],'sync_result':{'bill':null}}"_s << u"no bill part"_s;
        QTest::newRow("no sync result") << u"{'year':2025,'month':3,'list':[%1]}"_s.arg(bills) << u"none"_s;
    }
    void writtenFormReadsBack()
    {
        QFETCH(QString, reply);
        QFETCH(QString, sync);
        const std::optional<MonthBillList> first = MonthBillList::fromJson(parseObject(reply));
        QVERIFY(first);
        const JsonMap written = first->toJson();
        // The comparison covers order as well as names. The sync_result key is written even when
        // there is no sync result, and budgets are not part of the written form.
        QCOMPARE(written.keys(), (QStringList{u"year"_s, u"month"_s, u"list"_s, u"sync_result"_s}));
        ReadError error;
        // Going through bytes tests the real serialised text, not just the map in memory.
        const std::optional<MonthBillList> again =
            MonthBillList::fromJson(QJsonDocument::fromJson(written.toJsonBytes()).object(), &error);
        QVERIFY2(again, qPrintable(error.message()));
        QCOMPARE(again->year, first->year);
        QCOMPARE(again->month, first->month);
        QCOMPARE(::rows(*again), ::rows(*first));
        QCOMPARE(syncText(again->syncResult), sync);
        QCOMPARE(again->totalSpend(), first->totalSpend());
        // Equal sizes must be established first: a failed QCOMPARE leaves the slot, so the loop
        // below cannot index past the shorter list.
        QCOMPARE(again->dayList.bills().size(), first->dayList.bills().size());
        for (qsizetype i = 0; i < first->dayList.bills().size(); ++i)
            QCOMPARE(again->dayList.bills().at(i).toJson(), first->dayList.bills().at(i).toJson());
    }

    void changesAndSums()
    {
        MonthBillList empty;
        QCOMPARE(empty.year, std::nullopt);
        QCOMPARE(empty.month, std::nullopt);
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.getYuE(), 0.0);
        QVERIFY(!empty.hasBudget());

        MonthBillList list(2025, 3, {bill(1, Bill::INCOME, 100, u"2025-03-05T10:00:00+08:00"_s)});
        QVERIFY(list.append(bill(2, Bill::SPEND, 30.5, u"2025-03-04T10:00:00+08:00"_s)));
        // Two bills on two days make four rows, since each day adds a header.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.totalIncome(), 100.0);
        QCOMPARE(list.totalSpend(), 30.5);
        QCOMPARE(list.getYuE(), 69.5);
        QVERIFY(list.dayList.bills().last().isGroupLast);

        // The new time moves bill 2 from the 4th to the 5th, so the emptied day loses its header.
        // At 09:00 it sorts after bill 1 at 10:00, and the balance becomes 100 - 40 = 60.
        QVERIFY(list.update(bill(2, Bill::SPEND, 40, u"2025-03-05T09:00:00+08:00"_s)));
        QCOMPARE(rows(list), u"H 1 2"_s);
        QCOMPARE(list.getYuE(), 60.0);
        QVERIFY(!list.update(bill(5, Bill::SPEND, 40)));
        // The bill passed in differs from the stored one in type and amount but is still matched
        // by id; a second removal finds nothing and returns false.
        QVERIFY(list.remove(bill(1, Bill::SPEND, 0)));
        QVERIFY(!list.remove(bill(1, Bill::SPEND, 0)));
        QCOMPARE(rows(list), u"H 2"_s);
        QCOMPARE(list.getYuE(), -40.0);
        QCOMPARE(list.year, 2025);
        QCOMPARE(list.month, 3);
    }

    // The month as the home page reads it from the tables.
    void fromLocalTables()
    {
        const MonthBillList withoutBudgets =
            MonthBillList::fromLocal(2025, 3, {bill(1, Bill::SPEND, 5, u"2025-03-05T10:00:00+08:00"_s)});
        QVERIFY(!withoutBudgets.budgets);
        QCOMPARE(rows(withoutBudgets), u"H 1"_s);

        // The child 21 is given before its parent 20, yet the parent comes first in the result.
        // Its 100 already covers the child's 80, so it stays, and the whole-book budget is 100,
        // not 180.
        const MonthBillList list = MonthBillList::fromLocal(
            2025, 3, {}, QList<UserBudget>{categoryBudget(21, 80, 20), categoryBudget(20, 100)});
        QVERIFY(list.hasBudget());
        QCOMPARE(budgetRows(*list.budgets), u"full 1 2025,3:100 20:100+ 21:80."_s);
        QCOMPARE(list.budgets->getFullBudget()->bookid, qint64(-1));
    }
};

// The tests need only a core application, no GUI. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstMonthBillList)
#include "tst_month_bill_list.moc"
