// bill/listbaox3, bill/baoxiaov3, bill/unbaoxiao: the reimbursement bills of a book in pages that
// never split a second, marking bills reimbursed into an account (credited by the total) and
// taking it back bill by bill; bad input and foreign bills change nothing.

#include "server_data_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace TestData;

namespace {
const QString kList = QStringLiteral("bill/listbaox3");
const QString kApply = QStringLiteral("bill/baoxiaov3");
const QString kUndo = QStringLiteral("bill/unbaoxiao");
// The bills that init inserts are dated a few seconds before this moment, and init sets the
// server's clock to kBase + 3600, so they all lie in the server's past.
constexpr qint64 kBase = 1716170000; // 2024-05-20, seconds

// The body of an asset/submit call. Name and money are the parts that vary, and the money given
// here is the opening balance from which the tests work out later ones.
QJsonObject account(const QString &name, double money)
{
    return {{QStringLiteral("name"), name},      {QStringLiteral("money"), money},
            {QStringLiteral("type"), 1},         {QStringLiteral("stype"), 11},
            {QStringLiteral("incount"), 1},      {QStringLiteral("status"), 0},
            {QStringLiteral("lastpaytime"), -1}, {QStringLiteral("currency"), QStringLiteral("CNY")},
            {QStringLiteral("icon"), QString()}};
}

// The three keys that stored() reads back from a bill's extra. With them init can put bill 15 into
// the reimbursed state without calling kApply, so the undo tests do not depend on apply and no
// account is credited on the way.
QString reimbursedExtra(double amount, qint64 at)
{
    return ServerFixture::json(QJsonObject{{QStringLiteral("baoxiaoed"), 1},
                                           {QStringLiteral("baoxiaov"), amount},
                                           {QStringLiteral("baoxiaotime"), at}});
}
} // namespace

// The tests send calls as Ann or Bob and then look at two things: the reply, and the rows in the
// database through balance() and stored(). Both are needed, because a refused call must answer
// with the right code and also leave the marks and the money as they were.
class TstServerBaoxiao : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;
    // Qt Test runs every test function on one object of this class, so these ids outlive a test.
    // init has to set them anew each time, since the accounts of the previous fixture are gone.
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 bobCash = 0;

    // The id is the one the server put into its reply. A reply without an asset turns into 0 here
    // rather than an error, which is why init checks that the ids are above 0.
    qint64 newAccount(const TestUser &as, const QString &name, double money)
    {
        const TestReply reply = f->call(
            QStringLiteral("asset/submit"),
            {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(account(name, money))}}, as);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // Reads the account's row directly instead of asking the server for it, so a test sees the
    // stored balance and not one worked out for a reply.
    double balance(qint64 id)
    {
        return f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {id}).toDouble();
    }
    // Asks for one state of a book: done 0 lists the bills still to be reimbursed, 1 those already
    // reimbursed. A bookid of -1 names the asking user's default book.
    TestReply list(const TestUser &as, qint64 bookid, int done, const QString &mark)
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id},
                                     {QStringLiteral("bookid"), QString::number(bookid)},
                                     {QStringLiteral("t"), QString::number(done)}};
        // The test is for null and not for empty: a default QString() leaves "mt" out of the call,
        // while an empty but non-null string would be sent.
        if (!mark.isNull())
            fields.append({QStringLiteral("mt"), mark});
        return f->call(kList, fields, as);
    }
    // Keeps the order of the reply, so comparing the result with a fixed list checks the sorting
    // (newest first) along with the selection.
    static QStringList ids(const TestReply &reply)
    {
        QStringList out;
        for (const QJsonValue &bill : reply.data.value(QStringLiteral("list")).toArray())
            out << QString::number(bill.toObject().value(QStringLiteral("id")).toInteger());
        return out;
    }
    // The amounts are an object keyed by bill id, so one call cannot name a bill twice. Without a
    // positive did or bxtime the field is not sent at all, and the bills are then marked with no
    // account and with the server's own time.
    TestReply apply(const TestUser &as, const QJsonObject &amounts, qint64 did = -1, qint64 bxtime = -1)
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(amounts)}};
        if (did > 0)
            fields.append({QStringLiteral("did"), QString::number(did)});
        if (bxtime > 0)
            fields.append({QStringLiteral("bxtime"), QString::number(bxtime)});
        return f->call(kApply, fields, as);
    }
    // The ids go out as an array, so unlike in apply the same bill can occur twice;
    // undoTakesEachBillsAmountBack uses that.
    TestReply undo(const TestUser &as, const QJsonArray &ids)
    {
        return f->call(kUndo, {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(ids)}}, as);
    }
    // "id:reimbursed/amount/time/target/targetact" of the bill's stored row.
    QString stored(qint64 id)
    {
        // No row gives "none", so a bill that does not exist cannot be mistaken for one that was
        // never reimbursed.
        const std::optional<QJsonObject> row =
            f->db().row(QStringLiteral("SELECT extra, targetid, targetact FROM bills WHERE id=?"), {id});
        if (!row)
            return QStringLiteral("none");
        // The column holds JSON as text. If it does not parse to an object, the result is an empty
        // object, and the numbers read from it below come out as 0.
        const QJsonObject extra =
            QJsonDocument::fromJson(row->value(QStringLiteral("extra")).toString().toUtf8()).object();
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(extra.value(QStringLiteral("baoxiaoed")).toInt())
            .arg(extra.contains(QStringLiteral("baoxiaov")) ? QString::number(extra.value("baoxiaov").toDouble())
                                                             : QStringLiteral("-"))
            .arg(extra.value(QStringLiteral("baoxiaotime")).toInteger())
            .arg(row->value(QStringLiteral("targetid")).toInteger())
            .arg(row->value(QStringLiteral("targetact")).toString());
    }

private Q_SLOTS:
    // Runs before each test function and before each row of its data, so a test may change bills
    // and balances freely.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        // shiftClock takes a distance in milliseconds, hence the target time minus the present
        // one. From then on a call without a time of its own is stamped kBase + 3600, as
        // applyWithoutAccountOrTime expects.
        f->context().shiftClock((kBase + 3600) * 1000 - f->context().nowMs());
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        cash = newAccount(ann, QStringLiteral("现金"), 100);
        bank = newAccount(ann, QStringLiteral("银行卡"), 500);
        bobCash = newAccount(bob, QStringLiteral("Bob现金"), 10);
        // A check that fails in init makes Qt Test skip the test function, so no test goes on with
        // an account id of 0.
        QVERIFY(cash > 0 && bank > 0 && bobCash > 0);
        // Ann's reimbursement bills 30 (newest), 20 and 10, one spending, one reimbursed bill.
        insertBill(*f, 11, ann.id, -1, 0, 30, kBase - 10, 5);
        insertBill(*f, 12, ann.id, -1, 0, 20, kBase - 20, 5);
        insertBill(*f, 13, ann.id, -1, 0, 10, kBase - 30, 5);
        // Of type 0 and not 5 like the others, and newer than all of them. It would head every
        // list that failed to filter by type.
        insertBill(*f, 14, ann.id, -1, 0, 99, kBase - 5, 0);
        // The bill is for 40 but 25 was reimbursed. The difference shows which amount an undo
        // takes back: the bank account must fall from 500 to 475, not to 460.
        insertBill(*f, 15, ann.id, -1, 0, 40, kBase - 40, 5, reimbursedExtra(25, kBase));
        // Links bill 15 to the bank account behind the server's back. The account is not credited,
        // so its balance is still the opening 500 when a test starts.
        f->db().exec(QStringLiteral("UPDATE bills SET targetid=? WHERE id=15"), {bank});
        insertBill(*f, 21, bob.id, -1, 0, 50, kBase - 15, 5);
    }
    void cleanup() { f.reset(); }

    void listsTheStateOfTheUsersOwnDefaultBook_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("ids");
        const QString nowMs = QString::number((kBase + 3600) * 1000);
        // Three bills are left out for three reasons: 14 is of another type, 15 is reimbursed
        // already and 21 is Bob's.
        QTest::newRow("not yet, first page in ms") << 0 << nowMs << QStringList{"11", "12", "13"};
        QTest::newRow("reimbursed") << 1 << nowMs << QStringList{"15"};
        QTest::newRow("no mark") << 0 << QString() << QStringList{"11", "12", "13"};
        // The same field takes seconds or milliseconds: here 1716169990, in the rows below
        // 1716169990000 and one more. The mark itself is excluded, so bill 11, dated exactly kBase
        // - 10, is not listed again.
        QTest::newRow("next page by seconds") << 0 << QString::number(kBase - 10) << QStringList{"12", "13"};
        // A millisecond mark inside the second of bill 11 keeps that bill out only from its own
        // millisecond on.
        QTest::newRow("ms mark in a bill's second") << 0 << QString::number((kBase - 10) * 1000 + 1)
                                                    << QStringList{"11", "12", "13"};
        // Bill 11 counts as made at the very start of its second. With the mark on that
        // millisecond it is not older than the mark and drops out, just as it does with the mark
        // in seconds.
        QTest::newRow("ms mark on a bill's second") << 0 << QString::number((kBase - 10) * 1000)
                                                    << QStringList{"12", "13"};
    }
    void listsTheStateOfTheUsersOwnDefaultBook()
    {
        QFETCH(int, done);
        QFETCH(QString, mark);
        QFETCH(QStringList, ids);
        const TestReply reply = list(ann, -1, done, mark);
        QCOMPARE(reply.ec, 200);
        // this-> is needed because the fetched column ids hides the method of that name.
        QCOMPARE(this->ids(reply), ids);
        QCOMPARE(reply.data.value(QStringLiteral("hasmore")).toInt(), 0);
    }

    // 45 bills, the 30th to 33rd of them in one second: a first page of 33, then 12 more.
    void pagesOfThirtyNeverSplitASecond()
    {
        // The bills of init are newer than the ones made below and would take up places on the
        // first page.
        f->db().exec(QStringLiteral("DELETE FROM bills"));
        for (int i = 0; i < 45; ++i) {
            // Indexes 29 to 32 share the second kBase - 1029, while index 28 has kBase - 1028 and
            // index 33 has kBase - 1033. A plain page of 30 would end at index 29, inside the
            // shared second, so the page has to run on to index 32.
            const qint64 time = i >= 29 && i <= 32 ? kBase - 1000 - 29 : kBase - 1000 - i;
            insertBill(*f, 100 + i, ann.id, -1, 0, 1, time, 5);
        }
        const TestReply first = list(ann, -1, 0, QString::number((kBase + 3600) * 1000));
        QCOMPARE(first.data.value(QStringLiteral("list")).toArray().size(), 33);
        QCOMPARE(first.data.value(QStringLiteral("hasmore")).toInt(), 1);
        const qint64 last = first.data.value(QStringLiteral("list")).toArray().last().toObject().value("time").toInteger();
        QCOMPARE(last, kBase - 1000 - 29);
        // The next mark is the second of the last bill received. As bills of that second itself
        // are left out, a page that had cut the second in two would lose the rest of it here.
        const TestReply second = list(ann, -1, 0, QString::number(last));
        QCOMPARE(second.data.value(QStringLiteral("list")).toArray().size(), 12);
        QCOMPARE(second.data.value(QStringLiteral("hasmore")).toInt(), 0);
        // Id 133 is index 33, the first bill after the shared second.
        QCOMPARE(ids(second).first(), QStringLiteral("133"));
    }

    void aSharedBookListsEveryMembersBills()
    {
        const qint64 book = newBook(*f, ann, QStringLiteral("家"));
        QVERIFY(join(*f, ann, book, bob));
        // One bill from each member, and Bob is the one who asks: he must see Ann's bill too, and
        // first, as it is ten seconds newer.
        insertBill(*f, 31, ann.id, book, 0, 8, kBase - 50, 5);
        insertBill(*f, 32, bob.id, book, 0, 9, kBase - 60, 5);
        QCOMPARE(ids(list(bob, book, 0, QString())), (QStringList{"31", "32"}));
        // Not a member: refused.
        const TestUser cat = f->registerUser(QStringLiteral("cat@example.com"));
        QCOMPARE(list(cat, book, 0, QString()).ec, 403);
    }

    // Amounts of 30, 20 and 50 into the cash account at a chosen time: the account gains 100.
    void applyMarksTheBillsAndCreditsTheTotal()
    {
        // Bill 13 is for 10 but is reimbursed with 50. The mark and the credit follow the amounts
        // of the call: 100 + 30 + 20 + 50 = 200.
        const TestReply reply =
            apply(ann, {{QStringLiteral("11"), 30.0}, {QStringLiteral("12"), 20.0}, {QStringLiteral("13"), 50.0}}, cash,
                  kBase + 100);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(reply.data.value(QStringLiteral("list")).toArray().size(), 3);
        QCOMPARE(balance(cash), 200.0);
        const QString at = QString::number(kBase + 100);
        // Besides the account's id the server stores its name with the bill, which is the last
        // part compared here.
        QCOMPARE(stored(11), QStringLiteral("1/30/%1/%2/现金").arg(at).arg(cash));
        QCOMPARE(stored(13), QStringLiteral("1/50/%1/%2/现金").arg(at).arg(cash));
        // Bill 15 was reimbursed from the start, so it joins the three just marked, and the list
        // of open bills is left empty.
        QCOMPARE(ids(list(ann, -1, 1, QString())), (QStringList{"11", "12", "13", "15"}));
        QVERIFY(ids(list(ann, -1, 0, QString())).isEmpty());
    }

    void applyWithoutAccountOrTime()
    {
        QCOMPARE(apply(ann, {{QStringLiteral("12"), 12.5}}).ec, 200);
        // No account is stored as target id -1 with an empty name. The time is the server's clock
        // as init set it.
        QCOMPARE(stored(12), QStringLiteral("1/12.5/%1/-1/").arg(kBase + 3600));
        QCOMPARE(balance(cash), 100.0);
        QCOMPARE(balance(bank), 500.0);
    }

    // Any bill that may not be reimbursed refuses the whole call: nothing is marked, no balance moves.
    void applyRefusals_data()
    {
        QTest::addColumn<QString>("amounts");
        // The accounts go by name because this function runs before init, when their ids are not
        // known yet; applyRefusals turns the names into ids.
        QTest::addColumn<QString>("did");
        QTest::addColumn<int>("ec");
        // The first four rows pair bill 11, which could be reimbursed, with one that cannot. A
        // server that marked bills one by one as it checked them would leave 11 marked or the
        // account credited.
        QTest::newRow("reimbursed already") << R"({"11":30,"15":40})" << "cash" << 409;
        QTest::newRow("a spending") << R"({"11":30,"14":99})" << "cash" << 400;
        QTest::newRow("another user's bill") << R"({"11":30,"21":50})" << "cash" << 403;
        QTest::newRow("no such bill") << R"({"11":30,"999":5})" << "cash" << 404;
        QTest::newRow("another user's account") << R"({"11":30})" << "bob" << 403;
        QTest::newRow("no such account") << R"({"11":30})" << "999" << 404;
        QTest::newRow("negative amount") << R"({"11":-1})" << "cash" << 400;
        QTest::newRow("amount as text") << R"({"11":"x"})" << "cash" << 400;
        QTest::newRow("id not a number") << R"({"abc":1})" << "cash" << 400;
        QTest::newRow("empty") << R"({})" << "cash" << 400;
        QTest::newRow("not JSON") << R"(11:30)" << "cash" << 400;
    }
    void applyRefusals()
    {
        QFETCH(QString, amounts);
        QFETCH(QString, did);
        QFETCH(int, ec);
        const qint64 account = did == u"cash" ? cash : did == u"bob" ? bobCash : did.toLongLong();
        // The text goes out as it stands. apply() takes a JSON object and could not send the row
        // that is not JSON.
        const TestReply reply = f->call(kApply,
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("v"), amounts},
                                         {QStringLiteral("did"), QString::number(account)}},
                                        ann);
        QCOMPARE(reply.ec, ec);
        // Bill 11 is named in nearly every row, so its untouched state shows that the refusal came
        // before anything was stored.
        QCOMPARE(stored(11), QStringLiteral("0/-/0/0/"));
        QCOMPARE(balance(cash), 100.0);
        QCOMPARE(balance(bobCash), 10.0);
    }

    void postingTheSameBillsTwiceIsRefused()
    {
        QCOMPARE(apply(ann, {{QStringLiteral("11"), 30.0}}, cash).ec, 200);
        // The second call finds bill 11 marked already. Had it been accepted, the account would
        // hold 160.
        QCOMPARE(apply(ann, {{QStringLiteral("11"), 30.0}}, cash).ec, 409);
        QCOMPARE(balance(cash), 130.0);
    }

    // Bills reimbursed into two accounts give each back exactly what it received; a bill without
    // an account gives nothing back.
    void undoTakesEachBillsAmountBack()
    {
        QCOMPARE(apply(ann, {{QStringLiteral("11"), 30.0}, {QStringLiteral("12"), 20.0}}, cash).ec, 200);
        // This bill goes into no account, so the 7 must appear in no balance, neither now nor
        // after the undo.
        QCOMPARE(apply(ann, {{QStringLiteral("13"), 7.0}}).ec, 200);
        QCOMPARE(balance(cash), 150.0);
        // Bill 11 is named twice but may be taken back once: the cash account falls to 120, not to
        // 90.
        const TestReply reply = undo(ann, {11, 13, 15, 11});
        QCOMPARE(reply.ec, 200);
        QCOMPARE(balance(cash), 120.0); // 30 back from 11
        QCOMPARE(balance(bank), 475.0); // 25 back from 15
        // An undone bill keeps target id -1, whereas a bill that was never reimbursed has 0 there.
        for (qint64 id : {11, 13, 15})
            QCOMPARE(stored(id), QStringLiteral("0/-/0/-1/"));
        // Only the mark and the amount are compared: bill 12 shared an account with bill 11 and
        // must stay reimbursed.
        QCOMPARE(stored(12).left(4), QStringLiteral("1/20"));
        QCOMPARE(ids(list(ann, -1, 1, QString())), QStringList{"12"});
    }

    void undoRefusals_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<int>("ec");
        // Bill 15 comes first in the mixed rows and could be undone on its own. It has to survive,
        // because one bad id refuses the whole list.
        QTest::newRow("not reimbursed") << "[15,11]" << 409;
        QTest::newRow("another user's bill") << "[15,21]" << 403;
        QTest::newRow("no such bill") << "[15,999]" << 404;
        QTest::newRow("empty") << "[]" << 400;
        QTest::newRow("not ids") << R"(["a"])" << 400;
    }
    void undoRefusals()
    {
        QFETCH(QString, ids);
        QFETCH(int, ec);
        const TestReply reply = f->call(kUndo, {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), ids}}, ann);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(stored(15), QStringLiteral("1/25/%1/%2/").arg(kBase).arg(bank));
        QCOMPARE(balance(bank), 500.0);
    }

    // The access rule: Bob cannot act for Ann, nor mark Ann's bills as his own call.
    void anotherUserIsRefused()
    {
        // Two different refusals: first Bob's login is used with Ann's uid, then with his own uid
        // but a bill of Ann's.
        QCOMPARE(f->call(kApply, {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), R"({"11":30})"}}, bob).ec,
                 403);
        QCOMPARE(f->call(kApply, {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), R"({"11":30})"}}, bob).ec,
                 403);
        QCOMPARE(f->call(kUndo, {{QStringLiteral("uid"), bob.id}, {QStringLiteral("v"), "[15]"}}, bob).ec, 403);
        QCOMPARE(stored(11), QStringLiteral("0/-/0/0/"));
        QCOMPARE(stored(15).left(4), QStringLiteral("1/25"));
    }

    // A reimbursed bill later deleted through a sync gives back what was credited for it.
    void deletingAReimbursedBillTakesBackItsAmount()
    {
        // Reimbursed with 12 although the bill is for 30, so a deletion that took back the bill's
        // own amount would end at 82 instead of 100.
        QCOMPARE(apply(ann, {{QStringLiteral("11"), 12.0}}, cash).ec, 200);
        QCOMPARE(balance(cash), 112.0);
        const TestReply reply = f->call(QStringLiteral("bill/syncall"),
                                        {{QStringLiteral("uid"), ann.id},
                                         {QStringLiteral("v"), R"({"bills":{"changelist":[],"dellist":[11]}})"}},
                                        ann);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(balance(cash), 100.0);
    }
};

QTEST_GUILESS_MAIN(TstServerBaoxiao)
#include "tst_server_baoxiao.moc"
