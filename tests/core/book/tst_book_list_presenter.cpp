/*
 * Checks how book lists travel between the local table, the server and the page, with a fake
 * server in place of the real one. Each test begins with user u1 logged in and three stored books;
 * a reply is set up, then a refresh or a direct server load runs. The outcome is read from the
 * lists the view heard, the requests the server counted, the rows left in the table and the
 * refresh stamps. The filter steers it throughout: 1 is shown books, 0 hidden ones, -1 both.
 */
#include "book_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/book/book_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QTest>

namespace {
const QString kRoute = QStringLiteral("book/list");

// Entries with the same index in both lists come from the same call. A true flag means the list is
// final; false means a server list may still follow.
struct RecordingView : BookListView
{
    QList<QList<Book>> lists;
    QList<bool> dones;
    void onGetList(const QList<Book> &list, bool done) override
    {
        lists << list;
        dones << done;
    }
};

// A book as the server sends it, owned by u1. An empty name becomes "book <id>", so book 1 keeps
// the name "book 1" unless a test renames it.
QJsonObject serverBook(qint64 id, int sort, int visible = 1, const QString &name = QString())
{
    return QJsonObject{{QStringLiteral("bookid"), id},
                       {QStringLiteral("userid"), QStringLiteral("u1")},
                       {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("book %1").arg(id) : name},
                       {QStringLiteral("sort"), sort},
                       {QStringLiteral("visible"), visible}};
}

// Keeps the order of the books, since several tests compare the sorting through it. A book without
// an id shows up as 0.
QList<qint64> ids(const QList<Book> &books)
{
    QList<qint64> out;
    for (const Book &b : books)
        out << b.bookid.value_or(0);
    return out;
}

// Sorted by id, so comparisons of the table's content do not depend on the order rows are read in.
QList<qint64> storedIds()
{
    QList<qint64> stored = ids(BookDao().listAll());
    std::sort(stored.begin(), stored.end());
    return stored;
}

// A fixed present in milliseconds. Stamps are written relative to it, so their ages come out as
// exact hours.
constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kHour = 60 * 60 * 1000;
constexpr qint64 kNone = -1; // no stamp stored

// A stored stamp age per list (-1: none); the stamp of an age in hours.
void setStamp(int filter, qint64 ageHours)
{
    const QString key = BookListPresenterImpl::refreshKey(filter);
    // No stamp means removing the key, not storing an old time: a list that was never loaded and
    // one that has expired are separate cases.
    if (ageHours == kNone)
        KV::removeUser(key);
    else
        KV::saveUserInt(key, kNow - ageHours * kHour);
}

std::optional<qint64> stampAge(int filter)
{
    const auto stamp = KV::getUserInt(BookListPresenterImpl::refreshKey(filter));
    if (!stamp)
        return std::nullopt;
    // Whole hours: a stamp written 13 hours before kNow gives 13, and one written by a load at the
    // pinned time gives 0.
    return (kNow - *stamp) / kHour;
}
} // namespace

// Columns of a test table travel as QVariant, so the nested list has to be known to the meta-type
// system.
Q_DECLARE_METATYPE(QList<QList<qint64>>)

class TstBookListPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The server has to be running by now, because its address is what the requests are
        // pointed at.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        // Stored: a shown and a hidden book of u1, and a book of somebody else.
        QVERIFY(BookDao().saveAll({testBook(1, QStringLiteral("u1")), testBook(2, QStringLiteral("u1"), QString(), 0),
                                   testBook(3, QStringLiteral("u9"))}));
    }
    void cleanup()
    {
        // The server goes before the environment it was started in, and the clock is released last
        // so that a pinned time does not reach the next test.
        server.reset();
        env.reset();
        Clock::resetForTests();
    }

    // The local query: the user's own books and those they are a member of, of the filter,
    // shown first, then by sort, then by creation time.
    void theLocalQuery_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<qint64>>("expected");
        // 12 leads with sort 1. 11 and 10 share sort 2, so the creation times 50 and 100 decide.
        // 12 belongs to u7 and is listed because u1 is a member.
        QTest::newRow("shown") << 1 << QList<qint64>{12, 11, 10};
        QTest::newRow("hidden") << 0 << QList<qint64>{2, 13};
        QTest::newRow("all") << -1 << QList<qint64>{12, 11, 10, 2, 13};
    }
    void theLocalQuery()
    {
        QFETCH(int, filter);
        QFETCH(QList<qint64>, expected);
        // The user id is bound twice, once as owner and once as member; the filter -1 adds no
        // third condition.
        QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
        QVariantList args{QStringLiteral("u1"), QStringLiteral("u1")};
        if (filter != -1) {
            wheres << QStringLiteral("visible=?");
            args << filter;
        }
        QCOMPARE(BookListPresenterImpl::_getQueryWheres(filter), wheres);
        QCOMPARE(BookListPresenterImpl::_getQueryArgs(filter), args);
        Book sorted = testBook(10, QStringLiteral("u1"));
        sorted.sort = 2;
        sorted.createtimeInSec = 100;
        Book earlier = testBook(11, QStringLiteral("u1"));
        earlier.sort = 2;
        earlier.createtimeInSec = 50;
        Book member = testBook(12, QStringLiteral("u7"), QStringLiteral("u1"));
        member.sort = 1;
        Book hiddenMember = testBook(13, QStringLiteral("u7"), QStringLiteral("u1"), 0);
        hiddenMember.sort = 9;
        // Book 1 is removed so that the shown list consists of the three books whose sort is set
        // here.
        QVERIFY(BookDao().deleteById(qint64(1)));
        QVERIFY(BookDao().saveAll({sorted, earlier, member, hiddenMember}));
        QCOMPARE(ids(BookListPresenterImpl().loadFromDB(filter)), expected);
    }

    // refresh: the local list at once, and the server's when the local one is empty or its
    // stamp has expired (12 hours), for a logged-in user.
    void refresh_data()
    {
        // Each row names the filter, the age of both stamps and the reply, then what the view
        // heard, how many requests went out and which rows are left.
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("login");
        QTest::addColumn<qint64>("age1"); // hours since the shown list's stamp, -1 none
        QTest::addColumn<qint64>("age0"); // the same for the hidden list
        QTest::addColumn<bool>("emptyLocal");
        QTest::addColumn<int>("ec"); // of the server's reply
        QTest::addColumn<QList<qint64>>("serverList");
        // What the view heard, in order, and whether each was final.
        QTest::addColumn<QList<QList<qint64>>>("views");
        QTest::addColumn<QList<bool>>("dones");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<qint64>>("stored");

        using L = QList<qint64>;
        using LL = QList<QList<qint64>>;
        using B = QList<bool>;
        // Book ids double as sort values in the reply, so 30 stays ahead of 31.
        const L server{30, 31};
        const L untouched{1, 2, 3};
        // 11 hours is inside the limit of 12: the local list is final at once and no request is
        // made, though the hidden list has no stamp.
        QTest::newRow("fresh shown list")
            << 1 << false << true << 11LL << kNone << false << 200 << server << LL{{1}} << B{true} << 0 << untouched;
        // At 13 hours the local list is still shown first, but as not final. The reply then
        // replaces book 1; the hidden book 2 and the other user's book 3 are outside the filter
        // and stay.
        QTest::newRow("stamp of the shown list expired") << 1 << false << true << 13LL << 1LL << false << 200 << server
                                                         << LL{{1}, {30, 31}} << B{false, true} << 1 << L{2, 3, 30, 31};
        QTest::newRow("no stamp of the hidden list") << 0 << false << true << 1LL << kNone << false << 200 << server
                                                     << LL{{2}, {30, 31}} << B{false, true} << 1 << L{1, 3, 30, 31};
        QTest::newRow("all, both fresh") << -1 << false << true << 1LL << 11LL << false << 200 << server << LL{{1, 2}}
                                         << B{true} << 0 << untouched;
        // For both lists together one expired stamp is enough. The reply replaces 1 and 2, so just
        // book 3 is left beside the new ones.
        QTest::newRow("all, shown stamp expired") << -1 << false << true << 13LL << 1LL << false << 200 << server
                                                  << LL{{1, 2}, {30, 31}} << B{false, true} << 1 << L{3, 30, 31};
        QTest::newRow("all, hidden stamp expired") << -1 << false << true << 1LL << 13LL << false << 200 << server
                                                   << LL{{1, 2}, {30, 31}} << B{false, true} << 1 << L{3, 30, 31};
        QTest::newRow("empty local list, fresh stamp") << 1 << false << true << 1LL << 1LL << true << 200 << server
                                                       << LL{{}, {30, 31}} << B{false, true} << 1 << L{2, 3, 30, 31};
        // Without a user the view gets the empty list marked as not final, and nothing is asked
        // although the stamp is old.
        QTest::newRow("logged out: no request")
            << 1 << false << false << 13LL << 1LL << true << 200 << server << LL{{}} << B{false} << 0 << L{2, 3};
        // After a failure the local list, not marked final, remains the last thing the view heard.
        QTest::newRow("failed reply changes nothing")
            << 1 << false << true << 13LL << 1LL << false << 500 << server << LL{{1}} << B{false} << 1 << untouched;
        // Force skips the local list as well as the age check: a stamp of one hour does not
        // prevent the request, and the view hears one final list.
        QTest::newRow("forced: no local list") << 1 << true << true << 1LL << 1LL << false << 200 << server
                                               << LL{{30, 31}} << B{true} << 1 << L{2, 3, 30, 31};
    }
    void refresh()
    {
        QFETCH(int, filter);
        QFETCH(bool, force);
        QFETCH(bool, login);
        QFETCH(qint64, age1);
        QFETCH(qint64, age0);
        QFETCH(bool, emptyLocal);
        QFETCH(int, ec);
        QFETCH(QList<qint64>, serverList);
        QFETCH(QList<QList<qint64>>, views);
        QFETCH(QList<bool>, dones);
        QFETCH(int, requests);
        QFETCH(QList<qint64>, stored);

        // The presenter measures ages and writes new stamps by this clock, so it must agree with
        // the kNow used by setStamp.
        Clock::setNowMs(kNow);
        // The login is settled before the stamps are written, because their keys are kept per
        // user.
        if (!login)
            AccountManager::resetForTests(); // nobody logged in
        setStamp(1, age1);
        setStamp(0, age0);
        if (emptyLocal)
            QVERIFY(BookDao().deleteById(qint64(1)));
        QJsonArray list;
        for (qint64 id : serverList)
            list << serverBook(id, int(id), filter == 0 ? 0 : 1);
        // The last argument is the result code inside the reply's envelope; 500 makes it a failure
        // even though a list is attached.
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), list}}, ec));

        RecordingView view;
        BookListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refresh(filter, force));

        QList<QList<qint64>> heard;
        for (const QList<Book> &l : view.lists)
            heard << ids(l);
        QCOMPARE(heard, views);
        QCOMPARE(view.dones, dones);
        QCOMPARE(server->count(kRoute), requests);
        // The filter goes out unchanged as form field t, including -1.
        if (requests)
            QCOMPARE(server->last().formValue(QStringLiteral("t")), QString::number(filter));
        QCOMPARE(storedIds(), stored);
        // A successful list records the stamps of what it covered; anything else records none.
        const bool recorded = requests && ec == 200;
        // The stamp is renewed when the filter covers this list: filter 1 or -1 for the shown one,
        // 0 or -1 for the hidden one. With filter -1 and ages 13 and 1 both become 0; with a
        // failed reply 13 stays 13.
        QCOMPARE(stampAge(1), recorded && filter != 0 ? std::optional<qint64>(0)
                                                      : (age1 == kNone ? std::nullopt : std::optional(age1)));
        QCOMPARE(stampAge(0), recorded && filter != 1 ? std::optional<qint64>(0)
                                                      : (age0 == kNone ? std::nullopt : std::optional(age0)));
    }

    // An empty server list for the hidden books deletes the hidden rows, gives the view an
    // empty final list, records no stamp, and the next refresh asks again.
    void anEmptyHiddenListAsksAgain()
    {
        Clock::setNowMs(kNow);
        setStamp(0, 13);
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}}));
        RecordingView view;
        BookListPresenterImpl presenter(&view);
        QCoro::waitFor(presenter.refresh(0, false));
        // First the local list with book 2, then the server's empty one.
        QCOMPARE(view.lists.size(), 2);
        QCOMPARE(ids(view.lists.last()), QList<qint64>());
        QCOMPARE(view.dones.last(), true);
        QCOMPARE(storedIds(), (QList<qint64>{1, 3}));
        QCOMPARE(stampAge(0), std::optional<qint64>(13));

        // The old stamp was left at 13 hours, so the second refresh sends a request of its own.
        QCoro::waitFor(presenter.refresh(0, false)); // the empty local list is stale
        QCOMPARE(server->count(kRoute), 2);
    }

    // A load that is overtaken by a newer one, or whose presenter is gone, is dropped: nothing
    // stored, the view not told.
    void anOvertakenLoadIsDropped()
    {
        int answered = 0;
        server->handle(kRoute, [&](const RecordedRequest &) {
            // The answers differ, 40 for the first request and 41 for the second, so the table
            // shows which load was kept.
            const bool first = ++answered == 1;
            return FakeReply::envelope(
                QJsonObject{{QStringLiteral("list"), QJsonArray{serverBook(first ? 40 : 41, 0)}}});
        });
        RecordingView view;
        auto presenter = std::make_unique<BookListPresenterImpl>(&view);
        // Both loads are under way before either is waited for, so the second overtakes the first
        // within the same presenter.
        auto older = presenter->loadFromAPI(1);
        auto newer = presenter->loadFromAPI(1);
        QCOMPARE(QCoro::waitFor(std::move(newer)).value_or(QList<Book>()).size(), 1);
        const auto olderResult = QCoro::waitFor(std::move(older));
        // An empty result means "dropped", which is different from a successful load with no
        // books.
        QVERIFY(!olderResult);
        QCOMPARE(view.lists.size(), 1);
        QCOMPARE(storedIds(), (QList<qint64>{2, 3, 41}));

        auto orphan = presenter->loadFromAPI(0);
        // The task outlives its presenter here. When the reply arrives it has to notice this
        // before touching the table or the view.
        presenter.reset(); // the page closed while the request ran
        QVERIFY(!QCoro::waitFor(std::move(orphan)));
        QCOMPARE(view.lists.size(), 1);
        QCOMPARE(storedIds(), (QList<qint64>{2, 3, 41}));
    }

    void theServersListReplacesTheFiltersRows()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject{
                                  {QStringLiteral("list"), QJsonArray{serverBook(20, 2), serverBook(21, 1)}}}));
        RecordingView view;
        // The temporary presenter lives to the end of the full expression, so it is still there
        // while waitFor runs the load.
        const auto list = QCoro::waitFor(BookListPresenterImpl(&view).loadFromAPI(1));

        QVERIFY(list);
        // The server sent 20 before 21, but their sort values are 2 and 1; the caller and the view
        // both get the sorted order.
        QCOMPARE(ids(*list), (QList<qint64>{21, 20})); // sorted
        QCOMPARE(view.lists.size(), 1);
        QCOMPARE(ids(view.lists.first()), (QList<qint64>{21, 20}));
        QCOMPARE(server->last().formValue(QStringLiteral("t")), QStringLiteral("1"));
        // The shown book went, the hidden one and the other user's stay.
        QList<qint64> stored = ids(BookDao().listAll());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (QList<qint64>{2, 3, 20, 21}));
        // The key is made of the user id and the filter, which keeps the stamps of users and lists
        // apart.
        QVERIFY(KV::containsSysKey(QStringLiteral("u1_book_refresh_1")));
    }

    void anEmptyListRecordsNoStamp()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}}));
        // An empty list is still a success, so the result holds a value, and the hidden book 2 is
        // deleted as no longer on the server.
        QVERIFY(QCoro::waitFor(BookListPresenterImpl().loadFromAPI(0)));
        QVERIFY(!BookDao().findById(qint64(2)));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_book_refresh_0")));
    }

    void aFailureChangesNothing()
    {
        server->reply(kRoute, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("no")));
        RecordingView view;
        QVERIFY(!QCoro::waitFor(BookListPresenterImpl(&view).loadFromAPI(1)));
        QVERIFY(view.lists.isEmpty());
        // The three rows stored by init() are still there: the table is not emptied before the
        // reply has proved good.
        QCOMPARE(BookDao().count(), 3);
    }

    // When the current book is among the loaded ones, its new copy is compared with the one in use
    // and a change is announced by the event that fits it.
    void theCurrentBookFollowsTheServer_data()
    {
        QTest::addColumn<QJsonObject>("serverCopy"); // of book 1, the current book
        QTest::addColumn<QString>("event");          // null: none
        QTest::addColumn<QString>("name");           // of the current book afterwards

        QJsonObject renamed = serverBook(1, 0, 1, QStringLiteral("Renamed"));
        QJsonObject sameName = serverBook(1, 0, 1, QStringLiteral("book 1"));
        // Given the same cover as the local copy, so that the period is the difference the next
        // row is about.
        sameName[QStringLiteral("cover")] = QStringLiteral("-");
        QJsonObject newRange = sameName;
        newRange[QStringLiteral("config")] = QJsonObject{{QStringLiteral("range"), QStringLiteral("m5")}};

        QTest::newRow("renamed") << renamed << QString::fromLatin1(Events::bookSubmit) << "Renamed";
        QTest::newRow("period changed") << newRange << QString::fromLatin1(Events::bookRangeChanged) << "book 1";
        // The list lacks book 1. No event is sent and the book manager keeps the copy it has, even
        // though the loaded rows are others.
        QTest::newRow("missing on the server") << serverBook(99, 0) << QString() << "book 1";
    }
    void theCurrentBookFollowsTheServer()
    {
        QFETCH(QJsonObject, serverCopy);
        QFETCH(QString, event);
        QFETCH(QString, name);
        Book current = testBook(1, QStringLiteral("u1"));
        current.cover = QStringLiteral("-");
        current.config = BookConfig::fromJson(QJsonObject{{QStringLiteral("range"), QStringLiteral("m2")}});
        QVERIFY(BookDao().saveAll({current}));
        // The id is stored before init(), which picks the current book up from it.
        KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 1);
        BookManager::instance().init();
        QStringList events;
        // The event name is captured by value since it changes with each turn of the loop; the
        // list is captured by reference so both listeners write to the same record.
        for (const char *e : {Events::bookSubmit, Events::bookRangeChanged})
            eventBus().addListener(QString::fromLatin1(e),
                                   [&events, e](const QVariant &) { events << QString::fromLatin1(e); });
        server->reply(kRoute, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray{serverCopy}}}));

        QVERIFY(QCoro::waitFor(BookListPresenterImpl().loadFromAPI(1)));
        // The whole list is compared, so a changed period must send its own event and not the
        // general one as well.
        QCOMPARE(events, event.isNull() ? QStringList() : QStringList{event});
        QCOMPARE(BookManager::instance().currentBook()->name, std::optional(name));
    }
};

// No GUI is needed, but the fake server and the waiting coroutines depend on the event loop of a
// QCoreApplication.
QTEST_GUILESS_MAIN(TstBookListPresenter)
#include "tst_book_list_presenter.moc"
