/*
 * Checks how statistics records are read from JSON, valued, sorted, laid out as list positions and
 * written back. Most tests pass a short single-quoted JSON text through parseObject and a fromJson
 * call, then compare getters with figures worked out by hand. Tests with a _data partner run once
 * per row of its table, while the rest hold their cases inline. The read helper serves records
 * that must be readable; tests of refusal call fromJson themselves so that they can look at the
 * error.
 */
#include "core/bean/statistics/time_range_statistics.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using RecordTest::deepNesting;
using RecordTest::jq;
using RecordTest::onSmallStack;
using RecordTest::parseObject;

namespace {

// A list of n rows of the given JSON.
QString rowsOf(int n, const QString &row = u"{'spend':1}"_s)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << row;
    // With n = 0 the join is empty and the result is "[]", a list that is present but has no rows.
    // listLayout relies on this when it writes catebills for zero categories.
    return u'[' + rows.join(u',') + u']';
}

// Ends the whole test program through qFatal when the record can't be read, because a function
// that returns a value has no use for QVERIFY. Pass it readable JSON; a case that expects a
// refusal has to call fromJson directly.
TimeRangeStatistics read(const QString &json)
{
    ReadError error;
    const auto s = TimeRangeStatistics::fromJson(parseObject(json), &error);
    if (!s)
        qFatal("unreadable statistics: %s", qPrintable(error.message()));
    return *s;
}

// Joins what getValue() gives without an argument, so the order of a list can be compared as one
// text. Whole amounts print without decimals: 9.0 becomes "9".
QString values(const QList<CategoryStat> &rows)
{
    QStringList out;
    for (const CategoryStat &row : rows)
        out << QString::number(row.getValue());
    return out.join(u' ');
}

} // namespace

class TstStatisticsRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, not once per test function, so each row
    // gets a newly built environment.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void rowValues_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("billType");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("balance");
        // With -2 the row picks its own side: what was spent plus fees if there is any, otherwise
        // the income. So spend 0 and income 50 give 50, while spend 10 with fee 2 gives 12 even
        // though income is 5. The balance is income minus spend and fees, here 5 - 10 - 2 = -7.
        QTest::newRow("income when nothing is spent") << u"{'spend':0,'income':50}"_s << -2 << 50.0 << 50.0;
        QTest::newRow("spend with fees") << u"{'spend':10,'transfee':2,'income':5}"_s << -2 << 12.0 << -7.0;
        QTest::newRow("absent amounts count as 0") << u"{'income':5,'baoxiaoincome':1}"_s << -2 << 6.0 << 6.0;
        QTest::newRow("spend side asked") << u"{'income':5}"_s << 0 << 0.0 << 5.0;
        // Asking for a side overrides that choice. Side 1 gives 5 + 1 = 6 although 10 was spent,
        // and the balance still takes both sides: 6 - 10 = -4.
        QTest::newRow("income side asked") << u"{'spend':10,'income':5,'baoxiaoincome':1}"_s << 1 << 6.0 << -4.0;
    }
    void rowValues()
    {
        QFETCH(QString, row);
        QFETCH(int, billType);
        QFETCH(double, value);
        QFETCH(double, balance);
        const auto day = DayStat::fromJson(parseObject(row));
        QVERIFY(day);
        QCOMPARE(day->getValue(billType), value);
        QCOMPARE(day->getJieYu(), balance);
    }

    void rowsReadTheirKeys()
    {
        const auto day =
            DayStat::fromJson(parseObject(u"{'income':5,'date':'03-05','datetime':1741150800,'count':2}"_s));
        QVERIFY(day);
        // An absent amount stays unset in the field, and getValue and getJieYu count it as 0.
        // Reading it as 0 would lose the difference between "not sent" and "nothing spent".
        QCOMPARE(day->spend, std::nullopt);
        QCOMPARE(day->date, u"03-05"_s);
        QCOMPARE(day->datetime, qint64(1741150800));
        QCOMPARE(day->count, 2);

        const auto month =
            MonthStat::fromJson(parseObject(u"{'title':'平均','monthint':0,'isaverage':true,'spend':3}"_s));
        QVERIFY(month && month->isaverage);
        // toString writes an unset amount as "null", so the missing income stays visible beside
        // the spend.
        QCOMPARE(month->toString(), u"month=0 spend=3;income=null"_s);
        QVERIFY(!MonthStat::fromJson(parseObject(u"{'title':'3月'}"_s))->isaverage);

        const auto member = MemberStat::fromJson(
            parseObject(u"{'userid':'u2','name':'Li','user':{'id':'u2','name':'Li'},'spend':4,'refundincome':1}"_s));
        QVERIFY(member);
        QCOMPARE(member->name, u"Li"_s);

        // The parent's spend already contains its child: 4 of its own plus 6 from the sublist make
        // 10. getValue must return that 10 as it stands; adding the children again would give 16.
        const auto parent = CategoryStat::fromJson(parseObject(
            u"{'category':{'id':3,'type':0},'spend':10,'selfvalue':4,'sublist':[{'category':{'id':4,'type':0,'level':2,'parentid':3},'spend':6}]}"_s));
        QVERIFY(parent && parent->hasSubList());
        QCOMPARE(parent->getValue(), 10.0);
        QCOMPARE(parent->sublist->first().getValue(), 6.0);

        // The adders have to work on a row that was never read from JSON, starting from nothing:
        // one addSelfValue(1.5) gives 1.5 and one addCount() gives 1.
        CategoryStat made;
        made.addSpend(2);
        made.addIncome(3);
        made.addSelfValue(1.5);
        made.addCount();
        QCOMPARE(made.getValue(), 3.0); // no category: an income row
        QCOMPARE(made.selfvalue, 1.5);
        QCOMPARE(made.count, 1);
        QVERIFY(!made.hasSubList());
    }

    // Each text is valid JSON with one value of the wrong kind. A single such value, even deep in
    // a row, makes the whole record unreadable instead of being dropped or read as 0.
    void unreadableRows_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("amount as a list") << u"{'daybills':[{'spend':[]}]}"_s;
        QTest::newRow("rows of another kind") << u"{'monthbills':{}}"_s;
        QTest::newRow("a category row of another kind") << u"{'catebills':[5]}"_s;
        // Numbers in quotes are not converted: '3' is refused where a count is expected.
        QTest::newRow("count as text") << u"{'spendcount':'3'}"_s;
    }
    void unreadableRows()
    {
        QFETCH(QString, json);
        ReadError error;
        QVERIFY(!TimeRangeStatistics::fromJson(parseObject(json), &error));
        // A refusal has two halves, the empty result and a filled error, since callers such as
        // read() build their message from the error.
        QVERIFY(error.isSet());
    }

    // A category row's children are read without rows of their own: categories have two
    // levels. Rows nested some thousand levels deep read as two, also with a stack of 1 MB.
    void categoryRowsHaveTwoLevels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("a grandchild row") << jq(u"{'category':{'id':3},'sublist':[{'category':{'id':4},"
                                                u"'sublist':[{'category':{'id':5}}]}]}"_s)
                                                 .toUtf8();
        // The child's sublist is 5, not a list, and the read still succeeds because nothing looks
        // at that key below the second level. At the top level a wrong kind of row is an error, as
        // in unreadableRows.
        QTest::newRow("rows of another kind below a child")
            << jq(u"{'category':{'id':3},'sublist':[{'category':{'id':4},'sublist':5}]}"_s).toUtf8();
        QTest::newRow("three layers of 400 levels")
            << deepNesting("\"category\":{\"id\":3},\"spend\":1", "sublist", 400, 3);
    }
    void categoryRowsHaveTwoLevels()
    {
        QFETCH(QByteArray, json);
        QJsonParseError parseError;
        const QJsonObject map = QJsonDocument::fromJson(json, &parseError).object();
        // Qt's JSON parser refuses texts nested too deeply and then hands back an empty object.
        // Checking its error first keeps such a refusal from looking like a fault in fromJson.
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        std::optional<CategoryStat> row;
        ReadError error;
        // The small stack covers the conversion alone; parsing is done before it. The result
        // leaves through the captured row, and the checks stay outside because QVERIFY inside the
        // lambda would return from the lambda, not from the test.
        onSmallStack([&] { row = CategoryStat::fromJson(map, &error); });
        QVERIFY2(row, qPrintable(error.message()));
        QVERIFY(row->hasSubList());
        QCOMPARE(row->sublist->size(), 1);
        // The child's list must be unset, not merely empty.
        QVERIFY(!row->sublist->first().sublist);
    }

    void readingTheRecord()
    {
        const TimeRangeStatistics s = read(
            u"{'totalincome':100,'totalspend':40,'totaltransfee':2,'totalbaoxiaoincome':3,'refundincome':1,"
            "'totalbaoxiaoed':9,'catebills':[{'spend':0,'transfee':0},{'spend':5},{'transfee':1}],"
            "'incatebills':[{'income':0}],'daybills':[null,{'spend':1}],'billlist':[{'id':1,'type':0,'money':2},{'id':'x'},5]}"_s);
        QCOMPARE(s.catebills->size(), 2); // the row without spend or fees is left out
        // Unlike the spending rows, an income row with amount 0 is kept.
        QCOMPARE(s.incatebills->size(), 1);
        // A null among the day rows becomes a row with value 0 instead of being skipped, so the
        // days after it keep their index.
        QCOMPARE(s.daybills->size(), 2);
        QCOMPARE(s.daybills->first().getValue(), 0.0);
        // Bills are read leniently: the entry with a text id and the bare 5 are dropped and the
        // readable one stays, without failing the record.
        QCOMPARE(s.billList->size(), 1);
        QCOMPARE(s.monthbills, std::nullopt);
        QCOMPARE(s.memberdata, std::nullopt);
        // 100 income + 3 reimbursed + 1 refunded - 40 spent - 2 fees = 62. The 9 in totalbaoxiaoed
        // takes no part.
        QCOMPARE(s.totalShengyu(), 62.0);
        QVERIFY(!s.isEmpty());
        QVERIFY(!read(u"{}"_s).billList);
        QCOMPARE(read(u"{}"_s).totalShengyu(), 0.0);
    }

    void emptiness_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing") << u"{}"_s << true;
        // Emptiness is decided by the two category lists, so day rows alone still count as empty.
        // One row on either side is enough to make the record non-empty.
        QTest::newRow("only day rows") << u"{'daybills':[{'spend':1}]}"_s << true;
        QTest::newRow("empty category lists") << u"{'catebills':[],'incatebills':[]}"_s << true;
        QTest::newRow("a spending row") << u"{'catebills':[{'spend':1}]}"_s << false;
        QTest::newRow("an income row") << u"{'incatebills':[{'income':1}]}"_s << false;
    }
    void emptiness()
    {
        QFETCH(QString, json);
        QFETCH(bool, empty);
        QCOMPARE(read(json).isEmpty(), empty);
    }

    void prepareOrdersLargestFirst()
    {
        TimeRangeStatistics s = read(
            u"{'catebills':[{'spend':5,'category':{'id':5,'type':0}},{'spend':7,'transfee':1,'category':{'id':6,'type':"
            u"0}},"
            "{'spend':9,'category':{'id':7,'type':0}},{'spend':3,'income':100,'category':{'id':8,'type':0}}],"
            "'incatebills':[{'category':{'id':1,'type':1},'income':1},{'category':{'id':2,'type':1},'income':2,'"
            "baoxiaoincome':5},"
            "{'category':{'id':3,'type':1},'income':3}],"
            "'memberdata':[{'userid':'a','spend':1},{'userid':'b','spend':3},{'userid':'c','spend':2,'transfee':2}],"
            "'daybills':[{'spend':1},{'spend':9}]}"_s);
        s.prepare();
        // Spending rows sort by spend plus fees, so 7 + 1 = 8 comes before 5. The last row stays
        // at 3 because its income of 100 does not count on the spending side.
        QCOMPARE(values(*s.catebills), u"9 8 5 3"_s);
        // The reimbursed income counts here: 2 + 5 = 7 moves the second row to the front.
        QCOMPARE(values(*s.incatebills), u"7 3 1"_s);
        // Fees count for members too: c has 2 + 2 = 4 and passes b with 3.
        QCOMPARE(s.memberdata->at(0).userid, u"c"_s);
        QCOMPARE(s.memberdata->at(1).userid, u"b"_s);
        QCOMPARE(s.getDayStat(0).spend, 1.0); // days keep their order

        // prepare() must cope with absent member, income and day lists, and with rows that have no
        // category.
        TimeRangeStatistics withoutMembers = read(u"{'catebills':[{'spend':1},{'spend':2}]}"_s);
        withoutMembers.prepare();
        QCOMPARE(withoutMembers.catebills->at(0).spend, 2.0);
        QCOMPARE(withoutMembers.getCateStat(0, 0).spend, 2.0);
    }

    // Positions: member, day chart, month chart, category header, start, end, day header, start,
    // end, month header, start, end, count, last margin.
    void listLayout_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("positions");
        // An absent block reports header -1, start 0 and end -1, so a loop from start to end runs
        // zero times. The count is still 2: the closing margin sits at 1 and position 0 is taken
        // even in an empty list.
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << u"-1 -1 -1 -1 0 -1 -1 0 -1 -1 0 -1 2 1"_s;
        // Ends are inclusive. The day chart is at 1 and the category header at 2, three categories
        // fill 3 to 5, the day header is at 6 and 31 days fill 7 to 37. The margin follows at 38,
        // which makes the count 39.
        QTest::newRow("a month with days and categories")
            << 0 << 31 << 0 << 3 << u"-1 1 -1 2 3 5 6 7 37 -1 0 -1 39 38"_s;
        QTest::newRow("a year with months and categories")
            << 0 << 0 << 13 << 2 << u"-1 -1 1 2 3 4 -1 0 -1 5 6 18 20 19"_s;
        QTest::newRow("days without categories") << 0 << 2 << 0 << 0 << u"-1 1 -1 -1 0 -1 2 3 4 -1 0 -1 6 5"_s;
        // Without day or month rows there is no chart, so the category header moves up to 1.
        QTest::newRow("categories alone") << 0 << 0 << 0 << 2 << u"-1 -1 -1 1 2 3 -1 0 -1 -1 0 -1 5 4"_s;
        QTest::newRow("one member shows no member block")
            << 1 << 31 << 0 << 3 << u"-1 1 -1 2 3 5 6 7 37 -1 0 -1 39 38"_s;
        // Every block after the member block moves down by one, the closing margin too.
        QTest::newRow("two members move the blocks down")
            << 2 << 31 << 0 << 3 << u"1 2 -1 3 4 6 7 8 38 -1 0 -1 40 39"_s;
        QTest::newRow("two members, days without categories")
            << 2 << 2 << 0 << 0 << u"1 2 -1 -1 0 -1 3 4 5 -1 0 -1 7 6"_s;
        QTest::newRow("two members, a year without categories")
            << 2 << 0 << 13 << 0 << u"1 -1 2 -1 0 -1 -1 0 -1 3 4 16 18 17"_s;
        QTest::newRow("two members and categories alone") << 2 << 0 << 0 << 2 << u"1 -1 -1 2 3 4 -1 0 -1 -1 0 -1 6 5"_s;
    }
    void listLayout()
    {
        QFETCH(int, members);
        QFETCH(int, days);
        QFETCH(int, months);
        QFETCH(int, categories);
        QFETCH(QString, positions);
        QString json = u"{"_s;
        if (members)
            json += u"'memberdata':%1,"_s.arg(rowsOf(members));
        if (days)
            json += u"'daybills':%1,"_s.arg(rowsOf(days));
        if (months)
            json += u"'monthbills':%1,"_s.arg(rowsOf(months));
        // The category list comes last and is written in every case, which lets the optional parts
        // before it end with a comma.
        json += u"'catebills':%1,'incatebills':[]}"_s.arg(rowsOf(categories));
        const TimeRangeStatistics s = read(json);
        const QList<int> got{s.getMemberStatPos(),   s.getDailyChartPos(),  s.getMonthChartPos(),
                             s.getCateHeaderPos(0),  s.getCateStartPos(0),  s.getCateEndPos(0),
                             s.getDailyHeaderPos(0), s.getDailyStartPos(0), s.getDailyEndPos(0),
                             s.getMonthHeaderPos(0), s.getMonthStartPos(0), s.getMonthEndPos(0),
                             s.getListCount(0),      s.getLastMarginPos(0)};
        // Compared as one text, a failure shows all positions at once instead of stopping at the
        // first wrong one.
        QStringList text;
        for (int p : got)
            text << QString::number(p);
        QCOMPARE(text.join(u' '), positions);
        // The income list is empty while spending rows may exist, so the two sides must be counted
        // separately.
        QCOMPARE(s.getCateStatCount(1), 0);
        QCOMPARE(s.getCateHeaderPos(1), -1);
    }

    void writtenForm()
    {
        TimeRangeStatistics s =
            read(u"{'totalincome':1,'spendcount':2,'catebills':[{'spend':1}],'daybills':[{'spend':1}],"
                 "'memberdata':[{'spend':1}],'totalbaoxiaoincome':3}"_s);
        // The third argument replaces the reimbursed income of 3 that was read from the JSON.
        s.setTotalbaoxiao(10, 8, 2);
        QCOMPARE(s.totalbaoxiao, 10.0);
        QCOMPARE(s.totalbaoxiaoincome, 2.0);
        // The written form is not a full copy: category and day rows come out as {}, while
        // memberdata and totalbaoxiaoincome are left out although both are set. Unset totals are
        // written as null. The comparison is by text, so the order of the keys counts as well.
        QCOMPARE(s.toJson().toJsonText(),
                 jq(u"{'totalincome':1,'totalspend':null,'dayaveragespend':null,'dayaverageincome':null,"
                    "'incomecount':null,'spendcount':2,'monthaveragespend':null,'catebills':[{}],'incatebills':null,"
                    "'monthbills':null,'daybills':[{}],'totaltransfer':null,'totaltransfee':null,'totalcoupon':null,"
                    "'totalbaoxiao':10,'totalcredithuankuan':null,'totalrefund':null,'refundincome':null,"
                    "'totalflag':null}"_s));
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstStatisticsRecords)
#include "tst_statistics_records.moc"
