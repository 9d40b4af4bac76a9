/*
 * Drives the object behind bookManager() through logging in and out, restoring a stored choice,
 * switching, deleting, hiding and replacing the current book. The tests share one uid string that
 * the CurrentUser provider reads, and one event log filled by bus listeners. A test sets uid, then
 * calls bookManager().init() so that the held book follows that user. Results are then read from
 * the manager, the per-user KV entry, the event log and the toasts. The id -1 stands for the
 * default book throughout.
 */
#include "book_fixtures.h"
#include "core/bean/budget/user_budget.h"
#include "core/bean/current_book.h"
#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "test_env.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTest>

namespace {} // namespace

class TstBookManager : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // The provider lambda reads this at call time, so an assignment changes the user at once.
    // Empty means logged out.
    QString uid;
    QStringList events; // "name" or "name:payload"

    // Logs the bare name for an event without payload, else the name, a colon and the first
    // element of the payload list: a list holding 3 gives "book.delete:3". An empty list gives a
    // bare colon, since value(0) falls back to an invalid QVariant. The exact lists compared below
    // need one active listener per event.
    void listen(const char *name)
    {
        const QString n = QLatin1String(name);
        eventBus().addListener(n, [this, n](const QVariant &payload) {
            events << (payload.isValid() ? n + u':' + payload.toList().value(0).toString() : n);
        });
    }
    // The user has to be set first, because init() picks the book for whoever is current at that
    // moment.
    void login(const QString &user)
    {
        uid = user;
        bookManager().init();
    }
    // u1 owns 3; u2 owns 4 and 5 with u1 as member of 5.
    void seedBooks() { QVERIFY(BookDao().saveAll({testBook(3, "u1"), testBook(4, "u2"), testBook(5, "u2", "u1")})); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the log or uid of the one before.
    void init()
    {
        env = std::make_unique<TestEnv>();
        uid.clear();
        events.clear();
        CurrentUser::setProvider([this] { return uid; });
        listen(Events::bookSwitch);
        listen(Events::bookDelete);
        listen(Events::bookRefreshLocal);
    }
    void cleanup()
    {
        // The provider captures this object, so it is taken out before the environment goes away.
        CurrentUser::setProvider(nullptr);
        env.reset();
    }

    void loggedOutTheDefaultBookIsCurrentAndNothingChanges()
    {
        const Book current = bookManager().init();
        QCOMPARE(current.bookid, std::optional<qint64>(-1));
        // The logged-out default has no name, unlike the default of a logged-in user, which is
        // named and carries the userid.
        QVERIFY(!current.name);
        QCOMPARE(current.visible, 1);
        QCOMPARE(current.membercount, 1);
        QVERIFY(bookManager().isCurrentBook(-1));
        QVERIFY(!DBProvider::isOpen()); // the database is not touched

        QVERIFY(!bookManager().switchBook(testBook(3, "u1")));
        QVERIFY(!bookManager().deleteBook(-1));
        QVERIFY(!bookManager().hideBook(-1));
        // The id matches the current book here, so a matching id alone is not enough without a
        // user.
        QVERIFY(!bookManager().updateCurrentBook(testBook(-1, "u1")));
        QCOMPARE(bookManager().currentBookId(), -1);
        QVERIFY(events.isEmpty());
        QVERIFY(env->toasts().texts().isEmpty());
        QVERIFY(!KV::containsKey(QStringLiteral("key_current_bookid")));
    }

    // For u1, 3 is found as owner and 5 as member. 4 has a row but u1 has no part in it, and 9 has
    // no row, so both fall back to -1.
    void restoresTheStoredChoice_data()
    {
        QTest::addColumn<qint64>("stored"); // 0: nothing stored
        QTest::addColumn<qint64>("expected");
        QTest::newRow("nothing stored") << 0LL << -1LL;
        QTest::newRow("own book") << 3LL << 3LL;
        QTest::newRow("book the user is a member of") << 5LL << 5LL;
        QTest::newRow("another user's book") << 4LL << -1LL;
        QTest::newRow("book that is gone") << 9LL << -1LL;
    }
    void restoresTheStoredChoice()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, expected);
        seedBooks();
        // Needed before the save below, which files the value under the current user.
        uid = QStringLiteral("u1");
        if (stored)
            KV::saveUserInt(QStringLiteral("key_current_bookid"), stored);
        const Book current = bookManager().init();
        QCOMPARE(current.bookid, std::optional<qint64>(expected));
        QCOMPARE(bookManager().currentBookId(), expected);
        if (expected == -1) {
            QCOMPARE(current.name, std::optional<QString>("默认账本"));
            QCOMPARE(current.userid, std::optional<QString>("u1"));
        }
        // The stored choice stays until the next switch.
        QCOMPARE(KV::getUserInt(QStringLiteral("key_current_bookid")),
                 stored ? std::optional<qint64>(stored) : std::nullopt);
        // Restoring is silent: init() raises none of the events listened to, even when it falls
        // back.
        QVERIFY(events.isEmpty());
    }

    // The choices are 3 for u1 and 4 for u2. Logging out in between shows -1 but must not
    // overwrite either, so u1 gets 3 back.
    void eachUserGetsTheirOwnChoice()
    {
        seedBooks();
        login(QStringLiteral("u1"));
        QVERIFY(bookManager().switchBook(testBook(3, "u1")));
        login(QStringLiteral("u2"));
        QVERIFY(bookManager().switchBook(testBook(4, "u2")));
        uid.clear();
        QCOMPARE(bookManager().init().bookid, std::optional<qint64>(-1));
        login(QStringLiteral("u1"));
        QCOMPARE(bookManager().currentBookId(), 3);
    }

    void aDatabaseErrorKeepsTheCurrentBook()
    {
        seedBooks();
        uid = QStringLiteral("u1");
        KV::saveUserInt(QStringLiteral("key_current_bookid"), 3);
        QCOMPARE(bookManager().init().bookid, std::optional<qint64>(3));
        // Without the table the lookup fails instead of finding no row. A missing row would give
        // -1, but a failed lookup must leave the held book 3 in place.
        QSqlQuery(DBProvider::database()).exec(QStringLiteral("DROP TABLE user_book2"));
        QCOMPARE(bookManager().init().bookid, std::optional<qint64>(3));
    }

    // The records and tables below the book manager see the book it holds.
    void recordsAndTablesSeeTheCurrentBook()
    {
        // The offset is part of each string, so the result does not depend on the machine's time
        // zone.
        const auto seconds = [](const char *iso) {
            return QDateTime::fromString(QLatin1String(iso), Qt::ISODate).toSecsSinceEpoch();
        };
        const auto synced = [&](qint64 id, qint64 book, const char *iso) {
            Bill b;
            b.id = id;
            b.userid = QStringLiteral("u1");
            b.bookId = book;
            b.status = Bill::STATUS_SYNCED;
            b.type = Bill::SPEND;
            b.money = 10;
            b.time = seconds(iso);
            b.updatetime = 100;
            return b;
        };
        QVERIFY(
            BillDao().saveAll({synced(1, -1, "2025-03-03T09:00:00+08:00"), synced(2, 3, "2025-03-03T08:00:00+08:00")}));
        const qint64 day = seconds("2025-03-03T00:00:00+08:00");
        QCOMPARE(CurrentBook::id(), -1);

        seedBooks();
        login(QStringLiteral("u1"));
        QVERIFY(bookManager().switchBook(testBook(3, "u1"), false));
        QCOMPARE(CurrentBook::id(), 3);
        QCOMPARE(CurrentBook::book()->name, testBook(3, "u1").name);
        QCOMPARE(UserBudget::newFullBudget(nullptr).bookid, 3);
        // Bill 1 is later that day, 09:00 against 08:00, so getting bill 2 proves that the search
        // is limited to book 3.
        QCOMPARE(BillDao().findLastBillOfDay(QStringLiteral("u1"), day)->id, std::optional<qint64>(2));

        uid.clear();
        bookManager().init();
        QCOMPARE(CurrentBook::id(), -1);
        QCOMPARE(UserBudget::newFullBudget(nullptr).bookid, -1);
        // The user argument is still u1; only the current book changed, and that alone turns the
        // result to bill 1.
        QCOMPARE(BillDao().findLastBillOfDay(QStringLiteral("u1"), day)->id, std::optional<qint64>(1));
    }

    void switching()
    {
        seedBooks();
        login(QStringLiteral("u1"));
        QVERIFY(bookManager().switchBook(testBook(3, "u1")));
        QCOMPARE(events, QStringList({"book.switch"}));
        QCOMPARE(env->toasts().texts(), QStringList({"账本切换完毕"}));
        QCOMPARE(KV::getUserInt(QStringLiteral("key_current_bookid")), std::optional<qint64>(3));
        QVERIFY(bookManager().isCurrentBook(3));

        // The current book's id again: nothing happens, also for another object of it.
        Book renamed = testBook(3, "u1");
        renamed.name = QStringLiteral("renamed");
        QVERIFY(!bookManager().switchBook(renamed));
        QVERIFY(!bookManager().switchBook(std::nullopt));
        QCOMPARE(events.size(), 1);
        QCOMPARE(env->toasts().texts().size(), 1);

        // False as second argument drops the toast only: the event count rises to two while the
        // toast count stays at one.
        QVERIFY(bookManager().switchBook(testBook(5, "u2", "u1"), false));
        QCOMPARE(events, QStringList({"book.switch", "book.switch"}));
        QCOMPARE(env->toasts().texts().size(), 1);
    }

    // Removing the current book switches to the default first, so "book.switch" comes before
    // "book.delete:3". Hiding another book succeeds without an event.
    void deletingAndHiding_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("current"); // afterwards
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("delete the current book")
            << false << 3LL << -1LL << QStringList{"book.switch", "book.delete:3", "book_refresh_local"};
        QTest::newRow("delete another book")
            << false << 5LL << 3LL << QStringList{"book.delete:5", "book_refresh_local"};
        QTest::newRow("hide the current book") << true << 3LL << -1LL << QStringList{"book.switch"};
        QTest::newRow("hide another book") << true << 5LL << 3LL << QStringList{};
    }
    void deletingAndHiding()
    {
        QFETCH(bool, hide);
        QFETCH(qint64, target);
        QFETCH(qint64, current);
        QFETCH(QStringList, expected);
        seedBooks();
        uid = QStringLiteral("u1");
        // Storing the choice and calling init() makes 3 current without a switch, so the event log
        // and toasts are still empty when the action starts.
        KV::saveUserInt(QStringLiteral("key_current_bookid"), 3);
        bookManager().init();

        QVERIFY(hide ? bookManager().hideBook(target) : bookManager().deleteBook(target));
        QCOMPARE(events, expected);
        QCOMPARE(bookManager().currentBookId(), current);
        QVERIFY(env->toasts().texts().isEmpty());
        if (current == -1) {
            QCOMPARE(bookManager().currentBook()->name, std::optional<QString>("默认账本"));
            // The fallback is stored as an explicit -1 rather than leaving the old 3, which a
            // later init() would look up again.
            QCOMPARE(KV::getUserInt(QStringLiteral("key_current_bookid")), std::optional<qint64>(-1));
        }
    }

    // The replacement is matched by id: another object with id 3 takes over with its new name and
    // no event, while book 5 is refused and 3 stays.
    void updateCurrentBookReplacesOnlyTheCurrentOne()
    {
        seedBooks();
        uid = QStringLiteral("u1");
        KV::saveUserInt(QStringLiteral("key_current_bookid"), 3);
        bookManager().init();
        Book saved = testBook(3, "u1");
        saved.name = QStringLiteral("saved");
        QVERIFY(bookManager().updateCurrentBook(saved));
        QCOMPARE(bookManager().currentBook()->name, std::optional<QString>("saved"));
        QVERIFY(!bookManager().updateCurrentBook(testBook(5, "u2", "u1")));
        QCOMPARE(bookManager().currentBookId(), 3);
        QVERIFY(events.isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstBookManager)
#include "tst_book_manager.moc"
