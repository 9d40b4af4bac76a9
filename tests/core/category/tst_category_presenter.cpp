/*
 * Drives the category presenter against a local fake server and checks what each call leaves
 * behind: the form sent, the rows stored, the events fired and the toasts shown. A test logs in
 * when it needs a user, seeds rows through the DAOs, queues a reply for a route, and then blocks
 * on the presenter's coroutine with QCoro::waitFor. The reply has to be queued before the call,
 * because the presenter asks the server first and changes the store only after an accepted answer.
 * The helpers at the top build rows and turn trees, bills and events into short strings, so that
 * one comparison covers a whole state.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/category/category_delete_texts.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Replies are queued under these routes. levelMoves() writes its two routes into its data table
// instead, since the route is a parameter there.
const QString kList = QStringLiteral("category/listv2");
const QString kSubmit = QStringLiteral("category/submitv2");
const QString kMultiple = QStringLiteral("category/submitmultiple");
const QString kReorder = QStringLiteral("category/reorder2");
const QString kCheck = QStringLiteral("category/deletecheckv2");
const QString kDelete = QStringLiteral("category/deletev2");

// Builds a category in the form of a server reply. The level follows from the parent: parent 20
// gives level 2, the default -1 gives level 1. The name is "c" plus the id, so shape() shows ids
// without any lookup.
QJsonObject cateJson(qint64 id, int type, qint64 book = -1, const QString &user = QStringLiteral("u1"),
                     qint64 parent = -1, const QJsonArray &children = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), QStringLiteral("c%1").arg(id)},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("userid"), user},
                  {QStringLiteral("bookid"), book},
                  {QStringLiteral("parentid"), parent},
                  {QStringLiteral("level"), parent > 0 ? 2 : 1},
                  {QStringLiteral("editable"), 1}};
    // A category without children carries no "sublist" key at all, rather than an empty array.
    if (!children.isEmpty())
        o.insert(QStringLiteral("sublist"), children);
    // There is no "sort" in this object; a test that needs one inserts it into the result, as
    // levelMoves() does.
    return o;
}

// Goes through Category::fromJson(), so a seeded row is parsed in the same way as a server's. The
// result is dereferenced unchecked, which relies on cateJson() giving fields that parse. The sort
// is set afterwards because the JSON has none.
Category cate(qint64 id, int type, qint64 book = -1, const QString &user = QStringLiteral("u1"), qint64 parent = -1,
              int sort = 0)
{
    Category c = *Category::fromJson(cateJson(id, type, book, user, parent));
    c.sort = sort;
    return c;
}

// "c1[c3,c4] c2" for a tree.
QString shape(const QList<Category> &tree)
{
    QStringList parts;
    for (const Category &parent : tree) {
        QString text = parent.name.value_or(QString());
        // The count is tested before subList is dereferenced, so a category without children
        // prints as its bare name, with no brackets.
        if (parent.getSubListCount() > 0) {
            QStringList children;
            for (const Category &child : *parent.subList)
                children << child.name.value_or(QString());
            text += u'[' + children.join(u',') + u']';
        }
        parts << text;
    }
    return parts.join(u' ');
}

// Spending stands left of the bar and income right of it: "c20|" is one spending category and no
// income, and "|" means that both lists are empty.
QString shapes(const std::pair<QList<Category>, QList<Category>> &lists)
{
    return shape(lists.first) + u'|' + shape(lists.second);
}

// Only the fields that decide whether a bill moves or counts are parameters; the rest are fixed,
// so that two bills differ in nothing else. Bills count as synced unless a test says otherwise.
Bill bill(qint64 id, const QString &user, qint64 book, qint64 cateid, int status = Bill::STATUS_SYNCED)
{
    Bill b;
    b.id = id;
    b.userid = user;
    b.bookId = book;
    b.cateid = cateid;
    b.status = status;
    b.type = 0;
    b.money = 10;
    b.time = 1'700'000'000;
    b.updatetime = 100;
    return b;
}

// "id:cateid@book/status" of every stored bill by id.
QString storedBills()
{
    // The order by id keeps the text independent of the order of insertion. For example "3:8@12/2"
    // is bill 3 in category 8 of book 12, still pending, while a synced bill ends in "/1".
    QStringList out;
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1:%2@%3/%4")
                   .arg(b.id.value_or(0))
                   .arg(b.cateid.value_or(0))
                   .arg(b.bookId)
                   .arg(b.status.value_or(-1));
    return out.join(u' ');
}

// The fields of a category call, in the order sent (the request layer adds its own).
QStringList categoryKeys(const RecordedRequest &request)
{
    // A key that is not in this list is dropped before the comparison, so a new form field has to
    // be added here before a test can notice it. The order of the remaining keys is kept.
    static const QStringList known{"uid", "v", "t", "icon", "bookid", "did", "parentid", "newcateid"};
    QStringList keys = request.formKeys();
    keys.removeIf([](const QString &key) { return !known.contains(key); });
    return keys;
}

// Records the events fired from its construction on, so it has to exist before the call under
// test. The listeners hold a pointer to this object, which must therefore stay where it was built
// while events can fire.
struct EventLog
{
    QStringList entries;
    EventLog()
    {
        // An event that is not in this list leaves no trace in the log, so a test that expects an
        // empty log speaks for these four names only.
        for (const char *name :
             {Events::categoryUpdate, Events::categoryReorder, Events::categoryDelete, Events::billMainRefreshLocal}) {
            const QString n = QString::fromLatin1(name);
            eventBus().addListener(n, [this, n](const QVariant &payload) {
                // An event sent without a payload is logged by name alone, such as
                // "bill.main_refresh_local"; one with a payload gets it after a colon, as in
                // "category.update:1".
                entries << (payload.isValid() ? n + u':' + payload.toString() : n);
            });
        }
    }
};
} // namespace

// Qt Test runs a slot once for each row of its "_data" partner, with init() and cleanup() around
// every run, so no row sees the store or the requests of the one before it.
class TstCategoryPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // Goes through the account manager, as presenter calls take the user's id from the logged-in
    // account. loggedOut() depends on init() not calling this.
    void login(const QString &id = QStringLiteral("u1"))
    {
        User user;
        user.id = id;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

private Q_SLOTS:
    void init()
    {
        // The environment comes first, since the host written below goes into the settings. The
        // server must be started before its base URL is read.
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the server ends while the environment
        // still exists.
        server.reset();
        env.reset();
    }

    // The server's tree is split by type, each list that came replaces the stored one of its
    // type, and the throttle of each type asked for is recorded; an empty list keeps the tree.
    void refresh_data()
    {
        // Each run starts from the stored trees "c1[c3]" for spending and "c2" for income. The
        // columns tell what the call returns apart from what is stored, because the two differ
        // when a list is empty or was not asked for.
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonArray>("reply");
        QTest::addColumn<QString>("handedBack");
        QTest::addColumn<QString>("storedSpend");
        QTest::addColumn<QString>("storedIncome");
        QTest::addColumn<QString>("sentType");
        QTest::addColumn<QList<int>>("stamped");
        // Category 23 has type 7, which is neither spending nor income, so it must show up in
        // neither list.
        const QJsonArray both{cateJson(20, 0, -1, "u1", -1, {cateJson(22, 0, -1, "u1", 20)}), cateJson(21, 1),
                              cateJson(23, 7)};
        // Type -1 asks for both types at once; "t" is then expected to be empty, and both
        // throttles are recorded.
        QTest::newRow("both types") << -1 << both << "c20[c22]|c21"
                                    << "c20[c22]"
                                    << "c21" << QString() << QList<int>{0, 1};
        // The new list replaces the whole spending tree: c1 goes, and its child c3 with it. The
        // income side of the result is empty because it was not asked for, not because it was
        // deleted.
        QTest::newRow("spending only; the stored income stays") << 0 << QJsonArray{cateJson(20, 0)} << "c20|"
                                                                << "c20"
                                                                << "c2"
                                                                << "0" << QList<int>{0};
        // An empty answer is still a successful one, so the throttle for type 1 is recorded
        // although nothing was written.
        QTest::newRow("an empty income list keeps the stored tree") << 1 << QJsonArray{} << "|"
                                                                    << "c1[c3]"
                                                                    << "c2"
                                                                    << "1" << QList<int>{1};
    }
    void refresh()
    {
        QFETCH(int, type);
        QFETCH(QJsonArray, reply);
        QFETCH(QString, handedBack);
        QFETCH(QString, storedSpend);
        QFETCH(QString, storedIncome);
        QFETCH(QString, sentType);
        QFETCH(QList<int>, stamped);
        login();
        ManagePresenter presenter;
        QVERIFY(presenter.saveList({cate(1, 0)}, 0, true));
        // The child is added after its parent's list was saved. Saving the income list next must
        // leave it alone, as the last case expects "c1[c3]" to be still there.
        QVERIFY(CategoryDao().insert(cate(3, 0, -1, "u1", 1)));
        QVERIFY(presenter.saveList({cate(2, 1)}, 1, true));
        server->reply(kList, FakeReply::envelope({{QStringLiteral("list"), reply}}));

        const auto lists = QCoro::waitFor(presenter.refresh(-1, type));
        QCOMPARE(shapes(lists), handedBack);
        QCOMPARE(shape(presenter.loadList(-1, 0)), storedSpend);
        QCOMPARE(shape(presenter.loadList(-1, 1)), storedIncome);
        const RecordedRequest sent = server->last();
        QCOMPARE(sent.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(sent.formValue(QStringLiteral("bookid")), QStringLiteral("-1"));
        QCOMPARE(sent.formValue(QStringLiteral("t")), sentType);
        // Both types are checked in every case, so a refresh of type 0 that also marked type 1 as
        // fresh would fail here: stamped {0} requires needRefresh() to be false for 0 and true for
        // 1.
        for (int t : {0, 1})
            QCOMPARE(!ManagePresenter::needRefresh(-1, t), stamped.contains(t));
    }

    // An error code gives back two empty lists, which look the same as an empty answer. The
    // difference is in the throttle: it is not recorded, so the next caller may ask again, and the
    // server's message appears as a toast.
    void aFailedRefreshChangesNothing()
    {
        login();
        ManagePresenter presenter;
        QVERIFY(presenter.saveList({cate(1, 0)}, 0, true));
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("busy")));
        const auto lists = QCoro::waitFor(presenter.refresh(-1, 0));
        QCOMPARE(shapes(lists), QStringLiteral("|"));
        QCOMPARE(shape(presenter.loadList(-1, 0)), QStringLiteral("c1"));
        QVERIFY(ManagePresenter::needRefresh(-1, 0));
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("busy")});
    }

    // Logged out: an empty "uid", and the default book's rows (the server's template has no
    // owner) are kept and read under the fixed id.
    void loggedOut()
    {
        // Both the parent and the child come without an owner, so the id has to be filled in on
        // the nested row too.
        server->reply(
            kList,
            FakeReply::envelope({{QStringLiteral("list"),
                                  QJsonArray{cateJson(5, 0, -1, QString(), -1, {cateJson(6, 0, -1, QString(), 5)})}}}));
        ManagePresenter presenter;
        QCOMPARE(shapes(QCoro::waitFor(presenter.refresh(-1, 0))), QStringLiteral("c5[c6]|"));
        // A null and an empty QString compare equal, so the presence of the key is checked
        // separately from its value.
        QVERIFY(server->last().hasForm(QStringLiteral("uid")));
        QCOMPARE(server->last().formValue(QStringLiteral("uid")), QString());
        QCOMPARE(shape(presenter.loadList(-1, 0)), QStringLiteral("c5[c6]"));
        // Looks at the child, row 6, to show that the owner was also set below the first level.
        QCOMPARE(CategoryDao().findById(qint64(6))->userid, std::optional<QString>(QStringLiteral("q36710")));
        // Logged-out rows are stored and read under this id, so changing the constant would leave
        // the rows already stored without a reader.
        QCOMPARE(BasePresenter::kLogoutUserId, QStringLiteral("q36710"));
        QCOMPARE(presenter.loadSubList(5).size(), 1);
        // Another user's tree is not this one.
        login(QStringLiteral("u7"));
        QCOMPARE(shape(presenter.loadList(-1, 0)), QString());
    }

    // In book 12 the rows of u1 and u2 form one tree: c3 belongs to u2 but hangs under c1 of u1.
    // Category 4 names parent 99, which is not stored, so it is left out rather than lifted to the
    // first level.
    void aSharedBookListsEveryMembersRows()
    {
        login();
        ManagePresenter presenter;
        QVERIFY(CategoryDao().saveAll(
            {cate(1, 0, 12, "u1"), cate(2, 0, 12, "u2"), cate(3, 0, 12, "u2", 1), cate(4, 0, 12, "u1", 99)}));
        QCOMPARE(shape(presenter.loadList(12, 0)), QStringLiteral("c1[c3] c2"));
        // The children of a parent in a shared book, whoever made them, so that an order of
        // them is whole.
        QVERIFY(CategoryDao().insert(cate(5, 0, 12, "u1", 1, 1)));
        // c3 has sort 0 and c5 sort 1, which fixes the order of the two.
        QCOMPARE(shape(presenter.loadSubList(1)), QStringLiteral("c3 c5"));
    }

    // A new category is inserted, an edit updates its row; the update event carries the type.
    void submit_data()
    {
        // An id of 0 asks for a new category and a parent of -1 for the first level. The optional
        // keys follow from that: "did" is sent only with a real id, and "parentid" only with a
        // real parent.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("new, level 1") << 0LL << -1LL << QStringList{"uid", "v", "t", "icon", "bookid"};
        QTest::newRow("new child") << 0LL << 1LL << QStringList{"uid", "v", "t", "icon", "bookid", "parentid"};
        QTest::newRow("edit") << 9LL << -1LL << QStringList{"uid", "v", "t", "icon", "bookid", "did"};
    }
    void submit()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, parent);
        QFETCH(QStringList, keys);
        login();
        EventLog events;
        // Row 9 is present in every case, but only the edit uses it. It starts with the name "c9",
        // so finding the new name there proves that the row was written over.
        QVERIFY(CategoryDao().insert(cate(9, 1, 12)));
        // A new category gets its id from the server, here 40, and must be stored under that id
        // and not under the 0 it was submitted with.
        QJsonObject saved = cateJson(id > 0 ? id : 40, 1, 12, "u1", parent);
        saved.insert(QStringLiteral("name"), QStringLiteral("工资"));
        server->reply(kSubmit, FakeReply::envelope(saved));
        ManagePresenter presenter;
        QVERIFY(QCoro::waitFor(
            presenter.submit(12, parent, id, QStringLiteral("工资"), QStringLiteral("http://x/i.png"), 1)));
        QCOMPARE(categoryKeys(server->last()), keys);
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("工资"));
        QCOMPARE(CategoryDao().findById(id > 0 ? id : 40)->name, std::optional<QString>(QStringLiteral("工资")));
        QCOMPARE(events.entries, QStringList{QStringLiteral("category.update:1")});
    }

    // The refusal carries a message for the user, so submit() returns false and the text is shown
    // once as a toast. The empty table and log show that nothing is stored ahead of the server's
    // answer.
    void aRefusedSubmitStoresAndSendsNothing()
    {
        login();
        EventLog events;
        server->reply(kSubmit, FakeReply::envelope({}, 409, QStringLiteral("已有同名的分类")));
        ManagePresenter presenter;
        QVERIFY(!QCoro::waitFor(presenter.submit(-1, -1, 0, QStringLiteral("餐饮"), QString(), 0)));
        QCOMPARE(CategoryDao().count(), 0);
        QVERIFY(events.entries.isEmpty());
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("已有同名的分类")});
    }

    // Group headings are left out; the created list is stored, the repeats handed back, and the
    // reorder event follows every accepted call.
    void submitMultiple_data()
    {
        // In the "repeats" column "-" means that no list was handed back and an empty text means
        // an empty list. The two have to stay apart, since a reply without the key gives the
        // former.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("ec");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("repeats");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("events");
        const QJsonArray created{cateJson(50, 0), cateJson(51, 0)};
        QTest::newRow("created with repeats")
            << QJsonObject{{"list", created},
                           {"repeats", QJsonArray{QJsonObject{{"name", "餐饮"}, {"icon", "http://x/a.png"}}}}}
            << 200 << true << "餐饮" << 2 << QStringList{"category.reorder:0"};
        QTest::newRow("created, no repeats key")
            << QJsonObject{{"list", created}} << 200 << true << "-" << 2 << QStringList{"category.reorder:0"};
        // Without a "list" the flag is false and no row is stored, yet the reorder event fires
        // because the server accepted the call.
        QTest::newRow("no list") << QJsonObject{{"repeats", QJsonArray{}}} << 200 << false << "" << 0
                                 << QStringList{"category.reorder:0"};
        QTest::newRow("refused") << QJsonObject{} << 400 << false << "-" << 0 << QStringList{};
    }
    void submitMultiple()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, ec);
        QFETCH(bool, stored);
        QFETCH(QString, repeats);
        QFETCH(int, rows);
        QFETCH(QStringList, events);
        login();
        EventLog log;
        server->reply(kMultiple, FakeReply::envelope(reply, ec, QStringLiteral("no")));
        // An entry with a group text plays the heading; the two without one are the categories to
        // be created.
        const auto icon = [](const char *group, const char *name) {
            QJsonObject o{{"name", name}, {"icon", "http://x/a.png"}};
            if (group)
                o.insert(QStringLiteral("group"), group);
            return *CategoryIcon::fromJson(o);
        };
        ManagePresenter presenter;
        const auto result = QCoro::waitFor(presenter.submitMultiple(
            -1, -1, {icon("餐饮类", nullptr), icon(nullptr, "餐饮"), icon(nullptr, "零食")}, 0));
        QCOMPARE(result.first, stored);
        QString names = QStringLiteral("-");
        if (result.second) {
            QStringList list;
            for (const CategoryIcon &r : *result.second)
                list << r.name.value_or(QString());
            names = list.join(u',');
        }
        QCOMPARE(names, repeats);
        QCOMPARE(CategoryDao().count(), rows);
        QCOMPARE(log.entries, events);
        const QJsonArray sent = QJsonDocument::fromJson(server->last().formValue(QStringLiteral("v")).toUtf8()).array();
        // Three entries went in and two were sent, so the heading was filtered out before the
        // request. The first one sent is the first after the heading, which shows that the order
        // was kept.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("餐饮"));
        // A parent of -1 means the first level and is expressed by leaving the key out, not by
        // sending -1.
        QVERIFY(!server->last().hasForm(QStringLiteral("parentid")));
    }

    // The target index is counted while the dragged row is still in the list, so it is one too
    // high for a move downwards. From 0 to 3 in [c1, c2, c3], taking c1 out turns 3 into 2 and
    // gives c2 c3 c1.
    void theDragRule_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("first to the end (reported 3)") << 0 << 3 << "c2 c3 c1";
        // A move upwards needs no correction, because taking the row out does not shift the places
        // before it.
        QTest::newRow("last to the top") << 2 << 0 << "c3 c1 c2";
        QTest::newRow("down by one (reported 2)") << 0 << 2 << "c2 c1 c3";
        // A source index beyond the end leaves the list as it was.
        QTest::newRow("outside") << 5 << 0 << "c1 c2 c3";
    }
    void theDragRule()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        QList<Category> list{cate(1, 0), cate(2, 0), cate(3, 0)};
        moveCategoryByDrag(list, from, to);
        QCOMPARE(shape(list), order);
    }

    // The ids go in the shown order; the first gets sort 0. A first-level order stores the
    // children again under their parents; a sub-category order touches only those rows.
    void reOrder_data()
    {
        // Each case starts from the stored tree "c1[c3,c4] c2" and swaps two neighbours, either
        // the parents or the children of c1.
        QTest::addColumn<bool>("level1");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("idsText");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("level 1") << true << 200 << "[2,1]"
                                 << "c2 c1[c3,c4]" << QStringList{"category.reorder:0"};
        QTest::newRow("children") << false << 200 << "[4,3]"
                                  << "c1[c4,c3] c2" << QStringList{"category.reorder:0"};
        QTest::newRow("refused") << true << 500 << "[2,1]"
                                 << "c1[c3,c4] c2" << QStringList{};
    }
    void reOrder()
    {
        QFETCH(bool, level1);
        QFETCH(int, ec);
        QFETCH(QString, idsText);
        QFETCH(QString, stored);
        QFETCH(QStringList, events);
        login();
        // Category 7 is of the other type. Storing a first-level order writes the spending tree
        // again, and this row must survive that.
        QVERIFY(
            CategoryDao().saveAll({cate(1, 0, -1, "u1", -1, 0), cate(2, 0, -1, "u1", -1, 1), cate(3, 0, -1, "u1", 1, 0),
                                   cate(4, 0, -1, "u1", 1, 1), cate(7, 1, -1, "u1", -1, 0)}));
        EventLog log;
        server->reply(kReorder, FakeReply::envelope({}, ec, QStringLiteral("no")));
        ManagePresenter presenter;
        QList<Category> list = level1 ? presenter.loadList(-1, 0) : presenter.loadSubList(1);
        // Swaps the first two entries: [c1, c2] becomes "[2,1]", and the children [c3, c4] become
        // "[4,3]".
        list.move(1, 0);
        QCOMPARE(ManagePresenter::idsText(list), idsText);
        QCOMPARE(QCoro::waitFor(presenter.reOrder(list, 0, level1)), ec == 200);
        QCOMPARE(server->last().formValue(QStringLiteral("v")), idsText);
        // The tree is read back from the store, so a refused order has to show the old places
        // although the list in hand was already changed.
        QCOMPARE(shape(presenter.loadList(-1, 0)), stored);
        QCOMPARE(log.entries, events);
        // The sort is the position in the list that was sent. With [2,1], category 2 gets 0 and
        // category 1 gets 1, the reverse of what was seeded.
        if (ec == 200) {
            QCOMPARE(CategoryDao().findById(*list.first().id)->sort, std::optional<int>(0));
            QCOMPARE(CategoryDao().findById(*list.last().id)->sort, std::optional<int>(1));
        }
        // The children keep their own sort when their parents are reordered, and the other
        // type is untouched.
        QCOMPARE(CategoryDao().findById(qint64(3))->sort, std::optional<int>(level1 || ec != 200 ? 0 : 1));
        QVERIFY(CategoryDao().findById(qint64(7)).has_value());
    }

    // A move goes to the server first; the returned category is written over the stored row.
    void levelMoves_data()
    {
        // Each case moves category 3, which starts as the child of category 1 in "c1[c3] c2". A
        // new parent of -1 lifts it to the first level.
        QTest::addColumn<QString>("route");
        QTest::addColumn<qint64>("newParent");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("stored");
        QTest::newRow("to level 1: no parentid")
            << "category/changelevel" << -1LL << 200 << QStringList{"uid", "did"} << "c1 c2 c3";
        QTest::newRow("to level 2") << "category/changelevel" << 2LL << 200 << QStringList{"uid", "did", "parentid"}
                                    << "c1 c2[c3]";
        QTest::newRow("another parent") << "category/movesubcate" << 2LL << 200 << QStringList{"uid", "did", "parentid"}
                                        << "c1 c2[c3]";
        // After a refusal category 3 is still under its old parent, and no update event is
        // expected.
        QTest::newRow("refused") << "category/movesubcate" << 2LL << 400 << QStringList{"uid", "did", "parentid"}
                                 << "c1[c3] c2";
    }
    void levelMoves()
    {
        QFETCH(QString, route);
        QFETCH(qint64, newParent);
        QFETCH(int, ec);
        QFETCH(QStringList, keys);
        QFETCH(QString, stored);
        login();
        QVERIFY(CategoryDao().saveAll(
            {cate(1, 0, -1, "u1", -1, 0), cate(2, 0, -1, "u1", -1, 1), cate(3, 0, -1, "u1", 1, 0)}));
        EventLog log;
        QJsonObject moved = cateJson(3, 0, -1, "u1", newParent);
        // The sort comes from the reply too. With 5 the moved category lands behind categories 1
        // and 2, which have 0 and 1, hence "c1 c2 c3" in the first case.
        moved.insert(QStringLiteral("sort"), 5);
        server->reply(route, FakeReply::envelope(moved, ec, QStringLiteral("no")));
        ManagePresenter presenter;
        // The two calls share their arguments and checks and differ only in the route, so the
        // route picks the method.
        const auto result =
            QCoro::waitFor(route.endsWith(QStringLiteral("changelevel")) ? presenter.changeLevel(3, newParent)
                                                                         : presenter.moveSubCategory(3, newParent));
        QCOMPARE(result.has_value(), ec == 200);
        QCOMPARE(categoryKeys(server->last()), keys);
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QStringLiteral("3"));
        QCOMPARE(shape(presenter.loadList(-1, 0)), stored);
        QCOMPARE(log.entries, ec == 200 ? QStringList{QStringLiteral("category.update:0")} : QStringList{});
    }

    // The expected text is "own/other". Bills not yet sent up are unknown to the server, so the
    // user's pending ones are added to its count: a reply of 0 with one pending bill gives "1/0".
    void deleteCheck_data()
    {
        QTest::addColumn<int>("ec");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no bills") << 200 << 0 << 0 << false << "0/0";
        QTest::newRow("bills") << 200 << 3 << 2 << false << "3/2";
        QTest::newRow("a pending bill counts as the user's") << 200 << 0 << 0 << true << "1/0";
        // A failed check gives no result at all, even with a pending bill at hand, so a caller
        // cannot take it for a count.
        QTest::newRow("failed") << 500 << 0 << 0 << true << "none";
    }
    void deleteCheck()
    {
        QFETCH(int, ec);
        QFETCH(int, count);
        QFETCH(int, other);
        QFETCH(bool, pending);
        QFETCH(QString, expected);
        login();
        QVERIFY(BillDao().insert(bill(1, "u1", -1, 5, pending ? Bill::STATUS_PENDING : Bill::STATUS_SYNCED)));
        // A pending bill of another user sits in the same category in every case. The "no bills"
        // case still expects "0/0", so it must not be counted.
        QVERIFY(BillDao().insert(bill(2, "u2", -1, 5, Bill::STATUS_PENDING)));
        server->reply(kCheck, FakeReply::envelope({{"count", count}, {"other", other}}, ec, QStringLiteral("no")));
        const auto result = QCoro::waitFor(ManagePresenter().deleteCheck(5));
        QCOMPARE(result ? QStringLiteral("%1/%2").arg(result->count).arg(result->other) : QStringLiteral("none"),
                 expected);
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QStringLiteral("5"));
    }

    // After the server deleted the category, only bills of its book move (of the default book,
    // only the user's): to the same book all of them, to another book the user's own, which
    // take that book too. Status stays, so a pending bill goes up with the new category.
    void deleteMovesTheBillsOfTheBook_data()
    {
        QTest::addColumn<qint64>("categoryBook");
        QTest::addColumn<qint64>("newCategory");
        QTest::addColumn<qint64>("newBook");
        QTest::addColumn<QString>("bills");
        // Bills: 1 u1 and 2 u2 in the category in book 12, 3 u1 pending in book 12,
        // 4 u1 in the category in book 30 (another book), 5 u1 and 6 u2 in the default book.
        QTest::newRow("same book") << 12LL << 8LL << 12LL << "1:8@12/1 2:8@12/1 3:8@12/2 4:5@30/1 5:5@-1/1 6:5@-1/1";
        // Bills 1 and 3 of u1 change both category and book, to 9 and 40. Bill 2 of u2 keeps
        // category 5, although that category's row is gone afterwards.
        QTest::newRow("another book: only the user's, other members' stay")
            << 12LL << 9LL << 40LL << "1:9@40/1 2:5@12/1 3:9@40/2 4:5@30/1 5:5@-1/1 6:5@-1/1";
        // Book -1 exists for every user, so the same book is not enough here: bill 5 of u1 moves
        // to category 8, while bill 6 of u2 stays in 5.
        QTest::newRow("default book of two users")
            << -1LL << 8LL << -1LL << "1:5@12/1 2:5@12/1 3:5@12/2 4:5@30/1 5:8@-1/1 6:5@-1/1";
        // A new category of -1 sends no "newcateid" and leaves the bills alone, but the category's
        // own row is still deleted.
        QTest::newRow("direct delete moves nothing")
            << 12LL << -1LL << 12LL << "1:5@12/1 2:5@12/1 3:5@12/2 4:5@30/1 5:5@-1/1 6:5@-1/1";
    }
    void deleteMovesTheBillsOfTheBook()
    {
        QFETCH(qint64, categoryBook);
        QFETCH(qint64, newCategory);
        QFETCH(qint64, newBook);
        QFETCH(QString, bills);
        login();
        // The call below is not told which book the category belongs to; this row is what tells
        // it, and so decides which bills may move.
        QVERIFY(CategoryDao().insert(cate(5, 0, categoryBook)));
        for (const Bill &b : {bill(1, "u1", 12, 5), bill(2, "u2", 12, 5), bill(3, "u1", 12, 5, Bill::STATUS_PENDING),
                              bill(4, "u1", 30, 5), bill(5, "u1", -1, 5), bill(6, "u2", -1, 5)})
            QVERIFY(BillDao().insert(b));
        EventLog log;
        server->reply(kDelete, FakeReply::envelope());
        Book target;
        target.bookid = newBook;
        QVERIFY(QCoro::waitFor(ManagePresenter().deleteCategory(5, newCategory, target)));
        QCOMPARE(storedBills(), bills);
        QVERIFY(!CategoryDao().findById(qint64(5)));
        QCOMPARE(server->last().hasForm(QStringLiteral("newcateid")), newCategory > 0);
        // The log also listens for category.delete, so this comparison shows that the call fires
        // the bill refresh and nothing else from the list.
        QCOMPARE(log.entries, QStringList{QStringLiteral("bill.main_refresh_local")});
    }

    // In the second case the server agrees, but with no stored row the category's book is unknown.
    // The call then returns false and leaves the bill where it is, instead of guessing which bills
    // to move.
    void aRefusedOrRowlessDeleteTouchesNothing_data()
    {
        QTest::addColumn<int>("ec");
        QTest::addColumn<bool>("withRow");
        QTest::newRow("refused") << 400 << true;
        QTest::newRow("accepted without a stored row") << 200 << false;
    }
    void aRefusedOrRowlessDeleteTouchesNothing()
    {
        QFETCH(int, ec);
        QFETCH(bool, withRow);
        login();
        if (withRow)
            QVERIFY(CategoryDao().insert(cate(5, 0, 12)));
        QVERIFY(BillDao().insert(bill(1, "u1", 12, 5)));
        EventLog log;
        server->reply(kDelete, FakeReply::envelope({}, ec, QStringLiteral("no")));
        QVERIFY(!QCoro::waitFor(ManagePresenter().deleteCategory(5, 8)));
        QCOMPARE(storedBills(), QStringLiteral("1:5@12/1"));
        // A refused delete must keep the category; in the other case there was none to begin with.
        QCOMPARE(CategoryDao().findById(qint64(5)).has_value(), withRow);
        QVERIFY(log.entries.isEmpty());
    }

    void theCheckPageTexts_data()
    {
        // Both messages depend on who owns the bills. A null "chosen" stands for no new category
        // picked yet.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("otherBook");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("countMsg");
        QTest::addColumn<QString>("optionMsg");
        QTest::newRow("own and other") << 3 << 2 << false << QString() << "此分类下已经有 3 条你的账单，2 条他人的账单"
                                       << "如果要删除【 餐饮 】分类，请给这些账单选择一个新的分类";
        QTest::newRow("only other, nothing chosen") << 0 << 3 << false << QString() << "此分类下已经有 3 条他人的账单"
                                                    << "如果要删除【 餐饮 】分类，请给这些账单选择一个新的分类";
        // With another book as the target only the user's own bills can go along, so the text says
        // that those of others stay, and it leaves out the chosen name.
        QTest::newRow("both, another book")
            << 2 << 1 << true << "晚餐"
            << "此分类下已经有 2 条你的账单，1 条他人的账单"
            << "如果要删除【 餐饮 】分类，只能将自己的账单迁移到新分类，他人账单保持不变";
        // With no own bills and another book there is nothing the user could move, so the text
        // refuses the delete until the others have moved theirs.
        QTest::newRow("only other, another book") << 0 << 1 << true << "晚餐"
                                                  << "此分类下已经有 1 条他人的账单"
                                                  << "除非让他人先将分类下的账单迁移，否则不能删除此分类";
        // When no other member has bills here, the count is given without naming an owner, and the
        // option text names both the old and the new category.
        QTest::newRow("own, chosen") << 4 << 0 << false << "晚餐"
                                     << "此分类下已经有 4 条账单，"
                                     << "会将【 餐饮 】中的所有账单都迁移到【 晚餐 】中";
    }
    void theCheckPageTexts()
    {
        QFETCH(int, count);
        QFETCH(int, other);
        QFETCH(bool, otherBook);
        QFETCH(QString, chosen);
        QFETCH(QString, countMsg);
        QFETCH(QString, optionMsg);
        DeleteCategoryCheckResult result;
        result.count = count;
        result.other = other;
        QCOMPARE(CategoryDeleteTexts::getCountMsg(result), countMsg);
        // Tests isNull() and not isEmpty(), so just the default QString() of the table turns into
        // "nothing chosen".
        QCOMPARE(CategoryDeleteTexts::getOptionMsg(result, QStringLiteral("餐饮"), otherBook,
                                                   chosen.isNull() ? std::nullopt : std::optional<QString>(chosen)),
                 optionMsg);
    }
};

QTEST_GUILESS_MAIN(TstCategoryPresenter)
#include "tst_category_presenter.moc"
