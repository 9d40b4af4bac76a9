// category/*: the default trees, saving, moving, ordering and deleting, and who may do it.

#include "server_data_helpers.h"

#include <QJsonArray>
#include <QTest>

using namespace TestData;

class TstServerCategories : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Filled in by init(), so ids and tokens belong to the current fixture and must not be kept
    // across tests.
    TestUser ann;
    TestUser bob;

    // Sends category/submitv2 with the caller's uid first and the test's own fields after it. The
    // reply comes back unchecked, so a test can expect a refusal as well as a 200. A did among the
    // extra fields makes it an edit of that category instead of a new one.
    TestReply submit(const ServerFixture::Fields &extra, const TestUser &as)
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}};
        fields += extra;
        return f->call(QStringLiteral("category/submitv2"), fields, as);
    }
    // Fetches the tree again on each call, so the result shows what is stored now. The defaults
    // stand for the spending tree (type 0) of the user's own book (-1). The type matters because
    // 其他 is a name in both trees.
    qint64 idOf(const TestUser &user, const QString &name, int type = 0, qint64 bookid = -1)
    {
        return named(categories(*f, user, bookid, type), name).value(QStringLiteral("id")).toInteger();
    }
    // Searches the sublist of one first-level spending category in the user's own book. A child
    // that has moved elsewhere is no longer found there and gives 0.
    qint64 childId(const TestUser &user, const QString &parent, const QString &name)
    {
        for (const QJsonValue &c :
             named(categories(*f, user, -1, 0), parent).value(QStringLiteral("sublist")).toArray()) {
            if (c.toObject().value(QStringLiteral("name")).toString() == name)
                return c.toObject().value(QStringLiteral("id")).toInteger();
        }
        return 0;
    }
    // Counts the rows of all users and books together, so a row written under the wrong owner
    // shows up too. Compare it before and after a call, as the absolute number includes the copies
    // made for Ann and Bob.
    int categoryCount() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM categories")).toInt(); }

private Q_SLOTS:
    void init()
    {
        // The fixture has to come first, because both users are registered in its database.
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    // Ends the old fixture before the next init(). Without this, the assignment there would build
    // the new fixture while the old one was still alive.
    void cleanup() { f.reset(); }

    // Without a session and with an empty uid, the list route answers with the built-in trees.
    // Their entries have small fixed ids such as 1001 and an empty userid, unlike the copies that
    // registered users get.
    void aDeviceWithoutLoginGetsTheEverydayTreeWithIcons()
    {
        const TestReply reply =
            f->call(QStringLiteral("category/listv2"),
                    {{QStringLiteral("uid"), QString()}, {QStringLiteral("bookid"), QStringLiteral("-1")}});
        QCOMPARE(reply.ec, 200);
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        QStringList spend;
        QStringList income;
        // Type 0 goes to spend and the rest to income. Both lists keep the order of the reply, so
        // the comparisons below check the order as well as the names.
        for (const QJsonValue &v : list)
            (v.toObject().value(QStringLiteral("type")).toInt() == 0 ? spend : income)
                << v.toObject().value(QStringLiteral("name")).toString();
        // Twelve spending names here and six income names below. Other tests build on these sizes:
        // 12 + 6 = 18 for a whole copy, and 12 for the spending side of a shared book.
        QCOMPARE(spend, (QStringList{"餐饮", "购物", "交通", "住房", "娱乐", "医疗", "教育", "通讯", "旅行", "人情",
                                     "宠物", "其他"}));
        QCOMPARE(income, (QStringList{"工资", "奖金", "投资", "兼职", "红包", "其他"}));

        const QJsonObject food = named(list, QStringLiteral("餐饮"));
        QCOMPARE(food.value(QStringLiteral("id")).toInteger(), 1001);
        QCOMPARE(food.value(QStringLiteral("level")).toInt(), 1);
        QCOMPARE(food.value(QStringLiteral("parentid")).toInt(), -1);
        QCOMPARE(food.value(QStringLiteral("editable")).toInt(), 1);
        QCOMPARE(food.value(QStringLiteral("bookid")).toInt(), -1);
        QCOMPARE(food.value(QStringLiteral("userid")).toString(), QString());
        const QString icon = food.value(QStringLiteral("icon")).toString();
        // The base URL ends in a slash of its own, so the path is joined without one.
        QCOMPARE(icon, f->server().baseUrl() + QStringLiteral("static/category/food.svg"));
        // Holds the whole sublist of 餐饮, of which 早餐 is the first entry. Children have level 2 and
        // name their parent's id, here 1001, where a first-level entry has level 1 and parentid
        // -1.
        const QJsonArray breakfast = food.value(QStringLiteral("sublist")).toArray();
        QCOMPARE(breakfast.size(), 5);
        QCOMPARE(breakfast.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("早餐"));
        QCOMPARE(breakfast.at(0).toObject().value(QStringLiteral("parentid")).toInteger(), 1001);
        QCOMPARE(breakfast.at(0).toObject().value(QStringLiteral("level")).toInt(), 2);
        // The catch-all category is marked as not editable; deleting() checks that its removal is
        // refused as well.
        QCOMPARE(named(list, QStringLiteral("其他")).value(QStringLiteral("editable")).toInt(), 0);

        // Every icon the tree names is served.
        for (const QJsonValue &v : list) {
            const QString address = v.toObject().value(QStringLiteral("icon")).toString();
            // dispatch() takes a path and returns the answer directly, so the host and port are
            // cut off the icon's address first.
            const LocalServer::Answer answer = f->server().dispatch({"GET", QUrl(address).path(), {}, QByteArray()});
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.contentType, QByteArray("image/svg+xml"));
        }
        // Here uid and bookid are left out altogether, and t=1 narrows the default list to the six
        // income categories.
        const TestReply incomeOnly =
            f->call(QStringLiteral("category/listv2"), {{QStringLiteral("t"), QStringLiteral("1")}});
        QCOMPARE(incomeOnly.data.value(QStringLiteral("list")).toArray().size(), 6);
    }

    // Registration gives each user a separate copy of the default trees, with the same names and
    // shape but different ids. One user's changes therefore have no row in common with another's.
    void everyUserHasTheirOwnCopy()
    {
        const QJsonArray anns = categories(*f, ann, -1);
        const QJsonArray bobs = categories(*f, bob, -1);
        QCOMPARE(anns.size(), 18);
        QCOMPARE(bobs.size(), 18);
        const QJsonObject annFood = named(anns, QStringLiteral("餐饮"));
        QVERIFY(annFood.value(QStringLiteral("id")).toInteger() > 100000000000000000LL);
        QVERIFY(annFood.value(QStringLiteral("id")) != named(bobs, QStringLiteral("餐饮")).value(QStringLiteral("id")));
        QCOMPARE(annFood.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(annFood.value(QStringLiteral("sublist")).toArray().size(), 5);
        QCOMPARE(named(anns, QStringLiteral("其他")).value(QStringLiteral("editable")).toInt(), 0);
    }

    // Each row is one save by Ann in her own book. The level is compared for accepted saves only,
    // so the refused rows just carry 0. Parents are given by name because Qt Test runs this
    // function before init(), when no ids exist yet.
    void saving_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("parent"); // a first-level name of Ann's spending tree, or ""
        QTest::addColumn<int>("ec");
        QTest::addColumn<int>("level");
        QTest::newRow("first level") << "咖啡"
                                     << "0"
                                     << "" << 200 << 1;
        QTest::newRow("second level") << "夜宵"
                                      << "0"
                                      << "餐饮" << 200 << 2;
        QTest::newRow("income") << "稿费"
                                << "1"
                                << "" << 200 << 1;
        // Names must be unique among the children of one parent. 早餐 is already under 餐饮, so it is
        // a conflict here, while the next row saves the same name at the first level.
        QTest::newRow("name taken among siblings") << "早餐"
                                                   << "0"
                                                   << "餐饮" << 409 << 0;
        QTest::newRow("same name elsewhere") << "早餐"
                                             << "0"
                                             << "" << 200 << 1;
        // Two spaces are not an empty string, but nothing is left after trimming, so the name is
        // refused like a missing one.
        QTest::newRow("blank name") << "  "
                                    << "0"
                                    << "" << 400 << 0;
        // The constructor repeats one character 21 times, which is too long for a name.
        QTest::newRow("long name") << QString(21, u'长') << "0"
                                   << "" << 400 << 0;
        QTest::newRow("unknown type") << "咖啡"
                                      << "2"
                                      << "" << 400 << 0;
        // saving() looks 餐饮 up in the spending tree while the row asks for an income category, so
        // parent and child would disagree on their type.
        QTest::newRow("parent of the other type") << "咖啡"
                                                  << "1"
                                                  << "餐饮" << 400 << 0;
    }
    void saving()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, parent);
        QFETCH(int, ec);
        QFETCH(int, level);
        // Taken before the call, so that a refused save can be shown to write nothing: a 200 adds
        // one row, any other code adds none.
        const int before = categoryCount();
        // The icon is sent as a full address, the same form in which the server hands icons out.
        ServerFixture::Fields fields{
            {QStringLiteral("v"), name},
            {QStringLiteral("t"), type},
            {QStringLiteral("icon"), f->server().baseUrl() + QStringLiteral("static/category/drink.svg")},
            {QStringLiteral("bookid"), QStringLiteral("-1")}};
        // A first-level category is saved by leaving parentid out, not by sending it empty.
        if (!parent.isEmpty())
            fields.append({QStringLiteral("parentid"), QString::number(idOf(ann, parent))});
        const TestReply reply = submit(fields, ann);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(categoryCount(), before + (ec == 200 ? 1 : 0));
        // The checks below read the saved category from the reply, which a refusal does not have.
        if (ec != 200)
            return;
        QCOMPARE(reply.data.value(QStringLiteral("name")).toString(), name.trimmed());
        QCOMPARE(reply.data.value(QStringLiteral("level")).toInt(), level);
        QCOMPARE(reply.data.value(QStringLiteral("editable")).toInt(), 1);
        QCOMPARE(reply.data.value(QStringLiteral("userid")).toString(), ann.id);
        // The reply has the full address again although only the path is stored, so the base URL
        // is removed on saving and put back on reading.
        QCOMPARE(reply.data.value(QStringLiteral("icon")).toString(),
                 f->server().baseUrl() + QStringLiteral("static/category/drink.svg"));
        // Stored by its path, so a new port does not break it.
        QCOMPARE(f->db()
                     .value(QStringLiteral("SELECT icon FROM categories WHERE id=?"),
                            {reply.data.value(QStringLiteral("id")).toInteger()})
                     .toString(),
                 QStringLiteral("static/category/drink.svg"));
    }

    // Bob tries first and gets 404 for a category that exists but is not his. Ann's identical
    // request then succeeds, which shows that the refusal came from who asked and not from the
    // fields.
    void editingRenamesOnlyTheUsersOwn()
    {
        const qint64 food = idOf(ann, QStringLiteral("餐饮"));
        // Holds no uid, since submit() adds the one of the user who calls; that lets both users
        // send the same fields.
        const ServerFixture::Fields rename{{QStringLiteral("v"), QStringLiteral("吃饭")},
                                           {QStringLiteral("t"), QStringLiteral("0")},
                                           {QStringLiteral("did"), QString::number(food)}};
        QCOMPARE(submit(rename, bob).ec, 404);
        // Looks the old name up again to show that the refused edit changed nothing.
        QCOMPARE(idOf(ann, QStringLiteral("餐饮")), food);
        const TestReply reply = submit(rename, ann);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("id")).toInteger(), food);
        QCOMPARE(idOf(ann, QStringLiteral("吃饭")), food);
        // The children belong to the parent's id, which the rename keeps, so all five must still
        // be there under the new name.
        QCOMPARE(
            named(categories(*f, ann, -1, 0), QStringLiteral("吃饭")).value(QStringLiteral("sublist")).toArray().size(),
            5);
    }

    // A batch is not all or nothing. The name already taken is listed under repeats, the others
    // are created, and the call as a whole still answers 200.
    void severalAtOnceReportTheNamesThatExist()
    {
        const QString base = f->server().baseUrl();
        // The taken name stands between two free ones, so the test also shows that a repeat does
        // not stop the entries after it. Only the first entry has a groupname; the other two show
        // that it may be missing.
        const QJsonArray icons{
            QJsonObject{{QStringLiteral("icon"), QString(base + QStringLiteral("static/category/pet.svg"))},
                        {QStringLiteral("groupname"), QStringLiteral("居家")},
                        {QStringLiteral("name"), QStringLiteral("猫粮")}},
            QJsonObject{{QStringLiteral("icon"), QString(base + QStringLiteral("static/category/food.svg"))},
                        {QStringLiteral("name"), QStringLiteral("早餐")}},
            QJsonObject{{QStringLiteral("icon"), QString(base + QStringLiteral("static/category/snack.svg"))},
                        {QStringLiteral("name"), QStringLiteral("水果")}}};
        const TestReply reply =
            f->call(QStringLiteral("category/submitmultiple"),
                    {{QStringLiteral("uid"), ann.id},
                     {QStringLiteral("v"), ServerFixture::json(icons)},
                     {QStringLiteral("t"), QStringLiteral("0")},
                     {QStringLiteral("bookid"), QStringLiteral("-1")},
                     {QStringLiteral("parentid"), QString::number(idOf(ann, QStringLiteral("餐饮")))}},
                    ann);
        QCOMPARE(reply.ec, 200);
        const QJsonArray created = reply.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(created.size(), 2);
        QCOMPARE(created.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("猫粮"));
        // 餐饮 starts with five children. Counted from 0, 猫粮 takes place 5 and 水果 place 6, so the
        // repeated name in between uses up no place.
        QCOMPARE(created.at(1).toObject().value(QStringLiteral("sort")).toInt(), 6);
        const QJsonArray repeats = reply.data.value(QStringLiteral("repeats")).toArray();
        QCOMPARE(repeats.size(), 1);
        QCOMPARE(repeats.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("早餐"));
    }

    // The steps depend on each other. 饮料 first moves under 旅行 and then up to the first level,
    // which leaves 旅行 without children, and only then can 旅行 go under 餐饮. The refusals at the end
    // need the state that these moves leave behind.
    void movingBetweenLevels()
    {
        const qint64 food = idOf(ann, QStringLiteral("餐饮"));
        const qint64 travel = idOf(ann, QStringLiteral("旅行"));
        // Looked up before any move, because childId() would not find 饮料 under 餐饮 afterwards. The
        // id itself stays the same through all moves.
        const qint64 drinks = childId(ann, QStringLiteral("餐饮"), QStringLiteral("饮料"));
        // A parent of 0 leaves parentid out of the request, which category/changelevel takes as
        // the wish to become a first-level category.
        const auto call = [&](const QString &route, qint64 did, qint64 parent) {
            ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("did"), QString::number(did)}};
            if (parent > 0)
                fields.append({QStringLiteral("parentid"), QString::number(parent)});
            return f->call(route, fields, ann);
        };
        // A sub-category moves under another parent.
        TestReply reply = call(QStringLiteral("category/movesubcate"), drinks, travel);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("parentid")).toInteger(), travel);
        // A sub-category becomes a first-level one.
        reply = call(QStringLiteral("category/changelevel"), drinks, 0);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("level")).toInt(), 1);
        QCOMPARE(reply.data.value(QStringLiteral("parentid")).toInt(), -1);
        // A first-level one without children goes under another.
        reply = call(QStringLiteral("category/changelevel"), travel, food);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("level")).toInt(), 2);
        QCOMPARE(reply.data.value(QStringLiteral("parentid")).toInteger(), food);
        // Refusals: a parent with children cannot go under another; a first-level one cannot move
        // as a sub-category; nothing of them is stored.
        QCOMPARE(call(QStringLiteral("category/changelevel"), food, drinks).ec, 400);
        // 饮料 has been a first-level category since the second move, so the route for
        // sub-categories no longer accepts it.
        QCOMPARE(call(QStringLiteral("category/movesubcate"), drinks, food).ec, 400);
        // 餐饮 is at the first level already, so without a parent there is nothing to change.
        QCOMPARE(call(QStringLiteral("category/changelevel"), food, 0).ec, 400);
        // Still five children, but not the same ones: 饮料 left (5 - 1 = 4) and 旅行 came in (4 + 1 =
        // 5). A refused call that had been stored after all would change this number.
        QCOMPARE(
            named(categories(*f, ann, -1, 0), QStringLiteral("餐饮")).value(QStringLiteral("sublist")).toArray().size(),
            5);
        // Another user cannot move Ann's categories.
        QCOMPARE(f->call(QStringLiteral("category/changelevel"),
                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(drinks)}}, bob)
                     .ec,
                 404);
    }

    // The order travels as a JSON array of ids, and the place in the array decides the sort.
    // Reversing the six income categories puts 其他 first and 工资 last, which no partial update would
    // do.
    void reorderSetsTheSortOfEveryGivenCategory()
    {
        const QJsonArray before = categories(*f, ann, -1, 1);
        QJsonArray ids;
        // Counts down with a signed index, so the loop ends when i reaches -1. An unsigned one
        // would wrap around at 0 and never end.
        for (qsizetype i = before.size() - 1; i >= 0; --i)
            ids.append(before.at(i).toObject().value(QStringLiteral("id")));
        QCOMPARE(f->call(QStringLiteral("category/reorder2"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), ServerFixture::json(ids)}}, ann)
                     .ec,
                 200);
        const QJsonArray after = categories(*f, ann, -1, 1);
        QCOMPARE(after.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("其他"));
        QCOMPARE(after.last().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("工资"));

        // One category of another user refuses the whole order.
        QJsonArray mixed{ids.at(1), ids.at(0), idOf(bob, QStringLiteral("工资"), 1)};
        // Ann's two ids stand before Bob's and are swapped against the current order. Had the
        // server stored them one by one until it met the foreign id, the comparison with the
        // earlier list below would fail.
        QCOMPARE(f->call(QStringLiteral("category/reorder2"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), ServerFixture::json(mixed)}}, ann)
                     .ec,
                 404);
        QCOMPARE(categories(*f, ann, -1, 1), after);
        // An id given twice makes the order itself invalid. Since 1 is not one of Ann's large
        // generated ids either, the 400 in place of a 404 shows that repeats are refused ahead of
        // the ownership check.
        QCOMPARE(f->call(QStringLiteral("category/reorder2"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QStringLiteral("[1,1]")}}, ann)
                     .ec,
                 400);
    }

    // The counts are relative to the user who asks: count is that user's own bills in the
    // category, other those of the remaining members. The same three bills therefore give mirrored
    // answers to Ann and Bob.
    void deleteCheckCountsOwnAndOtherMembersBills()
    {
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, book, bob));
        const qint64 pets = idOf(ann, QStringLiteral("宠物"), 0, book);
        // After the fixture come the bill's id, its owner, its book and its category. Bills 1 and
        // 2 are Ann's and bill 3 is Bob's.
        insertBill(*f, 1, ann.id, book, pets, 10, 1000);
        insertBill(*f, 2, ann.id, book, pets, 20, 1000);
        insertBill(*f, 3, bob.id, book, pets, 30, 1000);
        const TestReply asAnn =
            f->call(QStringLiteral("category/deletecheckv2"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QString::number(pets)}}, ann);
        // Compares the whole object, so an additional field in the reply would fail the test too.
        QCOMPARE(asAnn.data, (QJsonObject{{QStringLiteral("count"), 2}, {QStringLiteral("other"), 1}}));
        const TestReply asBob =
            f->call(QStringLiteral("category/deletecheckv2"),
                    {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(pets)}}, bob);
        QCOMPARE(asBob.data, (QJsonObject{{QStringLiteral("count"), 1}, {QStringLiteral("other"), 2}}));
    }

    // A bill of Ann's that names a category of Bob's (stored before uploads were held to their
    // book's categories) is nothing to that category: its name does not show to Ann, and Bob's
    // deletion neither counts nor rewrites her bill.
    void billsOfOtherBooksAreOutsideACategory()
    {
        // The category is in Bob's own book and the bill in Ann's, yet both books have the number
        // -1. Matching on the book number alone would tie the two together, so the owner has to
        // count as well.
        const qint64 pets = idOf(bob, QStringLiteral("宠物"));
        insertBill(*f, 1, ann.id, -1, pets, 10, 1000);
        // Asks a bill route as Ann and returns just the list, so the checks below show what she
        // gets to see.
        const auto annSees = [&](const QString &route, const ServerFixture::Fields &more) {
            ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id}};
            fields += more;
            return f->call(route, fields, ann).data.value(QStringLiteral("list")).toArray();
        };
        const QJsonArray month = annSees(QStringLiteral("bill/listbydayv2"), {});
        QCOMPARE(month.size(), 1);
        // The key must be present and null. A missing key would read as undefined, which is not
        // equal to null.
        QCOMPARE(month.at(0).toObject().value(QStringLiteral("category")), QJsonValue(QJsonValue::Null));
        // The search covers category names, so a hit here would reveal that Bob's category is
        // called 宠物.
        QCOMPARE(annSees(QStringLiteral("bill/listbysearchv2"), {{QStringLiteral("keyword"), QStringLiteral("宠物")}})
                     .size(),
                 0);

        const TestReply check =
            f->call(QStringLiteral("category/deletecheckv2"),
                    {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(pets)}}, bob);
        // Ann's bill is not counted under other either, as she is no member of Bob's book.
        QCOMPARE(check.data, (QJsonObject{{QStringLiteral("count"), 0}, {QStringLiteral("other"), 0}}));
        // Added only after the check above, so that the counts there are 0. It gives the deletion
        // one bill that really has to move.
        insertBill(*f, 2, bob.id, -1, pets, 20, 1000);
        const qint64 travel = idOf(bob, QStringLiteral("旅行"));
        const TestReply removed = f->call(QStringLiteral("category/deletev2"),
                                          {{QStringLiteral("uid"), bob.id},
                                           {QStringLiteral("did"), QString::number(pets)},
                                           {QStringLiteral("newcateid"), QString::number(travel)}},
                                          bob);
        QCOMPARE(removed.ec, 200);
        // Ann's bill keeps the id it was stored with even though that category has been deleted,
        // while Bob's bill follows to the new one.
        QCOMPARE(f->db().value(QStringLiteral("SELECT cateid FROM bills WHERE id=1")).toLongLong(), pets);
        QCOMPARE(f->db().value(QStringLiteral("SELECT cateid FROM bills WHERE id=2")).toLongLong(), travel);
    }

    // Each row is one deletion by Ann in the book she shares with Bob, where two of the bills are
    // hers and one is his. The message is compared word for word, so a changed text on the server
    // has to be changed here too.
    void deleting_data()
    {
        QTest::addColumn<QString>("category"); // in the shared book
        QTest::addColumn<QString>("target");   // "", "same book", "own book"
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QTest::addColumn<QString>("bills"); // where the three bills end: "same", "moved", "own moved"
        QTest::newRow("bills need a new category") << "宠物"
                                                   << "" << 400 << "请选择一个新的分类来存放账单"
                                                   << "same";
        QTest::newRow("into a category of the book") << "宠物"
                                                     << "same book" << 200 << ""
                                                     << "moved";
        // The target is in Ann's own book, where Bob's bill cannot follow. The whole deletion is
        // refused, so Ann's two bills stay where they are as well.
        QTest::newRow("others' bills cannot leave the book")
            << "宠物"
            << "own book" << 409 << "除非让他人先将分类下的账单迁移，否则不能删除此分类"
            << "same";
        // The target is valid in this row and the next, so the refusal can only come from the
        // category to be deleted.
        QTest::newRow("built-in") << "其他"
                                  << "same book" << 400 << "抱歉，这是默认分类，不能删除"
                                  << "same";
        QTest::newRow("a parent with children") << "餐饮"
                                                << "same book" << 400 << "此分类下有二级分类，所以不能直接删除"
                                                << "same";
    }
    void deleting()
    {
        QFETCH(QString, category);
        QFETCH(QString, target);
        QFETCH(int, ec);
        QFETCH(QString, em);
        QFETCH(QString, bills);
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, book, bob));
        // A shared book has a tree of its own, so the book number is needed here; without it the
        // lookup would find Ann's private category of the same name.
        const qint64 doomed = idOf(ann, category, 0, book);
        insertBill(*f, 1, ann.id, book, doomed, 10, 1000);
        insertBill(*f, 2, bob.id, book, doomed, 20, 1000);
        insertBill(*f, 3, ann.id, book, doomed, 5, 1000);
        // 旅行 exists in both trees under different ids, and the book passed along decides which one
        // is meant. 0 stands for no target, and then newcateid is not sent at all.
        const qint64 newId = target == u"same book"  ? idOf(ann, QStringLiteral("旅行"), 0, book)
                             : target == u"own book" ? idOf(ann, QStringLiteral("旅行"))
                                                     : 0;
        ServerFixture::Fields fields{{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QString::number(doomed)}};
        if (newId)
            fields.append({QStringLiteral("newcateid"), QString::number(newId)});
        const TestReply reply = f->call(QStringLiteral("category/deletev2"), fields, ann);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(reply.em, em);
        // The category must be gone after a 200 and still be there after any other code.
        QCOMPARE(f->db().exists(QStringLiteral("SELECT 1 FROM categories WHERE id=?"), {doomed}), ec != 200);
        // Bills move together or not at all: in the accepted row Bob's bill changes its category
        // along with Ann's two. The book must stay the same in every row.
        const QList<QJsonObject> rows = f->db().rows(QStringLiteral("SELECT cateid, bookid FROM bills ORDER BY id"));
        for (const QJsonObject &row : rows) {
            QCOMPARE(row.value(QStringLiteral("cateid")).toInteger(), bills == u"same" ? doomed : newId);
            QCOMPARE(row.value(QStringLiteral("bookid")).toInteger(), book);
        }
    }

    // Sends the same kinds of request before and after Bob joins. As an outsider he gets 403 for
    // reading and for saving; as a member he may do both.
    void aBookOfOthersIsClosed()
    {
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        const TestReply reply =
            f->call(QStringLiteral("category/listv2"),
                    {{QStringLiteral("uid"), bob.id}, {QStringLiteral("bookid"), QString::number(book)}}, bob);
        QCOMPARE(reply.ec, 403);
        const int before = categoryCount();
        QCOMPARE(submit({{QStringLiteral("v"), QStringLiteral("偷偷")},
                         {QStringLiteral("t"), QStringLiteral("0")},
                         {QStringLiteral("bookid"), QString::number(book)}},
                        bob)
                     .ec,
                 403);
        QCOMPARE(categoryCount(), before);
        // After joining, a member reads and changes the book's categories.
        QVERIFY(join(*f, ann, book, bob));
        // Twelve is the untouched spending side of the book's tree, which confirms once more that
        // Bob's refused save left nothing behind.
        QCOMPARE(categories(*f, bob, book, 0).size(), 12);
        QCOMPARE(submit({{QStringLiteral("v"), QStringLiteral("共同")},
                         {QStringLiteral("t"), QStringLiteral("0")},
                         {QStringLiteral("bookid"), QString::number(book)}},
                        bob)
                     .ec,
                 200);
        // Ann sees Bob's addition (12 + 1 = 13) because the tree belongs to the book and not to
        // the member who changed it.
        QCOMPARE(categories(*f, ann, book, 0).size(), 13);
    }

    // The catalogue is one flat list in which a group's heading comes directly before its icons.
    // It is read without a login.
    void iconCatalogueListsGroupsAndIcons()
    {
        const TestReply reply = f->call(QStringLiteral("category/iconlist"), {});
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        // Comparing the whole object shows that a heading has a group and nothing else, which is
        // how it differs from an icon entry.
        QCOMPARE(list.at(0).toObject(), (QJsonObject{{QStringLiteral("group"), QStringLiteral("餐饮")}}));
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("餐饮"));
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("icon")).toString(),
                 f->server().baseUrl() + QStringLiteral("static/category/food.svg"));
    }
};

// Runs with a QCoreApplication, so there is an event loop but no need for a display. The moc file
// has to be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstServerCategories)
#include "tst_server_categories.moc"
