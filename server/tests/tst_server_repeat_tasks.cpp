// repeat_task/*: saving a task books its runs from the start through today, due runs are booked
// before the user's lists are read (each run once), suspending skips days for good, deleting
// keeps the bills; bad input and the access rule. The list in the order its filter names, and a
// task's bills by their pack.

#include "repeat_rule_years.h"
#include "server_data_helpers.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace TestData;

namespace {
// Both directions use this zone: setNow turns wall-clock text into an instant with it, and
// localTime turns stored seconds back into text. Expected values such as "2024-05-18 08:05"
// therefore do not depend on the time zone of the machine that runs the tests.
const QTimeZone kZone("Asia/Shanghai");

// Carries no id: the server assigns one, and newAccount reads it from the reply.
QJsonObject account(const QString &name, double money)
{
    return {{QStringLiteral("name"), name},      {QStringLiteral("money"), money},
            {QStringLiteral("type"), 1},         {QStringLiteral("stype"), 11},
            {QStringLiteral("incount"), 1},      {QStringLiteral("status"), 0},
            {QStringLiteral("lastpaytime"), -1}, {QStringLiteral("currency"), QStringLiteral("CNY")},
            {QStringLiteral("icon"), QString()}};
}

QJsonObject rule(const QString &type, const QJsonArray &values = {})
{
    // An empty list is sent as JSON null, not as an empty array. The "day" rule needs no values
    // and is accepted this way, while the "week" rule sent the same way is refused in
    // badInputStoresNothing.
    return {{QStringLiteral("type"), type}, {QStringLiteral("value"), values.isEmpty() ? QJsonValue() : values}};
}

// The form's data object: a spending of 30 at 08:05 unless changed.
QJsonObject data(const QString &start, const QJsonObject &repeat, qint64 cateid, qint64 fromid)
{
    // The null "end" leaves the task without a limit, and the null "targetid" makes it unfit for a
    // transfer until a test fills it in. Tests change single fields with insert(), which replaces
    // the value of a key that is already there.
    return {{QStringLiteral("start"), start},
            {QStringLiteral("end"), QJsonValue()},
            {QStringLiteral("repeat"), repeat},
            {QStringLiteral("cateid"), cateid},
            {QStringLiteral("fromid"), fromid},
            {QStringLiteral("targetid"), QJsonValue()},
            {QStringLiteral("remark"), QStringLiteral("房租")},
            {QStringLiteral("images"), QJsonValue()},
            {QStringLiteral("bookid"), -1},
            {QStringLiteral("money"), 30},
            {QStringLiteral("fee"), 0},
            {QStringLiteral("time"), QStringLiteral("08:05")},
            {QStringLiteral("category"), QJsonValue()},
            {QStringLiteral("billflag"), 0}};
}

// Without an id the field is null and the server creates a task. With an id the request is aimed
// at an existing task, which onlyTheOwnerChangesATask uses to try to overwrite another user's. The
// fixed createtime must come back unchanged.
QJsonObject task(int type, const QJsonObject &data, std::optional<qint64> id = std::nullopt)
{
    return {{QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue()},
            {QStringLiteral("userid"), QJsonValue()},
            {QStringLiteral("createtime"), 1700000000},
            {QStringLiteral("type"), type},
            {QStringLiteral("data"), data}};
}

// Cuts the seconds off, so comparisons work to the minute. The text form also sorts and compares
// like the time itself.
QString localTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, kZone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
} // namespace

// Qt Test runs the private slots that return void and take no arguments, with init and cleanup
// around every test and every data row. Time moves only through setNow and shiftClock, so a test
// plays out days or years by setting the clock and then making a call that books what has come
// due. Replies are checked first, then the database directly, because a direct query cannot
// trigger a booking itself.
class TstServerRepeatTasks : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Owns the accounts and most of the tasks.
    TestUser ann;
    // The other user, for access checks and for what is shared between users. He has no account
    // here, so his tasks pass -1 as "fromid".
    TestUser bob;
    // Ids of ann's two accounts, made anew by init with balances of 1000 and 500. The balance
    // checks count from these amounts.
    qint64 cash = 0;
    qint64 bank = 0;
    // A category of ann's that spendings can use. It belongs to her alone: a task of bob's that
    // names it is refused with 400.
    qint64 food = 0;

    // Sets the server's clock to a local time of the pinned zone.
    void setNow(const QString &local)
    {
        // fromString reads the text in the machine's own zone, so only its date and time parts are
        // taken and put together again in kZone.
        const QDateTime at(QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm")).date(),
                           QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm")).time(), kZone);
        // shiftClock takes a distance in milliseconds, not a target, so the server's present time
        // is subtracted first. The result may be negative: some tests go back from 20 May to April
        // or January.
        f->context().shiftClock(at.toMSecsSinceEpoch() - f->context().nowMs());
    }
    qint64 newAccount(const TestUser &as, const QString &name, double money)
    {
        // If the call fails, the missing objects read as empty and the id comes out as 0. That is
        // why init checks that both ids are above 0.
        const TestReply reply = f->call(
            QStringLiteral("asset/submit"),
            {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(account(name, money))}}, as);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    TestReply submit(const TestUser &as, const QJsonObject &body)
    {
        // Hands back the whole reply, so that callers can check a refusal as well as the saved
        // task and the bills booked with it.
        return f->call(QStringLiteral("repeat_task/submit"),
                       {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(body)}}, as);
    }
    TestReply byId(const QString &route, const TestUser &as, qint64 id)
    {
        // Serves both the toggle and the delete route, which take the task's id as "did".
        return f->call(route, {{QStringLiteral("uid"), as.id}, {QStringLiteral("did"), QString::number(id)}}, as);
    }
    void listAccounts(const TestUser &as)
    {
        // Reading the accounts is the tests' usual way to make the server book due runs. A failed
        // QCOMPARE in a helper leaves only the helper: the test is marked as failed, but its
        // remaining lines still run.
        QCOMPARE(f->call(QStringLiteral("asset/list"), {{QStringLiteral("uid"), as.id}}, as).ec, 200);
    }
    double balance(qint64 id)
    {
        // Reads the stored amount instead of calling asset/list, which would book due runs and
        // change the very balance being checked.
        return f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {id}).toDouble();
    }
    // The local times of the task's stored bills, oldest first.
    QStringList billTimes(qint64 packId)
    {
        // The fixed order lets tests compare the whole list at once, which catches missing,
        // doubled and misdated runs together.
        QStringList out;
        for (const QJsonObject &row : f->db().rows(
                 QStringLiteral("SELECT time FROM bills WHERE packid=? AND deleted=0 ORDER BY time"), {packId}))
            out << localTime(row.value(QStringLiteral("time")).toInteger());
        return out;
    }
    // Counts the tasks of all users, so a test can show that a refused call left nothing behind
    // for anyone.
    int taskRows() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM repeat_tasks")).toInt(); }
    // Counts deleted bills too, unlike billTimes, and does not look at the pack.
    int billRows() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(); }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each test and data row keeps tasks, bills and clock shifts from
        // leaking into the next one. It also allows queries without a WHERE clause, such as
        // "SELECT status FROM repeat_tasks", where a test saves a single task.
        f = std::make_unique<ServerFixture>();
        f->context().setZone(kZone);
        // The day most expectations count from: a daily task that starts on 18 May has three runs
        // by now, and one that starts on 1 June has none.
        setNow(QStringLiteral("2024-05-20 10:00"));
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        cash = newAccount(ann, QStringLiteral("现金"), 1000);
        bank = newAccount(ann, QStringLiteral("银行卡"), 500);
        // An id of 0 would mean a failed request. Stopping here gives a clear failure instead of
        // puzzling ones in the tests.
        QVERIFY(cash > 0 && bank > 0);
        food = categories(*f, ann, -1, 0).at(0).toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(food > 0);
    }
    // Runs after a failed test as well, so the fixture is gone before init builds the next one.
    void cleanup() { f.reset(); }

    void aSaveBooksThePastRuns()
    {
        // Start 18 May, today 20 May: the runs fall on the 18th, 19th and 20th. Each takes 30 from
        // the account, so the balance goes from 1000 to 910.
        const TestReply reply =
            submit(ann, task(0, data(QStringLiteral("2024-05-18"), rule(QStringLiteral("day")), food, cash)));
        QCOMPARE(reply.ec, 200);
        const QJsonObject saved = reply.data.value(QStringLiteral("task")).toObject();
        QVERIFY(saved.value(QStringLiteral("id")).toInteger() > 0);
        const qint64 packId = saved.value(QStringLiteral("packid")).toInteger();
        QVERIFY(packId > 0);
        QCOMPARE(saved.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(saved.value(QStringLiteral("status")).toInt(), 1);
        // The count holds the runs booked so far, not the runs planned.
        QCOMPARE(saved.value(QStringLiteral("count")).toInt(), 3);
        // The creation time is the client's and is kept as sent, although the server's clock
        // stands in May 2024.
        QCOMPARE(saved.value(QStringLiteral("createtime")).toInteger(), 1700000000);
        QCOMPARE(saved.value(QStringLiteral("data")).toObject().value(QStringLiteral("remark")).toString(),
                 QStringLiteral("房租"));

        const QJsonArray bills = reply.data.value(QStringLiteral("bills")).toArray();
        QCOMPARE(bills.size(), 3);
        // The reply lists the booked bills oldest first, so the first one belongs to the start
        // day.
        const QJsonObject first = bills.at(0).toObject();
        QCOMPARE(localTime(first.value(QStringLiteral("time")).toInteger()), QStringLiteral("2024-05-18 08:05"));
        QCOMPARE(first.value(QStringLiteral("money")).toDouble(), 30.0);
        QCOMPARE(first.value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(first.value(QStringLiteral("status")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("packid")).toInteger(), packId);
        QCOMPARE(first.value(QStringLiteral("platform")).toInt(), 120);
        QCOMPARE(first.value(QStringLiteral("cateid")).toInteger(), food);
        QCOMPARE(first.value(QStringLiteral("assetid")).toInteger(), cash);
        QCOMPARE(first.value(QStringLiteral("remark")).toString(), QStringLiteral("房租"));
        // The reply could be right while the stored rows are not, so the bills and the balance are
        // checked in the database as well.
        QCOMPARE(billTimes(packId), (QStringList{"2024-05-18 08:05", "2024-05-19 08:05", "2024-05-20 08:05"}));
        QCOMPARE(balance(cash), 910.0);
    }

    void packIdsComeFromOneSequence()
    {
        // A start on 1 June lies ahead of the clock, so the task gets its pack id on saving but no
        // bill.
        const QJsonObject body = task(0, data(QStringLiteral("2024-06-01"), rule(QStringLiteral("day")), food, cash));
        const QJsonObject a = submit(ann, body).data.value(QStringLiteral("task")).toObject();
        const QJsonObject b =
            submit(
                bob,
                task(0, data(QStringLiteral("2024-06-01"), rule(QStringLiteral("day")),
                             categories(*f, bob, -1, 0).at(0).toObject().value(QStringLiteral("id")).toInteger(), -1)))
                .data.value(QStringLiteral("task"))
                .toObject();
        QVERIFY(a.value(QStringLiteral("packid")).toInteger() > 0);
        // The pack ids are drawn across users: bob's task gets the number right after ann's. With
        // a sequence for each user, both would start alike and the two packs would share one id.
        QCOMPARE(b.value(QStringLiteral("packid")).toInteger(), a.value(QStringLiteral("packid")).toInteger() + 1);
        QVERIFY(a.value(QStringLiteral("id")).toInteger() != b.value(QStringLiteral("id")).toInteger());
        // One row for each of the two ids drawn.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM pack_ids")).toInt(), 2);
        QCOMPARE(billRows(), 0); // starts ahead: nothing yet
    }

    void dueRunsAreBookedOnceBeforeLists()
    {
        // A start on the present day books that day's run with the save itself.
        const QJsonObject saved =
            submit(ann, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), food, cash)))
                .data.value(QStringLiteral("task"))
                .toObject();
        const qint64 packId = saved.value(QStringLiteral("packid")).toInteger();
        QCOMPARE(billTimes(packId).size(), 1);
        // 07:00 comes before the task's 08:05, yet the run of the 22nd is expected below: a run is
        // due from the beginning of its day, not from its time of day.
        setNow(QStringLiteral("2024-05-22 07:00"));
        // A call that lists nothing books nothing.
        QCOMPARE(f->call(QStringLiteral("category/listv2"), {{QStringLiteral("uid"), ann.id}}, ann).ec, 200);
        QCOMPARE(billTimes(packId).size(), 1);
        // Two reads in a row: the first books the 21st and 22nd, the second must add nothing. A
        // run booked twice would show up in the times, the count and the balance.
        listAccounts(ann);
        listAccounts(ann);
        QCOMPARE(billTimes(packId), (QStringList{"2024-05-20 08:05", "2024-05-21 08:05", "2024-05-22 08:05"}));
        QCOMPARE(f->db().value(QStringLiteral("SELECT count FROM repeat_tasks")).toInt(), 3);
        // Three runs of 30 from 1000.
        QCOMPARE(balance(cash), 910.0);
        // Bob's lists book nothing of Ann's.
        setNow(QStringLiteral("2024-05-23 09:00"));
        // On the 23rd another run of ann's is due. It stays unbooked, because reading lists books
        // only for the user who asks.
        listAccounts(bob);
        QCOMPARE(billTimes(packId).size(), 3);
    }

    void endsByCountAndByDate_data()
    {
        // The task starts on 15 May, so without an end six runs, the 15th to the 20th, are due on
        // saving. Status 1 means still running and -1 finished; a count of -1 sets no limit on the
        // number of runs.
        QTest::addColumn<QJsonObject>("end");
        QTest::addColumn<int>("bills");
        QTest::addColumn<int>("status");
        // The runs of the 15th and 16th use up the count, so the task is finished as soon as it is
        // saved.
        QTest::newRow("after 2 runs") << QJsonObject{{QStringLiteral("count"), 2},
                                                     {QStringLiteral("date"), QJsonValue()}}
                                      << 2 << -1;
        // The 15th to the 19th make five runs; the end date itself still counts.
        QTest::newRow("after yesterday") << QJsonObject{{QStringLiteral("count"), -1},
                                                        {QStringLiteral("date"), QStringLiteral("2024-05-19")}}
                                         << 5 << -1;
        QTest::newRow("after today, today included")
            << QJsonObject{{QStringLiteral("count"), -1}, {QStringLiteral("date"), QStringLiteral("2024-05-20")}} << 6
            << -1;
        // Six of ten runs are due, so the task stays at status 1. This row also leaves out "date",
        // which must work like a null one.
        QTest::newRow("after 10 runs") << QJsonObject{{QStringLiteral("count"), 10}} << 6 << 1;
    }
    void endsByCountAndByDate()
    {
        QFETCH(QJsonObject, end);
        QFETCH(int, bills);
        QFETCH(int, status);
        // The end is put in after data() has built the object, because data() leaves it null.
        QJsonObject d = data(QStringLiteral("2024-05-15"), rule(QStringLiteral("day")), food, cash);
        d.insert(QStringLiteral("end"), end);
        const TestReply reply = submit(ann, task(0, d));
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("bills")).toArray().size(), bills);
        QCOMPARE(reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("status")).toInt(), status);
        QCOMPARE(reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("count")).toInt(), bills);
        setNow(QStringLiteral("2024-05-30 10:00"));
        listAccounts(ann);
        // Ten days later the finished tasks must not have gained a bill. The task with ten runs
        // books the four it still lacks, up to 24 May, and then stops, although six more days have
        // passed.
        QCOMPARE(billRows(), status == 1 ? 10 : bills);
    }

    void transferMovesBothAccounts()
    {
        // A transfer needs no category, so 0 is accepted here where a spending would be refused.
        QJsonObject d = data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), 0, cash);
        d.insert(QStringLiteral("targetid"), bank);
        d.insert(QStringLiteral("money"), 100);
        d.insert(QStringLiteral("fee"), 1);
        d.insert(QStringLiteral("billflag"), 3);
        const TestReply reply = submit(ann, task(2, d));
        QCOMPARE(reply.ec, 200);
        // One bill carries both accounts, as "fromid" and "targetid", while a spending names its
        // account in "assetid".
        const QJsonObject bill = reply.data.value(QStringLiteral("bills")).toArray().at(0).toObject();
        QCOMPARE(bill.value(QStringLiteral("fromid")).toInteger(), cash);
        QCOMPARE(bill.value(QStringLiteral("targetid")).toInteger(), bank);
        QCOMPARE(bill.value(QStringLiteral("money")).toDouble(), 100.0);
        // The form's "fee" and "billflag" end up in the bill's "extra" under other names,
        // "transfee" and "flag".
        QCOMPARE(bill.value(QStringLiteral("extra")).toObject(),
                 (QJsonObject{{QStringLiteral("transfee"), 1}, {QStringLiteral("flag"), 3}}));
        // The source pays the fee on top: 1000 - 100 - 1 = 899. The target gets the bare amount:
        // 500 + 100 = 600.
        QCOMPARE(balance(cash), 899.0);
        QCOMPARE(balance(bank), 600.0);
    }

    void suspendedDaysAreNeverBooked()
    {
        // The save books the 20th. The steps below suspend the task on the 21st, resume it on the
        // 24th and read the lists on the 25th.
        const QJsonObject saved =
            submit(ann, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), food, cash)))
                .data.value(QStringLiteral("task"))
                .toObject();
        const qint64 id = saved.value(QStringLiteral("id")).toInteger();
        const qint64 packId = saved.value(QStringLiteral("packid")).toInteger();
        setNow(QStringLiteral("2024-05-21 12:00"));
        // Suspending books what was due first.
        TestReply reply = byId(QStringLiteral("repeat_task/toggle"), ann, id);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("status")).toInt(), 0);
        // Just the run of the 21st: the reply holds what this call booked, not the whole pack.
        QCOMPARE(reply.data.value(QStringLiteral("bills")).toArray().size(), 1);
        setNow(QStringLiteral("2024-05-24 12:00"));
        listAccounts(ann);
        // While the task is suspended, reading the lists books nothing, so the 20th and 21st
        // remain the only runs.
        QCOMPARE(billTimes(packId).size(), 2);
        reply = byId(QStringLiteral("repeat_task/toggle"), ann, id);
        QCOMPARE(reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("status")).toInt(), 1);
        // Resuming does not make up for the 22nd and 23rd, and it does not book the 24th either,
        // although that is the present day and 08:05 has passed.
        QCOMPARE(reply.data.value(QStringLiteral("bills")).toArray().size(), 0);
        setNow(QStringLiteral("2024-05-25 12:00"));
        listAccounts(ann);
        // The first run after the pause is the day after resuming. The gap from the 22nd to the
        // 24th stays.
        QCOMPARE(billTimes(packId), (QStringList{"2024-05-20 08:05", "2024-05-21 08:05", "2024-05-25 08:05"}));
    }

    void aFinishedTaskTogglesToSuspended()
    {
        QJsonObject d = data(QStringLiteral("2024-05-19"), rule(QStringLiteral("day")), food, cash);
        // With a count of 1, the run of 19 May finishes the task at once, before the 20th gets its
        // turn.
        d.insert(QStringLiteral("end"), QJsonObject{{QStringLiteral("count"), 1}});
        const qint64 id = submit(ann, task(0, d))
                              .data.value(QStringLiteral("task"))
                              .toObject()
                              .value(QStringLiteral("id"))
                              .toInteger();
        QCOMPARE(f->db().value(QStringLiteral("SELECT status FROM repeat_tasks")).toInt(), -1);
        QCOMPARE(byId(QStringLiteral("repeat_task/toggle"), ann, id).ec, 200);
        // Toggling does not simply swap two values: 1 and -1 both turn to 0, and only 0 turns to
        // 1. A finished task therefore needs a second call to run again.
        QCOMPARE(f->db().value(QStringLiteral("SELECT status FROM repeat_tasks")).toInt(), 0);
    }

    void deletingKeepsTheBills()
    {
        // The runs of the 19th and 20th are booked on saving, so two bills exist before the task
        // is deleted.
        const qint64 id =
            submit(ann, task(0, data(QStringLiteral("2024-05-19"), rule(QStringLiteral("day")), food, cash)))
                .data.value(QStringLiteral("task"))
                .toObject()
                .value(QStringLiteral("id"))
                .toInteger();
        QCOMPARE(byId(QStringLiteral("repeat_task/delete"), ann, id).ec, 200);
        QCOMPARE(taskRows(), 0);
        // The rows that belong to the task in repeat_runs go with it, while the bills stay.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM repeat_runs")).toInt(), 0);
        QCOMPARE(billRows(), 2);
        // Deleting twice is answered with 404, not with a silent success.
        QCOMPARE(byId(QStringLiteral("repeat_task/delete"), ann, id).ec, 404);
    }

    // A day a month lacks runs over into the next month: the 31st of April on 1 May.
    void aDay31TaskRunsOverIntoTheNextMonth()
    {
        // April's run falls on 1 May, so on the evening of 30 April nothing is due, although the
        // task started on the 1st.
        setNow(QStringLiteral("2024-04-30 23:00"));
        const TestReply reply =
            submit(ann, task(0, data(QStringLiteral("2024-04-01"), rule(QStringLiteral("month"), {31}), food, cash)));
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("bills")).toArray().size(), 0);
        const qint64 packId =
            reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("packid")).toInteger();
        // Two runs have come due by now: April's on 1 May and May's own on the 31st, which May
        // does have.
        setNow(QStringLiteral("2024-05-31 00:30"));
        listAccounts(ann);
        QCOMPARE(billTimes(packId), (QStringList{"2024-05-01 08:05", "2024-05-31 08:05"}));
        // June has 30 days, so its run moves to 1 July. Nothing falls into June itself.
        setNow(QStringLiteral("2024-07-01 09:00"));
        listAccounts(ann);
        QCOMPARE(billTimes(packId), (QStringList{"2024-05-01 08:05", "2024-05-31 08:05", "2024-07-01 08:05"}));
    }

    // Dates some months or years lack, booked year after year from a start on 2024-01-01: the
    // same days the program shows as next runs.
    void runsOverTheYears_data()
    {
        // Adds the rows for the shared rules; each row carries an index that the test looks up in
        // RepeatRuleYears::rules().
        RepeatRuleYears::addRows();
    }
    void runsOverTheYears()
    {
        QFETCH(int, index);
        const RepeatRuleYears::Rule r = RepeatRuleYears::rules().at(index);
        // The clock goes back to the start day, so that the save does not book the months up to
        // May in one go.
        setNow(QStringLiteral("2024-01-01 07:00"));
        const TestReply reply = submit(
            ann, task(0, data(QStringLiteral("2024-01-01"), rule(QString::fromLatin1(r.type), r.values), food, cash)));
        QCOMPARE(reply.ec, 200);
        const qint64 packId =
            reply.data.value(QStringLiteral("task")).toObject().value(QStringLiteral("packid")).toInteger();
        // Booked when the lists are read, once a quarter (a session idle for half a year ends).
        for (int year = RepeatRuleYears::kFirstYear; year <= RepeatRuleYears::kLastYear; ++year) {
            // The last date is the end of the year, late in the evening, so all runs of a year are
            // booked before the loop moves to the next.
            for (const char *day : {"03-28", "06-28", "09-28", "12-31"}) {
                setNow(QStringLiteral("%1-%2 23:00").arg(year).arg(QLatin1String(day)));
                listAccounts(ann);
            }
        }
        // The expected days cover only the months that listsMonth names for the rule. Booked runs
        // in other months are left out before comparing, but their time of day is still checked.
        QStringList booked;
        for (const QString &time : billTimes(packId)) {
            QVERIFY2(time.endsWith(QLatin1String(" 08:05")), qPrintable(time));
            // The first ten characters are the date as "yyyy-MM-dd", the ISO form that both the
            // parser and the expected list use.
            const QDate day = QDate::fromString(time.left(10), Qt::ISODate);
            if (RepeatRuleYears::listsMonth(r, day.month()))
                booked << time.left(10);
        }
        QCOMPARE(booked, r.days);
    }

    void badInputStoresNothing_data()
    {
        // Each row names a task type and the fields that replace those of an otherwise valid daily
        // spending, so the refusal can be traced to that one change.
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonObject>("changes");
        QTest::newRow("no start") << 0 << QJsonObject{{QStringLiteral("start"), QJsonValue()}};
        // Well formed, but February 2024 has only 29 days.
        QTest::newRow("start not a date") << 0 << QJsonObject{{QStringLiteral("start"), QStringLiteral("2024-02-30")}};
        QTest::newRow("no rule") << 0 << QJsonObject{{QStringLiteral("repeat"), QJsonValue()}};
        QTest::newRow("unknown rule") << 0
                                      << QJsonObject{{QStringLiteral("repeat"), rule(QStringLiteral("hour"), {1})}};
        QTest::newRow("week without days")
            << 0 << QJsonObject{{QStringLiteral("repeat"), rule(QStringLiteral("week"))}};
        // This row and the next two send a missing category in three ways: null, 0 and -1. All of
        // them count as none.
        QTest::newRow("spending without category") << 0 << QJsonObject{{QStringLiteral("cateid"), QJsonValue()}};
        QTest::newRow("income without category") << 1 << QJsonObject{{QStringLiteral("cateid"), 0}};
        QTest::newRow("reimbursement without category") << 5 << QJsonObject{{QStringLiteral("cateid"), -1}};
        // Nothing needs changing: data() already leaves "targetid" null.
        QTest::newRow("transfer without target") << 2 << QJsonObject{};
        QTest::newRow("repayment without source")
            << 3 << QJsonObject{{QStringLiteral("fromid"), -1}, {QStringLiteral("targetid"), 1}};
        QTest::newRow("unknown type") << 4 << QJsonObject{};
        QTest::newRow("bad time") << 0 << QJsonObject{{QStringLiteral("time"), QStringLiteral("25:00")}};
        QTest::newRow("money not a number") << 0 << QJsonObject{{QStringLiteral("money"), QStringLiteral("x")}};
        QTest::newRow("an address for an image")
            << 0 << QJsonObject{{QStringLiteral("images"), QJsonArray{QStringLiteral("http://192.168.1.1/x.png")}}};
        // An end after zero runs is refused rather than taken as "no end", which is written as
        // null or as a count of -1.
        QTest::newRow("end that ends never")
            << 0 << QJsonObject{{QStringLiteral("end"), QJsonObject{{QStringLiteral("count"), 0}}}};
    }
    void badInputStoresNothing()
    {
        QFETCH(int, type);
        QFETCH(QJsonObject, changes);
        // Starts two days back on purpose: if the server wrongly accepted the input, there would
        // be bills and a changed balance to see.
        QJsonObject d = data(QStringLiteral("2024-05-18"), rule(QStringLiteral("day")), food, cash);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            d.insert(it.key(), it.value());
        const TestReply reply = submit(ann, task(type, d));
        QCOMPARE(reply.ec, 400);
        // A refusal has to come with a message for the user.
        QVERIFY(!reply.em.isEmpty());
        QCOMPARE(taskRows(), 0);
        QCOMPARE(billRows(), 0);
        QCOMPARE(balance(cash), 1000.0);
    }

    void onlyTheOwnerChangesATask()
    {
        // Starts today, so one bill exists. The counts at the end show whether any of bob's
        // attempts changed something.
        const QJsonObject saved =
            submit(ann, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), food, cash)))
                .data.value(QStringLiteral("task"))
                .toObject();
        const qint64 id = saved.value(QStringLiteral("id")).toInteger();
        // Bob needs a category of his own here. With ann's, the request could be refused for its
        // category, and the ownership of the task would go untested.
        const qint64 bobFood = categories(*f, bob, -1, 0).at(0).toObject().value(QStringLiteral("id")).toInteger();
        QCOMPARE(
            submit(bob, task(0, data(QStringLiteral("2024-05-01"), rule(QStringLiteral("day")), bobFood, -1), id)).ec,
            403);
        QCOMPARE(byId(QStringLiteral("repeat_task/toggle"), bob, id).ec, 403);
        QCOMPARE(byId(QStringLiteral("repeat_task/delete"), bob, id).ec, 403);
        // Ann's accounts and categories are not Bob's to use.
        QCOMPARE(submit(bob, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), food, -1))).ec,
                 400);
        QCOMPARE(
            submit(bob, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), bobFood, cash))).ec,
            400);
        // After all refusals there is still one task, still running, with its one bill.
        QCOMPARE(taskRows(), 1);
        QCOMPARE(f->db().value(QStringLiteral("SELECT status FROM repeat_tasks")).toInt(), 1);
        QCOMPARE(billRows(), 1);
    }

    // Four tasks of ann that differ in every order column: (name, type, createtime, count, status).
    // A: spending, 0, 3 runs, running; B: income, 300, 1 run, suspended; C: transfer, 100, 2 runs,
    // running; D: spending, 200, none yet (starts in June), running.
    QHash<QString, qint64> fourTasks()
    {
        // This helper stands among the slots, but since it returns a value, Qt Test does not run
        // it as a test. An income needs a category of its own kind, so food will not do for B.
        const qint64 salary = categories(*f, ann, -1, 1).at(0).toObject().value(QStringLiteral("id")).toInteger();
        // Saves one daily task and returns its id. A "to" of -1 becomes a null target, as the form
        // sends it for anything but a transfer.
        auto save = [&](int type, qint64 createtime, const QString &start, qint64 cate, qint64 from, qint64 to) {
            QJsonObject d = data(start, rule(QStringLiteral("day")), cate, from);
            d.insert(QStringLiteral("targetid"), to > 0 ? QJsonValue(to) : QJsonValue());
            QJsonObject body = task(type, d);
            body.insert(QStringLiteral("createtime"), createtime);
            // Ids grow with the clock only between milliseconds; the pinned clock would let two saves
            // share one and leave the tie order to their random parts.
            f->context().shiftClock(1);
            return submit(ann, body)
                .data.value(QStringLiteral("task"))
                .toObject()
                .value(QStringLiteral("id"))
                .toInteger();
        };
        QHash<QString, qint64> ids;
        ids[QStringLiteral("A")] = save(0, 1700000000, QStringLiteral("2024-05-18"), food, cash, -1);
        ids[QStringLiteral("B")] = save(1, 1700000300, QStringLiteral("2024-05-20"), salary, cash, -1);
        ids[QStringLiteral("C")] = save(2, 1700000100, QStringLiteral("2024-05-19"), -1, cash, bank);
        ids[QStringLiteral("D")] = save(0, 1700000200, QStringLiteral("2024-06-01"), food, cash, -1);
        // The run of B for 20 May is already booked, so toggling suspends it without adding a
        // bill, and its count stays at 1.
        byId(QStringLiteral("repeat_task/toggle"), ann, ids[QStringLiteral("B")]);
        return ids;
    }
    TestReply list(const TestUser &as, const std::optional<QString> &flts)
    {
        // Pages count from 0. A filter is appended only when given, because leaving the field out
        // and sending an empty one are separate cases.
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}, {QStringLiteral("page"), QStringLiteral("0")}};
        if (flts)
            fields.append({QStringLiteral("flts"), *flts});
        return f->call(QStringLiteral("repeat_task/list"), fields, as);
    }
    TestReply pack(const TestUser &as, qint64 packId, const QString &kind, int page = 0)
    {
        // Unlike byId, "did" here takes the pack's id, not the task's; "t" names the kind of pack.
        return f->call(QStringLiteral("bill/listbypack"),
                       {{QStringLiteral("uid"), as.id},
                        {QStringLiteral("did"), QString::number(packId)},
                        {QStringLiteral("t"), kind},
                        {QStringLiteral("page"), QString::number(page)}},
                       as);
    }
    // Keeps the order of the reply, so comparing two lists checks the sorting as well as the
    // content.
    static QList<qint64> ids(const QJsonArray &list)
    {
        QList<qint64> out;
        for (const QJsonValue &v : list)
            out << v.toObject().value(QStringLiteral("id")).toInteger();
        return out;
    }

    void theListComesInTheOrderTheFilterNames_data()
    {
        QTest::addColumn<QString>("flts"); // "-" sends none
        QTest::addColumn<QString>("order");
        // In the filter "sort":"x,y", x picks the column (0 created, 1 status, 2 count, 3 type)
        // and y is 1 for ascending, 0 for descending. By creation time, from newest to oldest: B
        // (300), D (200), C (100), A (0).
        QTest::newRow("no filter: newest first") << "-"
                                                 << "BDCA";
        QTest::newRow("empty filter") << "{}"
                                      << "BDCA";
        QTest::newRow("created, ascending") << R"({"sort":"0,1"})"
                                            << "ACDB";
        QTest::newRow("created, descending") << R"({"sort":"0,0"})"
                                             << "BDCA";
        // Ties keep the newest task (highest id) first.
        QTest::newRow("status, ascending") << R"({"sort":"1,1"})"
                                           << "BDCA";
        // D, C and A all have status 1 and come in falling order of id; B with status 0 comes
        // last. The id order does not turn round with the direction.
        QTest::newRow("status, descending") << R"({"sort":"1,0"})"
                                            << "DCAB";
        QTest::newRow("count, descending") << R"({"sort":"2,0"})"
                                           << "ACBD";
        QTest::newRow("count, ascending") << R"({"sort":"2,1"})"
                                          << "DBCA";
        // D and A are both spendings; D was saved later and so comes first, then the income B and
        // the transfer C.
        QTest::newRow("type, ascending") << R"({"sort":"3,1"})"
                                         << "DABC";
        QTest::newRow("type, descending") << R"({"sort":"3,0"})"
                                          << "CBDA";
        // An unknown column also drops the direction: the 1 would mean ascending, yet the newest
        // task comes first.
        QTest::newRow("unknown code: created, newest first") << R"({"sort":"9,1"})"
                                                             << "BDCA";
        // Text in place of a column number gives the default order, not an error. The test then
        // counts the bills, which also shows that the table is still there.
        QTest::newRow("unreadable code") << R"({"sort":"count; DROP TABLE bills,1"})"
                                         << "BDCA";
    }
    void theListComesInTheOrderTheFilterNames()
    {
        QFETCH(QString, flts);
        QFETCH(QString, order);
        const QHash<QString, qint64> tasks = fourTasks();
        // A missing filter and an empty one take different paths here, so the "-" row must not be
        // sent as text.
        const TestReply reply = list(ann, flts == u"-" ? std::nullopt : std::optional<QString>(flts));
        QCOMPARE(reply.ec, 200);
        QList<qint64> expected;
        for (const QChar c : order)
            expected << tasks.value(QString(c));
        QCOMPARE(ids(reply.data.value(QStringLiteral("list")).toArray()), expected);
        // The runs of A, B and C; D has not started. Listing the tasks must not have booked any of
        // them again.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), 3 + 1 + 2);
    }

    void aListedTaskHasTheClientsForm()
    {
        const QHash<QString, qint64> tasks = fourTasks();
        // The local variable hides the method of the same name, hence this->. Sorting by creation
        // time, ascending, puts A at index 0 and B at index 3.
        const QJsonArray list =
            this->list(ann, QStringLiteral(R"({"sort":"0,1"})")).data.value(QStringLiteral("list")).toArray();
        const QJsonObject a = list.at(0).toObject();
        QCOMPARE(a.value(QStringLiteral("id")).toInteger(), tasks.value(QStringLiteral("A")));
        QCOMPARE(a.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(a.value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(a.value(QStringLiteral("count")).toInt(), 3);
        QCOMPARE(a.value(QStringLiteral("status")).toInt(), 1);
        QCOMPARE(a.value(QStringLiteral("createtime")).toInteger(), 1700000000);
        QVERIFY(a.value(QStringLiteral("packid")).toInteger() > 0);
        const QJsonObject d = a.value(QStringLiteral("data")).toObject();
        QCOMPARE(d.value(QStringLiteral("start")).toString(), QStringLiteral("2024-05-18"));
        QCOMPARE(d.value(QStringLiteral("remark")).toString(), QStringLiteral("房租"));
        QCOMPARE(d.value(QStringLiteral("money")).toDouble(), 30.0);
        QCOMPARE(list.at(3).toObject().value(QStringLiteral("status")).toInt(), 0); // B, suspended
    }

    void dueRunsAreBookedBeforeTheList()
    {
        const QHash<QString, qint64> tasks = fourTasks();
        // One day on, A and C have a new run due. No other list is read first, so the task list
        // itself has to book the run before it reads the counts.
        setNow(QStringLiteral("2024-05-21 09:00"));
        const QJsonArray list =
            this->list(ann, QStringLiteral(R"({"sort":"0,1"})")).data.value(QStringLiteral("list")).toArray();
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("count")).toInt(), 4); // A ran on the 21st
        QCOMPARE(list.at(3).toObject().value(QStringLiteral("count")).toInt(), 1); // B stays suspended
    }

    void eachUserListsOnlyTheirTasks()
    {
        // Ann's tasks must exist, otherwise bob's empty list would prove nothing.
        fourTasks();
        const TestReply bobs = list(bob, std::nullopt);
        QCOMPARE(bobs.ec, 200);
        QCOMPARE(bobs.data.value(QStringLiteral("list")).toArray().size(), 0);
        // Bob's session asking with Ann's id is refused.
        const TestReply asAnn = f->call(QStringLiteral("repeat_task/list"), {{QStringLiteral("uid"), ann.id}}, bob);
        QCOMPARE(asAnn.ec, 403);
        // A filter that is not JSON is an error, while readable JSON with an unknown sort code
        // falls back to the default order.
        QCOMPARE(list(ann, QStringLiteral("not json")).ec, 400);
    }

    void aPacksBillsComeNewestFirstWithoutDeletedOnes()
    {
        const QJsonObject saved =
            submit(ann, task(0, data(QStringLiteral("2024-05-18"), rule(QStringLiteral("day")), food, cash)))
                .data.value(QStringLiteral("task"))
                .toObject();
        const qint64 packId = saved.value(QStringLiteral("packid")).toInteger();
        // Newest first, the order expected from the route: index 0 is the 20th, 1 the 19th and 2
        // the 18th.
        const QList<qint64> stored = [&] {
            QList<qint64> out;
            for (const QJsonObject &row :
                 f->db().rows(QStringLiteral("SELECT id FROM bills WHERE packid=? ORDER BY time DESC"), {packId}))
                out << row.value(QStringLiteral("id")).toInteger();
            return out;
        }();
        // Also guards the at() calls below, which need three entries.
        QCOMPARE(stored.size(), 3);
        // Another task's bill and a plain bill stay out; so does a deleted one.
        submit(ann, task(0, data(QStringLiteral("2024-05-20"), rule(QStringLiteral("day")), food, cash)));
        // The plain bill's time, 1716000000, is 10:40 on 18 May in the pinned zone. That lies
        // between the pack's first and last bill, so it would turn up in the list if the pack were
        // not checked.
        insertBill(*f, 42, ann.id, -1, food, 9, 1716000000);
        // The middle bill is deleted, so the expected list keeps the first and the last one.
        f->db().exec(QStringLiteral("UPDATE bills SET deleted=1 WHERE id=?"), {stored.at(1)});

        const TestReply reply = pack(ann, packId, QStringLiteral("repeattask"));
        QCOMPARE(reply.ec, 200);
        const QJsonArray bills = reply.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(ids(bills), QList<qint64>({stored.at(0), stored.at(2)}));
        QCOMPARE(reply.data.value(QStringLiteral("hasmore")).toInt(), 0);
        const QJsonObject newest = bills.at(0).toObject();
        QCOMPARE(localTime(newest.value(QStringLiteral("time")).toInteger()), QStringLiteral("2024-05-20 08:05"));
        QCOMPARE(newest.value(QStringLiteral("packid")).toInteger(), packId);
        QCOMPARE(newest.value(QStringLiteral("status")).toInt(), 1);
        QCOMPARE(newest.value(QStringLiteral("remark")).toString(), QStringLiteral("房租"));

        // The pack is Ann's: Bob sees none of it, and asking with her id is refused.
        QCOMPARE(pack(bob, packId, QStringLiteral("repeattask")).data.value(QStringLiteral("list")).toArray().size(),
                 0);
        QCOMPARE(f->call(QStringLiteral("bill/listbypack"),
                         {{QStringLiteral("uid"), ann.id},
                          {QStringLiteral("did"), QString::number(packId)},
                          {QStringLiteral("t"), QStringLiteral("repeattask")}},
                         bob)
                     .ec,
                 403);
    }

    void aPackAsksForItsKindAndId_data()
    {
        // The expected codes show the order of things: a known kind and a pack id above 0 are
        // enough for 200. No bill is stored for pack 1, and an empty pack is not an error.
        QTest::addColumn<QString>("did");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ec");
        QTest::newRow("repeat task") << "1"
                                     << "repeattask" << 200;
        // Installments are asked for through the same route, so this kind must be accepted too.
        QTest::newRow("installment") << "1"
                                     << "installment" << 200;
        QTest::newRow("other kind") << "1"
                                    << "import" << 400;
        QTest::newRow("no kind") << "1"
                                 << "" << 400;
        QTest::newRow("no pack") << ""
                                 << "repeattask" << 400;
        QTest::newRow("pack 0") << "0"
                                << "repeattask" << 400;
        QTest::newRow("pack -1") << "-1"
                                 << "repeattask" << 400;
        QTest::newRow("not a number") << "abc"
                                      << "repeattask" << 400;
    }
    void aPackAsksForItsKindAndId()
    {
        // The id is sent as raw text instead of through pack(), which takes a number and could not
        // send "" or "abc".
        QFETCH(QString, did);
        QFETCH(QString, kind);
        QFETCH(int, ec);
        const TestReply reply = f->call(QStringLiteral("bill/listbypack"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("did"), did},
                                         {QStringLiteral("t"), kind},
                                         {QStringLiteral("page"), QStringLiteral("0")}},
                                        ann);
        QCOMPARE(reply.ec, ec);
    }

    void aPacksFirstPageHoldsFiveHundredBills()
    {
        // No task owns this pack: the route goes by the bills' own pack id, so the rows can be
        // stored directly instead of booking 501 runs.
        const qint64 packId = 77;
        // One bill more than a page holds. Ids and times rise together by one, so the order by
        // time can be read off the ids 1000 to 1500.
        for (int i = 0; i < 501; ++i) {
            insertBill(*f, 1000 + i, ann.id, -1, food, 1, 1700000000 + i);
            f->db().exec(QStringLiteral("UPDATE bills SET packid=? WHERE id=?"), {packId, 1000 + i});
        }
        const TestReply first = pack(ann, packId, QStringLiteral("repeattask"));
        QCOMPARE(first.ec, 200);
        const QJsonArray bills = first.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(bills.size(), 500);
        // The newest 500 bills are 1500 down to 1001. The oldest, 1000, is left over for the
        // second page, which is why "hasmore" is 1 here.
        QCOMPARE(bills.first().toObject().value(QStringLiteral("id")).toInteger(), 1500);
        QCOMPARE(bills.last().toObject().value(QStringLiteral("id")).toInteger(), 1001);
        QCOMPARE(first.data.value(QStringLiteral("hasmore")).toInt(), 1);
        // Page 1 is the second page. It holds the one remaining bill and reports that no more
        // follow.
        const TestReply second = pack(ann, packId, QStringLiteral("repeattask"), 1);
        QCOMPARE(ids(second.data.value(QStringLiteral("list")).toArray()), QList<qint64>({1000}));
        QCOMPARE(second.data.value(QStringLiteral("hasmore")).toInt(), 0);
    }
};

// Runs with a QCoreApplication, so the tests need no display. The generated moc file is included
// after it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TstServerRepeatTasks)
#include "tst_server_repeat_tasks.moc"
