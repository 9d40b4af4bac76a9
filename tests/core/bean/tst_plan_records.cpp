/*
 * Checks that Installment and RepeatTask records keep their content when read from JSON and
 * written back, directly and by way of a database table. Two full sample records drive the round
 * trip tests. Two data-driven tests feed partial or broken JSON to the readers and compare just
 * the keys each row names, or expect an error. The last test pins the values of new objects. Most
 * comparisons work on JSON text, so number formatting and the choice between null, zero and the
 * text "null" count as much as the values.
 */
#include "core/bean/installment.h"
#include "core/bean/repeat_task.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

// The id is above 2^53, so a detour through a double would turn 123456789012345678 into
// 123456789012345680 and fail the text comparison. The category inside data is itself JSON text,
// hence the escaped quotes, whereas kRepeatTask nests it as an object.
const char *const kInstallment =
    "{'id':123456789012345678,'name':'手机分期','userid':'u1','assetid':11,'type':1,'starttime':1700000000,"
    "'updatetime':1700000002,'createtime':1700000001,'totalcount':12,'count':3,'totalmoney':6000,'totalfee':120.5,"
    "'money':4500,'fee':90.38,'status':1,'packid':77,'incount':1,"
    "'data':{'cateid':3,'remark':'手机','images':['a.jpg'],'feetype':'ave','lefttype':'first',"
    "'category':'{\\'id\\':3,\\'name\\':\\'数码\\',\\'type\\':0,\\'sort\\':1,\\'icon\\':null,\\'userid\\':\\'u1\\',"
    "\\'parentid\\':-1,\\'editable\\':1,\\'level\\':1,\\'bookid\\':-1}','asset':'招行信用卡','billflag':2}}";

// The end has a null date and a count of 10, which makes it an end by count. The negative fee has
// to keep its sign.
const char *const kRepeatTask =
    "{'id':9,'userid':'u1','createtime':1700000001,'updatetime':1700000002,'type':0,'count':4,'status':1,"
    "'packid':78,'data':{'start':'2025-03-07','end':{'date':null,'count':10},'repeat':{'type':'week',"
    "'value':[1,3]},'cateid':3,'fromid':11,'targetid':null,'remark':'房租','images':['r.jpg'],'bookid':-1,"
    "'money':3000,'fee':-1.5,'time':'09:30','category':{'id':3,'name':'住房','type':0,'sort':1,'icon':null,"
    "'userid':'u1','parentid':-1,'editable':1,'level':1,'bookid':-1},'billflag':0}}";

} // namespace

class TstPlanRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    // Qt Test calls cleanup after each test function and data row, even a failed one, so the old
    // environment is gone before init builds the next.
    void cleanup() { env.reset(); }

    void installmentRoundTrip()
    {
        ReadError error;
        const auto plan = Installment::fromJson(parseObject(kInstallment), &error);
        // QVERIFY2 leaves the test function on failure, so an empty result never reaches the
        // dereferences below.
        QVERIFY2(plan, qPrintable(error.message()));
        QCOMPARE(plan->toJson().toJsonText(), jq(kInstallment));
        // The name comes out only if the text in category was parsed, not merely carried along as
        // a string.
        QCOMPARE(plan->data->category->name, std::optional<QString>(QStringLiteral("数码")));
        // For the database, data becomes one string, while toJson writes it as a nested object.
        const JsonMap row = plan->toDbJson();
        QCOMPARE(row.value(QStringLiteral("data")).metaType().id(), QMetaType::QString);
        const auto stored = throughTable(QStringLiteral("user_installment"), *plan, &error);
        QVERIFY2(stored, qPrintable(error.message()));
        QCOMPARE(stored->toJson().toJsonText(), jq(kInstallment));
        QCOMPARE(stored->totalMoney, 6000.0);
    }

    void repeatTaskRoundTrip()
    {
        ReadError error;
        const auto task = RepeatTask::fromJson(parseObject(kRepeatTask), &error);
        QVERIFY2(task, qPrintable(error.message()));
        QCOMPARE(task->toJson().toJsonText(), jq(kRepeatTask));
        // The sample's end date is null, so byDate is false and count decides.
        QVERIFY(!task->data->end->byDate());
        QCOMPARE(task->data->end->count, 10);
        const auto stored = throughTable(QStringLiteral("user_repeattask"), *task, &error);
        QVERIFY2(stored, qPrintable(error.message()));
        QCOMPARE(stored->toJson().toJsonText(), jq(kRepeatTask));
        // Comparing the database form too catches a difference that toJson might write the same
        // way.
        QCOMPARE(stored->toDbJson().toJsonText(), task->toDbJson().toJsonText());
    }

    void installmentReaders_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // written keys or "error"
        // Missing amounts read as 0, but missing id, type, status, incount and data stay null.
        QTest::newRow("empty") << "{}"
                               << "{'id':null,'type':null,'status':null,'incount':null,'totalmoney':0,"
                                  "'totalfee':0,'money':0,'fee':0,'data':null}";
        QTest::newRow("amounts as text and whole numbers") << "{'totalmoney':'6000.5','totalfee':12,'money':null}"
                                                           << "{'totalmoney':6000.5,'totalfee':12,'money':0}";
        QTest::newRow("amount as word") << "{'money':'abc'}"
                                        << "error";
        // The text 'null' stands for absent data and is no error, unlike the broken text '{x'
        // below.
        QTest::newRow("data as text null") << "{'data':'null'}"
                                           << "{'data':null}";
        // An empty category object counts as no category. Since an installment writes its category
        // as text, that gives the string 'null', not a JSON null. A missing billflag becomes 0.
        QTest::newRow("data without flag or category")
            << "{'data':{'remark':'x','category':{}}}"
            << "{'data':{'cateid':null,'remark':'x','images':null,'feetype':null,'lefttype':null,"
               "'category':'null','asset':null,'billflag':0}}";
        QTest::newRow("data images as text") << "{'data':{'images':'[\\'k\\']'}}"
                                             << "{'data':{'cateid':null,'remark':null,'images':['k'],"
                                                "'feetype':null,'lefttype':null,'category':'null','asset':null,"
                                                "'billflag':0}}";
        QTest::newRow("data invalid text") << "{'data':'{x'}"
                                           << "error";
        // Amounts accept numbers as text, count doesn't: '6000.5' is read above, '3' fails here.
        QTest::newRow("count as text") << "{'count':'3'}"
                                       << "error";
    }
    void installmentReaders()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        ReadError error;
        const auto plan = Installment::fromJson(parseObject(json), &error);
        // A failed read must do both: return nothing and set the error. The early return keeps the
        // empty plan from being dereferenced.
        if (expected == QLatin1String("error")) {
            QVERIFY(!plan);
            QVERIFY(error);
            return;
        }
        QVERIFY2(plan, qPrintable(error.message()));
        // pick cuts the written JSON down to the keys in expected, so a row can leave out fields
        // it isn't about.
        QCOMPARE(pick(plan->toJson(), expected), canonical(expected));
    }

    void repeatTaskReaders_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // written data keys or "error"
        // A repeat task writes a missing category as a real null, where an installment writes the
        // string 'null'.
        QTest::newRow("no end, amounts as text") << "{'repeat':{'type':'bystep','value':[3]},'money':'12.5'}"
                                                 << "{'end':null,'repeat':{'type':'bystep','value':[3]},"
                                                    "'money':12.5,'fee':0,'billflag':0,'category':null}";
        QTest::newRow("end by date") << "{'end':{'date':'2025-12-31','count':-1}}"
                                     << "{'end':{'count':-1,'date':'2025-12-31'}}";
        QTest::newRow("end without count") << "{'end':{'date':null}}"
                                           << "{'end':{'count':0,'date':null}}";
        // Category text is read too, but written back as an object. Fields it lacks get defaults:
        // parentid and bookid -1, editable and level 1, the others null.
        QTest::newRow("category as text") << "{'category':'{\\'id\\':3}'}"
                                          << "{'category':{'bookid':-1,'editable':1,'icon':null,'id':3,'level':1,"
                                             "'name':null,'parentid':-1,'sort':null,'type':null,'userid':null}}";
        // An error in the nested repeat object makes the whole read fail.
        QTest::newRow("repeat value not a list") << "{'repeat':{'type':'day','value':1}}"
                                                 << "error";
        QTest::newRow("fee as word") << "{'fee':'x'}"
                                     << "error";
    }
    void repeatTaskReaders()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        ReadError error;
        const auto data = RepeatTaskData::fromJson(parseObject(json), &error);
        if (expected == QLatin1String("error")) {
            QVERIFY(!data);
            QVERIFY(error);
            return;
        }
        QVERIFY2(data, qPrintable(error.message()));
        QCOMPARE(pick(data->toJson(), expected), canonical(expected));
    }

    void newOnes()
    {
        // newInstance presets type, status and incount to 1, feetype to 'ave' and lefttype to
        // 'first', and gives the plan a data object.
        const Installment plan = Installment::newInstance();
        QCOMPARE(plan.toJson().toJsonText(),
                 jq("{'id':null,'name':null,'userid':null,'assetid':null,'type':1,'starttime':0,'updatetime':0,"
                    "'createtime':0,'totalcount':0,'count':0,'totalmoney':0,'totalfee':0,'money':0,'fee':0,"
                    "'status':1,'packid':null,'incount':1,'data':{'cateid':null,'remark':null,'images':null,"
                    "'feetype':'ave','lefttype':'first','category':'null','asset':null,'billflag':0}}"));
        QVERIFY(!plan.getId().isValid());

        // A default-constructed task has no data, which the database form writes as the text
        // 'null'.
        const RepeatTask task;
        QCOMPARE(task.toDbJson().toJsonText(),
                 jq("{'id':null,'userid':null,'createtime':null,'updatetime':null,'type':null,'count':null,"
                    "'status':null,'packid':null,'data':'null'}"));

        RepeatEnd end;
        QVERIFY(!end.byDate());
        // An empty date counts as no date, just like the unset one above.
        end.date = QString();
        QVERIFY(!end.byDate());
        end.date = QStringLiteral("2025-12-31");
        QVERIFY(end.byDate());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TstPlanRecords)
#include "tst_plan_records.moc"
