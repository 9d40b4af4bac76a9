// bill/refund2: a new refund and its changes (the links of both bills, the account balances,
// what the reply lists), bad input storing nothing, and the access rule with two users.

#include "server_data_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace TestData;

namespace {
// The id is fixed so that data rows can name the bill before init() has stored it.
constexpr qint64 kSpend = 101;
// The raw JSON in badInputStoresNothing_data() spells out 1741003600, which is this value plus the
// 3600 that value() adds. Change them together.
constexpr qint64 kTime = 1741000000;

// The extra column is stored as text, so it has to be parsed before its links can be compared. A
// null or unreadable text gives an empty object.
QJsonObject parsed(const QJsonValue &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}
} // namespace

// Each test starts from the same state, set up in init(): one spending of 100 by Ann, and her two
// accounts holding 500 and 200. Requests go through refund(), with a body built by value(), and
// the results are read from the reply as well as straight from the tables through row(), balance()
// and billCount().
class TstServerRefunds : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;
    // Ids the server hands out, so they are known only after init() and cannot appear in data
    // rows.
    qint64 cate = 0;
    qint64 cardA = 0;
    qint64 cardB = 0;

    // Creates the account through the API, as a client would, and returns the new id, or 0 if the
    // reply holds no account.
    qint64 newAsset(const TestUser &user, const QString &name, double money)
    {
        const TestReply reply =
            f->call(QStringLiteral("asset/submit"),
                    {{QStringLiteral("uid"), user.id},
                     {QStringLiteral("v"), ServerFixture::json(QJsonObject{{QStringLiteral("name"), name},
                                                                           {QStringLiteral("icon"), QString()},
                                                                           {QStringLiteral("money"), money},
                                                                           {QStringLiteral("incount"), 1},
                                                                           {QStringLiteral("type"), 1},
                                                                           {QStringLiteral("stype"), 11}})}},
                    user);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // A key of Ann's bill images, as her program makes them.
    QString imageKey() const { return ann.id + QStringLiteral("_0123456789abcdef0123456789abcdef"); }
    // Reads the stored amount, so a balance that is right only in a reply would not pass.
    double balance(qint64 asset)
    {
        return f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {asset}).toDouble();
    }
    // A bill that does not exist gives an empty object, whose values are undefined and not null.
    // The isNull() checks in the tests therefore fail on a missing bill instead of passing by
    // accident.
    QJsonObject row(qint64 id)
    {
        return f->db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}).value_or(QJsonObject());
    }
    int billCount() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(); }
    // Sends the request as the given user, with the same user's id in uid. The body decides what
    // happens: without a billid a refund is added to the source bill, with one that refund is
    // changed.
    TestReply refund(const TestUser &as, qint64 sourceId, const QJsonObject &v)
    {
        return f->call(QStringLiteral("bill/refund2"),
                       {{QStringLiteral("uid"), as.id},
                        {QStringLiteral("did"), QString::number(sourceId)},
                        {QStringLiteral("v"), ServerFixture::json(v)}},
                       as);
    }
    // Builds the smallest valid body. Entries in more are inserted last, so they replace defaults
    // of the same name, as the images list does in the first test.
    static QJsonObject value(double money, const QJsonObject &more = {})
    {
        QJsonObject v{{QStringLiteral("money"), money},
                      {QStringLiteral("time"), kTime + 3600},
                      {QStringLiteral("images"), QJsonValue()}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        return v;
    }
    // The id of the refund the reply lists second.
    static qint64 refundIdOf(const TestReply &reply)
    {
        return reply.data.value(QStringLiteral("list"))
            .toArray()
            .at(1)
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        cate = named(categories(*f, ann, -1, 0), QStringLiteral("其他")).value(QStringLiteral("id")).toInteger();
        // A category that was not found would give id 0, and the bills below would silently be
        // stored under it.
        QVERIFY(cate > 0);
        cardA = newAsset(ann, QStringLiteral("银行卡A"), 500);
        cardB = newAsset(ann, QStringLiteral("银行卡B"), 200);
        insertBill(*f, kSpend, ann.id, -1, cate, 100, kTime);
    }
    void cleanup() { f.reset(); }

    void aNewRefundLinksBothBillsAndPaysTheAccount()
    {
        const TestReply reply = refund(ann, kSpend,
                                       value(30, {{QStringLiteral("remark"), QStringLiteral("退货")},
                                                  {QStringLiteral("assetid"), cardA},
                                                  {QStringLiteral("images"), QJsonArray{imageKey()}}}));
        QCOMPARE(reply.ec, 200);
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject source = list.at(0).toObject();
        const QJsonObject refunded = list.at(1).toObject();
        const qint64 id = refunded.value(QStringLiteral("id")).toInteger();
        // The id has at least 18 digits, more than a double can hold exactly, which is why ids are
        // read with toInteger() here.
        QVERIFY(id > 100000000000000000LL);
        QCOMPARE(source.value(QStringLiteral("id")).toInteger(), kSpend);
        // The source bill maps refund ids to amounts. JSON keys are text, so the id is written as
        // a string while the amount stays a number.
        QCOMPARE(source.value(QStringLiteral("extra")).toObject().value(QStringLiteral("refund")).toObject(),
                 (QJsonObject{{QString::number(id), 30}}));
        QCOMPARE(refunded.value(QStringLiteral("type")).toInt(), 20);
        QCOMPARE(refunded.value(QStringLiteral("money")).toDouble(), 30.0);
        QCOMPARE(refunded.value(QStringLiteral("time")).toInteger(), kTime + 3600);
        QCOMPARE(refunded.value(QStringLiteral("remark")).toString(), QStringLiteral("退货"));
        QCOMPARE(refunded.value(QStringLiteral("assetid")).toInteger(), cardA);
        QCOMPARE(refunded.value(QStringLiteral("descinfo")).toString(), QStringLiteral("银行卡A"));
        // The request names no category; the refund takes it from the bill it refunds.
        QCOMPARE(refunded.value(QStringLiteral("cateid")).toInteger(), cate);
        QCOMPARE(refunded.value(QStringLiteral("category")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("其他"));
        QCOMPARE(refunded.value(QStringLiteral("status")).toInt(), 1);
        // The link back from the refund to its source, the counterpart of the map checked above. A
        // change must keep both sides in step.
        QCOMPARE(refunded.value(QStringLiteral("extra")).toObject(),
                 (QJsonObject{{QStringLiteral("refundsid"), kSpend}}));
        QCOMPARE(refunded.value(QStringLiteral("images")).toArray(), QJsonArray{imageKey()});
        // The refund is paid into the account: 500 + 30 = 530.
        QCOMPARE(balance(cardA), 530.0);

        // A second refund without an account: the list holds both, no balance moves.
        const TestReply second = refund(ann, kSpend, value(20));
        QCOMPARE(second.ec, 200);
        const qint64 id2 = refundIdOf(second);
        QCOMPARE(parsed(row(kSpend).value(QStringLiteral("extra"))).value(QStringLiteral("refund")).toObject(),
                 (QJsonObject{{QString::number(id), 30}, {QString::number(id2), 20}}));
        // A refund without an account is stored with -1, not null, whereas a missing remark and
        // missing images are stored as null.
        QCOMPARE(row(id2).value(QStringLiteral("assetid")).toInteger(), -1);
        QVERIFY(row(id2).value(QStringLiteral("remark")).isNull());
        QVERIFY(row(id2).value(QStringLiteral("images")).isNull());
        QCOMPARE(balance(cardA), 530.0);
        QCOMPARE(balance(cardB), 200.0);
    }

    void aSingleLinkBecomesTheList()
    {
        // Here the bill holds one refund in the single form, an id and an amount side by side. No
        // bill 77 is stored, so the conversion can rest on this text alone.
        insertBill(*f, 102, ann.id, -1, cate, 80, kTime, 0, QStringLiteral(R"({"refundid":77,"refundv":5,"flag":2})"));
        const TestReply reply = refund(ann, 102, value(10));
        QCOMPARE(reply.ec, 200);
        const QJsonObject extra = parsed(row(102).value(QStringLiteral("extra")));
        // The pair 77 and 5 becomes an entry of the map next to the new refund. Comparing the
        // whole object also shows that both single keys are gone and that the unrelated flag is
        // kept.
        QCOMPARE(extra,
                 (QJsonObject{{QStringLiteral("flag"), 2},
                              {QStringLiteral("refund"),
                               QJsonObject{{QStringLiteral("77"), 5}, {QString::number(refundIdOf(reply)), 10}}}}));
    }

    void changesMoveTheBalances_data()
    {
        // A small index stands in for the account, because the real ids do not exist yet when the
        // rows are made.
        QTest::addColumn<int>("account"); // 0 none, 1 card A, 2 card B
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("balanceA");
        QTest::addColumn<double>("balanceB");
        // All rows start from a refund of 50 on card A, which then holds 550. Taking the old
        // amount back gives 500, and the new 80 goes to the account now named: 500 + 80 = 580 on
        // A, or 200 + 80 = 280 on B. With no account named, nothing is added.
        QTest::newRow("same account, new amount") << 1 << 80.0 << 580.0 << 200.0;
        QTest::newRow("another account") << 2 << 80.0 << 500.0 << 280.0;
        QTest::newRow("no account") << 0 << 80.0 << 500.0 << 200.0;
    }
    void changesMoveTheBalances()
    {
        QFETCH(int, account);
        QFETCH(double, money);
        QFETCH(double, balanceA);
        QFETCH(double, balanceB);
        const TestReply first = refund(ann, kSpend, value(50, {{QStringLiteral("assetid"), cardA}}));
        QCOMPARE(first.ec, 200);
        QCOMPARE(balance(cardA), 550.0);
        const qint64 id = refundIdOf(first);
        // The billid turns the request into a change of that refund.
        QJsonObject more{{QStringLiteral("billid"), id},
                         {QStringLiteral("currency"), QJsonObject{{QStringLiteral("ss"), QStringLiteral("USD")},
                                                                  {QStringLiteral("sv"), 11.5},
                                                                  {QStringLiteral("ts"), QStringLiteral("CNY")},
                                                                  {QStringLiteral("tv"), money},
                                                                  {QStringLiteral("bs"), QStringLiteral("CNY")},
                                                                  {QStringLiteral("bv"), money}}}};
        // For index 0 the key is left out altogether, and the old account must still lose its 50.
        if (account)
            more.insert(QStringLiteral("assetid"), account == 1 ? cardA : cardB);
        const TestReply edited = refund(ann, kSpend, value(money, more));
        QCOMPARE(edited.ec, 200);
        QCOMPARE(refundIdOf(edited), id);
        // The spending and its one refund: a change must not add a third bill.
        QCOMPARE(billCount(), 2);
        QCOMPARE(balance(cardA), balanceA);
        QCOMPARE(balance(cardB), balanceB);
        QCOMPARE(row(id).value(QStringLiteral("money")).toDouble(), money);
        // The currency sent in the request is stored in the refund's extra under the shorter key
        // curr.
        QCOMPARE(parsed(row(id).value(QStringLiteral("extra")))
                     .value(QStringLiteral("curr"))
                     .toObject()
                     .value(QStringLiteral("sv")),
                 QJsonValue(11.5));
        // The amount is held twice, in the refund and in the source's map, so the change has to
        // reach both: 50 becomes 80 here too.
        QCOMPARE(parsed(row(kSpend).value(QStringLiteral("extra"))).value(QStringLiteral("refund")).toObject(),
                 (QJsonObject{{QString::number(id), money}}));
    }

    void badInputStoresNothing_data()
    {
        // The bodies are kept as raw text so that rows can hold wrong types and broken JSON. Bills
        // 103 to 105, which some rows refer to, are stored by the test itself.
        QTest::addColumn<qint64>("source");
        QTest::addColumn<QString>("v");
        QTest::addColumn<int>("ec");
        QTest::newRow("zero") << kSpend << R"({"money":0,"time":1741003600})" << 400;
        QTest::newRow("negative") << kSpend << R"({"money":-5,"time":1741003600})" << 400;
        QTest::newRow("not a number") << kSpend << R"({"money":"abc","time":1741003600})" << 400;
        QTest::newRow("no time") << kSpend << R"({"money":5})" << 400;
        QTest::newRow("images not a list") << kSpend << R"({"money":5,"time":1741003600,"images":{"a":1}})" << 400;
        QTest::newRow("image not a key") << kSpend << R"({"money":5,"time":1741003600,"images":[3]})" << 400;
        QTest::newRow("image an address") << kSpend
                                          << R"({"money":5,"time":1741003600,"images":["http://192.168.1.9/a.png"]})"
                                          << 400;
        QTest::newRow("bad currency") << kSpend << R"({"money":5,"time":1741003600,"currency":{"sv":"x"}})" << 400;
        QTest::newRow("not JSON") << kSpend << "{money" << 400;
        // The cast is needed because a value must have exactly the type of its column, and a plain
        // 103 would be an int.
        QTest::newRow("income") << qint64(103) << R"({"money":5,"time":1741003600})" << 400;
        QTest::newRow("no such bill") << qint64(999) << R"({"money":5,"time":1741003600})" << 404;
        QTest::newRow("no such account") << kSpend << R"({"money":5,"time":1741003600,"assetid":4242})" << 404;
        // Bill 103 exists but is an income, so as the target of a change it counts as not found.
        QTest::newRow("edit of no refund") << kSpend << R"({"money":5,"time":1741003600,"billid":103})" << 404;
        // Bill 105 is a real refund, but of bill 104. Naming kSpend as its source is a mismatch,
        // answered with 400 and not 404.
        QTest::newRow("edit of another bill's refund")
            << kSpend << R"({"money":5,"time":1741003600,"billid":105})" << 400;
    }
    void badInputStoresNothing()
    {
        QFETCH(qint64, source);
        QFETCH(QString, v);
        QFETCH(int, ec);
        // An income, then a spending and its refund linked both ways, so that the rows about
        // changes meet consistent data.
        insertBill(*f, 103, ann.id, -1, cate, 40, kTime, 1);
        insertBill(*f, 104, ann.id, -1, cate, 40, kTime, 0, QStringLiteral(R"({"refund":{"105":10}})"));
        insertBill(*f, 105, ann.id, -1, cate, 10, kTime, 20, QStringLiteral(R"({"refundsid":104})"));
        const int before = billCount();
        // Calls the server directly, since refund() takes a JSON object and could not send a text
        // such as "{money".
        const TestReply reply = f->call(QStringLiteral("bill/refund2"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("did"), QString::number(source)},
                                         {QStringLiteral("v"), v}},
                                        ann);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(billCount(), before);
        QVERIFY(row(kSpend).value(QStringLiteral("extra")).isNull());
        // The row that tries to change bill 105 sends 5, so the stored 10 shows that nothing was
        // written before the refusal.
        QCOMPARE(row(105).value(QStringLiteral("money")).toDouble(), 10.0);
        QCOMPARE(balance(cardA), 500.0);
    }

    void anotherUserMayNeitherRefundNorChange()
    {
        const TestReply mine = refund(ann, kSpend, value(30, {{QStringLiteral("assetid"), cardA}}));
        QCOMPARE(mine.ec, 200);
        const qint64 id = refundIdOf(mine);
        // Kept as text, so the later comparison notices any rewriting of the links, even one that
        // leaves their meaning the same.
        const QString annExtra = row(kSpend).value(QStringLiteral("extra")).toString();

        // Bob refunds Ann's spending, into his own account.
        const qint64 bobCard = newAsset(bob, QStringLiteral("Bob卡"), 10);
        QCOMPARE(refund(bob, kSpend, value(5, {{QStringLiteral("assetid"), bobCard}})).ec, 403);
        // Bob changes Ann's refund through a spending of his own.
        insertBill(*f, 201, bob.id, -1, 0, 60, kTime);
        // The source bill is Bob's own this time, so owning the source is not enough: the refund
        // being changed has to be his as well.
        QCOMPARE(refund(bob, 201, value(5, {{QStringLiteral("billid"), id}})).ec, 403);
        // Ann pays a refund into Bob's account.
        QCOMPARE(refund(ann, kSpend, value(5, {{QStringLiteral("assetid"), bobCard}})).ec, 404);

        // Ann's spending, her one refund and Bob's bill 201; none of the three refused requests
        // added a bill.
        QCOMPARE(billCount(), 3);
        QCOMPARE(row(id).value(QStringLiteral("money")).toDouble(), 30.0);
        QCOMPARE(row(kSpend).value(QStringLiteral("extra")).toString(), annExtra);
        QVERIFY(row(201).value(QStringLiteral("extra")).isNull());
        QCOMPARE(balance(cardA), 530.0);
        QCOMPARE(balance(bobCard), 10.0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TstServerRefunds)
#include "tst_server_refunds.moc"
