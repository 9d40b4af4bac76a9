/*
 * Tests how flat category rows come back as a tree of parents and children, sorted and limited to
 * one book and type, and how a whole tree is saved with or without clearing the old one. Most
 * tests fill the table through seed() and compare the text made by shape(), so that one string
 * shows order and nesting at once. The default book (-1) is read by user, a shared book with the
 * rows of its members together. The icons and the refresh key are checked without seed().
 */
#include "core/db/category_dao.h"
#include "core/db/category_icon_dao.h"
#include "core/db/db_provider.h"
#include "test_env.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// The name is "c" and the id, which lets shape() show which row stands where. The defaults make an
// editable top-level row (parent -1, level 1); a child needs its parent's id and level 2.
Category category(qint64 id, const QString &user, qint64 book, int type, int sort, qint64 parent = -1, int level = 1,
                  int editable = 1)
{
    Category c;
    c.id = id;
    c.name = QStringLiteral("c%1").arg(id);
    c.userid = user;
    c.bookId = book;
    c.type = type;
    c.sort = sort;
    c.parentid = parent;
    c.level = level;
    c.editable = editable;
    return c;
}

// "A[C,D] B" for a tree.
QString shape(const QList<Category> &tree)
{
    QStringList parts;
    for (const Category &parent : tree) {
        QString text = parent.name.value_or(QString());
        // A parent without children is written as its name alone, whether its list is missing or
        // empty.
        if (parent.subList && !parent.subList->isEmpty()) {
            QStringList children;
            for (const Category &child : *parent.subList)
                children << child.name.value_or(QString());
            text += u'[' + children.join(u',') + u']';
        }
        parts << text;
    }
    return parts.join(u' ');
}

} // namespace

class TstCategoryDaos : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    CategoryDao dao;

    // Default book of u1, spending: A (id 1, sort 2) with C (3, sort 1) and D (4, sort 0),
    // B (2, sort 1); built-in E (5) of u1. Default book of u2: F (6). Shared book 12:
    // G (7) of u1 and H (8) of u2. Odd rows: an orphan child (9 of parent 99) and a row of
    // level 1 with a parent (10).
    void seed()
    {
        // The sort values run against the ids, so a result in id order cannot pass for one in sort
        // order: 2 comes before 1, and 4 before 3.
        QVERIFY(
            dao.saveAll({category(1, "u1", -1, 0, 2), category(2, "u1", -1, 0, 1), category(3, "u1", -1, 0, 1, 1, 2),
                         category(4, "u1", -1, 0, 0, 1, 2), category(5, "u1", -1, 0, 9, -1, 1, 0),
                         category(6, "u2", -1, 0, 0), category(7, "u1", 12, 0, 0), category(8, "u2", 12, 0, 1),
                         category(9, "u1", 12, 1, 0, 99, 2), category(10, "u1", 12, 1, 1, 5, 1)}));
    }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void getListByType_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("book");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // Top level by sort: 2 has 1, 1 has 2 and 5 has 9. Under 1, the child 4 with sort 0 comes
        // before 3 with sort 1.
        QTest::newRow("default book: by sort, children inside, only the user's")
            << "u1" << -1LL << 0 << "c2 c1[c4,c3] c5";
        QTest::newRow("default book of another user") << "u2" << -1LL << 0 << "c6";
        QTest::newRow("shared book: every member's rows") << "u2" << 12LL << 0 << "c7 c8";
        // Parent 99 is not stored, and row 10 claims level 1 while naming parent 5. Neither may
        // turn up, not even at the top level.
        QTest::newRow("orphan and wrong rows are dropped") << "u1" << 12LL << 1 << "";
        QTest::newRow("no rows") << "u1" << 12LL << 5 << "";
    }
    void getListByType()
    {
        QFETCH(QString, user);
        QFETCH(qint64, book);
        QFETCH(int, type);
        QFETCH(QString, expected);
        seed();
        QCOMPARE(shape(dao.getListByType(user, book, type)), expected);
    }

    void subLists()
    {
        seed();
        // The children come by sort, not by id. The user counts as well: the same parent gives u2
        // nothing.
        QCOMPARE(dao.getSubListIds(QStringLiteral("u1"), 1), QList<qint64>({4, 3}));
        QCOMPARE(dao.getSubListIds(QStringLiteral("u2"), 1), QList<qint64>());
        QCOMPARE(dao.getSubListIds(QStringLiteral("u1"), 2), QList<qint64>());
        QCOMPARE(dao.getSubList(QStringLiteral("u1"), 1).size(), 2);
    }

    void categoryRefreshKey_data()
    {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shared book, spending") << 12LL << 0 << "refresh_cate_12_0";
        QTest::newRow("default book, income") << -1LL << 1 << "refresh_cate_-1_1";
    }
    void categoryRefreshKey()
    {
        QFETCH(qint64, book);
        QFETCH(int, type);
        QFETCH(QString, expected);
        QCOMPARE(KVKeys::getCategoryRefreshTime(book, type), expected);
    }

    void findDefaultCategory_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("book");
        QTest::addColumn<qint64>("expected"); // 0: none
        // Row 5 is the one seeded row with editable 0, so nothing else can match.
        QTest::newRow("built-in of the user's default book") << "u1" << -1LL << 5LL;
        QTest::newRow("another user has none") << "u2" << -1LL << 0LL;
        QTest::newRow("a book without built-ins") << "u1" << 12LL << 0LL;
    }
    void findDefaultCategory()
    {
        QFETCH(QString, user);
        QFETCH(qint64, book);
        QFETCH(qint64, expected);
        seed();
        const auto found = dao.findDefaultCategory(user, book, 0);
        QCOMPARE(found ? found->id.value_or(0) : 0, expected);
    }

    void saveNewListWithClearStoresExactlyTheTree()
    {
        seed();
        Category a = category(1, "u1", -1, 0, 0);
        a.name = QStringLiteral("A2");
        a.subList = QList<Category>{category(11, "u1", -1, 0, 0, 1, 2)};
        QVERIFY(dao.saveNewList(QStringLiteral("u1"), {a, category(20, "u1", -1, 0, 1)}, 0, true));
        // Rows 2 to 5 are gone because the list does not have them. Child 11, handed over inside
        // subList, is stored as a row and comes back under its parent.
        QCOMPARE(shape(dao.getListByType(QStringLiteral("u1"), -1, 0)), QStringLiteral("A2[c11] c20"));
        // Other users, books and types are untouched.
        QCOMPARE(shape(dao.getListByType(QStringLiteral("u2"), -1, 0)), QStringLiteral("c6"));
        QCOMPARE(shape(dao.getListByType(QStringLiteral("u1"), 12, 0)), QStringLiteral("c7 c8"));
    }

    void saveNewListWithoutClearMerges()
    {
        seed();
        Category b = category(2, "u1", -1, 0, 5);
        b.name = QStringLiteral("B2");
        QVERIFY(dao.saveNewList(QStringLiteral("u1"), {b}, 0, false));
        // The row is matched by its id and its new sort 5 moves it behind 1 (sort 2) and before 5
        // (sort 9). Rows that are not in the list stay, children included.
        QCOMPARE(shape(dao.getListByType(QStringLiteral("u1"), -1, 0)), QStringLiteral("c1[c4,c3] B2 c5"));
    }

    void aFailedSaveKeepsTheStoredTree()
    {
        seed();
        // The table refuses the second category of the list.
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER no_30 BEFORE INSERT ON category WHEN NEW.id = 30 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(!dao.saveNewList(QStringLiteral("u1"), {category(29, "u1", -1, 0, 0), category(30, "u1", -1, 0, 0)}, 0,
                                 true));
        // Whatever was cleared or written before the refusal must be undone, 29 included.
        QCOMPARE(shape(dao.getListByType(QStringLiteral("u1"), -1, 0)), QStringLiteral("c2 c1[c4,c3] c5"));
    }

    void iconsAreReplacedWhole()
    {
        CategoryIcon group;
        group.groupname = QStringLiteral("餐饮");
        CategoryIcon icon;
        icon.name = QStringLiteral("早餐");
        icon.icon = QStringLiteral("breakfast");
        CategoryIconDao icons;
        QVERIFY(icons.saveNewList({group, icon}));
        // Saving the same list twice must leave two rows, not four. The entries are given no id
        // here that could match them to the stored ones.
        QVERIFY(icons.saveNewList({group, icon}));
        const QList<CategoryIcon> all = icons.getAll();
        QCOMPARE(all.size(), 2);
        // The order of the list is kept, the group before its icon.
        QCOMPARE(all.at(0).groupname, std::optional<QString>("餐饮"));
        QCOMPARE(all.at(1).icon, std::optional<QString>("breakfast"));
    }
};

QTEST_GUILESS_MAIN(TstCategoryDaos)
#include "tst_category_daos.moc"
