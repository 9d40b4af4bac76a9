/*
 * Drives StatPresenterImpl against a fake server and a view that writes each callback down as
 * text. The helpers build filters and bills for March 2024 and user u1; a test seeds the bill
 * table, scripts a server reply, waits for refresh, then compares the view's calls, the recorded
 * requests, the stored bills or the refresh stamp. Device and server totals differ on purpose, so
 * the recorded text tells which source answered. The environment, clock and server are set up anew
 * around each test and each data row.
 */
#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/kv/throttle.h"
#include "core/stat/stat_presenter.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace BillFixtures;

namespace {

const QString kFull = QStringLiteral("stat/full2");
const QString kMe = QStringLiteral("u1");

// Keeps the callbacks in order. No result is written as "null", while a result without a total
// reads "spend 0", the same as a real zero.
class RecordingView : public StatView
{
public:
    QStringList calls;
    void onGetData(const std::optional<TimeRangeStatistics> &s) override
    {
        calls << (s ? QStringLiteral("spend %1").arg(s->totalspend.value_or(0)) : QStringLiteral("null"));
    }
};

DateFilter march2024()
{
    DateFilter f;
    f.setMonthFilter(2024, 3, false);
    return f;
}

BookFilter books(QList<Book> list)
{
    BookFilter f;
    for (const Book &b : list)
        f.addBook(&b);
    return f;
}

// Members carry an id and nothing else. An empty list gives a filter without members, the only
// form used where a stamp key is expected.
BookMemberFilter members(const QStringList &ids)
{
    BookMemberFilter f;
    for (const QString &id : ids) {
        BookMember m;
        m.id = id;
        f.addMember(&m);
    }
    return f;
}

// A spend bill of u1 at 10:00 on the given day of March 2024. The defaults, synced and book -1,
// make it one that a server reply may replace.
Bill stored(qint64 id, double money, int day, int status = Bill::STATUS_SYNCED, qint64 book = -1)
{
    Bill b = bill(id, Bill::SPEND, money);
    b.time = Clock::toSeconds(QDate(2024, 3, day), QTime(10, 0));
    b.userid = kMe;
    b.bookId = book;
    b.status = status;
    return b;
}

// A bill as the server sends it. Its status 1 is the synced one, so once stored it shows as "/1"
// in storedBills.
QJsonObject billJson(qint64 id, double money, int day)
{
    return QJsonObject{{"id", id},
                       {"userid", kMe},
                       {"bookid", -1},
                       {"type", 0},
                       {"money", money},
                       {"status", 1},
                       {"time", Clock::toSeconds(QDate(2024, 3, day), QTime(9, 0))},
                       {"updatetime", 100}};
}

// "id:money/status" of the stored bills by id.
QString storedBills()
{
    QStringList out;
    // The explicit order by id makes the text independent of insertion order, so one comparison
    // checks which bills exist, their amounts and their statuses.
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1:%2/%3").arg(b.id.value_or(0)).arg(b.money.value_or(0)).arg(b.status.value_or(-1));
    return out.join(u' ');
}

Book bookWithSetting(qint64 id, const QString &range)
{
    Book b = testBook(id, kMe);
    // An empty range leaves the book without any config, rather than with a config holding an
    // empty value.
    if (!range.isEmpty()) {
        BookConfig c;
        c.setRangeValue(range);
        b.config = c;
    }
    return b;
}

} // namespace

class TstStatPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Declared after env, so it is also destroyed first, the same order as in cleanup.
    std::unique_ptr<FakeServer> server;

    // Logs in as kMe, the owner of the bills made by stored and billJson, so that they belong to
    // the session.
    void login()
    {
        User user;
        user.id = kMe;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The zone comes before the time, because the next line turns a local noon into an
        // instant.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // 1 May lies after both the calendar March and the book month that ends on 4 April, so the
        // period asked for is over. The clock takes milliseconds, hence the factor 1000.
        Clock::setNowMs(Clock::toSeconds(QDate(2024, 5, 1), QTime(12, 0)) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The address can be set only now, since the server has to be started first.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        // The clock overrides are static state and would otherwise outlive this test.
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    void refreshKey_data()
    {
        QTest::addColumn<QString>("period"); // "month", "year", "all", "range"
        QTest::addColumn<QStringList>("bookRanges"); // one per book: its period setting
        QTest::addColumn<QStringList>("memberIds");
        QTest::addColumn<QString>("key"); // empty: none
        QTest::newRow("default book, March 2024") << "month" << QStringList{""} << QStringList() << "stat_refresh_-1_2024,3";
        QTest::newRow("a year") << "year" << QStringList{""} << QStringList() << "stat_refresh_-1_2024";
        QTest::newRow("all time") << "all" << QStringList{""} << QStringList() << "stat_refresh_-1_-1";
        // The setting becomes part of the key: a March from the 5th covers other days than the
        // calendar March, so the two must not share a stamp.
        QTest::newRow("a book month from the 5th") << "month" << QStringList{"m5"} << QStringList()
                                                   << "stat_refresh_-1_2024,3_m5";
        QTest::newRow("a year leaves the setting out") << "year" << QStringList{"m5"} << QStringList()
                                                       << "stat_refresh_-1_2024";
        QTest::newRow("a range: none") << "range" << QStringList{""} << QStringList() << "";
        QTest::newRow("two books: none") << "month" << QStringList{"", ""} << QStringList() << "";
        QTest::newRow("a member: none") << "month" << QStringList{""} << QStringList{"u2"} << "";
    }
    void refreshKey()
    {
        QFETCH(QString, period);
        QFETCH(QStringList, bookRanges);
        QFETCH(QStringList, memberIds);
        QFETCH(QString, key);
        // "all" matches no branch below: a filter left as constructed stands for all time and
        // gives the period part "-1".
        DateFilter date;
        if (period == "month")
            date.setMonthFilter(2024, 3, false);
        else if (period == "year")
            date.setYearFilter(2024, false);
        else if (period == "range")
            date.setTimeRangeFilter(QDate(2024, 3, 1), QDate(2024, 3, 9), false);
        QList<Book> list;
        // The first book is the default one, -1; a second one gets id 101.
        for (qsizetype i = 0; i < bookRanges.size(); ++i)
            list << bookWithSetting(i == 0 ? -1 : 100 + i, bookRanges[i]);
        const auto got = StatPresenterImpl::refreshKey(date, books(list), members(memberIds));
        // No key is compared as an empty string, which is how the rows above write it.
        QCOMPARE(got.value_or(QString()), key);
    }

    // Logged out the device is all: no request, whatever the filters.
    void loggedOutAsksNothing()
    {
        QVERIFY(BillDao().insert(stored(1, 12, 5)));
        RecordingView view;
        StatPresenterImpl presenter(&view);
        // Force is on and a member is set, yet the device is still read: a forced load skips it
        // only when logged in.
        QCoro::waitFor(presenter.refresh(march2024(), books({testBook(-1, QString())}), members({"u2"}), true));
        QCOMPARE(view.calls, QStringList{"spend 0"}); // the bill is the user's, nobody is logged in
        QCOMPARE(server->requests().size(), 0);
    }

    // Logged in: the device result, then the server when the stamp is stale or the filters
    // force it; a forced load skips the device.
    void loggedIn_data()
    {
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("twoBooks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stampAfter");
        QTest::newRow("fresh stamp: device only") << true << false << false << QStringList{"spend 12"} << true;
        QTest::newRow("stale stamp: device, then server")
            << false << false << false << QStringList{"spend 12", "spend 500"} << true;
        // Two books have no key of their own, so the successful answer must leave the single
        // book's stamp expired.
        QTest::newRow("two books: device, then server, no stamp")
            << false << false << true << QStringList{"spend 12", "spend 500"} << false;
        QTest::newRow("forced two books: server only")
            << false << true << true << QStringList{"spend 500"} << false;
        QTest::newRow("forced with a fresh stamp: server only") << true << true << false << QStringList{"spend 500"}
                                                                << true;
    }
    void loggedIn()
    {
        QFETCH(bool, stamped);
        QFETCH(bool, force);
        QFETCH(bool, twoBooks);
        QFETCH(QStringList, calls);
        QFETCH(bool, stampAfter);
        login();
        QVERIFY(BillDao().insert(stored(1, 12, 5)));
        // Written out rather than computed; it must equal the key refresh uses for the default
        // book in March, or the stamped rows would test nothing.
        const QString key = QStringLiteral("stat_refresh_-1_2024,3");
        if (stamped)
            recordExpire(key);
        server->reply(kFull, FakeReply::envelope(QJsonObject{{"totalspend", 500}}));
        QList<Book> list{testBook(-1, kMe)};
        if (twoBooks)
            list << testBook(7, kMe);
        RecordingView view;
        StatPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refresh(march2024(), books(list), members({}), force));
        QCOMPARE(view.calls, calls);
        // A request is expected exactly when the server's total comes last. The reply is scripted
        // in every row, so a needless request would succeed and be counted here.
        QCOMPARE(server->count(kFull), calls.last() == "spend 500" ? 1 : 0);
        QCOMPARE(!isExpired(key, StatPresenterImpl::kRefreshIntervalMs), stampAfter);
        if (server->count(kFull)) {
            const RecordedRequest sent = server->requestsTo(kFull).first();
            QCOMPARE(sent.formValue("uid"), kMe);
            QCOMPARE(sent.formValue("basecurr"), QStringLiteral("CNY"));
            QVERIFY(!sent.hasForm("range"));
            // The filters travel as one form field holding JSON text, so they are parsed before
            // their values are compared.
            const QJsonObject flts = QJsonDocument::fromJson(sent.formValue("flts").toUtf8()).object();
            QCOMPARE(flts.value("month").toString(), QStringLiteral("2024,3"));
            QCOMPARE(flts.value("books").toString(), twoBooks ? QStringLiteral("-1,7") : QStringLiteral("-1"));
        }
    }

    // A book month from the 5th is sent as "range", and the server's bills replace the synced
    // bills of that book month only; pending bills stay.
    void replyBillsReplaceTheSyncedBillsOfThePeriod()
    {
        login();
        const Book book = bookWithSetting(-1, QStringLiteral("m5"));
        // 2024-03-05 .. 2024-04-04 is the book's March.
        QVERIFY(BillDao().insert(stored(1, 10, 6)));                        // synced, inside: replaced
        QVERIFY(BillDao().insert(stored(2, 20, 7, Bill::STATUS_PENDING)));  // pending, inside: stays
        QVERIFY(BillDao().insert(stored(3, 30, 4)));                        // synced, before the book month
        // Same id as a bill in the reply, but 50 here against 55 there: the pending local version
        // must win.
        Bill pendingServer = stored(5, 50, 8, Bill::STATUS_PENDING);        // the server sends it too
        QVERIFY(BillDao().insert(pendingServer));
        server->reply(kFull, FakeReply::envelope(QJsonObject{
                                 {"totalspend", 90}, {"billlist", QJsonArray{billJson(4, 40, 9), billJson(5, 55, 8)}}}));
        RecordingView view;
        StatPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refresh(march2024(), books({book}), members({}), true));
        // 90 is not the sum of any bills here that would make up the period (20, 40 and 50 give
        // 110), so it can only be the server's own total.
        QCOMPARE(view.calls, QStringList{"spend 90"});
        QCOMPARE(server->requestsTo(kFull).first().formValue("range"), QStringLiteral("m5"));
        // Bill 1 was replaced, 2 is pending, 3 lies a day before the period, 4 came from the
        // server, and 5 kept its local 50 and its pending status.
        QCOMPARE(storedBills(), QStringLiteral("2:20/2 3:30/1 4:40/1 5:50/2"));
    }

    // A server error after the device result: the view hears none, the device result stays
    // shown, and the stamp is not recorded.
    void serverErrorKeepsTheDeviceResult()
    {
        login();
        QVERIFY(BillDao().insert(stored(1, 12, 5)));
        // The error code is inside the reply's envelope, and its message is what the toast shows
        // below.
        server->reply(kFull, FakeReply::envelope({}, 500, QStringLiteral("busy")));
        RecordingView view;
        StatPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refresh(march2024(), books({testBook(-1, kMe)}), members({}), false));
        // The failure does reach the view, as a second call without a result; it is then up to the
        // view to keep showing the first.
        QCOMPARE(view.calls, (QStringList{"spend 12", "null"}));
        // With no stamp recorded, the next unforced refresh asks the server again.
        QVERIFY(isExpired(QStringLiteral("stat_refresh_-1_2024,3"), StatPresenterImpl::kRefreshIntervalMs));
        QCOMPARE(env->toasts().texts(), QStringList{"busy"});
    }

    // A load overtaken by a newer one drops its server answer, and so does a presenter that
    // is gone when the answer arrives.
    void olderAnswersAreDropped()
    {
        login();
        // The slow reply keeps the first load waiting while the second one starts and finishes.
        server->reply(kFull, FakeReply::drip(FakeReply::envelope(QJsonObject{{"totalspend", 1}}).body, 20, 16));
        RecordingView view;
        auto presenter = std::make_unique<StatPresenterImpl>(&view);
        auto first = presenter->refresh(march2024(), books({testBook(-1, kMe)}), members({}), true);
        // Wait until the first request has arrived before changing the reply; otherwise the first
        // load could be given the answer 2.
        QTRY_COMPARE(server->count(kFull), 1);
        server->reply(kFull, FakeReply::envelope(QJsonObject{{"totalspend", 2}}));
        QCoro::waitFor(presenter->refresh(march2024(), books({testBook(-1, kMe)}), members({}), true));
        // The overtaken load must run to its end before the check, or a late "spend 1" would go
        // unnoticed.
        QCoro::waitFor(std::move(first));
        QCOMPARE(view.calls, QStringList{"spend 2"});

        view.calls.clear();
        server->reply(kFull, FakeReply::drip(FakeReply::envelope(QJsonObject{{"totalspend", 3}}).body, 20, 16));
        auto third = presenter->refresh(march2024(), books({testBook(-1, kMe)}), members({}), true);
        // The count runs on from the two requests above, so the third load's request makes it 3.
        QTRY_COMPARE(server->count(kFull), 3);
        // The presenter goes while its load is still waiting for the answer. The view outlives it,
        // so a call made by mistake would be recorded.
        presenter.reset();
        // The task must still finish without its presenter; only then does an empty call list
        // prove that the answer was dropped.
        QCoro::waitFor(std::move(third));
        QCOMPARE(view.calls, QStringList());
    }
};

// Runs with a QCoreApplication: the network and the coroutines need an event loop, but no window.
// The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstStatPresenter)
#include "tst_stat_presenter.moc"
