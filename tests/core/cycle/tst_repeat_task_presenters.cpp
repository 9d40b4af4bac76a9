// The repeat-task list and detail presenters against a fake server, with the clock pinned: what
// a first and a later refresh read and ask, the order codes and their setting, failures and
// loads overtaken by newer ones, and the bills of a task read back from the table.
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/cycle/repeat_task_detail_presenter.h"
#include "core/cycle/repeat_task_list_presenter.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/db/repeat_task_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>

namespace {
// The clock is pinned to this millisecond value and stays there while a test runs, so a stamp
// recorded by a load can be compared with it exactly, without a tolerance.
constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kHour = 60 * 60 * 1000;
// Passed to setStamp in place of an age, it means that no stamp exists. The real ages in the
// tables are all positive, so -1 cannot be mistaken for one.
constexpr qint64 kNone = -1;
// Bills with pack 66 in the tests below belong to some other task and must not turn up among those
// of this pack.
constexpr qint64 kPack = 55;

// The update time is the creation time, and start and money are the same for every task, so tests
// tell tasks apart by type, count, status and creation time only.
QJsonObject taskJson(qint64 id, const QString &userid, int type, int count, int status, qint64 createtime)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userid"), userid},
            {QStringLiteral("createtime"), createtime},
            {QStringLiteral("updatetime"), createtime},
            {QStringLiteral("type"), type},
            {QStringLiteral("count"), count},
            {QStringLiteral("status"), status},
            {QStringLiteral("packid"), 100 + id},
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("start"), QStringLiteral("2025-01-01")}, {QStringLiteral("money"), 10}}}};
}

// Goes through the parser on purpose, so a stored task and one sent by the fake server have the
// same fields. The result is dereferenced unchecked, so taskJson must stay acceptable to fromJson.
RepeatTask task(qint64 id, const QString &userid, int type, int count, int status, qint64 createtime)
{
    return *RepeatTask::fromJson(taskJson(id, userid, type, count, status, createtime));
}

// One value fills the bill's time, creation time and update time, so the expected order is the
// same whichever of them a query sorts by.
QJsonObject billJson(qint64 id, qint64 packId, qint64 time, const QString &remark = QStringLiteral("房租"))
{
    return {{QStringLiteral("id"), id},           {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("bookid"), -1},       {QStringLiteral("type"), 0},
            {QStringLiteral("remark"), remark},   {QStringLiteral("money"), 30},
            {QStringLiteral("status"), 1},        {QStringLiteral("cateid"), 0},
            {QStringLiteral("time"), time},       {QStringLiteral("createtime"), time},
            {QStringLiteral("updatetime"), time}, {QStringLiteral("packid"), packId}};
}

// The status is set after parsing because billJson always carries 1; this is how a bill that is
// deleted or still waiting for upload is made.
Bill bill(qint64 id, qint64 packId, qint64 time, int status = Bill::STATUS_SYNCED,
          const QString &remark = QStringLiteral("房租"))
{
    Bill b = *Bill::fromJson(billJson(id, packId, time, remark));
    b.status = status;
    return b;
}

// A task whose bills carry the pack kPack.
RepeatTask packTask()
{
    RepeatTask t = task(1, QStringLiteral("u1"), 0, 1, 1, 0);
    // taskJson derives the pack from the id, which would give 101 for task 1, so the pack is
    // overwritten to match the bills.
    t.packId = kPack;
    return t;
}

// The task list and the bills of a pack are answered in the same shape, so one helper serves both
// routes.
FakeReply listReply(const QJsonArray &list)
{
    return FakeReply::envelope({{QStringLiteral("list"), list}, {QStringLiteral("hasmore"), 0}});
}

// A task keeps its id in another field than a bill, hence the branch at compile time. A record
// without an id becomes 0, which no fixture uses, so the comparison fails visibly instead of
// reading an empty optional.
template <typename T> QList<qint64> idsOf(const QList<T> &records)
{
    QList<qint64> out;
    for (const T &r : records) {
        if constexpr (std::is_same_v<T, Bill>)
            out << r.id.value_or(0);
        else
            out << r.taskId.value_or(0);
    }
    return out;
}

// Writes a stamp of the given age relative to the pinned clock: an age of 3 hours is stored as
// kNow - 10,800,000. For kNone the entry is removed, which also clears one left by an earlier step
// of the test.
void setStamp(const QString &key, qint64 ageHours)
{
    if (ageHours == kNone)
        KV::removeUser(key);
    else
        KV::saveUserInt(key, kNow - ageHours * kHour);
}

// Keeps every report in order, so tests can check both how often the view was called and with
// what. An entry without a value is a load that ended with no list to show, after a failure or
// after being overtaken.
struct ListView : RepeatTaskListView
{
    QList<std::optional<QList<RepeatTask>>> calls;
    void onGetList(std::optional<QList<RepeatTask>> list) override { calls << std::move(list); }
};

// Records like ListView; the second argument of the callback is ignored, so no test here covers
// it.
struct DetailView : RepeatTaskDetailView
{
    QList<std::optional<QList<Bill>>> calls;
    void onGetBillList(std::optional<QList<Bill>> bills, bool) override { calls << std::move(bills); }
};

const QString kList = QStringLiteral("repeat_task/list");
const QString kPackRoute = QStringLiteral("bill/listbypack");
} // namespace

class TstRepeatTaskPresenters : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Declared after env and therefore destroyed before it, the same order that cleanup follows
    // explicitly.
    std::unique_ptr<FakeServer> server;

    // Stored: two tasks of u1 and one of somebody else.
    void storeTasks()
    {
        // Creation times 100 and 300 make the newest-first order of u1's tasks 2, 1. A QVERIFY
        // that fails here only leaves this helper; the calling test runs on, already marked as
        // failed.
        QVERIFY(RepeatTaskDao().saveAll({task(1, QStringLiteral("u1"), 0, 5, 1, 100),
                                         task(2, QStringLiteral("u1"), 1, 2, 0, 300),
                                         task(9, QStringLiteral("u9"), 0, 1, 1, 200)}));
    }
    QList<qint64> storedTaskIds()
    {
        // Reads the rows of all users, so the tests can see what happens to task 9 of u9. They are
        // sorted because the checks are about which rows exist, not about their order.
        QList<qint64> ids = idsOf(RepeatTaskDao().listAll());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setNowMs(kNow);
        server = std::make_unique<FakeServer>();
        // The server has to be running before its base URL is handed to the configuration, and
        // both have to precede any refresh.
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        // The requests are expected to carry this user's id as uid, and the local list shows only
        // this user's tasks.
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        // The default answer differs from storeTasks in three ways: task 7 is new, task 1 has
        // count 6 instead of 5, and tasks 2 and 9 are absent. A replaced table can thus be told
        // from an untouched one.
        server->reply(kList, listReply({taskJson(7, QStringLiteral("u1"), 2, 1, 1, 500),
                                        taskJson(1, QStringLiteral("u1"), 0, 6, 1, 100)}));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
        // The pinned time is held by Clock itself rather than by env, so it is given back
        // separately.
        Clock::resetForTests();
    }

    // ---- the list

    void aFirstRefreshAsksTheServerOnlyWhenNeeded_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("stampAgeHours");
        QTest::addColumn<bool>("asks");
        // Ages 1 and 3 lie on either side of the limit: the list's stamp still holds after one
        // hour and no longer after three.
        QTest::newRow("rows, fresh stamp") << true << qint64(1) << false;
        QTest::newRow("rows, stamp expired") << true << qint64(3) << true;
        QTest::newRow("rows, no stamp") << true << kNone << true;
        // A fresh stamp alone does not spare the request: with nothing stored there would be
        // nothing to show.
        QTest::newRow("empty table, fresh stamp") << false << qint64(1) << true;
    }
    void aFirstRefreshAsksTheServerOnlyWhenNeeded()
    {
        QFETCH(bool, stored);
        QFETCH(qint64, stampAgeHours);
        QFETCH(bool, asks);
        if (stored)
            storeTasks();
        setStamp(ThrottleKeys::repeatTaskList, stampAgeHours);
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh());

        QCOMPARE(server->count(kList), asks ? 1 : 0);
        // value(0) yields an empty optional when the view was never called, so this check fails
        // cleanly and the at(0) below is reached only with a list present.
        QVERIFY(view.calls.value(0).has_value());
        // The device's tasks of the user, newest first.
        QCOMPARE(idsOf(*view.calls.at(0)), stored ? QList<qint64>({2, 1}) : QList<qint64>());
        QCOMPARE(view.calls.size(), asks ? 2 : 1);
        if (asks) {
            // The server's list in its order; it replaced every stored row, another user's too.
            QCOMPARE(idsOf(*view.calls.at(1)), QList<qint64>({7, 1}));
            QCOMPARE(storedTaskIds(), QList<qint64>({1, 7}));
            // The stored count was 5, so 6 shows that the row of task 1 was overwritten and not
            // merely kept.
            QCOMPARE(RepeatTaskDao().findById(1)->count, 6);
            QCOMPARE(KV::getUserInt(ThrottleKeys::repeatTaskList), kNow);
            const RecordedRequest request = server->last();
            QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
            QCOMPARE(request.formValue(QStringLiteral("page")), QStringLiteral("0"));
            // The default order, code 0 descending, travels as "code,direction" inside a JSON
            // text, in the same notation as the stored sort setting.
            QCOMPARE(request.formValue(QStringLiteral("flts")), QStringLiteral(R"({"sort":"0,0"})"));
        } else {
            // Without a request nothing is replaced, so the row of u9 remains although the view
            // was never shown it.
            QCOMPARE(storedTaskIds(), QList<qint64>({1, 2, 9}));
        }
    }

    // The server's list replaces the table in one transaction: when a row cannot be stored, the
    // rows stored before stay, and the stamp is not recorded.
    void aFailedSaveKeepsTheStoredTasks()
    {
        storeTasks();
        QSqlQuery q(DBProvider::database());
        // The trigger refuses task 7, the first row of the server's list. If the old rows were
        // removed outside the transaction of the inserts, they would be lost at this point.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_seven BEFORE INSERT ON user_repeattask WHEN NEW.id = 7 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh());
        QCOMPARE(server->count(kList), 1);
        QCOMPARE(storedTaskIds(), QList<qint64>({1, 2, 9}));
        QVERIFY(!KV::getUserInt(ThrottleKeys::repeatTaskList));
        // The view still gets the server's list, although it could not be stored.
        QCOMPARE(idsOf(*view.calls.last()), QList<qint64>({7, 1}));
    }

    void everyLaterRefreshAsksTheServerUntilTheChangeEvent()
    {
        storeTasks();
        // Stored rows and a stamp one hour old let the first refresh end without a request, so the
        // requests counted below come from the later ones.
        setStamp(ThrottleKeys::repeatTaskList, 1);
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh());
        QCOMPARE(server->count(kList), 0);
        QVERIFY(presenter.localLoaded());
        QCoro::waitFor(presenter.startRefresh());
        QCoro::waitFor(presenter.startRefresh());
        QCOMPARE(server->count(kList), 2);
        // One report from the table and one for each of the two server loads: a later refresh does
        // not report the device's rows first.
        QCOMPARE(view.calls.size(), 3);
        // The form changed a task: the next refresh reads the device first, and the stamp the
        // server's load recorded is fresh.
        presenter.refreshLocal();
        QVERIFY(!presenter.localLoaded());
        QCoro::waitFor(presenter.startRefresh());
        QCOMPARE(server->count(kList), 2);
        // The rows now come from the table, which the server loads have replaced: task 7 was
        // created at 500 and task 1 at 100, so newest first gives 7, 1.
        QCOMPARE(idsOf(*view.calls.last()), QList<qint64>({7, 1}));
    }

    void aFailureKeepsTheListAndStillReportsTheEnd()
    {
        storeTasks();
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.startRefresh());
        // The stored rows come first, then a report without a list that marks the end of the
        // failed load.
        QCOMPARE(view.calls.size(), 2);
        QCOMPARE(idsOf(*view.calls.at(0)), QList<qint64>({2, 1}));
        QVERIFY(!view.calls.at(1).has_value());
        QCOMPARE(storedTaskIds(), QList<qint64>({1, 2, 9}));
        // With no stamp recorded, the next first refresh asks the server again instead of treating
        // the failed load as done.
        QVERIFY(!KV::getUserInt(ThrottleKeys::repeatTaskList));
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("服务器忙")});
    }

    void theLocalOrderFollowsTheCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("asc");
        QTest::addColumn<QList<qint64>>("order");
        // Tasks (id: type, count, status, createtime): 1: 0, 5, 1, 100; 2: 1, 2, 0, 300;
        // 3: 2, 9, -1, 200.
        QTest::newRow("created, newest first") << 0 << false << QList<qint64>{2, 3, 1};
        QTest::newRow("created, oldest first") << 0 << true << QList<qint64>{1, 3, 2};
        // Statuses -1, 0 and 1 belong to tasks 3, 2 and 1.
        QTest::newRow("status ascending") << 1 << true << QList<qint64>{3, 2, 1};
        QTest::newRow("count descending") << 2 << false << QList<qint64>{3, 1, 2};
        QTest::newRow("type ascending") << 3 << true << QList<qint64>{1, 2, 3};
        // Only the column falls back; the direction is kept. Ascending creation times 100, 200,
        // 300 give 1, 3, 2.
        QTest::newRow("unknown code: creation time") << 9 << true << QList<qint64>{1, 3, 2};
    }
    void theLocalOrderFollowsTheCode()
    {
        QFETCH(int, code);
        QFETCH(bool, asc);
        QFETCH(QList<qint64>, order);
        QVERIFY(RepeatTaskDao().saveAll({task(1, QStringLiteral("u1"), 0, 5, 1, 100),
                                         task(2, QStringLiteral("u1"), 1, 2, 0, 300),
                                         task(3, QStringLiteral("u1"), 2, 9, -1, 200)}));
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        // Nothing is awaited here: the sorted rows have to reach the view before sort returns, and
        // they come from the table without a request.
        presenter.sort(code, asc);
        QCOMPARE(idsOf(*view.calls.last()), order);
        QCOMPARE(server->count(kList), 0);
        // The code is stored as it was given, so the unknown code 9 ascending is kept as "9,1".
        QCOMPARE(KV::getUserString(RepeatTaskListPresenterImpl::kSortKey),
                 QString::number(code) + (asc ? QStringLiteral(",1") : QStringLiteral(",0")));
    }

    void theMenuFlipsOrKeepsTheDirection()
    {
        // With no setting stored the order starts at code 0 descending; each later call takes the
        // result of the one before.
        SortFilter sort = RepeatTaskListPresenterImpl::readSortSetting();
        QCOMPARE(sort, SortFilter(0, false));
        sort = RepeatTaskListPresenterImpl::nextSort(sort, 2); // another code keeps descending
        QCOMPARE(sort, SortFilter(2, false));
        sort = RepeatTaskListPresenterImpl::nextSort(sort, 2); // the same code flips
        QCOMPARE(sort, SortFilter(2, true));
        sort = RepeatTaskListPresenterImpl::nextSort(sort, 1);
        QCOMPARE(sort, SortFilter(1, true));
    }

    void theOrderSurvivesARestart_data()
    {
        QTest::addColumn<QString>("stored"); // "-": none
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("asc");
        QTest::newRow("none") << "-" << 0 << false;
        QTest::newRow("count ascending") << "2,1" << 2 << true;
        QTest::newRow("type descending") << "3,0" << 3 << false;
        // A text that does not parse gives the whole default, code and direction. That holds for
        // "1,1,1" too: its first two parts would be valid on their own but are not used.
        QTest::newRow("unreadable") << "count" << 0 << false;
        QTest::newRow("three parts") << "1,1,1" << 0 << false;
        QTest::newRow("SQL in the text") << "createtime; DROP TABLE user_bill,1" << 0 << false;
    }
    void theOrderSurvivesARestart()
    {
        QFETCH(QString, stored);
        QFETCH(int, code);
        QFETCH(bool, asc);
        if (stored != u"-")
            KV::saveUserString(RepeatTaskListPresenterImpl::kSortKey, stored);
        // Reopened before the presenter is built, so the order has to come from what was stored
        // and not from a value still held in memory.
        env->reopenSettings();
        storeTasks();
        setStamp(ThrottleKeys::repeatTaskList, 1);
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        // Checked before any refresh: the setting is read when the presenter is constructed.
        QCOMPARE(presenter.sortFilter(), SortFilter(code, asc));
        QCoro::waitFor(presenter.startRefresh());
        // Rows and a fresh stamp keep this refresh local, and both tasks of u1 come back whatever
        // the stored text was, so the query works with the fallback order too.
        QCOMPARE(view.calls.size(), 1);
        QCOMPARE(view.calls.at(0)->size(), 2);
    }

    void aLoadOvertakenByASortChangesNothing()
    {
        storeTasks();
        ListView view;
        RepeatTaskListPresenterImpl presenter(&view);
        // A QCoro task starts running at once and returns at its first suspension, so the table's
        // rows are already reported while the server's answer is still awaited.
        QCoro::Task<> load = presenter.startRefresh(); // the table's rows, then the server
        QCOMPARE(view.calls.size(), 1);
        presenter.sort(2, false);
        QCoro::waitFor(std::move(load));
        // The sort does not take back the request; the answer arrives and is dropped.
        QCOMPARE(server->count(kList), 1);
        QCOMPARE(view.calls.size(), 3);
        // Sorted by count descending, 5 before 2. This report comes from sort itself.
        QCOMPARE(idsOf(*view.calls.at(1)), QList<qint64>({1, 2}));
        // The overtaken load still reports its end, but without a list, so the order just shown is
        // not replaced by the older answer.
        QVERIFY(!view.calls.at(2).has_value());
        QCOMPARE(storedTaskIds(), QList<qint64>({1, 2, 9}));
        QVERIFY(!KV::getUserInt(ThrottleKeys::repeatTaskList));
    }

    void aLoadAfterThePageClosedChangesNothing()
    {
        storeTasks();
        ListView view;
        // Allocated on the heap so that it can be deleted while its load is suspended; the view
        // outlives it on the stack.
        auto *presenter = new RepeatTaskListPresenterImpl(&view);
        QCoro::Task<> load = presenter->startRefresh();
        delete presenter;
        // The coroutine resumes after its presenter is gone, so it must notice this before it
        // touches a member, the view or the table.
        QCoro::waitFor(std::move(load));
        // Only the table's rows were reported. Unlike an overtaken load, this one reports no end,
        // as there is no page left to tell.
        QCOMPARE(view.calls.size(), 1);
        QCOMPARE(storedTaskIds(), QList<qint64>({1, 2, 9}));
    }

    // ---- the detail

    void theDetailsFirstRefreshAsksOnlyWhenNeeded_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("stampAgeHours");
        QTest::addColumn<bool>("asks");
        // The bills' stamp lasts longer than the list's: it still holds after 11 hours and no
        // longer after 13.
        QTest::newRow("bills, fresh stamp") << true << qint64(11) << false;
        QTest::newRow("bills, stamp expired") << true << qint64(13) << true;
        QTest::newRow("bills, no stamp") << true << kNone << true;
        QTest::newRow("no bills, fresh stamp") << false << qint64(1) << true;
    }
    void theDetailsFirstRefreshAsksOnlyWhenNeeded()
    {
        QFETCH(bool, stored);
        QFETCH(qint64, stampAgeHours);
        QFETCH(bool, asks);
        // Bill 3 is the newest but has pack 66, so it would come first if the query did not filter
        // by pack.
        if (stored)
            QVERIFY(BillDao().saveAll({bill(1, kPack, 1000), bill(2, kPack, 2000), bill(3, 66, 3000)}));
        // The installment detail keeps its stamps under the same key.
        setStamp(ThrottleKeys::installmentBills(kPack), stampAgeHours);
        // Bill 4 is new to the device, and bill 1 is left out, to show that the second report
        // follows the server's answer and not the whole table.
        server->reply(kPackRoute, listReply({billJson(4, kPack, 4000), billJson(2, kPack, 2000)}));
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshBillList(packTask()));
        QCOMPARE(server->count(kPackRoute), asks ? 1 : 0);
        QCOMPARE(idsOf(*view.calls.at(0)), stored ? QList<qint64>({2, 1}) : QList<qint64>());
        QCOMPARE(view.calls.size(), asks ? 2 : 1);
        if (asks) {
            const RecordedRequest request = server->last();
            QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
            QCOMPARE(request.formValue(QStringLiteral("did")), QString::number(kPack));
            QCOMPARE(request.formValue(QStringLiteral("t")), QStringLiteral("repeattask"));
            QCOMPARE(request.formValue(QStringLiteral("page")), QStringLiteral("0"));
            // The server's bills, as stored; a bill it did not name stays on the device only.
            QCOMPARE(idsOf(*view.calls.at(1)), QList<qint64>({4, 2}));
            QCOMPARE(BillDao().findById(4, false)->packId, kPack);
            QCOMPARE(KV::getUserInt(RepeatTaskDetailPresenterImpl::refreshKey(kPack)), kNow);
            // The request asked for page 0, and the count moves on only once that page has
            // arrived; after a failed load it stays 0.
            QCOMPARE(presenter.page(), 1);
        }
        // The literal pins the text of the key: if it changed, stamps already recorded would no
        // longer be found.
        QCOMPARE(RepeatTaskDetailPresenterImpl::refreshKey(kPack), QStringLiteral("installment_bills_ref_time_55"));
    }

    void laterRefreshesAskForTheFirstPage()
    {
        const RepeatTask t = packTask();
        server->reply(kPackRoute, listReply({billJson(4, kPack, 4000)}));
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        // No bills and no stamp are stored, so even the first refresh has to ask.
        QCoro::waitFor(presenter.refreshBillList(t));
        QCoro::waitFor(presenter.refreshBillList(t));
        QCOMPARE(server->count(kPackRoute), 2);
        for (const RecordedRequest &r : server->requestsTo(kPackRoute))
            QCOMPARE(r.formValue(QStringLiteral("page")), QStringLiteral("0"));
        // The second refresh starts over from page 0 instead of going on, so the result is 1 and
        // not 2.
        QCOMPARE(presenter.page(), 1);
    }

    void theServersBillsAreShownAsStored()
    {
        const RepeatTask t = packTask();
        // Waiting for upload: bill 2 deleted on the device, bill 3 edited.
        QVERIFY(BillDao().saveAll({bill(1, kPack, 1000)}));
        BillDao dao;
        QVERIFY(dao.insert(bill(2, kPack, 2000, Bill::STATUS_DELETED)));
        QVERIFY(dao.insert(bill(3, kPack, 3000, Bill::STATUS_PENDING, QStringLiteral("改过"))));
        // The answer names all three bills, so each meets a different local state: 3 edited, 2
        // deleted, 1 synced.
        server->reply(kPackRoute, listReply({billJson(3, kPack, 3000), billJson(2, kPack, 2000),
                                             billJson(1, kPack, 1000, QStringLiteral("新备注"))}));
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshBillList(t));
        QCOMPARE(view.calls.size(), 2); // the device's (without a stamp), then the server's
        const QList<Bill> shown = *view.calls.at(1);
        // Bill 2 stays hidden although the server still lists it, because its deletion has not
        // been uploaded yet.
        QCOMPARE(idsOf(shown), QList<qint64>({3, 1}));
        // The unsent edit wins over the server's text and stays pending, so it can still be
        // uploaded; the synced bill 1 below takes the server's new remark.
        QCOMPARE(shown.at(0).remark, QStringLiteral("改过"));
        QCOMPARE(shown.at(0).status, Bill::STATUS_PENDING);
        QCOMPARE(shown.at(1).remark, QStringLiteral("新备注"));
        QCOMPARE(dao.findById(2, false)->status, Bill::STATUS_DELETED);
    }

    void aFailedDetailLoadKeepsTheBills()
    {
        const RepeatTask t = packTask();
        QVERIFY(BillDao().saveAll({bill(1, kPack, 1000)}));
        server->reply(kPackRoute, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshBillList(t));
        QCOMPARE(view.calls.size(), 2);
        QVERIFY(!view.calls.at(1).has_value());
        // Neither the page nor the stamp moves on a failure, so the next refresh asks for the same
        // page again.
        QCOMPARE(presenter.page(), 0);
        QVERIFY(!KV::getUserInt(RepeatTaskDetailPresenterImpl::refreshKey(kPack)));
    }

    void onlyAnEventOfAShownBillReloads()
    {
        const RepeatTask t = packTask();
        QVERIFY(BillDao().saveAll({bill(1, kPack, 1000), bill(2, kPack, 2000), bill(8, 66, 3000)}));
        setStamp(RepeatTaskDetailPresenterImpl::refreshKey(kPack), 1);
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshBillList(t));
        QCOMPARE(view.calls.size(), 1);
        // Another task's bill.
        QVERIFY(!presenter.onBillChanged(t, bill(8, 66, 3000)));
        QCOMPARE(view.calls.size(), 1);
        // One of its own, edited on the device: read again from the table, not asked.
        QVERIFY(BillDao().saveAll({bill(2, kPack, 2500, Bill::STATUS_SYNCED, QStringLiteral("改过"))}));
        // The bill passed here has the default remark, while the view must show the edited one:
        // the event only tells which bill changed, and its content is not used.
        QVERIFY(presenter.onBillChanged(t, bill(2, kPack, 2500)));
        QCOMPARE(view.calls.size(), 2);
        QCOMPARE(view.calls.at(1)->at(0).remark, QStringLiteral("改过"));
        QCOMPARE(server->count(kPackRoute), 0);
    }

    void aDetailLoadOvertakenByAnEventChangesNothing()
    {
        const RepeatTask t = packTask();
        QVERIFY(BillDao().saveAll({bill(1, kPack, 1000)}));
        server->reply(kPackRoute, listReply({billJson(4, kPack, 4000)}));
        DetailView view;
        RepeatTaskDetailPresenterImpl presenter(&view);
        // Suspended at the request, with the stored bill already reported; the event below adds
        // the second report, and the ended load the third.
        QCoro::Task<> load = presenter.refreshBillList(t);
        QVERIFY(presenter.onBillChanged(t, bill(1, kPack, 1000)));
        QCoro::waitFor(std::move(load));
        QCOMPARE(server->count(kPackRoute), 1);
        QCOMPARE(view.calls.size(), 3);
        QVERIFY(!view.calls.at(2).has_value());
        // Bill 4 was in the answer, so its absence shows that an overtaken load is dropped before
        // anything is stored or stamped.
        QVERIFY(!BillDao().findById(4, false));
        QVERIFY(!KV::getUserInt(RepeatTaskDetailPresenterImpl::refreshKey(kPack)));
    }
};

// A QCoreApplication is enough, since the views are plain structs. The include below brings in the
// generated code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TstRepeatTaskPresenters)
#include "tst_repeat_task_presenters.moc"
