// The search presenter without a window: what the device search finds, what the server is
// asked per filter set, the paging marks, the storing of server pages and the reading back of
// their rows, and which results are dropped.

#include "bill_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/category.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/i18n/message_catalogue.h"
#include "core/search/search_presenter.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <atomic>

#include <memory>

using namespace BillFixtures;

namespace {
// Runs SearchPresenterImpl against a fake server and a fixed clock, with a recording view in place
// of the page. The tests seed rows through the DAOs or queue a server reply, start a search, and
// compare the ids, remarks and flags the view was handed, and often the rows left in the table.
// Device searches come back through the event loop, so tests wait on isLocalPending() or the
// view's list; server searches are coroutines that the test waits for. Tests that need a user call
// login() before searching.
const QString kSearch = QStringLiteral("bill/listbysearchv2");
// The same id is used by login(), stored() and billJson(), so rows from the device and from the
// server both belong to the logged-in user.
const QString kMe = QStringLiteral("u1");

// Appends what each callback brings, so a list's size is also the number of calls. server,
// serverRemarks and more grow together: the same index in all three describes one page.
class RecordingView : public SearchView
{
public:
    QList<QList<qint64>> local;
    QList<QList<qint64>> server;
    QList<QStringList> serverRemarks;
    QList<bool> more;
    int failures = 0;

    // Keeps the order of the bills. A bill without an id becomes 0 rather than being skipped, so
    // it shows up in a comparison.
    static QList<qint64> ids(const QList<Bill> &bills)
    {
        QList<qint64> out;
        for (const Bill &b : bills)
            out << b.id.value_or(0);
        return out;
    }
    void onGetListFromLocal(const QList<Bill> &bills) override { local << ids(bills); }
    void onGetListFromServer(const QList<Bill> &bills, bool hasMore) override
    {
        server << ids(bills);
        QStringList remarks;
        for (const Bill &b : bills)
            remarks << b.remark.value_or(QString());
        serverRemarks << remarks;
        more << hasMore;
    }
    void onServerPageFailed() override { ++failures; }
};

// init() builds the book filter from this book; serverRequest() expects it in the request as
// "books":"-1".
Book defaultBook()
{
    Book b;
    b.bookid = Book::DEFAULT_BOOK_ID;
    b.name = QStringLiteral("默认账本");
    return b;
}

// Only builds the bill; the caller inserts it, after changing the status if the test needs another
// one.
Bill stored(qint64 id, double money, const QString &remark, const QDate &day, const QString &user = kMe,
            int type = Bill::SPEND, qint64 cateid = 0)
{
    Bill b = bill(id, type, money);
    // 10:00 is an hour later than the 9:00 that serverPageIsStoredAndReadBack() gives its server
    // bills, and that test's expected order rests on it.
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.userid = user;
    b.bookId = Book::DEFAULT_BOOK_ID;
    b.remark = remark;
    b.cateid = cateid;
    return b;
}

// A bill as the server sends it. One time serves as bill time, update time and creation time, in
// seconds.
QJsonObject billJson(qint64 id, double money, const QString &remark, qint64 time)
{
    return QJsonObject{{"id", id},         {"userid", kMe}, {"bookid", -1},       {"type", 0},
                       {"money", money},   {"status", 1},   {"time", time},       {"updatetime", time},
                       {"remark", remark}, {"cateid", 0},   {"createtime", time}};
}

// hasmore goes out as the number 1 or 0, not as a JSON boolean.
FakeReply page(const QJsonArray &bills, bool more)
{
    return FakeReply::envelope(QJsonObject{{"list", bills}, {"hasmore", more ? 1 : 0}});
}
} // namespace

class TstSearchPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    // Filled in init() and passed by address into the queries, so one filter serves the whole
    // test.
    BookFilter books;

    // Called by the tests rather than by init(), because localSearchLoggedOut() needs nobody
    // logged in.
    void login()
    {
        User user;
        user.id = kMe;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

    // Without a date filter the default DateFilter is passed, which serverRequest() shows going
    // out as "date":"-1". Null money and types mean no such filter; the default book is set in any
    // case.
    SearchQuery q(const QString &keyword, const DateFilter *date = nullptr, const MoneyFilter *money = nullptr,
                  const TypesFilter *types = nullptr)
    {
        const DateFilter all;
        return SearchQuery::of(keyword, date ? date : &all, money, types, &books);
    }

    // Runs one device search to its end with a view and presenter of its own, so it can be called
    // while another presenter is alive, as the remark index test does.
    QList<qint64> searchLocal(const SearchQuery &query)
    {
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        presenter.searchFromLocal(query);
        presenter.flushLocal();
        // The device is searched on a reading thread.
        (void)QTest::qWaitFor([&presenter] { return !presenter.isLocalPending(); });
        // If the view was never called, the index is -1 and value() gives an empty list instead of
        // failing.
        QList<qint64> ids = view.local.value(view.local.size() - 1); // the whole list comes last
        std::sort(ids.begin(), ids.end()); // bills of one second come in any order
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls init() and cleanup() around each data row too, so no row sees the bills of
        // the row before.
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(QStringLiteral("zh"));
        // Shanghai is 8 hours ahead of UTC: 8 * 3600 = 28800, the Tzoffset that serverRequest()
        // expects. The zone is set before the clock, since the line below reckons noon in it.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2026, 5, 20), QTime(12, 0)) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // Must follow start(), so that the address handed to the program is that of a running
        // server.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        const Book b = defaultBook();
        books.copy(BookFilter(&b), false);
    }
    // The clock's zone and time are static, so they would leak into the next test if not cleared
    // here. The server goes before the environment, the reverse of init().
    void cleanup()
    {
        server.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // The device search: remark, amount and category name, the LIKE characters literally.
    void localSearch_data()
    {
        // The ids are those of the bills that localSearch() inserts, in ascending order because
        // searchLocal() sorts them.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("remark") << "午饭" << QList<qint64>{1};
        QTest::newRow("amount") << "12.5" << QList<qint64>{2};
        // "0" is no amount (bill 9 costs 0): only the remarks that hold a "0".
        QTest::newRow("zero finds no amount") << "0" << QList<qint64>{3, 7};
        // As an unescaped LIKE pattern, 100% would also match bill 7, "100 axb (x)".
        QTest::newRow("percent literally") << "100%" << QList<qint64>{3};
        // An unescaped underscore stands for any one character, so a_b would also match the "axb"
        // of bill 7.
        QTest::newRow("underscore literally") << "a_b" << QList<qint64>{4};
        QTest::newRow("quote and brackets") << "'(x)[y]&/" << QList<qint64>{5};
        // The remark of bill 6 does not hold this word; the bill is found through its category,
        // number 77.
        QTest::newRow("category name") << "交通" << QList<qint64>{6};
        // Blank text must give an empty list, not all bills.
        QTest::newRow("blank") << "   " << QList<qint64>{};
    }
    void localSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, found);
        login();
        Category traffic;
        traffic.id = 77;
        traffic.name = QStringLiteral("交通");
        traffic.userid = kMe;
        traffic.bookId = Book::DEFAULT_BOOK_ID;
        traffic.type = 0;
        QVERIFY(CategoryDao().insert(traffic));
        const QDate day(2026, 5, 1);
        // All the bills share one day and second, so neither date nor order tells them apart. Bill
        // 8 equals bill 1 but for its user, so the keyword 午饭 finding only bill 1 shows that the
        // search keeps to the logged-in user.
        for (const Bill &b : {stored(1, 30, QStringLiteral("午饭"), day), stored(2, 12.5, QStringLiteral("书"), day),
                              stored(3, 8, QStringLiteral("100% 果汁"), day), stored(4, 8, QStringLiteral("a_b"), day),
                              stored(5, 8, QStringLiteral("'(x)[y]&/"), day),
                              stored(6, 9, QStringLiteral("地铁"), day, kMe, Bill::SPEND, 77),
                              // Near misses of the literal keywords, and another user's lunch.
                              stored(7, 8, QStringLiteral("100 axb (x)"), day),
                              stored(8, 30, QStringLiteral("午饭"), day, QStringLiteral("u2")),
                              stored(9, 0, QStringLiteral("赠品"), day)})
            QVERIFY(BillDao().insert(b));
        QCOMPARE(searchLocal(q(keyword)), found);
    }

    // With nobody logged in the device search reads the bills recorded without a login.
    void localSearchLoggedOut()
    {
        const QDate day(2026, 5, 1);
        // An empty user id marks a bill recorded without a login; the next one, of kMe, must stay
        // out of the result.
        QVERIFY(BillDao().insert(stored(1, 30, QStringLiteral("午饭"), day, QString())));
        QVERIFY(BillDao().insert(stored(2, 30, QStringLiteral("午饭"), day, kMe)));
        QCOMPARE(searchLocal(q(QStringLiteral("午饭"))), QList<qint64>{1});
    }

    // The bills noted for the remark index join it on the background writer, a run at a time,
    // never on the window's thread. A search and a save in the middle of the catch-up find and
    // store what they would without it, and the index ends holding every noted remark.
    void theRemarkIndexCatchesUpBesideTheWindow()
    {
        login();
        const QDate day(2026, 5, 1);
        // Two full runs and a rest: with runs of 250 bills this makes 510, so the catch-up can be
        // stopped in the middle and still has work left.
        const int count = SearchPresenterImpl::kFoldBills * 2 + 10;
        QList<Bill> bills;
        QList<qint64> coffee;
        for (int id = 1; id <= count; ++id) {
            // Odd ids get the coffee remark, 255 of the 510. They are collected in ascending
            // order, so the list compares directly with sorted results.
            const bool isCoffee = id % 2 == 1;
            bills << stored(id, 5, (isCoffee ? QStringLiteral("拿铁咖啡 %1") : QStringLiteral("牛肉午饭 %1")).arg(id),
                            day);
            if (isCoffee)
                coffee << id;
        }
        QVERIFY(BillDao().saveAll(bills));

        QThread *window = QThread::currentThread();
        // held tells the window's thread that the catch-up has stopped; release lets the catch-up
        // go on.
        QSemaphore held;
        QSemaphore release;
        // Atomic because the hook writes them on the background writer while the test reads them
        // on the window's thread.
        std::atomic<int> runs = 0;
        std::atomic<bool> onWindow = false;
        SearchPresenterImpl::setFoldHookForTests([&] {
            if (QThread::currentThread() == window)
                onWindow = true;
            // Only the second call blocks. The first run is done by then, and the third passes
            // straight through.
            if (++runs == 2) {
                held.release();
                release.acquire();
            }
        });
        // Also covers a check that fails early. The release comes first, or waiting for a blocked
        // writer would never end; the hook is removed last, after the writer is done, because it
        // refers to this function's locals.
        const auto unhook = qScopeGuard([&] {
            release.release();
            DBProvider::waitForBackgroundWrites();
            SearchPresenterImpl::setFoldHookForTests(nullptr);
        });

        // The page's first search starts the catch-up; it is held after its first run.
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        presenter.searchFromLocal(q(QStringLiteral("拿铁咖")));
        presenter.flushLocal();
        // Blocks until the hook has stopped the second run, with a limit of 10 s so that a
        // catch-up that never starts fails the test instead of hanging it.
        QVERIFY(held.tryAcquire(1, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !presenter.isLocalPending(); }));
        QList<qint64> found = view.local.value(view.local.size() - 1);
        std::sort(found.begin(), found.end());
        // One run of 250 bills cannot hold all 255 coffee bills, so the search must also find
        // those still waiting to join the index.
        QCOMPARE(found, coffee);

        // A save of the window's thread, and another page's search, while the catch-up waits.
        QVERIFY(BillDao().insert(stored(count + 1, 5, QStringLiteral("新的拿铁咖啡"), day)));
        QCOMPARE(searchLocal(q(QStringLiteral("新的拿铁"))), QList<qint64>{count + 1});
        // Still 2: neither the save nor the second page's search got another run going while the
        // writer was held.
        QCOMPARE(runs.load(), 2);

        release.release();
        // The counts below are final only once the writer has finished.
        DBProvider::waitForBackgroundWrites();
        QVERIFY(!onWindow);
        QCOMPARE(runs.load(), 3); // 250, 250, then the last 10 and the new bill
        QSqlQuery index(DBProvider::database());
        // One row with two counts: no bill is still noted, and the index holds 510 + 1 = 511
        // remarks.
        QVERIFY(index.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM bill_remark_pending), "
                                          "(SELECT COUNT(*) FROM bill_remark_fts)")) &&
                index.next());
        QCOMPARE(index.value(0).toInt(), 0);
        QCOMPARE(index.value(1).toInt(), count + 1);
        // Ends the SELECT, so it does not stay open on the connection during the next search.
        index.finish();
        // The + binds tighter than <<, so this appends 511 to coffee. It is the highest id, so the
        // list stays sorted.
        QCOMPARE(searchLocal(q(QStringLiteral("拿铁咖"))), coffee << count + 1);
    }

    // Edits close together run one device search, for the newest text.
    void editsAreCoalesced()
    {
        login();
        QVERIFY(BillDao().insert(stored(1, 30, QStringLiteral("午饭"), QDate(2026, 5, 1))));
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        presenter.searchFromLocal(q(QStringLiteral("午")));
        presenter.searchFromLocal(q(QStringLiteral("晚")));
        presenter.searchFromLocal(q(QStringLiteral("午饭")));
        // No event loop has run since the three edits, so the search is waiting and the view has
        // heard nothing.
        QVERIFY(presenter.isLocalPending());
        QCOMPARE(view.local.size(), 0);
        QTRY_COMPARE(view.local.size(), 1);
        QCOMPARE(view.local.first(), QList<qint64>{1});
        // Two more coalescing periods give a search left over from an earlier edit time to show
        // itself as a second list.
        QTest::qWait(SearchPresenterImpl::kCoalesceMs * 2);
        QCOMPARE(view.local.size(), 1);
    }

    // The request per filter set.
    void serverRequest_data()
    {
        QTest::addColumn<QString>("date"); // "year", "month", "all", "range", "twoyears"
        // -1 means no bound, here and for max.
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("type"); // -2: no type filter
        QTest::addColumn<QString>("flts");
        QTest::addColumn<QByteArray>("tz");
        // Amounts are written with one decimal, and the type and book as strings.
        QTest::newRow("year, money, type, default book")
            << "year" << 100.0 << 200.0 << 0 << R"({"year":"2026","moneyrange":"100.0,200.0","type":"0","books":"-1"})"
            << QByteArray("28800");
        QTest::newRow("a minimum alone narrows nothing")
            << "year" << 100.0 << -1.0 << -2 << R"({"year":"2026","books":"-1"})" << QByteArray("28800");
        // 300 to 200 is an empty range, so moneyrange is left out altogether. Type -1, all types,
        // likewise sends no type.
        QTest::newRow("a maximum below the minimum narrows nothing")
            << "month" << 300.0 << 200.0 << -1 << R"({"month":"2026,5","books":"-1"})" << QByteArray("28800");
        // A missing minimum is still written, as -1.0, when there is a maximum; the reverse case
        // above sends no range.
        QTest::newRow("a maximum alone") << "all" << -1.0 << 50.5 << 20
                                         << R"({"date":"-1","moneyrange":"-1.0,50.5","type":"20","books":"-1"})"
                                         << QByteArray("28800");
        QTest::newRow("all types send no type")
            << "all" << -1.0 << -1.0 << -1 << R"({"date":"-1","books":"-1"})" << QByteArray("28800");
        // Shanghai's days: %1 and %2 are filled in with the first and last second.
        QTest::newRow("a range") << "range" << -1.0 << -1.0 << -2 << R"({"date":"%1,%2","books":"-1"})"
                                 << QByteArray("28800");
    }
    void serverRequest()
    {
        QFETCH(QString, date);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, type);
        QFETCH(QString, flts);
        QFETCH(QByteArray, tz);
        // The range's last day, 4 February, counts in full: its last second is midnight of the 5th
        // minus 1.
        if (date == "range")
            flts = flts.arg(Clock::toSeconds(QDate(2026, 1, 2))).arg(Clock::toSeconds(QDate(2026, 2, 5)) - 1);
        login();
        server->reply(kSearch, page({}, false));
        DateFilter d;
        if (date == "year")
            d.setYearFilter(2026, false);
        else if (date == "month")
            d.setMonthFilter(2026, 5, false);
        else if (date == "range")
            d.setTimeRangeFilter(QDate(2026, 1, 2), QDate(2026, 2, 4), false);
        // Always passed, even with both bounds at -1, so the rows without moneyrange show that an
        // empty filter adds no key.
        const MoneyFilter money(min, max);
        TypesFilter types(true);
        if (type >= -1)
            types.add(type);
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        // Taken once and passed on, so the mt field can be compared with exactly this value.
        const qint64 mark = SearchPresenterImpl::pageMark({}, true);
        QCOMPARE(mark, Clock::toSeconds(QDate(2026, 5, 20), QTime(12, 0)) * 1000);
        // The spaces around the keyword are there to be trimmed: the request must carry 午饭 alone.
        QCoro::waitFor(presenter.searchFromServer(
            SearchQuery::of(QStringLiteral("  午饭 "), &d, &money, type >= -1 ? &types : nullptr, &books), mark));
        QCOMPARE(server->count(kSearch), 1);
        const RecordedRequest r = server->requestsTo(kSearch).first();
        QCOMPARE(r.formValue("uid"), kMe);
        QCOMPARE(r.formValue("keyword"), QStringLiteral("午饭"));
        QCOMPARE(r.formValue("flts"), flts);
        QCOMPARE(r.formValue("mt"), QString::number(mark));
        QCOMPARE(r.header("Tzoffset"), tz);
        // An empty page is still reported to the view, once.
        QCOMPARE(view.server.size(), 1);
    }

    void emptyKeywordAsksNothing()
    {
        login();
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.searchFromServer(q(QStringLiteral("  ")), SearchPresenterImpl::pageMark({}, true)));
        presenter.searchFromLocal(q(QString()));
        QCOMPARE(server->requests().size(), 0);
        // Compared without running the event loop, so the empty list must arrive within the call
        // itself. The server search, in contrast, tells the view nothing.
        QCOMPARE(view.local, QList<QList<qint64>>{QList<qint64>()});
        QVERIFY(view.server.isEmpty());
    }

    // A first page's mark is the time in milliseconds, a later one the oldest bill's second.
    void pageMarks()
    {
        const qint64 nowMs = Clock::nowMs();
        QCOMPARE(SearchPresenterImpl::pageMark({}, true), nowMs);
        // A later page with no bills has no oldest one, so it falls back to the time now.
        QCOMPARE(SearchPresenterImpl::pageMark({}, false), nowMs);
        Bill newer = bill(1, 0, 1);
        newer.time = 1770000000;
        Bill older = bill(2, 0, 1);
        older.time = 1760000000;
        // Of 1770000000 and 1760000000 the smaller is taken, in seconds and not multiplied by
        // 1000.
        QCOMPARE(SearchPresenterImpl::pageMark({newer, older}, false), qint64(1760000000));
        // For a first page the bills passed in are ignored.
        QCOMPARE(SearchPresenterImpl::pageMark({newer, older}, true), nowMs);
    }

    // A server page goes into the table through saveAll; the view gets the stored rows: a
    // bill deleted on the device and waiting for upload is left out, a pending edit shows.
    void serverPageIsStoredAndReadBack()
    {
        login();
        const qint64 t = Clock::toSeconds(QDate(2026, 5, 1), QTime(9, 0));
        // Bills 2 and 3 are on the device before the page arrives, each with a change the server
        // does not know of.
        Bill deleted = stored(2, 5, QStringLiteral("午饭 删了"), QDate(2026, 5, 1));
        deleted.status = Bill::STATUS_DELETED;
        Bill edited = stored(3, 7, QStringLiteral("午饭 改过"), QDate(2026, 5, 1));
        edited.status = Bill::STATUS_PENDING;
        QVERIFY(BillDao().insert(deleted));
        QVERIFY(BillDao().insert(edited));
        // The server still sends bill 2 as alive and bill 3 with its old remark and amount, so
        // both collide with the rows on the device.
        server->reply(kSearch, page({billJson(1, 10, "午饭 新", t), billJson(2, 5, "午饭 删了", t - 1),
                                     billJson(3, 6, "午饭 服务器", t - 2)},
                                    true));
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.searchFromServer(q(QStringLiteral("午饭")), SearchPresenterImpl::pageMark({}, true)));
        // Newest first; bill 3 as edited on the device (10:00).
        QCOMPARE(view.server, (QList<QList<qint64>>{{3, 1}}));
        QCOMPARE(view.serverRemarks.first(), (QStringList{"午饭 改过", "午饭 新"}));
        QCOMPARE(view.more, QList<bool>{true});
        const auto one = BillDao().findById(1, false);
        QVERIFY(one);
        // A bill new to the device is stored as synced, so it does not count as a pending change.
        QCOMPARE(one->status.value_or(-1), int(Bill::STATUS_SYNCED));
        // The server's copy must not bring the deleted bill back.
        QCOMPARE(BillDao().findById(2, false)->status.value_or(-1), int(Bill::STATUS_DELETED));
    }

    // A failed page stores nothing and changes nothing shown.
    void failedPage_data()
    {
        QTest::addColumn<int>("ec");
        QTest::newRow("server error") << 500;
        QTest::newRow("refused") << 403;
    }
    void failedPage()
    {
        QFETCH(int, ec);
        login();
        // The error code travels in the reply's envelope with an empty body; both codes must end
        // the same way.
        server->reply(kSearch, FakeReply::envelope(QJsonObject(), ec, QStringLiteral("错误")));
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.searchFromServer(q(QStringLiteral("午饭")), SearchPresenterImpl::pageMark({}, true)));
        // The view hears of the failure once and gets no page, so it can keep what it shows.
        QCOMPARE(view.failures, 1);
        QVERIFY(view.server.isEmpty());
        QCOMPARE(BillDao().listAll().size(), qsizetype(0));
    }

    // A server page of an older keyword is dropped once a newer search started, yet stored.
    void staleServerPageIsDroppedButStored()
    {
        login();
        const qint64 t = Clock::toSeconds(QDate(2026, 5, 1), QTime(9, 0));
        // The reply drips in while the user types on.
        FakeReply slow = page({billJson(1, 10, "午饭", t)}, false);
        // 64 bytes every 20 ms spread the reply over time, so it cannot be complete when the next
        // search starts.
        slow.dripIntervalMs = 20;
        slow.dripBytes = 64;
        server->reply(kSearch, slow);
        RecordingView view;
        SearchPresenterImpl presenter(&view);
        // The coroutine runs up to its first wait and returns here; the task is kept so the test
        // can start a newer search before waiting for it.
        auto running = presenter.searchFromServer(q(QStringLiteral("午饭")), SearchPresenterImpl::pageMark({}, true));
        presenter.searchFromLocal(q(QStringLiteral("晚饭")));
        QCoro::waitFor(running);
        QVERIFY(view.server.isEmpty());
        // The newer device search still delivers: only the old server page is dropped.
        QTRY_COMPARE(view.local.size(), 1);
        QVERIFY(BillDao().findById(1, false));
    }

    // A result arriving after the view has gone is dropped.
    void resultAfterTheViewIsGone()
    {
        login();
        server->reply(kSearch, page({}, false));
        auto view = std::make_unique<RecordingView>();
        // The presenter is destroyed while its request is under way. The view object outlives it,
        // so the test can still look at what was recorded.
        auto presenter = std::make_unique<SearchPresenterImpl>(view.get());
        auto running = presenter->searchFromServer(q(QStringLiteral("午饭")), SearchPresenterImpl::pageMark({}, true));
        presenter.reset();
        // The coroutine must run to its end without its presenter.
        QCoro::waitFor(running);
        QVERIFY(view->server.isEmpty());
    }

    // The summary's four parts, each only when above 0.
    void summaryText_data()
    {
        QTest::addColumn<QList<double>>("values"); // spend, baoxiaoSpend, transFee, income, baoxiaoIncome,
                                                   // refundIncome, baoxiaoTotal, transferTotal, repayTotal
        QTest::addColumn<QString>("text");
        // Spending is 10 + 2 + 0.5 = 12.50, income 100 + 1 + 2 = 103.00, transfers and repayments
        // 50 + 20 = 70.00. Each part ends with a space, the last one too.
        QTest::newRow("all four") << QList<double>{10, 2, 0.5, 100, 1, 2, 30, 50, 20}
                                  << "支出:12.50 收入:103.00 报销:30.00 转账&还款:70.00 ";
        QTest::newRow("spend only") << QList<double>{8, 0, 0, 0, 0, 0, 0, 0, 0} << "支出:8.00 ";
        QTest::newRow("income and repayments") << QList<double>{0, 0, 0, 5, 0, 0, 0, 0, 1.25}
                                               << "收入:5.00 转账&还款:1.25 ";
        QTest::newRow("nothing") << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0} << "";
    }
    void summaryText()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, text);
        StatSet s;
        // The values are read by position, so a row needs all nine in the order given at the
        // column.
        s.spend = values[0];
        s.baoxiaoSpend = values[1];
        s.transFee = values[2];
        s.income = values[3];
        s.baoxiaoIncome = values[4];
        s.refundIncome = values[5];
        s.baoxiaoTotal = values[6];
        s.transferTotal = values[7];
        s.repayTotal = values[8];
        QCOMPARE(SearchPresenterImpl::summaryText(s), text);
    }
};

// Runs the tests under a QCoreApplication: there is an event loop for timers and sockets, but no
// display is needed.
QTEST_GUILESS_MAIN(TstSearchPresenter)
#include "tst_search_presenter.moc"
