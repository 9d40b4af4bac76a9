// asset/*: accounts, the bill of a balance change, debts with their first bill, catalogues and
// the access rule.

#include "server_data_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace TestData;

namespace {
// Sends asset requests for two freshly registered users and checks the replies, the balances and
// the bills that follow from them. A test usually builds an asset as JSON, submits it, takes the
// id from the reply and then acts on that id, reading the result back through a list route or by
// SQL. The fixture and both users are replaced before each data row, so ids and tokens hold for
// one row only. Bob mostly plays the outsider whose calls must not reach Ann's assets.
QJsonObject account(const QString &name, double money, int type = 1, int stype = 11)
{
    // The null id makes a submission create an asset; an edit sends back the asset from a reply,
    // which has its id filled in. The default type 1 and stype 11 are those of the cash entry
    // checked in catalogues(). Debts and loans pass type 5 with stype 51 or 52.
    return {{QStringLiteral("id"), QJsonValue()},
            {QStringLiteral("userid"), QJsonValue()},
            {QStringLiteral("name"), name},
            {QStringLiteral("icon"), QString()},
            {QStringLiteral("color"), QStringLiteral("#fb8c00")},
            {QStringLiteral("money"), money},
            {QStringLiteral("incount"), 1},
            {QStringLiteral("type"), type},
            {QStringLiteral("stype"), stype},
            {QStringLiteral("loan"), QJsonValue()},
            {QStringLiteral("credit"), QJsonValue()},
            {QStringLiteral("createtime"), QJsonValue()},
            {QStringLiteral("status"), 0},
            {QStringLiteral("extra"), QJsonValue()},
            {QStringLiteral("sort"), 0},
            {QStringLiteral("lastpaytime"), -1},
            {QStringLiteral("currency"), QStringLiteral("CNY")}};
}
} // namespace

// The helpers take the acting user as a parameter and use that user for both the uid field and the
// session, so the two agree in each helper call.
class TstServerAssets : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    // Registered anew in init, because an id and token from an earlier fixture mean nothing to the
    // next server.
    TestUser ann;
    TestUser bob;

    // Creates or edits an asset, depending on the id inside it. The extra fields go beside the
    // asset, not into it: diffparams asks for a bill of the balance change, and extra describes
    // the first bill of a debt.
    TestReply submit(const TestUser &as, const QJsonObject &asset, const ServerFixture::Fields &extra = {})
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(asset)}};
        fields += extra;
        return f->call(QStringLiteral("asset/submit"), fields, as);
    }
    // Status 0 gives the accounts in normal view and 2 the hidden ones. The reply code is dropped,
    // and a reply without a list also ends as an empty array, so an empty result alone doesn't
    // prove that the call succeeded.
    QJsonArray list(const TestUser &as, int status = 0)
    {
        return f
            ->call(QStringLiteral("asset/list"),
                   {{QStringLiteral("uid"), as.id}, {QStringLiteral("status"), QString::number(status)}}, as)
            .data.value(QStringLiteral("list"))
            .toArray();
    }
    // Serves the routes that need only an asset id, which travels as decimal text in did.
    TestReply byId(const QString &route, const TestUser &as, qint64 id)
    {
        return f->call(route, {{QStringLiteral("uid"), as.id}, {QStringLiteral("did"), QString::number(id)}}, as);
    }

private Q_SLOTS:
    // The fixture must exist before the users, since registering goes through it. No assets are
    // made here, which badAccountsStoreNothing() relies on when it expects an empty table.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    void creatingAndEditingAnAccount()
    {
        const TestReply created = submit(ann, account(QStringLiteral("现金"), 100));
        QCOMPARE(created.ec, 200);
        // Kept as a whole, because the edit below sends this same object back with only its
        // balance changed.
        QJsonObject asset = created.data.value(QStringLiteral("asset")).toObject();
        const qint64 id = asset.value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 100000000000000000LL);
        QCOMPARE(asset.value(QStringLiteral("userid")).toString(), ann.id);
        QCOMPARE(asset.value(QStringLiteral("money")).toDouble(), 100.0);
        QCOMPARE(asset.value(QStringLiteral("status")).toInt(), 0);
        // An opening balance of 100 is not a change, so no bill comes with it.
        QVERIFY(!created.data.contains(QStringLiteral("bill")));
        // The key is passed as the failure message, so a failing run names the one that is
        // missing.
        for (const char *key : {"id", "userid", "name", "icon", "money", "incount"})
            QVERIFY2(asset.contains(QLatin1String(key)), key);

        // A new balance with a bill of the difference: 100 → 80 is a spending of 20.
        asset.insert(QStringLiteral("money"), 80);
        // The category is looked up by name among Ann's own, so the test doesn't depend on a fixed
        // id.
        const qint64 food =
            named(categories(*f, ann, -1, 0), QStringLiteral("其他")).value(QStringLiteral("id")).toInteger();
        const TestReply edited = submit(
            ann, asset,
            {{QStringLiteral("diffparams"),
              ServerFixture::json(QJsonObject{{QStringLiteral("cateid"), food}, {QStringLiteral("billflag"), 1}})}});
        QCOMPARE(edited.ec, 200);
        QCOMPARE(edited.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("money")).toDouble(), 80.0);
        const QJsonObject bill = edited.data.value(QStringLiteral("bill")).toObject();
        // 80 - 100 = -20, but the bill holds 20: the direction lies in type 0 and the amount stays
        // positive.
        QCOMPARE(bill.value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(bill.value(QStringLiteral("money")).toDouble(), 20.0);
        QCOMPARE(bill.value(QStringLiteral("assetid")).toInteger(), id);
        QCOMPARE(bill.value(QStringLiteral("cateid")).toInteger(), food);
        // The billflag sent in diffparams comes back under another name, as flag inside the bill's
        // extra.
        QCOMPARE(bill.value(QStringLiteral("extra")).toObject().value(QStringLiteral("flag")).toInt(), 1);
        // The bill does not move the balance again.
        QCOMPARE(list(ann).at(0).toObject().value(QStringLiteral("money")).toDouble(), 80.0);
    }

    // Each row spoils one field of an otherwise valid account. A name made of a single space
    // counts as no name, and a null balance is refused just like one that isn't a number.
    void badAccountsStoreNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("no name") << "name" << QJsonValue(QStringLiteral(" "));
        QTest::newRow("unknown type") << "type" << QJsonValue(9);
        QTest::newRow("money as words") << "money" << QJsonValue(QStringLiteral("lots"));
        QTest::newRow("no money") << "money" << QJsonValue();
        QTest::newRow("bad currency") << "currency" << QJsonValue(QStringLiteral("yuan"));
        QTest::newRow("icon of a file") << "icon" << QJsonValue(QStringLiteral("file:///etc/passwd"));
    }
    void badAccountsStoreNothing()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QJsonObject asset = account(QStringLiteral("现金"), 1);
        asset.insert(field, value);
        QCOMPARE(submit(ann, asset).ec, 400);
        // Counts the whole table rather than Ann's rows, so an asset stored under any user would
        // show up.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM assets")).toInt(), 0);
    }

    void aNewDebtStartsWithItsBorrowingBill()
    {
        // The account that receives the borrowed money. Its opening 100 is the base for the
        // balance checked below.
        const qint64 cash = submit(ann, account(QStringLiteral("现金"), 100))
                                .data.value(QStringLiteral("asset"))
                                .toObject()
                                .value(QStringLiteral("id"))
                                .toInteger();
        // A borrowed amount is negative in the asset and in its loan object, while the bill made
        // from it is positive.
        QJsonObject debt = account(QStringLiteral("借小王"), -500, 5, 51);
        debt.insert(QStringLiteral("loan"), QJsonObject{{QStringLiteral("accountId"), cash},
                                                        {QStringLiteral("startdate"), QStringLiteral("2025-03-01")},
                                                        {QStringLiteral("money"), -500},
                                                        {QStringLiteral("totalpay"), 0}});
        // The account is named twice: in the loan object that is stored with the debt, and in
        // extra, which also carries the remark for the bill.
        const TestReply reply =
            submit(ann, debt,
                   {{QStringLiteral("extra"),
                     ServerFixture::json(QJsonObject{{QStringLiteral("accountId"), cash},
                                                     {QStringLiteral("remark"), QStringLiteral("周转")}})}});
        QCOMPARE(reply.ec, 200);
        const QJsonObject bill = reply.data.value(QStringLiteral("bill")).toObject();
        QCOMPARE(bill.value(QStringLiteral("type")).toInt(), 6);
        QCOMPARE(bill.value(QStringLiteral("money")).toDouble(), 500.0);
        // The cash account is the target of the bill, because the borrowed money flows into it.
        QCOMPARE(bill.value(QStringLiteral("targetid")).toInteger(), cash);
        QCOMPARE(bill.value(QStringLiteral("remark")).toString(), QStringLiteral("周转"));
        // 100 + 500 = 600, read from the table. Unlike the bill of an edited balance, this one
        // does move the money of the account it names.
        QCOMPARE(f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {cash}).toDouble(), 600.0);
        // The t field selects by stype, so 51 finds this debt, and status 0 means not yet
        // finished.
        const QJsonArray debts = f->call(QStringLiteral("asset/listloan"),
                                         {{QStringLiteral("uid"), ann.id},
                                          {QStringLiteral("t"), QStringLiteral("51")},
                                          {QStringLiteral("status"), QStringLiteral("0")}},
                                         ann)
                                     .data.value(QStringLiteral("list"))
                                     .toArray();
        QCOMPARE(debts.size(), 1);
        // The loan object has to survive storage with its sign, so -500 is expected and not the
        // bill's 500.
        QCOMPARE(
            debts.at(0).toObject().value(QStringLiteral("loan")).toObject().value(QStringLiteral("money")).toDouble(),
            -500.0);
        QCOMPARE(
            byId(QStringLiteral("asset/finish"), ann, debts.at(0).toObject().value(QStringLiteral("id")).toInteger())
                .ec,
            200);
        // After asset/finish the debt is listed under status 1.
        QCOMPARE(f->call(QStringLiteral("asset/listloan"),
                         {{QStringLiteral("uid"), ann.id},
                          {QStringLiteral("t"), QStringLiteral("51")},
                          {QStringLiteral("status"), QStringLiteral("1")}},
                         ann)
                     .data.value(QStringLiteral("list"))
                     .toArray()
                     .size(),
                 1);
    }

    // A debt is finished and opened again through one action; each user lists only their own.
    void debtsAreFinishedReopenedAndListedPerUser()
    {
        // Joins the names with commas, so that one comparison checks which loans are listed, how
        // many and in what order. An empty string means that the list was empty.
        const auto loans = [&](const TestUser &as, int stype, int status) {
            QStringList names;
            for (const QJsonValue &v : f->call(QStringLiteral("asset/listloan"),
                                               {{QStringLiteral("uid"), as.id},
                                                {QStringLiteral("t"), QString::number(stype)},
                                                {QStringLiteral("status"), QString::number(status)}},
                                               as)
                                           .data.value(QStringLiteral("list"))
                                           .toArray())
                names << v.toObject().value(QStringLiteral("name")).toString();
            return names.join(u',');
        };
        // Money lent is positive and uses stype 52, and its bill has type 7 where borrowing gave
        // type 6. No account is named here, and the bill is made all the same.
        QJsonObject loan = account(QStringLiteral("借给小李"), 80, 5, 52);
        loan.insert(QStringLiteral("loan"), QJsonObject{{QStringLiteral("money"), 80}});
        // The form sends its images as JSON text, "null" without any.
        const TestReply reply =
            submit(ann, loan, {{QStringLiteral("extra"), ServerFixture::json(QJsonObject{{QStringLiteral("images"), QStringLiteral("null")}})}});
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("bill")).toObject().value(QStringLiteral("type")).toInt(), 7);
        const qint64 id = reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
        // Sent without a loan object or extra fields. It is listed like the other and gives the
        // later checks a second loan that has to stay where it is.
        submit(ann, account(QStringLiteral("借给小赵"), 20, 5, 52));
        QCOMPARE(loans(ann, 52, 0), QStringLiteral("借给小李,借给小赵"));
        // Its bill names pictures by the keys of her uploads only, never by an address.
        QJsonObject tracked = account(QStringLiteral("借给小王"), 10, 5, 52);
        tracked.insert(QStringLiteral("loan"), QJsonObject{{QStringLiteral("money"), 10}});
        const TestReply refused = submit(
            ann, tracked,
            {{QStringLiteral("extra"), ServerFixture::json(QJsonObject{
                                           {QStringLiteral("images"), QStringLiteral("[\"http://192.168.1.1/x.png\"]")}})}});
        // The bad picture refuses the whole submission, not just the bill: the list below still
        // holds two loans, without the new one.
        QCOMPARE(refused.ec, 400);
        QCOMPARE(loans(ann, 52, 0), QStringLiteral("借给小李,借给小赵"));
        QCOMPARE(loans(ann, 51, 0), QString());
        // Bob asks with his own uid and session, so this shows that the list is kept per user, not
        // that he is refused.
        QCOMPARE(loans(bob, 52, 0), QString());

        // The route is a switch. Ann's first call moves the loan from status 0 to 1 and her second
        // moves it back. Bob's refused call lies between them, so if it had switched the loan,
        // Ann's second call would finish it again and the checks after it would fail.
        QCOMPARE(byId(QStringLiteral("asset/finish"), ann, id).ec, 200);
        QCOMPARE(loans(ann, 52, 0), QStringLiteral("借给小赵"));
        QCOMPARE(loans(ann, 52, 1), QStringLiteral("借给小李"));
        QCOMPARE(byId(QStringLiteral("asset/finish"), bob, id).ec, 404);
        QCOMPARE(byId(QStringLiteral("asset/finish"), ann, id).ec, 200);
        QCOMPARE(loans(ann, 52, 1), QString());
        // The reopened loan returns to its old place before the other one, not to the end of the
        // list.
        QCOMPARE(loans(ann, 52, 0), QStringLiteral("借给小李,借给小赵"));
        // Only debts and loans can be finished; a bad id is refused.
        const qint64 cash = submit(ann, account(QStringLiteral("现金"), 1)).data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
        QCOMPARE(byId(QStringLiteral("asset/finish"), ann, cash).ec, 400);
        QCOMPARE(f->call(QStringLiteral("asset/finish"), {{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QStringLiteral("x")}}, ann).ec, 400);
        // The t and status fields are left out, and the route refuses the call instead of assuming
        // values for them.
        QCOMPARE(f->call(QStringLiteral("asset/listloan"), {{QStringLiteral("uid"), ann.id}}, ann).ec, 400);
    }

    // The steps build on each other: the list order is checked while both accounts are in view,
    // then A is hidden, and only then is B deleted.
    void hidingOrderingAndDeleting()
    {
        const qint64 a = submit(ann, account(QStringLiteral("A"), 1))
                             .data.value(QStringLiteral("asset"))
                             .toObject()
                             .value(QStringLiteral("id"))
                             .toInteger();
        const qint64 b = submit(ann, account(QStringLiteral("B"), 1))
                             .data.value(QStringLiteral("asset"))
                             .toObject()
                             .value(QStringLiteral("id"))
                             .toInteger();
        // The new order is the opposite of the order of creation, so B in first place can only
        // come from this call.
        QCOMPARE(
            f->call(QStringLiteral("asset/reorder"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), ServerFixture::json(QJsonArray{b, a})}},
                    ann)
                .ec,
            200);
        QCOMPARE(list(ann).at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("B"));
        QCOMPARE(byId(QStringLiteral("asset/visible"), ann, a).ec, 200);
        QCOMPARE(list(ann).size(), 1);
        // A hidden account isn't lost: it leaves the normal list and appears under status 2.
        QCOMPARE(list(ann, 2).at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("A"));

        // Deleting B: its transfer goes, its spending stays without the link.
        insertBill(*f, 1, ann.id, -1, 0, 5, 1000);
        // Differs from bill 1 in its last argument, and gets two accounts instead of one in the
        // updates below.
        insertBill(*f, 2, ann.id, -1, 0, 5, 1000, 2);
        // The links are set by SQL because the bills were put in directly. Bill 1 hangs on B
        // alone, while bill 2 runs from B to A.
        f->db().exec(QStringLiteral("UPDATE bills SET assetid=? WHERE id=1"), {b});
        f->db().exec(QStringLiteral("UPDATE bills SET fromid=?, targetid=? WHERE id=2"), {b, a});
        QCOMPARE(byId(QStringLiteral("asset/delete"), ann, b).ec, 200);
        // A bill without an account holds -1, not null or 0, so the removed link has to end as -1.
        QCOMPARE(f->db().value(QStringLiteral("SELECT assetid FROM bills WHERE id=1")).toInt(), -1);
        QCOMPARE(f->db().value(QStringLiteral("SELECT deleted FROM bills WHERE id=1")).toInt(), 0);
        // The transfer is marked as deleted rather than removed; its row must still be there for
        // this query to find.
        QCOMPARE(f->db().value(QStringLiteral("SELECT deleted FROM bills WHERE id=2")).toInt(), 1);
        // B is deleted and A was hidden earlier, so nothing is left for the normal list.
        QCOMPARE(list(ann).size(), 0);
    }

    // These three routes take the same fields, so byId() can serve them. Submitting and reordering
    // need other fields and are tried in the test body.
    void anotherUsersAccountsAreOutOfReach_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("delete") << "asset/delete";
        QTest::newRow("hide") << "asset/visible";
        QTest::newRow("finish") << "asset/finish";
    }
    void anotherUsersAccountsAreOutOfReach()
    {
        QFETCH(QString, route);
        QJsonObject asset =
            submit(ann, account(QStringLiteral("现金"), 100)).data.value(QStringLiteral("asset")).toObject();
        const qint64 id = asset.value(QStringLiteral("id")).toInteger();
        QCOMPARE(byId(route, bob, id).ec, 404);
        // The changed balance makes a leak visible: if Bob's submission got through, the check at
        // the end would find 0 instead of 100.
        asset.insert(QStringLiteral("money"), 0);
        // The object still carries Ann's id, so it counts as an edit of an asset Bob doesn't have.
        // It must not become a new account of his either, which the size of his list shows.
        QCOMPARE(submit(bob, asset).ec, 404);
        // One foreign id in the order is enough to refuse the call.
        QCOMPARE(f->call(QStringLiteral("asset/reorder"),
                         {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), ServerFixture::json(QJsonArray{id})}},
                         bob)
                     .ec,
                 404);
        QCOMPARE(list(bob).size(), 0);
        QCOMPARE(list(ann).at(0).toObject().value(QStringLiteral("money")).toDouble(), 100.0);
        // Status 0 shows that neither hiding nor finishing took effect, and finding the account in
        // the list at all rules out a deletion.
        QCOMPARE(list(ann).at(0).toObject().value(QStringLiteral("status")).toInt(), 0);
    }

    // Both lists are asked for without a uid or a session, so they answer before any login.
    void catalogues()
    {
        const QJsonArray types =
            f->call(QStringLiteral("asset/typelist"), {}).data.value(QStringLiteral("list")).toArray();
        // The first entry is a heading. Its type is the text "null", not a JSON null.
        QCOMPARE(types.at(0).toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("资金账户")},
                                                      {QStringLiteral("type"), QStringLiteral("null")}}));
        // In the entries below a heading, type is a JSON object written as text inside the JSON
        // reply, so it has to be parsed a second time.
        const QJsonObject cash =
            QJsonDocument::fromJson(types.at(1).toObject().value(QStringLiteral("type")).toString().toUtf8()).object();
        QCOMPARE(cash.value(QStringLiteral("name")).toString(), QStringLiteral("现金"));
        QCOMPARE(cash.value(QStringLiteral("type")).toInt(), 1);
        QCOMPARE(cash.value(QStringLiteral("stype")).toInt(), 11);
        // The icon is a full address that starts with the server's own base URL, so the expected
        // value is built from the running fixture.
        QCOMPARE(cash.value(QStringLiteral("icon")).toString(),
                 f->server().baseUrl() + QStringLiteral("static/icons/cash.svg"));
        const QJsonArray banks =
            f->call(QStringLiteral("asset/banklist"), {}).data.value(QStringLiteral("list")).toArray();
        // Only a lower bound, so banks can be added without changing the test. The keys are
        // checked on the first entry alone.
        QVERIFY(banks.size() >= 5);
        for (const char *key : {"icon", "name", "c", "name2", "name3"})
            QVERIFY(banks.at(0).toObject().contains(QLatin1String(key)));
    }
};

QTEST_GUILESS_MAIN(TstServerAssets)
#include "tst_server_assets.moc"
