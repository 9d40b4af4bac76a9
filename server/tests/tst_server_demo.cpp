// --demo: the demo users, their books, accounts of every kind and a year of bills, made once.

#include "server_data_helpers.h"

#include "demo/demo_seed.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTest>

// Seeds the demo data into a new fixture before each test and then looks at it the way a client
// would: log in, take the token and call the list routes. Direct queries fill in where totals or
// time limits over all bills are needed. The data is laid out relative to today, so the checks
// compute their dates from the current clock and hold no fixed ones.
class TstServerDemo : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    // Both demo accounts share one password, and its digest is sent in place of the plain text.
    // The reply is not checked: after a failed login the id and token are simply empty, and the
    // calls that use them fail.
    TestUser logIn(const QString &account)
    {
        const TestReply reply = f->call(
            QStringLiteral("account/login"),
            {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(DemoSeed::kPassword)}});
        return {reply.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                reply.data.value(QStringLiteral("token")).toString(), account};
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        QString error;
        // A failure here makes Qt Test skip the test function, so no test runs on half-made data.
        QVERIFY2(DemoSeed::run(f->context(), &error), qPrintable(error));
    }
    void cleanup() { f.reset(); }

    void theDemoUserLogsInToAYearOfData()
    {
        // The last console line has to give both the account and the password.
        QVERIFY(f->console().last().contains(DemoSeed::kAccount));
        QVERIFY(f->console().last().contains(DemoSeed::kPassword));
        const TestUser demo = logIn(DemoSeed::kAccount);
        QVERIFY(!demo.token.isEmpty());

        const QJsonArray books =
            f->call(QStringLiteral("book/list"),
                    {{QStringLiteral("uid"), demo.id}, {QStringLiteral("t"), QStringLiteral("1")}}, demo)
                .data.value(QStringLiteral("list"))
                .toArray();
        QCOMPARE(books.size(), 2);
        const QJsonObject family = books.at(1).toObject();
        QCOMPARE(family.value(QStringLiteral("name")).toString(), QStringLiteral("家庭账本"));
        QCOMPARE(family.value(QStringLiteral("membercount")).toInt(), 2);

        // A set drops repeats, so several accounts of one kind count once. The comparison fails
        // for a missing kind as well as for an extra one.
        QSet<int> kinds;
        for (const QJsonValue &a :
             f->call(QStringLiteral("asset/list"),
                     {{QStringLiteral("uid"), demo.id}, {QStringLiteral("status"), QStringLiteral("0")}}, demo)
                 .data.value(QStringLiteral("list"))
                 .toArray())
            kinds.insert(a.toObject().value(QStringLiteral("type")).toInt());
        QCOMPARE(kinds, (QSet<int>{1, 2, 3, 4, 5}));

        // Bills in every month of the past year, and this month's budgets.
        const QDate today = QDate::currentDate();
        // Covers the current month (0) and the eleven before it. addMonths() carries over into the
        // previous year and falls back to the last day of a shorter month, so 31 March minus one
        // month still lands in February.
        for (int back = 0; back < 12; ++back) {
            const QDate month = today.addMonths(-back);
            const TestReply list =
                f->call(QStringLiteral("bill/list"),
                        {{QStringLiteral("uid"), demo.id},
                         {QStringLiteral("bookid"), QStringLiteral("-1")},
                         {QStringLiteral("year"), QString::number(month.year())},
                         {QStringLiteral("month"), QString::number(month.month())},
                         {QStringLiteral("withbudget"), back == 0 ? QStringLiteral("true") : QStringLiteral("false")}},
                        demo);
            // The current month may have only just begun, so no minimum applies to it; the eleven
            // complete months need at least 40 bills each.
            QVERIFY2(list.data.value(QStringLiteral("list")).toArray().size() >= (back == 0 ? 0 : 40),
                     qPrintable(month.toString()));
            // Budgets are requested for the current month only, so they are checked only there.
            if (back == 0)
                QCOMPARE(list.data.value(QStringLiteral("budgets")).toArray().size(), 4);
        }
        QVERIFY(f->db().value(QStringLiteral("SELECT MAX(time) FROM bills")).toLongLong() <=
                QDateTime::currentSecsSinceEpoch());
    }

    // The demo users registered before their year of bills, as their books and accounts were
    // made: the login's user record says so.
    void theDemoUsersRegisteredBeforeTheirBills()
    {
        for (const QString &account : {DemoSeed::kAccount, DemoSeed::kFriendAccount}) {
            const TestReply reply = f->call(
                QStringLiteral("account/login"),
                {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(DemoSeed::kPassword)}});
            const qint64 registered =
                reply.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("time")).toInteger();
            const qint64 firstBill = f->db().value(QStringLiteral("SELECT MIN(time) FROM bills")).toLongLong();
            // A missing time would read as 0 and pass as earlier than the first bill, hence the
            // check for more than 0.
            QVERIFY2(registered > 0 && registered <= firstBill, qPrintable(account));
            // 365 * 86400 is 31536000 seconds, which still fits in an int.
            QVERIFY(QDateTime::currentSecsSinceEpoch() - registered >= 365 * 86400);
        }
    }

    void theSecondDemoUserSharesTheFamilyBook()
    {
        const TestUser other = logIn(DemoSeed::kFriendAccount);
        const QJsonArray books =
            f->call(QStringLiteral("book/list"),
                    {{QStringLiteral("uid"), other.id}, {QStringLiteral("t"), QStringLiteral("1")}}, other)
                .data.value(QStringLiteral("list"))
                .toArray();
        QCOMPARE(books.size(), 2);
        QCOMPARE(books.at(1).toObject().value(QStringLiteral("memberid")).toString(), other.id);
        // A bookid above 0 leaves out the user's own book, which is -1, so these are bills in the
        // shared one.
        QVERIFY(f->db()
                    .value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND bookid>0"), {other.id})
                    .toInt() > 10);
    }

    // init() has already seeded once, so this is the second run on the same database. It must
    // succeed without adding bills or users, and still print the account again.
    void aSecondRunAddsNothing()
    {
        const int bills = f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt();
        QString error;
        QVERIFY(DemoSeed::run(f->context(), &error));
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), bills);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 2);
        QVERIFY(f->console().last().contains(DemoSeed::kAccount));
    }
};

QTEST_GUILESS_MAIN(TstServerDemo)
#include "tst_server_demo.moc"
