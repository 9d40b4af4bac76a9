/*
 * Runs RangeBillListPresenterImpl against a scripted local server and checks three things: whether
 * a refresh sends a bill/list request, what the view is told, and what the database holds
 * afterwards. The usual path is to log in, seed bills through BillDao, script the reply, start a
 * refresh, then compare RecordingView's calls, storedBills() and the request count. A refresh is
 * steered by the force and initial flags, by pending bills and by a per-month throttle key that
 * recordExpire writes and isExpired reads. The tests share a clock held at noon on 10 May 2024 in
 * Shanghai, which init sets and some tests move, so the age of a key is exact. Tests of
 * overlapping work start a refresh without waiting for it, change something, then wait.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bill/range_bill_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/db/user_budget_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

namespace {
const QString kList = QStringLiteral("bill/list");
// Throttle key of the default book (-1) for May 2024 without a period. It has to equal what
// _getRefreshTimeKey builds, otherwise recordExpire(kMay) would not hold back the request in the
// device-only tests.
const QString kMay = QStringLiteral("main_bill_refresh_-1_2024_5");

// Seconds since the epoch for a full hour of a 2024 day in Shanghai. Clock::setNowMs takes
// milliseconds, so callers multiply by 1000: at(5, 10, 12) is 04:00 UTC, 1715313600.
qint64 at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
}

DateFilter month(int m)
{
    DateFilter f;
    f.setMonthFilter(2024, m, false);
    return f;
}

// A spending of u1 in the default book. updatetime is fixed at 100 so that a test can mark a later
// edit with a higher value, as anEditWhileTheRequestIsOutStaysPending does with 200.
Bill bill(qint64 id, double money, int status = Bill::STATUS_SYNCED, qint64 time = at(5, 10))
{
    Bill b;
    b.id = id;
    b.userid = QStringLiteral("u1");
    b.bookId = -1;
    b.cateid = 10;
    b.type = 0;
    b.money = money;
    b.status = status;
    b.time = time;
    b.updatetime = 100;
    return b;
}

// Goes through Bill's own toJson, so the fake server speaks the same field names as the code that
// reads the reply.
QJsonObject billJson(qint64 id, double money, qint64 time = at(5, 12))
{
    return bill(id, money, Bill::STATUS_SYNCED, time).toJson().toJsonObject();
}

// The year and month are fixed to May 2024, whichever month was asked for. Optional members are
// left out rather than sent empty: an empty billSync gives no sync_result, and budgets keeps
// nullopt (member absent) apart from an empty array (member present with no budgets).
QJsonObject monthJson(const QJsonArray &bills, const QJsonObject &billSync = {},
                      const std::optional<QJsonArray> &budgets = std::nullopt)
{
    QJsonObject data{{"year", 2024}, {"month", 5}, {"list", bills}};
    if (!billSync.isEmpty())
        data.insert("sync_result", QJsonObject{{"bill", billSync}});
    if (budgets)
        data.insert("budgets", *budgets);
    return data;
}

// "id/status/money" of every stored bill, by id.
QString storedBills()
{
    QStringList out;
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1/%2/%3").arg(b.id.value_or(0)).arg(b.status.value_or(-1)).arg(b.money.value_or(0));
    return out.join(u' ');
}

// Ids in ascending order, joined by commas, so that expectations do not depend on how the day list
// orders its bills. A month without bills gives no ids at all.
QString ids(const MonthBillList &list)
{
    QList<qint64> sorted;
    for (const Bill &b : list.dayList.bills())
        sorted << b.id.value_or(0);
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (qint64 id : sorted)
        out << QString::number(id);
    return out.join(u',');
}

// Keeps one text per onGetData call, in the order of arrival. "server 201,500" is a server list
// with two bills, "local " with its trailing blank is an empty month from the device, and "server
// null" is a call without a list.
class RecordingView : public QObject, public RangeBillListView
{
public:
    QStringList calls;
    void onGetData(std::optional<MonthBillList> list, bool fromLocal) override
    {
        calls << QStringLiteral("%1 %2").arg(fromLocal ? "local" : "server", list ? ids(*list) : "null");
    }
};

// A whole-book budget for one month. The text "2024,5" has to name the same month as the month(5)
// filter in storedBudgets(), or the stored budget would not be found again.
UserBudget budget(qint64 id, double money)
{
    UserBudget b(-1, UserBudget::FLAG_FULL, money, UserBudget::TYPE_MONTH, QStringLiteral("2024,5"),
                 QStringLiteral("u1"));
    b.budgetId = id;
    return b;
}

// "budgetId:money" of the May budgets of u1 in the default book, for example "1:100".
QString storedBudgets()
{
    Book book;
    book.bookid = -1;
    QStringList out;
    for (const UserBudget &b : UserBudgetDao().listByDateFilter(QStringLiteral("u1"), book, month(5)).list)
        out << QStringLiteral("%1:%2").arg(b.budgetId.value_or(0)).arg(b.money.value_or(0));
    return out.join(u' ');
}

// A reply that arrives only after a few hundred milliseconds.
FakeReply slow(const QJsonObject &data)
{
    // The delay gives a test time to start another refresh or delete the view after the request
    // has arrived and before its answer is complete.
    return FakeReply::drip(FakeReply::envelope(data).body, 40, 32);
}
} // namespace

class TstRangeBillListPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    // Borrowed pointers. init moves the owning objects into DeviceInfo and HostChannel, so these
    // must not be deleted here and are not valid after cleanup.
    FakeDeviceInfo *device = nullptr;
    FakeHostChannel *host = nullptr;

    // Makes u1 the current user and then initialises the book manager. A QVERIFY that fails in
    // this helper leaves only the helper; the calling test goes on.
    void login()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
    }
    // Switches from the default book to book 81 with the given number of members. Call it after
    // login(), which initialises the book manager. From then on the throttle key contains 81, and
    // bills stored with book id -1 are not in the month shown.
    void shareCurrentBook(int members)
    {
        Book b;
        b.bookid = 81;
        b.name = QStringLiteral("家");
        b.userid = QStringLiteral("u1");
        b.visible = 1;
        b.membercount = members;
        QVERIFY(BookManager::instance().switchBook(b, false));
    }
    // Waits with a running event loop, so network replies and queued results are delivered until
    // the refresh has ended. Tests that need to act in the middle call startRefresh themselves and
    // keep the returned task.
    void run(RangeBillListPresenterImpl &presenter, const DateFilter &filter, bool force, bool init = false)
    {
        QCoro::waitFor(presenter.startRefresh(DateFilter(filter), force, init));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(at(5, 10, 12) * 1000);
        auto info = std::make_unique<FakeDeviceInfo>();
        // The raw pointer is taken before the move, which leaves info empty. The same goes for
        // channel below.
        device = info.get();
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        host = channel.get();
        HostChannel::setInstance(std::move(channel));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The base URL is read after the server has started, and has to be in place before a test
        // starts its first refresh.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // The default answer: one synced bill, 201, without sync_result or budgets. This is why
        // tests that script nothing of their own expect "server 201".
        server->reply(kList, FakeReply::envelope(monthJson({billJson(201, 30)})));
    }
    // Also runs after a failed test, so the fakes and the fixed clock do not leak into the next
    // one. The environment was created first and goes last.
    void cleanup()
    {
        server.reset();
        HostChannel::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // In the range column "-" stands for no BookConfig at all, which is a different case from a
    // config whose range has no text. Both give a key that ends with the month.
    void throttleKeys_data()
    {
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("key");
        QTest::newRow("default book, no period") << qint64(-1) << 5 << "-" << "main_bill_refresh_-1_2024_5";
        QTest::newRow("period m10") << qint64(81) << 12 << "m10" << "main_bill_refresh_81_2024_12_m10";
        QTest::newRow("a period setting with an empty text") << qint64(81) << 12 << "" << "main_bill_refresh_81_2024_12";
    }
    void throttleKeys()
    {
        QFETCH(qint64, bookId);
        QFETCH(int, month);
        QFETCH(QString, range);
        QFETCH(QString, key);
        std::optional<BookConfig> config;
        if (range != "-") {
            config = BookConfig();
            config->setRangeValue(range);
        }
        QCOMPARE(RangeBillListPresenterImpl::_getRefreshTimeKey(bookId, 2024, month, config), key);
    }

    // 12 hours only on the first calendar day of the current month; 6 hours otherwise. A key
    // recorded 7 hours ago is still fresh on the 1st and has expired on the 2nd.
    void refreshIntervals_data()
    {
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<int>("requests");
        QTest::newRow("the 1st of the shown month") << 1 << 5 << qint64(43200000) << 0;
        QTest::newRow("the 2nd of the shown month") << 2 << 5 << qint64(21600000) << 1;
        // Being the 1st is not enough: on 1 May the April list has the 6-hour interval, because
        // April is no longer the current month.
        QTest::newRow("the 1st, another month") << 1 << 4 << qint64(21600000) << 1;
    }
    void refreshIntervals()
    {
        QFETCH(int, today);
        QFETCH(int, month);
        QFETCH(qint64, interval);
        QFETCH(int, requests);
        login();
        // The key is recorded at 03:00 and the refresh runs at 10:00. The 25,200,000 ms between
        // them lie above the 6-hour and below the 12-hour interval, so the same age gives one
        // request or none.
        Clock::setNowMs(at(5, today, 3) * 1000);
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_%1").arg(month));
        Clock::setNowMs(at(5, today, 10) * 1000);
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        // The local variable month hides the helper of that name, hence the leading colons.
        QCOMPARE(presenter.getRefreshInterval(::month(month)), interval);
        run(presenter, ::month(month), false);
        QCOMPARE(server->count(kList), requests);
    }

    // Which refreshes ask the server, and what the view gets.
    void whenTheServerIsAsked_data()
    {
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("ios");
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<int>("pending"); // -1 none, else the pending bill's status
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("keyRecorded");
        // Force does not help without a login: the device's bills are shown, no request goes out
        // and no key is recorded.
        QTest::newRow("logged out, forced: local only")
            << false << true << false << false << 1 << false << -1 << QStringList{"local 101"} << false;
        QTest::newRow("fresh key, nothing pending: local only")
            << true << false << false << false << 1 << true << -1 << QStringList{"local 101"} << true;
        QTest::newRow("expired key") << true << false << false << false << 1 << false << -1
                                     << QStringList{"local 101", "server 201"} << true;
        // A pending change overrides a fresh key. Status 2 is Bill::STATUS_PENDING. The second
        // call lists 201 alone: the view gets the month as the server gave it, without the pending
        // 102.
        QTest::newRow("a pending change") << true << false << false << false << 1 << true << 2
                                          << QStringList{"local 101,102", "server 201"} << true;
        // The bill with status 0 is missing from the local list already, yet it still causes a
        // request so that the server learns of the deletion.
        QTest::newRow("a pending deletion")
            << true << false << false << false << 1 << true << 0 << QStringList{"local 101", "server 201"} << true;
        // Needs the first load, more than one member and iOS together; the two rows after it drop
        // one of these and stay on the device. "local " is empty because bill 101 belongs to the
        // default book and not to book 81.
        QTest::newRow("first load of a shared book on iOS")
            << true << false << true << true << 2 << true << -1 << QStringList{"local ", "server 201"} << true;
        QTest::newRow("first load of a shared book elsewhere")
            << true << false << true << false << 2 << true << -1 << QStringList{"local "} << true;
        QTest::newRow("later load of a shared book on iOS")
            << true << false << false << true << 2 << true << -1 << QStringList{"local "} << true;
        // A forced refresh skips the device read, so the view is called once, with the server's
        // list.
        QTest::newRow("forced: no local result")
            << true << true << false << false << 1 << true << -1 << QStringList{"server 201"} << true;
    }
    void whenTheServerIsAsked()
    {
        QFETCH(bool, logged);
        QFETCH(bool, force);
        QFETCH(bool, initial);
        QFETCH(bool, ios);
        QFETCH(int, members);
        QFETCH(bool, fresh);
        QFETCH(int, pending);
        QFETCH(QStringList, calls);
        QFETCH(bool, keyRecorded);
        if (logged)
            login();
        device->osKind = ios ? OsKind::IOS : OsKind::Linux;
        if (members > 1)
            shareCurrentBook(members);
        // The key follows the current book, so the shared-book rows must record and check the key
        // of book 81.
        const QString key = members > 1 ? QStringLiteral("main_bill_refresh_81_2024_5") : kMay;
        // Logged out, the bills recorded without a login show.
        Bill shown = bill(101, 12.5, Bill::STATUS_SYNCED, at(5, 9));
        if (!logged)
            shown.userid = QStringLiteral("");
        QVERIFY(BillDao().insert(shown));
        if (pending >= 0)
            QVERIFY(BillDao().insert(bill(102, 8, pending, at(5, 11))));
        if (fresh)
            recordExpire(key);
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), force, initial);
        QCOMPARE(view.calls, calls);
        // The server's result comes after the local one, so the last expected call tells whether a
        // request was due. The table has no row with an empty list, which last() requires.
        const bool asked = calls.last().startsWith("server");
        QCOMPARE(server->count(kList), asked ? 1 : 0);
        // The clock stands still during the test, so a key recorded by the setup or by this
        // refresh has age zero and is not expired.
        QCOMPARE(!isExpired(key, 21600000), keyRecorded);
        if (!asked)
            return;
        const RecordedRequest sent = server->requestsTo(kList).first();
        QCOMPARE(sent.formValue("uid"), QStringLiteral("u1"));
        QCOMPARE(sent.formValue("bookid"), members > 1 ? QStringLiteral("81") : QStringLiteral("-1"));
        QCOMPARE(sent.formValue("year"), QStringLiteral("2024"));
        QCOMPARE(sent.formValue("month"), QStringLiteral("5"));
        QCOMPARE(sent.formValue("withbudget"), QStringLiteral("true"));
        // The two fields are absent when there is nothing to send, not present with an empty
        // array. A change goes up in changelist and a deletion in dellist.
        QCOMPARE(sent.hasForm("changelist"), pending == 2);
        QCOMPARE(sent.hasForm("dellist"), pending == 0);
        if (pending == 2) {
            // The form field holds a JSON array as text, so it is parsed before the id is
            // compared.
            const QJsonArray changes = QJsonDocument::fromJson(sent.formValue("changelist").toUtf8()).array();
            QCOMPARE(changes.size(), 1);
            QCOMPARE(changes.first()["id"].toInteger(), 102);
        }
        // Deletions carry bare ids, unlike changelist, which carries whole bills.
        if (pending == 0)
            QCOMPARE(sent.formValue("dellist"), QStringLiteral("[102]"));
    }

    // The pending bill the server accepts and lists comes back synced as the server gives it;
    // synced rows the server no longer lists go.
    void anAcceptedPendingBillComesBackSynced()
    {
        login();
        QVERIFY(BillDao().insert(bill(101, 12.5)));
        QVERIFY(BillDao().insert(bill(500, 8, Bill::STATUS_PENDING)));
        // new_ids names the accepted upload, and the list carries the server's own version of it
        // with 9 instead of 8.
        server->reply(kList, FakeReply::envelope(monthJson({billJson(500, 9), billJson(201, 30)},
                                                           {{"new_ids", QJsonArray{500}}})));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), true);
        QCOMPARE(view.calls, QStringList{"server 201,500"});
        // 101 was synced and is not in the reply, so its row is gone. 500 went from 500/2/8 to
        // 500/1/9.
        QCOMPARE(storedBills(), QStringLiteral("201/1/30 500/1/9"));
        QVERIFY(!isExpired(kMay, 21600000));
    }

    // An edit made while the request was out stays pending, whatever the answer says of it.
    void anEditWhileTheRequestIsOutStaysPending()
    {
        login();
        QVERIFY(BillDao().insert(bill(500, 8, Bill::STATUS_PENDING)));
        // The handler runs when the request arrives, so the upload already holds the old bill with
        // money 8. The edit keeps the id and moves updatetime from 100 to 200.
        server->handle(kList, [](const RecordedRequest &) {
            Bill edited = bill(500, 15, Bill::STATUS_PENDING);
            edited.updatetime = 200;
            BillDao().insertOrReplace(edited);
            // The answer accepts 500 but does not list it. The edited row has to survive both the
            // marking as synced and the clearing of unlisted rows.
            return FakeReply::envelope(monthJson({billJson(201, 30)}, {{"new_ids", QJsonArray{500}}}));
        });
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), true);
        QCOMPARE(storedBills(), QStringLiteral("201/1/30 500/2/15"));
    }

    // The list's request carries no more pending bills than one upload does, the newest; the
    // sync takes the rest once the answer is stored.
    void aLargeBacklogGoesUpBesideTheListInBatches()
    {
        login();
        QVERIFY(BaseDao<Bill>::runInTransaction([] {
            // Bills lie one minute apart from 1 May 10:00. The last, 101199, is at 05:59 on 2 May,
            // so the whole backlog belongs to May and a higher id means a newer bill.
            for (int i = 0; i < 1200; ++i) {
                if (!BillDao().insert(bill(100000 + i, 1, Bill::STATUS_PENDING, at(5, 1) + i * 60)))
                    return false;
            }
            return true;
        }));
        // What each request carried: the ids of its changes.
        auto changesOf = [](const QString &text) {
            QList<qint64> out;
            for (const QJsonValue &b : QJsonDocument::fromJson(text.toUtf8()).array())
                out << b.toObject().value("id").toInteger();
            return out;
        };
        // Both handlers append here, so the index gives the order in which batches arrived across
        // the two endpoints.
        QList<QList<qint64>> requests;
        server->handle(kList, [&](const RecordedRequest &r) {
            const QList<qint64> sent = changesOf(r.formValue("changelist"));
            requests << sent;
            QJsonArray ids;
            for (qint64 id : sent)
                ids << id;
            // Accepts exactly the ids that came with this request. Without new_ids the bills would
            // stay pending and the final listUnSync check would fail.
            return FakeReply::envelope(monthJson({billJson(201, 30)}, {{"new_ids", ids}}));
        });
        server->handle(QStringLiteral("bill/syncall"), [&](const RecordedRequest &r) {
            // This endpoint nests its data: the form field v is a JSON object as text, and
            // bills.changelist inside it is again JSON text. It is therefore parsed twice.
            const QJsonObject bills = QJsonDocument::fromJson(r.formValue("v").toUtf8()).object().value("bills").toObject();
            const QList<qint64> sent = changesOf(bills.value("changelist").toString());
            requests << sent;
            QJsonArray ids;
            for (qint64 id : sent)
                ids << id;
            return FakeReply::envelope({{"sync_result", QJsonObject{{"bill", QJsonObject{{"new_ids", ids}}}}}});
        });
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), true);
        // The sync may still be running when the refresh has ended, so the test polls before it
        // counts the requests.
        QTRY_VERIFY(!DataSyncer::instance().isRunning());

        // 1200 pending bills make 500 with the list, then 500 and 200 through bill/syncall. The
        // list itself is asked for once.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).size(), 500);
        QCOMPARE(requests.at(0).first(), 101199); // the newest first
        QCOMPARE(requests.at(1).size(), 500);
        QCOMPARE(requests.at(2).size(), 200);
        QCOMPARE(server->count(kList), 1);
        QVERIFY(BillDao().listUnSync(QStringLiteral("u1")).isEmpty());
    }

    // The pending bills that go up with the request are read and packed on a reading thread:
    // while every reading thread is busy, the request waits and the window's thread goes on.
    void thePendingBillsArePackedOffTheWindowThread()
    {
        login();
        QVERIFY(BillDao().insert(bill(500, 8, Bill::STATUS_PENDING)));
        QThreadPool *pool = DBProvider::readerPool();
        const int threads = pool->maxThreadCount();
        QSemaphore busy;
        // Declared after the semaphore, so it runs before busy is destroyed. If a check fails
        // early, it still frees the blocked pool threads, which hold a reference to busy. On the
        // normal path the second release merely leaves permits unused.
        const auto unblock = qScopeGuard([&] {
            busy.release(threads);
            pool->waitForDone();
        });
        // One blocker per thread fills the pool, so whatever the refresh queues there has to wait.
        for (int i = 0; i < threads; ++i)
            pool->start([&busy] { busy.acquire(); });
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        auto refresh = presenter.startRefresh(month(5), true, false);
        // Keeps the event loop running for 150 ms. A request that did not depend on a reading
        // thread would reach the server in this time and break the zero count below.
        QTest::qWait(150);
        QCOMPARE(server->count(kList), 0);
        busy.release(threads);
        QCoro::waitFor(refresh);
        QCOMPARE(server->count(kList), 1);
        const QJsonArray changes =
            QJsonDocument::fromJson(server->requestsTo(kList).first().formValue("changelist").toUtf8()).array();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first()["id"].toInteger(), 500);
        // The default reply has no sync_result, so nothing confirms 500: it stays pending with its
        // own money, although the synced rows were replaced.
        QCOMPARE(storedBills(), QStringLiteral("201/1/30 500/2/8"));
    }

    void aFailedReplyStoresNothing()
    {
        login();
        QVERIFY(BillDao().insert(bill(101, 12.5)));
        QVERIFY(BillDao().insert(bill(500, 8, Bill::STATUS_PENDING)));
        // The transport works and the envelope itself carries the error code 500.
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("busy")));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), false);
        // The failure still reaches the view, as a server call without a list, so a page waiting
        // for the answer hears that it is over.
        QCOMPARE(view.calls, (QStringList{"local 101,500", "server null"}));
        // 101 stays although no reply listed it, and 500 stays pending. The key is not recorded
        // either, so the next refresh asks again.
        QCOMPARE(storedBills(), QStringLiteral("101/1/12.5 500/2/8"));
        QVERIFY(isExpired(kMay, 21600000));
        QVERIFY(host->calls().isEmpty());
    }

    void budgetsOfTheReply_data()
    {
        QTest::addColumn<bool>("withBudgets");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a reply without budgets keeps the stored ones") << false << "1:100";
        QTest::newRow("a reply with budgets replaces them") << true << "7:300";
    }
    void budgetsOfTheReply()
    {
        QFETCH(bool, withBudgets);
        QFETCH(QString, stored);
        login();
        // Budget 1 with 100 is stored before the refresh, so "1:100" afterwards means it was kept
        // and "7:300" means it was replaced.
        QVERIFY(UserBudgetDao().saveBudgetList(QStringLiteral("u1"), -1, month(5), QList<UserBudget>{budget(1, 100)}));
        std::optional<QJsonArray> budgets;
        if (withBudgets) {
            QJsonObject b{{"budgetid", 7}, {"userid", "u1"}, {"bookid", -1}, {"type", 1},
                          {"typeinfo", "2024,5"}, {"flag", 1}, {"money", 300}};
            budgets = QJsonArray{b};
        }
        server->reply(kList, FakeReply::envelope(monthJson({billJson(201, 30)}, {}, budgets)));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, month(5), true);
        QCOMPARE(view.calls, QStringList{"server 201"});
        // Polls, so the check does not depend on the budgets being written before the refresh
        // returns.
        QTRY_COMPARE(storedBudgets(), stored);
    }

    // The gadget hears of a load of the month that holds now, not of a past month.
    void theGadgetFollowsTheCurrentMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("calls");
        QTest::newRow("the current month") << 5 << at(5, 10, 12) << 1;
        // One second before midnight on 1 June is 31 May 23:59:59, which still belongs to May.
        QTest::newRow("the month's last second") << 5 << at(6, 1, 0) - 1 << 1;
        QTest::newRow("a past month") << 4 << at(5, 10, 12) << 0;
    }
    void theGadgetFollowsTheCurrentMonth()
    {
        QFETCH(int, month);
        QFETCH(qint64, now);
        QFETCH(int, calls);
        Clock::setNowMs(now * 1000);
        login();
        device->osKind = OsKind::IOS; // the gadget is iOS's
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        run(presenter, ::month(month), true);
        // Counts by name, so other calls to the host do not disturb the result.
        QTRY_COMPARE(host->calls().count(QStringLiteral("refreshWidgetKit")), calls);
    }

    // The month is read on a reading thread with its own connection: a write of the window's
    // thread not yet committed is not in it, and the window's thread is free meanwhile.
    void theMonthIsReadOnItsOwnConnection()
    {
        login();
        recordExpire(kMay); // the month was asked a moment ago: the device alone
        QVERIFY(BillDao().insert(bill(1, 10)));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        QSqlDatabase db = DBProvider::database();
        // Leaves bill 2 uncommitted on this thread's connection. A read over the same connection
        // would see it and give "local 1,2".
        QVERIFY(db.transaction());
        QVERIFY(BillDao().insert(bill(2, 20)));
        run(presenter, month(5), false);
        // Rolled back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the transaction open.
        QVERIFY(db.rollback());
        QCOMPARE(view.calls, QStringList{"local 1"});
    }
    // A bill changed on the window's thread while the month is being read: the month is read
    // again once the read ends, so the page never falls back to the month before the change.
    void aChangeDuringTheReadIsReadAgain()
    {
        login();
        recordExpire(kMay);
        QVERIFY(BillDao().insert(bill(1, 10)));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        QSqlDatabase db = DBProvider::database();
        QVERIFY(db.transaction());
        QVERIFY(BillDao().insert(bill(2, 20)));
        // The read starts while bill 2 is uncommitted, so its result holds bill 1 alone.
        auto refresh = presenter.startRefresh(month(5), false, false);
        DBProvider::readerPool()->waitForDone(); // the read is done, its answer not yet taken
        // Commit comes first, so that the repeated read can see bill 2. localChanged() then
        // arrives while the refresh is still out, because waitForDone above blocks without running
        // the event loop.
        QVERIFY(db.commit());
        presenter.localChanged();
        QCoro::waitFor(refresh);
        // A single call means the outdated "local 1" was dropped and not shown before the second
        // read.
        QCOMPARE(view.calls.size(), 1);
        QVERIFY2(view.calls.first().contains(u'1') && view.calls.first().contains(u'2'), qPrintable(view.calls.first()));
    }
    // A refresh begun while an older one still reads the device takes over: only the newer
    // month reaches the view, whatever month the older one read.
    void aNewerRefreshTakesOverADeviceRead()
    {
        login();
        recordExpire(kMay);
        // Both months have a fresh key, so neither refresh turns to the server and the view's
        // calls come from device reads alone.
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_4"));
        QVERIFY(BillDao().insert(bill(1, 10, Bill::STATUS_SYNCED, at(4, 10))));
        QVERIFY(BillDao().insert(bill(2, 20)));
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        auto april = presenter.startRefresh(month(4), false, false);
        // Started without a return to the event loop, so the April result cannot have been
        // delivered yet.
        auto may = presenter.startRefresh(month(5), false, false);
        // The overtaken refresh still has to end; it finishes without calling the view.
        QCoro::waitFor(april);
        QCoro::waitFor(may);
        QCOMPARE(view.calls, QStringList{"local 2"});
    }

    // A result overtaken by a newer refresh, or one whose view has closed, is stored but not shown.
    void aStaleResultIsStoredButNotShown()
    {
        login();
        int asked = 0;
        server->handle(kList, [&asked](const RecordedRequest &) {
            // The first request gets the slow answer with 301, the second an immediate one with
            // 302, so the answers come back in reverse order.
            return ++asked == 1 ? slow(monthJson({billJson(301, 1)})) : FakeReply::envelope(monthJson({billJson(302, 2)}));
        });
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        auto first = presenter.startRefresh(month(5), true, false);
        // Waits until the first request has reached the server. Otherwise the second refresh might
        // be counted as the first and get the slow answer.
        QTRY_COMPARE(server->count(kList), 1);
        run(presenter, month(5), true);
        QCoro::waitFor(first);
        QCOMPARE(view.calls, QStringList{"server 302"});
        // The late answer is written last and replaces 302 as the month's synced content, although
        // the view still shows 302.
        QCOMPARE(storedBills(), QStringLiteral("301/1/1"));
    }
    // A server answer still out reaches the view after a later refresh of the same month that
    // only read the device (the month was asked a moment ago); after one of another month it
    // does not.
    void aLocalReadLeavesTheAnswerOfTheSameMonth_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("same month") << 5 << QStringList{"local 201", "server 301"};
        QTest::newRow("another month") << 4 << QStringList{"local "};
    }
    void aLocalReadLeavesTheAnswerOfTheSameMonth()
    {
        QFETCH(int, second);
        QFETCH(QStringList, calls);
        login();
        RecordingView view;
        RangeBillListPresenterImpl presenter(&view);
        // These two refreshes record the keys of April and May, so the later unforced one stays on
        // the device. They also leave bill 201 in May, which explains "local 201" and the empty
        // April.
        run(presenter, month(4), false);
        run(presenter, month(5), false);
        QCOMPARE(server->count(kList), 2);
        server->reply(kList, slow(monthJson({billJson(301, 1)})));
        view.calls.clear();
        // Forced, because the fresh key of May would otherwise keep the request back.
        auto first = presenter.startRefresh(month(5), true, false);
        QTRY_COMPARE(server->count(kList), 3);
        run(presenter, month(second), false);
        // Still three: the second refresh read the device and sent nothing, so the only answer
        // under way is that of the first.
        QCOMPARE(server->count(kList), 3);
        QCoro::waitFor(first);
        QCOMPARE(view.calls, calls);
        QCOMPARE(storedBills(), QStringLiteral("301/1/1"));
    }
    void aResultAfterTheViewClosedIsStoredButNotShown()
    {
        login();
        server->reply(kList, slow(monthJson({billJson(301, 1)})));
        // On the heap, so that it can be deleted while the request is out and the presenter lives
        // on.
        auto *view = new RecordingView;
        RangeBillListPresenterImpl presenter(view);
        auto pending = presenter.startRefresh(month(5), true, false);
        QTRY_COMPARE(server->count(kList), 1);
        delete view;
        QCoro::waitFor(pending);
        QCOMPARE(storedBills(), QStringLiteral("301/1/1"));
        // The key is recorded as well, so a page opened shortly after finds the month stored and
        // need not ask again.
        QVERIFY(!isExpired(kMay, 21600000));
    }
};

QTEST_GUILESS_MAIN(TstRangeBillListPresenter)
#include "tst_range_bill_list_presenter.moc"
