// usercard/*: the card notebook: saving and editing, the list's order, reordering, deleting, bad
// input and the access rule.

#include "server_fixture.h"

#include <QJsonArray>
#include <QTest>

namespace {
// Default arguments are JSON null, so a card built without owner and remark still carries both
// keys. Tests that need a bad or edited card replace single keys in the result.
QJsonObject card(const QString &bank, const QString &number, int type = 0, const QJsonValue &owner = QJsonValue(),
                 const QJsonValue &remark = QJsonValue())
{
    // The nine keys the client sends, a new card's id, user and time absent (null).
    return {{QStringLiteral("id"), QJsonValue()}, {QStringLiteral("userid"), QJsonValue()},
            {QStringLiteral("type"), type},       {QStringLiteral("cardno"), number},
            {QStringLiteral("bank"), bank},       {QStringLiteral("owner"), owner},
            {QStringLiteral("remark"), remark},   {QStringLiteral("createtime"), QJsonValue()},
            {QStringLiteral("sort"), 0}};
}

// Reduces a card list to its bank names, so that one comparison checks both content and order. A
// card without a bank gives an empty string rather than being skipped, which keeps the length
// honest.
QStringList banksOf(const QJsonArray &list)
{
    QStringList out;
    for (const QJsonValue &value : list)
        out << value.toObject().value(QStringLiteral("bank")).toString();
    return out;
}
} // namespace

// The tests reach the cards through the `usercard` calls wrapped below and tell cards apart by
// their bank names. Most store cards with `add`, act on them with `submit`, `reorder` or `remove`,
// then read back through `list`; `storedCards` looks past the calls into the table. Replies are
// compared as whole objects where nothing may have changed.
class TstServerCards : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Ann owns the cards under test. Bob serves as the other signed-in user in the access test.
    TestUser ann;
    TestUser bob;

    // One call both creates and edits: a card with a null `id` is stored as new, one that carries
    // an `id` changes the stored card of that id.
    TestReply submit(const TestUser &as, const QJsonObject &value)
    {
        return f->call(QStringLiteral("usercard/submit"),
                       {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(value)}}, as);
    }
    // Stores a card with a fixed valid number and returns it as the server saved it, with its id
    // and time, ready to be edited or compared later.
    QJsonObject add(const TestUser &as, const QString &bank, int type = 0)
    {
        const TestReply reply = submit(as, card(bank, QStringLiteral("6222000011112222"), type));
        // On failure `QCOMPARE` leaves its function with a plain `return`, which is not allowed in
        // one that returns a value, hence the lambda. A failure is recorded, but `add` itself
        // carries on and still returns the reply's data.
        [&] { QCOMPARE(reply.ec, 200); }();
        return reply.data;
    }
    // Does not check `ec`: a reply without a `list` simply reads as an empty array, so tests of
    // refusals make the call themselves.
    QJsonArray list(const TestUser &as)
    {
        return f->call(QStringLiteral("usercard/mycards"), {{QStringLiteral("uid"), as.id}}, as)
            .data.value(QStringLiteral("list"))
            .toArray();
    }
    // `ids` is the wanted order from first to last; a card's position, counted from 0, becomes its
    // `sort`.
    TestReply reorder(const TestUser &as, const QJsonArray &ids)
    {
        return f->call(QStringLiteral("usercard/reorder"),
                       {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(ids)}}, as);
    }
    TestReply remove(const TestUser &as, qint64 id)
    {
        return f->call(QStringLiteral("usercard/delete"),
                       {{QStringLiteral("uid"), as.id}, {QStringLiteral("did"), QString::number(id)}}, as);
    }
    // Counts the cards of all users directly in the table, so it also sees a card that `mycards`
    // would not list.
    int storedCards() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM user_cards")).toInt(); }

private Q_SLOTS:
    // Runs before each data row too, so the rows of `badCardsStoreNothing` can expect a table with
    // no cards at all.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    void aNewCardIsStoredAndListed()
    {
        // Taken from the fixture's clock, not the system's, because `shiftClock` can move the two
        // apart.
        const qint64 before = f->context().nowSec();
        // The blanks are deliberate: those around the bank name are trimmed, and those inside the
        // number are removed, which leaves the 16 digits expected below.
        const TestReply reply = submit(ann, card(QStringLiteral(" 招商银行 "), QStringLiteral("6222 0000 1111 2222"), 1,
                                                 QStringLiteral("安"), QStringLiteral("工资卡")));
        QCOMPARE(reply.ec, 200);
        const QJsonObject saved = reply.data;
        QVERIFY(saved.value(QStringLiteral("id")).toInteger() > 100000000000000000LL);
        QCOMPARE(saved.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(saved.value(QStringLiteral("type")).toInt(), 1);
        QCOMPARE(saved.value(QStringLiteral("bank")).toString(), QStringLiteral("招商银行"));
        QCOMPARE(saved.value(QStringLiteral("cardno")).toString(), QStringLiteral("6222000011112222"));
        QCOMPARE(saved.value(QStringLiteral("owner")).toString(), QStringLiteral("安"));
        QCOMPARE(saved.value(QStringLiteral("remark")).toString(), QStringLiteral("工资卡"));
        // The server's clock at the call: a slow store may cross a second meanwhile.
        const qint64 created = saved.value(QStringLiteral("createtime")).toInteger();
        QVERIFY2(created >= before && created <= f->context().nowSec(), qPrintable(QString::number(created)));
        QCOMPARE(saved.value(QStringLiteral("sort")).toInt(), 0);
        QCOMPARE(saved.keys().size(), 9);

        const QJsonArray cards = list(ann);
        QCOMPARE(cards.size(), 1);
        // The list must give exactly the object that `submit` returned. Other tests rely on this
        // when they compare a listed card with the one from `add`.
        QCOMPARE(cards.at(0).toObject(), saved);
        // Without holder and remark both read as null.
        const QJsonObject bare = add(ann, QStringLiteral("中信银行"));
        QVERIFY(bare.value(QStringLiteral("owner")).isNull());
        QVERIFY(bare.value(QStringLiteral("remark")).isNull());
    }

    void anEditKeepsTheCardsTimeAndPlace()
    {
        const QJsonObject first = add(ann, QStringLiteral("甲"));
        const QJsonObject second = add(ann, QStringLiteral("乙"));
        // Puts the first card at place 1. The `sort` of 0 sent with the edit below is then really
        // out of date, and taking it over would show.
        QCOMPARE(reorder(ann, {second.value(QStringLiteral("id")), first.value(QStringLiteral("id"))}).ec, 200);

        // The copy keeps the `id`, which is what makes the next `submit` an edit instead of a
        // second card.
        QJsonObject edited = first;
        edited.insert(QStringLiteral("bank"), QStringLiteral("甲银行"));
        edited.insert(QStringLiteral("type"), 3);
        edited.insert(QStringLiteral("sort"), 0);       // the client's copy may lag behind
        edited.insert(QStringLiteral("createtime"), 5); // and is not the server's to take
        const TestReply reply = submit(ann, edited);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("id")), first.value(QStringLiteral("id")));
        QCOMPARE(reply.data.value(QStringLiteral("bank")).toString(), QStringLiteral("甲银行"));
        QCOMPARE(reply.data.value(QStringLiteral("type")).toInt(), 3);
        QCOMPARE(reply.data.value(QStringLiteral("sort")).toInt(), 1);
        QCOMPARE(reply.data.value(QStringLiteral("createtime")), first.value(QStringLiteral("createtime")));
        QCOMPARE(storedCards(), 2);
        QCOMPARE(banksOf(list(ann)), (QStringList{"乙", "甲银行"}));
    }

    // New cards all start with `sort` 0, so until the first reorder the creation time alone
    // decides and the newest comes first.
    void theListIsInOrderThenNewestFirst()
    {
        const QJsonObject a = add(ann, QStringLiteral("甲"));
        // `createtime` counts whole seconds, and cards added in quick succession could share one.
        // Moving the clock gives each card its own time and the list a definite order.
        f->context().shiftClock(2000);
        const QJsonObject b = add(ann, QStringLiteral("乙"));
        f->context().shiftClock(2000);
        const QJsonObject c = add(ann, QStringLiteral("丙"));
        QCOMPARE(banksOf(list(ann)), (QStringList{"丙", "乙", "甲"}));

        // The order 甲, 丙, 乙 is neither newest first nor oldest first, so it can only come from the
        // stored places.
        QCOMPARE(reorder(ann, {a.value(QStringLiteral("id")), c.value(QStringLiteral("id")),
                               b.value(QStringLiteral("id")).toInteger()})
                     .ec,
                 200);
        QCOMPARE(banksOf(list(ann)), (QStringList{"甲", "丙", "乙"}));
        QCOMPARE(f->db().value(QStringLiteral("SELECT sort FROM user_cards WHERE bank='乙'")).toInt(), 2);
    }

    // Each row spoils one field of an otherwise good card. The length rows are one character past
    // the limit, such as 21 for a limit of 20. An empty `message` means that only the code is
    // checked.
    void badCardsStoreNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << "bank" << QJsonValue(QStringLiteral("  ")) << "名称不能为空";
        QTest::newRow("name of 21") << "bank" << QJsonValue(QString(21, u'银')) << "名称不能超过20个字符";
        QTest::newRow("no number") << "cardno" << QJsonValue() << "卡号不能为空";
        QTest::newRow("number of 31") << "cardno" << QJsonValue(QString(31, u'1')) << "卡号不能超过30个字符";
        QTest::newRow("holder of 21") << "owner" << QJsonValue(QString(21, u'人')) << "持卡人不能超过20个字符";
        QTest::newRow("remark of 101") << "remark" << QJsonValue(QString(101, u'注')) << "备注不能超过100个字符";
        // Other tests store cards of type 0, 1 and 3, so 4 and -1 lie just outside the values
        // known to be accepted.
        QTest::newRow("unknown type") << "type" << QJsonValue(4) << "卡片类型无效";
        QTest::newRow("negative type") << "type" << QJsonValue(-1) << "卡片类型无效";
        QTest::newRow("number as a list") << "cardno" << QJsonValue(QJsonArray{1}) << QString();
    }
    void badCardsStoreNothing()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject value2 = card(QStringLiteral("招商银行"), QStringLiteral("6222"));
        // `insert` replaces the value of an existing key, so the card keeps its nine keys and
        // differs in this field alone.
        value2.insert(field, value);
        const TestReply reply = submit(ann, value2);
        QCOMPARE(reply.ec, 400);
        if (!message.isEmpty())
            QCOMPARE(reply.em, message);
        QCOMPARE(storedCards(), 0);
    }

    // Makes the call directly because `submit` can only send an object. `[1]` is valid JSON, so
    // parsing alone is not enough: the value has to be an object.
    void aFormThatIsNoCardIsRefused()
    {
        for (const QString &v : {QStringLiteral("not json"), QStringLiteral("[1]"), QString()}) {
            const TestReply reply = f->call(QStringLiteral("usercard/submit"),
                                            {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), v}}, ann);
            QCOMPARE(reply.ec, 400);
        }
        QCOMPARE(storedCards(), 0);
    }

    void deletingACard()
    {
        const QJsonObject kept = add(ann, QStringLiteral("甲"));
        const QJsonObject gone = add(ann, QStringLiteral("乙"));
        const TestReply reply = remove(ann, gone.value(QStringLiteral("id")).toInteger());
        QCOMPARE(reply.ec, 200);
        // The reply to a delete is the removed card in full, equal to what `add` returned.
        QCOMPARE(reply.data, gone);
        QCOMPARE(banksOf(list(ann)), QStringList{"甲"});
        // Deleting is not repeatable: the second call finds no such card and answers 404, and the
        // other card stays as it was.
        QCOMPARE(remove(ann, gone.value(QStringLiteral("id")).toInteger()).ec, 404);
        QCOMPARE(list(ann).at(0).toObject(), kept);
    }

    void aBadOrderChangesNothing_data()
    {
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<int>("ec");
        QTest::newRow("an id twice") << true << false << 400;
        QTest::newRow("an unknown id") << false << true << 404;
    }
    // The ids start with 甲, 乙, the reverse of the present list. If the server stored places before
    // it reached the bad id at the end, the list would come back turned round.
    void aBadOrderChangesNothing()
    {
        QFETCH(bool, twice);
        QFETCH(bool, unknown);
        QFETCH(int, ec);
        const QJsonObject a = add(ann, QStringLiteral("甲"));
        f->context().shiftClock(2000);
        const QJsonObject b = add(ann, QStringLiteral("乙"));
        QJsonArray ids{a.value(QStringLiteral("id")), b.value(QStringLiteral("id"))};
        if (twice)
            ids.append(a.value(QStringLiteral("id")));
        if (unknown)
            ids.append(123);
        QCOMPARE(reorder(ann, ids).ec, ec);
        QCOMPARE(banksOf(list(ann)), (QStringList{"乙", "甲"}));
        // A value that is no id at all is a malformed request (400), unlike a well-formed id that
        // matches no card (404).
        QCOMPARE(reorder(ann, {QStringLiteral("x")}).ec, 400);
    }

    // For a card of someone else bob gets the same 404 as for an id that does not exist, whether
    // he deletes, reorders or edits.
    void anotherUsersCardsAreOutOfReach()
    {
        QJsonObject own = add(ann, QStringLiteral("甲"));
        const qint64 id = own.value(QStringLiteral("id")).toInteger();
        // With a card of his own bob's list is not empty, so the check shows that it holds his
        // card and leaves out ann's.
        add(bob, QStringLiteral("乙"));

        QCOMPARE(banksOf(list(bob)), QStringList{"乙"});
        QCOMPARE(remove(bob, id).ec, 404);
        QCOMPARE(reorder(bob, {id}).ec, 404);
        // The card keeps ann's id and `userid` while the call runs under bob's `uid`; ownership is
        // decided by the caller, not by what the card says.
        QJsonObject taken = own;
        taken.insert(QStringLiteral("bank"), QStringLiteral("改"));
        QCOMPARE(submit(bob, taken).ec, 404);
        // Calls for another user's id are refused before they reach the cards.
        QCOMPARE(f->call(QStringLiteral("usercard/mycards"), {{QStringLiteral("uid"), ann.id}}, bob).ec, 403);
        // Without a session nothing is answered.
        QCOMPARE(f->call(QStringLiteral("usercard/mycards"), {{QStringLiteral("uid"), ann.id}}).ec, 8888);

        QCOMPARE(list(ann).size(), 1);
        // Comparing the whole object covers the bank name and the place, which bob's edit and
        // reorder tried to change.
        QCOMPARE(list(ann).at(0).toObject(), own);
    }
};

QTEST_GUILESS_MAIN(TstServerCards)
#include "tst_server_cards.moc"
