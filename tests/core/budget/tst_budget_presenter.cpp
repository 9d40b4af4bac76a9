/*
 * Runs the budget presenter against a local fake server and a test database, and checks three
 * things: what the view is told, what ends up stored, and whether the period's refresh stamp was
 * set. Replies are scripted per path, the presenter's coroutine is awaited, then the recorded view
 * calls and the tables are compared as short strings. Tests that need an account call login()
 * first, because the current book and category 10 come from it. The later tests hold a reply back
 * and change the presenter's state meanwhile, to fix which late answers are shown, stored or
 * dropped. The last one covers the switch for the budget entry.
 */
#include "bill_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

namespace {
// Used both to script a reply and to look up the requests received, so each must match the path
// the presenter calls.
const QString kList = QStringLiteral("budget/list");
const QString kSubmit = QStringLiteral("budget/submitv2");

DateFilter may2024()
{
    DateFilter f;
    f.setMonthFilter(2024, 5, false);
    return f;
}

DateFilter year2024()
{
    DateFilter f;
    f.setYearFilter(2024, false);
    return f;
}

// The defaults describe May 2024 for book -1. A caller using another period has to pass typeinfo
// and type together, as "2024" with 2 for a year. The nested category is added for category
// budgets alone.
QJsonObject budgetJson(qint64 id, int flag, double money, qint64 cateid = 0, const QString &typeinfo = "2024,5",
                       int type = 1)
{
    QJsonObject o{{"budgetid", id},     {"userid", "u1"}, {"bookid", -1},  {"type", type},
                  {"typeinfo", typeinfo}, {"flag", flag},   {"money", money}};
    if (flag == UserBudget::FLAG_CATEGORY) {
        o.insert("cateid", cateid);
        o.insert("category", QJsonObject{{"id", cateid},
                                         {"name", QStringLiteral("c%1").arg(cateid)},
                                         {"type", 0},
                                         {"userid", "u1"},
                                         {"bookid", -1},
                                         {"parentid", -1},
                                         {"level", 1}});
    }
    return o;
}

// The time is read in the machine's zone, but the 10th is far enough from both ends of May that
// the bill falls in that month in any zone.
QJsonObject billJson(qint64 id, qint64 cateid = 10)
{
    return QJsonObject{{"id", id},      {"userid", "u1"}, {"bookid", -1}, {"cateid", cateid}, {"type", 0},
                       {"money", 12.5}, {"status", 1},    {"time", QDateTime(QDate(2024, 5, 10), QTime(10, 0)).toSecsSinceEpoch()},
                       {"updatetime", 100}};
}

QJsonObject statJson(const QJsonArray &list, const QJsonArray &bills = {})
{
    return QJsonObject{{"list", list}, {"bills", bills}};
}

// "id:money" of each budget.
QString rows(const QList<UserBudget> &list)
{
    // A missing id or amount prints as 0, and an empty list gives "", which the view log keeps
    // apart from "null".
    QStringList parts;
    for (const UserBudget &b : list)
        parts << QStringLiteral("%1:%2").arg(b.budgetId.value_or(0)).arg(b.money.value_or(0));
    return parts.join(u' ');
}

// Reads the table directly for user u1 and book -1, so it shows what was really saved, whatever
// the view was told.
QString stored(const DateFilter &filter)
{
    Book book;
    book.bookid = -1;
    return rows(UserBudgetDao().listByDateFilter(QStringLiteral("u1"), book, filter).list);
}

// "id/status" of the stored bills.
QString storedBills()
{
    QStringList out;
    // Sorted by id so that the expected strings don't depend on insertion order. A bill without
    // status would show as -1, which no row expects.
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1/%2").arg(b.id.value_or(0)).arg(b.status.value_or(-1));
    return out.join(u' ');
}

// Logs calls in the order they arrive, including whether data came from the server. Comparing the
// whole list therefore also catches an extra or repeated call.
class RecordingView : public BudgetManageView
{
public:
    QStringList calls;
    void onGetData(const std::optional<BudgetStat> &stat, bool fromServer) override
    {
        calls << QStringLiteral("data%1 %2").arg(fromServer ? "(server)" : "(local)", stat ? rows(stat->list) : "null");
    }
    void onSaveFinished(const std::optional<QList<UserBudget>> &list) override
    {
        // "saved " with nothing after it is an empty list, "saved null" is no list at all.
        calls << QStringLiteral("saved %1").arg(list ? rows(*list) : "null");
    }
};

// A reply that arrives only after a few hundred milliseconds.
FakeReply slow(const QJsonObject &data)
{
    // The body is that of a normal envelope, so the answer differs from a quick one in its timing
    // alone. Callers use the gap between starting a task and waiting for it.
    const FakeReply r = FakeReply::envelope(data);
    return FakeReply::drip(r.body, 40, 32);
}
} // namespace

// Each test builds its own view and presenter on the stack; env and server are renewed for every
// row by init().
class TstBudgetPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // Call it before book() or any refresh that should reach the server. A QVERIFY that fails in
    // here leaves just this helper; the test is marked as failed but runs on.
    void login()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
        // Category 10 is the one that the bill and budget fixtures refer to.
        Category c;
        c.id = 10;
        c.name = QStringLiteral("c10");
        c.userid = QStringLiteral("u1");
        c.bookId = -1;
        c.type = 0;
        c.parentid = -1;
        c.level = 1;
        QVERIFY(CategoryDao().insert(c));
    }
    // Writes through the DAO and leaves the refresh stamp alone, so a period filled this way still
    // counts as stale.
    void storeLocal(const DateFilter &filter, const QList<UserBudget> &list)
    {
        QVERIFY(UserBudgetDao().saveBudgetList(QStringLiteral("u1"), -1, filter, list));
    }
    // Fixed to May 2024, so pass the result with may2024(). The save tests use id 0 for a budget
    // the server has not numbered yet.
    static UserBudget local(qint64 id, double money)
    {
        UserBudget b(-1, UserBudget::FLAG_FULL, money, UserBudget::TYPE_MONTH, QStringLiteral("2024,5"),
                     QStringLiteral("u1"));
        b.budgetId = id;
        return b;
    }
    static std::optional<Book> book() { return BookManager::instance().currentBook(); }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Month borders depend on the zone; a fixed one makes the results the same on every
        // machine.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // Needs the started server, because the address comes from it. Without this step the
        // presenter's requests would not reach the fake.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // The server goes before the environment, and the zone override is removed because it is
        // global.
        server.reset();
        Clock::setZone(std::nullopt);
        env.reset();
    }

    void throttleKeys_data()
    {
        QTest::addColumn<bool>("year");
        QTest::addColumn<QString>("key");
        // The key ends in the period, "2024,5" or "2024", so a month and its year are throttled
        // apart from each other.
        QTest::newRow("May 2024") << false << "budget_refresh_time_2024,5";
        QTest::newRow("the year 2024") << true << "budget_refresh_time_2024";
    }
    void throttleKeys()
    {
        QFETCH(bool, year);
        QFETCH(QString, key);
        QCOMPARE(BudgetManagePresenterImpl::throttleKey(year ? year2024() : may2024()), key);
    }

    // The stored budgets come first; the server's follow only when the period's stamp is older
    // than a day, and then replace the stored ones and stamp the period.
    void refreshAuto_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("storedAfter");
        // Two calls are expected here: budget 1 from the table, then 7 from the server. In the
        // table 7 replaces 1 and is not added to it.
        QTest::newRow("stale: local, then the server's")
            << false << QStringList{"data(local) 1:100", "data(server) 7:300"} << "7:300";
        QTest::newRow("fresh: local only") << true << QStringList{"data(local) 1:100"} << "1:100";
    }
    void refreshAuto()
    {
        QFETCH(bool, fresh);
        QFETCH(QStringList, calls);
        QFETCH(QString, storedAfter);
        login();
        storeLocal(may2024(), {local(1, 100)});
        // Stamps the period as just refreshed, which puts it inside the interval and keeps the
        // presenter from asking.
        if (fresh)
            recordExpire(QStringLiteral("budget_refresh_time_2024,5"));
        server->reply(kList, FakeReply::envelope(statJson({budgetJson(7, 1, 300)})));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshAuto(may2024(), book()));
        QTRY_COMPARE(view.calls, calls);
        QCOMPARE(server->count(kList), fresh ? 0 : 1);
        QTRY_COMPARE(stored(may2024()), storedAfter);
        // Holds for both rows: in the fresh one the stamp was set above, in the stale one the
        // refresh has to set it.
        QVERIFY(!isExpired(QStringLiteral("budget_refresh_time_2024,5"), BudgetManagePresenterImpl::kRefreshIntervalMs));
        if (!fresh) {
            const RecordedRequest sent = server->requestsTo(kList).first();
            QCOMPARE(sent.formValue("uid"), QStringLiteral("u1"));
            QCOMPARE(sent.formValue("bookid"), QStringLiteral("-1"));
            // The filter travels as JSON text inside a form field. It is parsed before comparing,
            // so spacing and key order don't count.
            QCOMPARE(QJsonDocument::fromJson(sent.formValue("flts").toUtf8()).object(),
                     QJsonObject({{"month", "2024,5"}}));
        }
    }

    void aFailedListKeepsTheSetAndStampsNothing()
    {
        login();
        storeLocal(may2024(), {local(1, 100)});
        // The refusal sits in the envelope, and its message "busy" is what the user gets to see as
        // a toast.
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("busy")));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshByUser(may2024(), book()));
        // refreshByUser does not show the stored set first: the single call is the server's, with
        // null for the failure. As no stamp is set, the next automatic refresh will ask again.
        QCOMPARE(view.calls, QStringList{"data(server) null"});
        QCOMPARE(stored(may2024()), QStringLiteral("1:100"));
        QVERIFY(isExpired(QStringLiteral("budget_refresh_time_2024,5"), BudgetManagePresenterImpl::kRefreshIntervalMs));
        QCOMPARE(env->toasts().texts(), QStringList{"busy"});
    }

    // Logged out the sample set stands in, as the server's, for any period; nothing is asked.
    void loggedOutShowsTheSampleSet_data()
    {
        QTest::addColumn<bool>("year");
        QTest::addColumn<int>("type");
        QTest::newRow("month") << false << 1;
        QTest::newRow("year") << true << 2;
    }
    void loggedOutShowsTheSampleSet()
    {
        QFETCH(bool, year);
        QFETCH(int, type);
        QVERIFY(BudgetManagePresenterImpl::showDemoData());
        // RecordingView keeps just ids and amounts, while this test needs the budgets' type, hence
        // a view of its own.
        struct View : BudgetManageView
        {
            QList<std::pair<BudgetStat, bool>> got;
            void onGetData(const std::optional<BudgetStat> &stat, bool fromServer) override
            {
                // A null stat turns into an empty set and then fails the size check below.
                got.append({stat.value_or(BudgetStat()), fromServer});
            }
            void onSaveFinished(const std::optional<QList<UserBudget>> &) override {}
        } view;
        BudgetManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshAuto(year ? year2024() : may2024(), std::nullopt));
        QCoro::waitFor(presenter.refreshByUser(year ? year2024() : may2024(), std::nullopt));
        // One call per refresh: refreshAuto adds no separate local call when logged out.
        QCOMPARE(view.got.size(), 2);
        for (const auto &[stat, fromServer] : view.got) {
            QVERIFY(fromServer);
            QCOMPARE(stat.list.size(), 8);
            QCOMPARE(stat.list.first().type.value_or(0), type);
        }
        QCOMPARE(server->requests().size(), 0);
    }

    // A save stores what the server kept; a failure or an empty answer leaves the table.
    void save_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("storedAfter");
        // The view and the table get the server's ids 7 and 8, not the budgets as they were sent.
        QTest::newRow("success") << FakeReply::envelope(statJson({budgetJson(7, 1, 300), budgetJson(8, 2, 200, 10)}))
                                 << "saved 7:300 8:200"
                                 << "7:300 8:200";
        QTest::newRow("failure") << FakeReply::envelope({}, 500, "no") << "saved null"
                                 << "1:100";
        // An empty list is an answer and not a failure: the view gets "saved " instead of "saved
        // null", and the month's set ends up empty, whereas the failure row keeps 1:100.
        QTest::newRow("empty answer") << FakeReply::envelope(statJson({})) << "saved "
                                      << "";
    }
    void save()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, call);
        QFETCH(QString, storedAfter);
        login();
        storeLocal(may2024(), {local(1, 100)});
        server->reply(kSubmit, reply);
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        Category c;
        c.id = 10;
        c.level = 1;
        c.parentid = -1;
        const QList<UserBudget> sent{
            UserBudget(-1, UserBudget::FLAG_FULL, 300, 1, QStringLiteral("2024,5"), QStringLiteral("u1")),
            UserBudget::newCategoryBudget("u1", -1, 1, QStringLiteral("2024,5"), 200, c, 0, 0)};
        QCoro::waitFor(presenter.saveBudget(sent, may2024(), book()));
        QCOMPARE(view.calls, QStringList{call});
        QCOMPARE(stored(may2024()), storedAfter);
        // All budgets go out in one form field as a JSON array, in the order given: the whole-book
        // budget first, then the one for category 10.
        const QJsonArray changes =
            QJsonDocument::fromJson(server->last().formValue("changelist").toUtf8()).array();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).toObject().value("flag").toInt(), 1);
        QCOMPARE(changes.at(1).toObject().value("cateid").toInteger(), 10);
        QVERIFY(!server->last().hasForm("range"));
    }

    // The server's bills of a month replace the month's synced bills; bills waiting for upload
    // stay. A year's bills are not stored.
    void serverBills_data()
    {
        QTest::addColumn<bool>("year");
        QTest::addColumn<QString>("bills");
        // The month's synced bill 3 is not in the server's list: for a month it goes.
        QTest::newRow("month") << false << "4/2 5/0 9/1";
        // Bill 9 from the answer is not added and bill 3 is not removed, as the year leaves the
        // bill table untouched.
        QTest::newRow("year") << true << "3/1 4/2 5/0";
    }
    void serverBills()
    {
        QFETCH(bool, year);
        QFETCH(QString, bills);
        login();
        // Pairs of id and status, where 1 is synced. For the month 3 is dropped, 4 and 5 stay
        // since they are not synced, and the server's 9 comes in with status 1: "4/2 5/0 9/1".
        for (auto [id, status] : {std::pair{3, 1}, {4, 2}, {5, 0}}) {
            Bill b = BillFixtures::bill(id, 0, 5, QStringLiteral("2024-05-0%1T10:00:00+08:00").arg(id));
            b.userid = QStringLiteral("u1");
            b.bookId = -1;
            b.cateid = 10;
            b.status = status;
            QVERIFY(BillDao().insert(b));
        }
        // Period text and type must fit the filter that is asked for below.
        const QString info = year ? "2024" : "2024,5";
        server->reply(kList, FakeReply::envelope(statJson({budgetJson(7, 1, 300, 0, info, year ? 2 : 1)},
                                                          QJsonArray{billJson(9)})));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refreshByUser(year ? year2024() : may2024(), book()));
        QCOMPARE(storedBills(), bills);
    }

    // Answers that no longer count: a list asked before an edit is stored but not shown; one
    // asked before a successful save is neither shown nor stored nor stamped; a save answered
    // after a period change is stored for its period but not shown.
    void aListAskedBeforeAnEditIsNotShown()
    {
        login();
        server->reply(kList, slow(statJson({budgetJson(7, 1, 300)})));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        // The coroutine runs up to its first wait right away, so the list is already asked for
        // when markChanged() follows. Awaiting it here would leave no gap to test.
        auto task = presenter.refreshByUser(may2024(), book());
        presenter.markChanged();
        QCoro::waitFor(std::move(task));
        QCOMPARE(view.calls, QStringList());
        QCOMPARE(stored(may2024()), QStringLiteral("7:300"));
    }
    void aListOvertakenByASaveIsDropped()
    {
        login();
        server->reply(kList, slow(statJson({budgetJson(7, 1, 300)})));
        server->reply(kSubmit, FakeReply::envelope(statJson({budgetJson(8, 1, 500)})));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        // The list is asked first but answered last. The save finishes in between with 8:500, and
        // the late 7:300 must not overwrite it.
        auto list = presenter.refreshByUser(may2024(), book());
        QCoro::waitFor(presenter.saveBudget({local(0, 500)}, may2024(), book()));
        QCoro::waitFor(std::move(list));
        QCOMPARE(view.calls, QStringList{"saved 8:500"});
        QCOMPARE(stored(may2024()), QStringLiteral("8:500"));
        // Neither the dropped list nor the save stamps the period, so the next automatic refresh
        // fetches a current list.
        QVERIFY(isExpired(QStringLiteral("budget_refresh_time_2024,5"), BudgetManagePresenterImpl::kRefreshIntervalMs));
    }
    void aSaveAnsweredAfterAPeriodChangeIsStoredNotShown()
    {
        login();
        server->reply(kSubmit, slow(statJson({budgetJson(8, 1, 500)})));
        RecordingView view;
        BudgetManagePresenterImpl presenter(&view);
        auto save = presenter.saveBudget({local(0, 500)}, may2024(), book());
        presenter.markChanged();
        QCoro::waitFor(std::move(save));
        // The view is still told that the save ended, but with null, the same as for a failure.
        // Null therefore does not prove that nothing was stored.
        QCOMPARE(view.calls, QStringList{"saved null"});
        QCOMPARE(stored(may2024()), QStringLiteral("8:500"));
    }
    void anAnswerAfterThePageClosedIsStillStored()
    {
        login();
        server->reply(kList, slow(statJson({budgetJson(7, 1, 300)})));
        RecordingView view;
        auto presenter = std::make_unique<BudgetManagePresenterImpl>(&view);
        auto task = presenter->refreshByUser(may2024(), book());
        // Destroys the presenter with its request under way. From here on the task must not touch
        // the presenter or call the view, yet it still has to store the answer and set the stamp.
        presenter.reset();
        QCoro::waitFor(std::move(task));
        QCOMPARE(view.calls, QStringList());
        QCOMPARE(stored(may2024()), QStringLiteral("7:300"));
        QVERIFY(!isExpired(QStringLiteral("budget_refresh_time_2024,5"), BudgetManagePresenterImpl::kRefreshIntervalMs));
    }

    void entrySwitch()
    {
        // Nobody is logged in yet, and the entry is off then. After login it is on by default,
        // without any stored value.
        QVERIFY(!enableBudgetEntry());
        login();
        QVERIFY(enableBudgetEntry());
        // The second argument false suppresses the hint that the next calls leave at its default.
        switchBudgetEntry(false, false);
        QVERIFY(!enableBudgetEntry());
        QCOMPARE(env->toasts().texts(), QStringList());
        // The default passed is true, so reading false shows that the value was really written,
        // under a key ending in the book id -1.
        QCOMPARE(KV::getUserBool(QStringLiteral("budget_main_entry_-1"), true), false);
        switchBudgetEntry(true);
        QVERIFY(enableBudgetEntry());
        // Switching on gives no hint even with the default argument; switching off does, as the
        // next step shows.
        QCOMPARE(env->toasts().texts(), QStringList());
        switchBudgetEntry(false);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("可以在 设置 页面重新开启此模块")});
        QVERIFY(AccountManager::instance().onLogout());
        QVERIFY(!enableBudgetEntry());
    }
};

// Needs no display, but still gives the event loop that the network replies and waits run on.
QTEST_GUILESS_MAIN(TstBudgetPresenter)
#include "tst_budget_presenter.moc"
