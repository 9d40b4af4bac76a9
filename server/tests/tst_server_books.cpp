// book/*, settings/headimages, data/clearbook: books, members, invitation codes and the access rule.

#include "server_data_helpers.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace TestData;

// Two users play all the parts: Ann owns the books, and Bob is an outsider until he joins through
// an invitation code or the join helper. The tests call the routes as one of them, then check the
// reply together with what both still see in book/list and with the rows in the database. Bills
// are inserted directly, so their owner, book and time are known exactly. Each test starts with a
// new server and two newly registered users.
class TstServerBooks : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;

    // Filter 1 gives the visible books, 0 the hidden ones, and the default -1 both. A refused call
    // yields an empty array, so a comparison of names fails instead of passing unnoticed.
    QJsonArray books(const TestUser &user, int filter = -1)
    {
        return f
            ->call(QStringLiteral("book/list"),
                   {{QStringLiteral("uid"), user.id}, {QStringLiteral("t"), QString::number(filter)}}, user)
            .data.value(QStringLiteral("list"))
            .toArray();
    }
    // The caller is both the uid and the session. Routes that take the book in v instead of
    // bookid, such as book/copy, cannot go through here.
    TestReply bookCall(const QString &route, const TestUser &as, qint64 bookid, const ServerFixture::Fields &extra = {})
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id},
                                     {QStringLiteral("bookid"), QString::number(bookid)}};
        fields += extra;
        return f->call(route, fields, as);
    }
    // The order of the list is kept, so comparing the result checks the sorting as well as the
    // content.
    static QStringList names(const QJsonArray &list)
    {
        QStringList out;
        for (const QJsonValue &v : list)
            out << v.toObject().value(QStringLiteral("name")).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    void aNewUserHasTheDefaultBook()
    {
        const QJsonArray list = books(ann);
        QCOMPARE(list.size(), 1);
        const QJsonObject book = list.at(0).toObject();
        // The default book has the fixed id -1 for its user, and some routes refuse that id, as
        // the hiding and deleting tests show.
        QCOMPARE(book.value(QStringLiteral("bookid")).toInt(), -1);
        QCOMPARE(book.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(book.value(QStringLiteral("name")).toString(), QStringLiteral("默认账本"));
        QCOMPARE(book.value(QStringLiteral("visible")).toInt(), 1);
        QCOMPARE(book.value(QStringLiteral("membercount")).toInt(), 1);
        QCOMPARE(book.value(QStringLiteral("typename")).toString(), QStringLiteral("日常账本"));
        // config is a string holding the text null, while memberid below is a real JSON null. The
        // key has to be present for that check: a missing key reads as undefined, for which
        // isNull() is false.
        QCOMPARE(book.value(QStringLiteral("config")).toString(), QStringLiteral("null"));
        QVERIFY(book.value(QStringLiteral("memberid")).isNull());
    }

    void creatingEditingAndHiding()
    {
        const QString cover = f->server().baseUrl() + QStringLiteral("static/covers/cover_sea.svg");
        // There is no bookid in the form, so the server creates a book. The spaces around the name
        // are there to be trimmed.
        const TestReply created = f->call(
            QStringLiteral("book/submit"),
            {{QStringLiteral("uid"), ann.id},
             {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("name"), QStringLiteral(" 旅行 ")},
                                                                   {QStringLiteral("cover"), cover},
                                                                   {QStringLiteral("type"), 2},
                                                                   {QStringLiteral("range"), QStringLiteral("m10")}})}},
            ann);
        QCOMPARE(created.ec, 200);
        const QJsonObject book = created.data.value(QStringLiteral("v")).toObject();
        // The id is beyond the range of int and also above 2^53, where a double starts to lose
        // whole numbers, so it has to be read with toInteger().
        const qint64 id = book.value(QStringLiteral("bookid")).toInteger();
        QVERIFY(id > 100000000000000000LL);
        QCOMPARE(book.value(QStringLiteral("name")).toString(), QStringLiteral("旅行"));
        QCOMPARE(book.value(QStringLiteral("cover")).toString(), cover);
        QCOMPARE(book.value(QStringLiteral("typename")).toString(), QStringLiteral("旅行账本"));
        // The range travels as a field of its own in the form but comes back wrapped as JSON text
        // inside config.
        QCOMPARE(book.value(QStringLiteral("config")).toString(), QStringLiteral(R"({"range":"m10"})"));
        // The travel tree came with it.
        QCOMPARE(names(categories(*f, ann, id, 0)), (QStringList{"交通", "住宿", "餐饮", "门票", "购物", "其他"}));

        // The bookid turns the same route into an edit. The form leaves out range, and config
        // falls back to null, so an edit replaces the old setting instead of keeping it.
        const TestReply edited = f->call(
            QStringLiteral("book/submit"),
            {{QStringLiteral("uid"), ann.id},
             {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("name"), QStringLiteral("东京")},
                                                                   {QStringLiteral("cover"), QStringLiteral("-")},
                                                                   {QStringLiteral("bookid"), id}})}},
            ann);
        QCOMPARE(edited.ec, 200);
        QCOMPARE(edited.data.value(QStringLiteral("v")).toObject().value(QStringLiteral("config")).toString(),
                 QStringLiteral("null"));
        QCOMPARE(names(books(ann, 1)), (QStringList{"默认账本", "东京"}));

        // The call names no target state; the book simply moves from the list for filter 1 to the
        // one for filter 0.
        QCOMPARE(bookCall(QStringLiteral("book/visible"), ann, id).ec, 200);
        QCOMPARE(names(books(ann, 1)), QStringList{"默认账本"});
        QCOMPARE(names(books(ann, 0)), QStringList{"东京"});
        QCOMPARE(bookCall(QStringLiteral("book/visible"), ann, -1).em, QStringLiteral("默认账本不支持隐藏"));
    }

    void badBookFormsStoreNothing_data()
    {
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("em");
        // Two spaces count as no name, because the name is trimmed before it is checked.
        QTest::newRow("no name") << R"({"name":"  ","cover":"-"})"
                                 << "请输入账本名称";
        QTest::newRow("unknown type") << R"({"name":"a","cover":"-","type":99})"
                                      << "账本类型无效";
        QTest::newRow("bad range") << R"({"name":"a","cover":"-","range":"m40"})"
                                   << "账本周期设置无效";
        // A cover is either - or an address the server accepts; a file path must not get into the
        // book.
        QTest::newRow("cover not an address") << R"({"name":"a","cover":"file:///etc/passwd"})"
                                              << "封面地址无效";
        // Reading this text with toInteger() would quietly give 0, so the server has to check the
        // field's type and content itself.
        QTest::newRow("id as text of letters") << R"({"name":"a","cover":"-","bookid":"abc"})"
                                               << "字段 bookid 的值无效";
    }
    void badBookFormsStoreNothing()
    {
        QFETCH(QString, v);
        QFETCH(QString, em);
        // Without this call the default book might first appear during the submit, and the count
        // would then grow although the form was refused.
        books(ann); // the default book exists
        const int before = f->db().value(QStringLiteral("SELECT COUNT(*) FROM books")).toInt();
        const TestReply reply =
            f->call(QStringLiteral("book/submit"), {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), v}}, ann);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(reply.em, em);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM books")).toInt(), before);
    }

    void sharingThroughAnInvitationCode()
    {
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"));
        const TestReply code = bookCall(QStringLiteral("book/invitecode"), ann, id);
        QCOMPARE(code.ec, 200);
        // The code is kept as text, which is also how the other routes take it in v.
        const QString text = code.data.value(QStringLiteral("v")).toString();
        // Sixteen digits, never starting with 0: too many to guess within the code's five minutes.
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{15}$")).match(text).hasMatch(), qPrintable(text));

        // Looking a code up does not use it up: the same text is sent to book/addbycode
        // afterwards.
        const TestReply info = f->call(QStringLiteral("book/infobycode"),
                                       {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), text}}, bob);
        QCOMPARE(info.ec, 200);
        QCOMPARE(info.data.value(QStringLiteral("v")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("家庭"));
        QCOMPARE(names(books(bob)), QStringList{"默认账本"}); // looking is not joining

        const TestReply joined = f->call(QStringLiteral("book/addbycode"),
                                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), text}}, bob);
        QCOMPARE(joined.ec, 200);
        const QJsonObject shared = joined.data.value(QStringLiteral("v")).toObject();
        // For a shared book memberid is the user who asks and userid stays the owner. In one's own
        // default book memberid is null.
        QCOMPARE(shared.value(QStringLiteral("memberid")).toString(), bob.id);
        QCOMPARE(shared.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(shared.value(QStringLiteral("membercount")).toInt(), 2);
        QCOMPARE(shared.value(QStringLiteral("members")).toArray().size(), 2);
        QCOMPARE(names(books(bob)), (QStringList{"默认账本", "家庭"}));
        // The code is still alive, so the second attempt fails because Bob is already a member:
        // 409, and not the 404 of an unknown code.
        QCOMPARE(f->call(QStringLiteral("book/addbycode"),
                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), text}}, bob)
                     .ec,
                 409);

        // Bob asks here, not Ann, as a plain member may read the list too.
        const QJsonArray members =
            bookCall(QStringLiteral("book/members"), bob, id).data.value(QStringLiteral("list")).toArray();
        QCOMPARE(members.size(), 2);
        QCOMPARE(members.at(0).toObject().value(QStringLiteral("id")).toString(), ann.id); // the owner first
        QCOMPARE(members.at(1).toObject().value(QStringLiteral("id")).toString(), bob.id);
        QCOMPARE(members.at(1).toObject().value(QStringLiteral("bookid")).toInteger(), id);

        // A code lives five minutes.
        const QString second =
            bookCall(QStringLiteral("book/invitecode"), ann, id).data.value(QStringLiteral("v")).toString();
        // This is 301000 ms, one second past the five minutes. Only the context's clock moves, so
        // the test does not wait.
        f->context().shiftClock(5 * 60 * 1000 + 1000);
        const TestReply late = f->call(QStringLiteral("book/infobycode"),
                                       {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), second}}, bob);
        QCOMPARE(late.ec, 404);
        QCOMPARE(late.em, QStringLiteral("邀请码无效或已过期"));
    }

    void membersQuitAndOwnersRemove_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("ec");
        QTest::newRow("member quits") << "bob"
                                      << "bob" << 200;
        QTest::newRow("owner removes a member") << "ann"
                                                << "bob" << 200;
        // An owner who left would leave the book without one, so this is refused in the same way
        // as a member removing the owner.
        QTest::newRow("owner cannot quit") << "ann"
                                           << "ann" << 400;
        QTest::newRow("member cannot remove the owner") << "bob"
                                                        << "ann" << 400;
    }
    void membersQuitAndOwnersRemove()
    {
        QFETCH(QString, actor);
        QFETCH(QString, removed);
        QFETCH(int, ec);
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, id, bob));
        const TestUser &as = actor == u"ann" ? ann : bob;
        const TestUser &who = removed == u"ann" ? ann : bob;
        // The actor is the uid and the session, while v names the person to remove. Quitting is
        // the case where both are the same.
        QCOMPARE(bookCall(QStringLiteral("book/quit"), as, id, {{QStringLiteral("v"), who.id}}).ec, ec);
        // Bob's list settles all four rows: with 200 he has lost the book, and after a refusal he
        // must still have it, even where Ann was the one to be removed.
        QCOMPARE(names(books(bob)).contains(QStringLiteral("家庭")), ec != 200);
    }

    // The rows pair a route with Bob's standing. Membership opens book/members, but hiding,
    // inviting, deleting and clearing stay with the owner, so a member gets the same 403 as an
    // outsider.
    void onlyTheOwnerChangesAndNoOutsiderReads_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("member"); // Bob joined the book
        QTest::addColumn<int>("ec");
        QTest::newRow("members, outsider") << "book/members" << false << 403;
        QTest::newRow("hide, outsider") << "book/visible" << false << 403;
        QTest::newRow("hide, member") << "book/visible" << true << 403;
        QTest::newRow("invite, member") << "book/invitecode" << true << 403;
        QTest::newRow("delete, member") << "book/delete" << true << 403;
        QTest::newRow("clear, member") << "data/clearbook" << true << 403;
        QTest::newRow("delete, outsider") << "book/delete" << false << 403;
    }
    void onlyTheOwnerChangesAndNoOutsiderReads()
    {
        QFETCH(QString, route);
        QFETCH(bool, member);
        QFETCH(int, ec);
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"));
        if (member)
            QVERIFY(join(*f, ann, id, bob));
        // The bill at 1000 lies inside the period 0 to 2000 sent below, so a clearing that wrongly
        // went through would be noticed.
        insertBill(*f, 1, ann.id, id, 0, 10, 1000);
        // The period is sent to each route so that one call serves the whole table; data/clearbook
        // is the route that is tested with it elsewhere.
        const TestReply reply =
            bookCall(route, bob, id,
                     {{QStringLiteral("start"), QStringLiteral("0")}, {QStringLiteral("end"), QStringLiteral("2000")}});
        QCOMPARE(reply.ec, ec);
        // A 403 could still come after a change, so the effects are checked one by one: the book
        // is not deleted, not hidden, and its bill is not cleared. Index 1 is the shared book,
        // since the default book comes first.
        QCOMPARE(names(books(ann)), (QStringList{"默认账本", "家庭"}));
        QCOMPARE(books(ann).at(1).toObject().value(QStringLiteral("visible")).toInt(), 1);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0")).toInt(), 1);
    }

    void clearingRemovesTheOwnersBillsOfThePeriod()
    {
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, id, bob));
        // The bills sit on both sides of each limit of the period 1000 to 1999. Both limits belong
        // to it, so 1000 and 1999 go while 999 and 2000 stay.
        insertBill(*f, 1, ann.id, id, 0, 10, 999);  // before
        insertBill(*f, 2, ann.id, id, 0, 10, 1000); // first second
        insertBill(*f, 3, ann.id, id, 0, 10, 1999); // last second
        insertBill(*f, 4, ann.id, id, 0, 10, 2000); // after
        insertBill(*f, 5, bob.id, id, 0, 10, 1500); // another member's
        insertBill(*f, 6, ann.id, -1, 0, 10, 1500); // another book
        QCOMPARE(bookCall(QStringLiteral("data/clearbook"), ann, id,
                          {{QStringLiteral("start"), QStringLiteral("1000")},
                           {QStringLiteral("end"), QStringLiteral("1999")}})
                     .ec,
                 200);
        QList<qint64> left;
        for (const QJsonObject &row : f->db().rows(QStringLiteral("SELECT id FROM bills WHERE deleted=0 ORDER BY id")))
            left << row.value(QStringLiteral("id")).toInteger();
        // Bills 2 and 3 are gone. Bill 5 is inside the period but belongs to Bob, whose entries
        // the owner's clearing leaves alone, and bill 6 is in the default book.
        QCOMPARE(left, (QList<qint64>{1, 4, 5, 6}));
    }

    void deletingABookRemovesItForEveryMember()
    {
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(join(*f, ann, id, bob));
        insertBill(*f, 1, bob.id, id, 0, 10, 1000);
        QCOMPARE(bookCall(QStringLiteral("book/delete"), ann, -1).em, QStringLiteral("暂不支持删除默认账本"));
        QCOMPARE(bookCall(QStringLiteral("book/delete"), ann, id).ec, 200);
        QCOMPARE(names(books(bob)), QStringList{"默认账本"});
        // Categories are removed as rows, whereas the bill below stays in the table and is only
        // marked as deleted, although Bob entered it.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM categories WHERE bookid=?"), {id}).toInt(), 0);
        QCOMPARE(f->db().value(QStringLiteral("SELECT deleted FROM bills WHERE id=1")).toInt(), 1);
        // Even the former owner gets 404 and not 403, because the book no longer exists for
        // anyone.
        QCOMPARE(bookCall(QStringLiteral("book/members"), ann, id).ec, 404);
    }

    void copyingTakesTheCategoriesNotTheBills()
    {
        const qint64 id = newBook(*f, ann, QStringLiteral("家庭"), 3);
        insertBill(*f, 1, ann.id, id, 0, 10, 1000);
        // This route expects the id of the source book in v.
        const TestReply copy =
            f->call(QStringLiteral("book/copy"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QString::number(id)}}, ann);
        QCOMPARE(copy.ec, 200);
        const QJsonObject book = copy.data.value(QStringLiteral("v")).toObject();
        QCOMPARE(book.value(QStringLiteral("name")).toString(), QStringLiteral("家庭副本"));
        const qint64 copyId = book.value(QStringLiteral("bookid")).toInteger();
        // Comparing the names in order shows that the copy keeps the sorting of the categories
        // too.
        QCOMPARE(names(categories(*f, ann, copyId, 0)), names(categories(*f, ann, id, 0)));
        // The query does not filter on deleted, so not even bills marked as deleted may have been
        // copied.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bookid=?"), {copyId}).toInt(), 0);
        // Bob never joined, and a copy would show him the book's categories, so copying needs
        // access to the source.
        QCOMPARE(f->call(QStringLiteral("book/copy"),
                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), QString::number(id)}}, bob)
                     .ec,
                 403);
    }

    void catalogues()
    {
        // Both catalogues are asked for without a user, so they have to answer before anyone has
        // logged in.
        const QJsonArray types =
            f->call(QStringLiteral("book/typeList"), {}).data.value(QStringLiteral("list")).toArray();
        QCOMPARE(types.size(), 4);
        // The whole object is compared, so an added or renamed field fails the test as well as a
        // changed text.
        QCOMPARE(types.at(0).toObject(), (QJsonObject{{QStringLiteral("type"), 1},
                                                      {QStringLiteral("name"), QStringLiteral("日常账本")},
                                                      {QStringLiteral("desc"), QStringLiteral("记录日常生活的收支")}}));
        const QJsonArray covers =
            f->call(QStringLiteral("settings/headimages"), {}).data.value(QStringLiteral("list")).toArray();
        QCOMPARE(covers.size(), 4);
        // The covers are full addresses. Only the path is handed to dispatch, and each one has to
        // lead to a file that the server really delivers.
        for (const QJsonValue &cover : covers)
            QCOMPARE(f->server().dispatch({"GET", QUrl(cover.toString()).path(), {}, QByteArray()}).status, 200);
    }
};

QTEST_GUILESS_MAIN(TstServerBooks)
#include "tst_server_books.moc"
