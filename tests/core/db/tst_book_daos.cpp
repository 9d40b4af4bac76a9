/*
 * Tests the storage of books, book members and book types, with results compared as ids, counts or
 * sorted keys. QTest calls init() and cleanup() around each data row, so a row gets a TestEnv of
 * its own and has to store its books itself, through seed(). The member test is one sequence: each
 * step starts from what the step before has stored.
 */
#include "book_fixtures.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/db/book_type_dao.h"
#include "core/db/db_provider.h"
#include "test_env.h"

#include <QSqlQuery>
#include <QTest>

namespace {

BookMember member(qint64 bookId, const QString &userId)
{
    BookMember m;
    m.bookid = bookId;
    m.id = userId;
    m.name = userId;
    return m;
}

// Sorted, so that the comparison does not depend on the order of the list. A key is the book id
// followed by the member id: book 12 and user u1 give "12u1".
QStringList keysOf(const QList<BookMember> &members)
{
    QStringList keys;
    for (const BookMember &m : members)
        keys << m.pkey();
    keys.sort();
    return keys;
}

} // namespace

class TstBookDaos : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    BookDao dao;

    // u1 owns 1 and the hidden 2; u2 owns 3 with u1 as member, and 4 alone.
    void seed()
    {
        QVERIFY(dao.saveAll(
            {testBook(1, "u1"), testBook(2, "u1", QString(), 0), testBook(3, "u2", "u1"), testBook(4, "u2")}));
    }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void findByUserAndId_data()
    {
        QTest::addColumn<qint64>("id"); // 0: no id
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("found");
        QTest::newRow("owner") << 1LL << "u1" << true;
        QTest::newRow("member") << 3LL << "u1" << true;
        QTest::newRow("neither owner nor member") << 4LL << "u1" << false;
        QTest::newRow("missing book") << 9LL << "u1" << false;
        QTest::newRow("no id") << 0LL << "u1" << false;
    }
    void findByUserAndId()
    {
        QFETCH(qint64, id);
        QFETCH(QString, user);
        QFETCH(bool, found);
        seed();
        DbError error;
        // A column holds a plain qint64, so 0 is turned into an empty optional here. Finding
        // nothing is not an error, with or without an id.
        const auto result = dao.findByUserAndId(id ? std::optional<qint64>(id) : std::nullopt, user, &error);
        QVERIFY(!error);
        QCOMPARE(bool(result), found);
        if (found)
            QCOMPARE(result->bookid, std::optional<qint64>(id));
    }

    void totalCount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("expected");
        // u1 can see 1, 2 and 3, of which 2 is hidden: -1 counts all three, 1 leaves 1 and 3, 0
        // leaves 2.
        QTest::newRow("all books, hidden too") << "u1" << -1 << 3;
        QTest::newRow("visible books") << "u1" << 1 << 2;
        QTest::newRow("hidden books") << "u1" << 0 << 1;
        QTest::newRow("another user") << "u2" << -1 << 2;
    }
    void totalCount()
    {
        QFETCH(QString, user);
        QFETCH(int, visible);
        QFETCH(int, expected);
        seed();
        QCOMPARE(dao.totalCount(user, visible), expected);
    }

    void membersOfABookAreReplacedOrMerged()
    {
        BookMemberDao members;
        QVERIFY(members.listByBook(std::nullopt).isEmpty());
        QVERIFY(members.saveAll({member(12, "u1"), member(12, "u2"), member(13, "u2")}));

        // Without a book id stored members not in the list stay.
        QVERIFY(members.saveAll({member(12, "u3")}, std::nullopt));
        QCOMPARE(keysOf(members.listByBook(12)), QStringList({"12u1", "12u2", "12u3"}));

        // With the book id the book's members are exactly the list; other books keep theirs.
        QVERIFY(members.saveAll({member(12, "u2"), member(12, "u4")}, 12));
        // u1 and u3 are removed, u2 is in both the old and the new list, u4 is added.
        QCOMPARE(keysOf(members.listByBook(12)), QStringList({"12u2", "12u4"}));
        QCOMPARE(keysOf(members.listByBook(13)), QStringList({"13u2"}));

        // A list that cannot be stored leaves the book's members as they were.
        QSqlQuery q(DBProvider::database());
        // The trigger aborts for the id u9 alone, so u5, which stands before it in the list, could
        // already be written when the save fails. It must not remain.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER no_u9 BEFORE INSERT ON book_member WHEN NEW.id = 'u9' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        DbError error;
        QVERIFY(!members.saveAll({member(12, "u5"), member(12, "u9")}, 12, &error));
        QVERIFY(error);
        QCOMPARE(keysOf(members.listByBook(12)), QStringList({"12u2", "12u4"}));
    }

    void bookTypesUseTheirTypeAsKey()
    {
        BookType t;
        t.type = 3;
        t.name = QStringLiteral("旅行");
        t.desc = QStringLiteral("出门在外");
        BookTypeDao types;
        QVERIFY(types.saveAll({t}));
        t.desc = QStringLiteral("旅途");
        // The second save under type 3 must replace the row; the changed text shows which version
        // is stored.
        QVERIFY(types.saveAll({t}));
        QCOMPARE(types.listAll().size(), 1);
        QCOMPARE(types.findById(3)->desc, std::optional<QString>("旅途"));
    }
};

QTEST_GUILESS_MAIN(TstBookDaos)
#include "tst_book_daos.moc"
