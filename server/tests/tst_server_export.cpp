// export/fetchlist: the book's bills (the default book the caller's own, a shared book every
// member's with their names), narrowed by date, types and account, in pages of 200 in one fixed
// order; bad input and the access rule.

#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace TestData;

namespace {
// Seconds since the epoch in UTC. The default hour of noon keeps a date on the same day at the
// offsets used here: noon UTC is 20:00 at +8 hours.
qint64 utc(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// Keeps the reply's order, so comparing the result checks the sorting as well as the set. A reply
// without a list gives an empty result.
QList<qint64> idsOf(const TestReply &reply)
{
    QList<qint64> out;
    for (const QJsonValue &b : reply.data.value(QStringLiteral("list")).toArray())
        out << b.toObject().value(QStringLiteral("id")).toInteger();
    return out;
}

// The shared book's id in a data row; the test's own book is filled in for it.
constexpr qint64 kSharedBook = -2;
} // namespace

// Each test writes bills straight into the database with fixed ids and reads them back through the
// call. The tests share the users, the book and the bills made in init.
class TstServerExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;
    TestUser cat;
    qint64 shared = 0;

    // Binds SQL NULL for a side that is not given. The values must stay in the order of the
    // placeholders, with the id last.
    void setAccounts(qint64 id, qint64 assetid, std::optional<qint64> fromid, std::optional<qint64> targetid)
    {
        f->db().exec(
            QStringLiteral("UPDATE bills SET assetid=?, fromid=?, targetid=? WHERE id=?"),
            {assetid, fromid ? QVariant(*fromid) : QVariant(), targetid ? QVariant(*targetid) : QVariant(), id});
    }
    // Names the same user in uid and in the session, so a test where the two differ has to build
    // the call itself.
    TestReply fetch(const TestUser &as, qint64 bookid, const QString &flts = QString(), int page = 0,
                    const QByteArray &tz = "0")
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id},
                                     {QStringLiteral("page"), QString::number(page)},
                                     {QStringLiteral("bookid"), QString::number(bookid)}};
        // Tests for null, not empty: a null filter leaves the field out of the request, while an
        // empty string would still be sent.
        if (!flts.isNull())
            fields.append({QStringLiteral("flts"), flts});
        CallOptions options;
        if (!tz.isNull())
            options.headers.append({"Tzoffset", tz});
        return f->call(QStringLiteral("export/fetchlist"), fields, &as, options);
    }

private Q_SLOTS:
    // Runs before every data row, so the fixed ids can be inserted again each time. The ids do not
    // follow the times: newest first, Ann's live default bills are 2, 9, 8, 1, 3.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        cat = f->registerUser(QStringLiteral("cat@example.com"));
        shared = newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(shared > 0);
        // Bob joins and Cat does not, which the access test relies on.
        QVERIFY(join(*f, ann, shared, bob));
        // Ann's default book.
        insertBill(*f, 1, ann.id, -1, 0, 10, utc(2025, 3, 1), 0);
        insertBill(*f, 2, ann.id, -1, 0, 20, utc(2025, 3, 31, 23, 30), 1); // 1 April in Shanghai
        insertBill(*f, 3, ann.id, -1, 0, 30, utc(2025, 2, 10), 2);
        setAccounts(3, 71, 71, 72); // a transfer from account 71 to 72
        insertBill(*f, 4, ann.id, -1, 0, 40, utc(2025, 3, 5), 0);
        // Bill 4 would otherwise match as a March bill of Ann's default book; only the deleted
        // flag keeps it out of the expected lists.
        f->db().exec(QStringLiteral("UPDATE bills SET deleted=1 WHERE id=4"));
        insertBill(*f, 8, ann.id, -1, 0, 80, utc(2025, 3, 2), 0);
        // Bill 8 has an account but neither transfer side, so it can match an account filter
        // through assetid alone.
        setAccounts(8, 71, std::nullopt, std::nullopt);
        insertBill(*f, 9, ann.id, -1, 0, 90, utc(2025, 3, 3), 5);
        // Bob's default book, and the shared book's bills of both.
        insertBill(*f, 5, bob.id, -1, 0, 50, utc(2025, 3, 4), 0);
        // Ann records this one in the shared book, so it must stay out of her default list
        // although it is hers.
        insertBill(*f, 6, ann.id, shared, 0, 60, utc(2025, 3, 6), 0);
        insertBill(*f, 7, bob.id, shared, 0, 70, utc(2025, 3, 7), 1);
    }
    void cleanup() { f.reset(); }

    void exportRules_data()
    {
        QTest::addColumn<qint64>("bookid");
        QTest::addColumn<QString>("flts");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QList<qint64>>("found");
        const QByteArray zero = "0";
        // A null string, so these rows send no filter field at all; the "{}" row sends one that
        // holds no condition.
        const QString none;
        QTest::newRow("default book: own live bills, newest first")
            << qint64(-1) << none << zero << QList<qint64>{2, 9, 8, 1, 3};
        QTest::newRow("shared book: every member's") << kSharedBook << none << zero << QList<qint64>{7, 6};
        QTest::newRow("empty filter object") << qint64(-1) << "{}" << zero << QList<qint64>{2, 9, 8, 1, 3};
        QTest::newRow("month in UTC") << qint64(-1) << R"({"month":"2025,3"})" << zero << QList<qint64>{2, 9, 8, 1};
        // The offset is in seconds: 28800 is 8 hours. March there ends at 16:00 UTC on the 31st,
        // so bill 2 at 23:30 UTC drops out.
        QTest::newRow("month in Shanghai")
            << qint64(-1) << R"({"month":"2025,3"})" << QByteArray("28800") << QList<qint64>{9, 8, 1};
        QTest::newRow("year") << qint64(-1) << R"({"year":"2024"})" << zero << QList<qint64>{};
        // The range is given in epoch seconds, from 2 March 00:00:00 to 3 March 23:59:59 UTC; the
        // added 59 supplies the last seconds. Bill 1, a day earlier, and bill 2, at the month's
        // end, fall outside.
        QTest::newRow("range of days")
            << qint64(-1)
            << QStringLiteral(R"({"date":"%1,%2"})").arg(utc(2025, 3, 2, 0)).arg(utc(2025, 3, 3, 23, 59) + 59) << zero
            << QList<qint64>{9, 8};
        QTest::newRow("all dates") << qint64(-1) << R"({"date":"-1"})" << zero << QList<qint64>{2, 9, 8, 1, 3};
        QTest::newRow("types") << qint64(-1) << R"({"types":"1,5"})" << zero << QList<qint64>{2, 9};
        QTest::newRow("all types") << qint64(-1) << R"({"types":"-1"})" << zero << QList<qint64>{2, 9, 8, 1, 3};
        // Bill 8 matches by assetid; bill 3 has 71 both as assetid and as fromid and is listed
        // once.
        QTest::newRow("account as the bill's or a transfer's first side")
            << qint64(-1) << R"({"assets":"71"})" << zero << QList<qint64>{8, 3};
        QTest::newRow("account as a transfer's second side")
            << qint64(-1) << R"({"assets":"72"})" << zero << QList<qint64>{3};
        QTest::newRow("no account chosen") << qint64(-1) << R"({"assets":""})" << zero << QList<qint64>{2, 9, 8, 1, 3};
        // The filters must all hold: type 0 leaves 8 and 1, account 71 leaves 8 and 3, and March
        // excludes 3, so only 8 remains.
        QTest::newRow("every filter, in the client's order")
            << qint64(-1) << R"({"month":"2025,3","types":"0","assets":"71"})" << zero << QList<qint64>{8};
    }
    void exportRules()
    {
        QFETCH(qint64, bookid);
        QFETCH(QString, flts);
        QFETCH(QByteArray, tz);
        QFETCH(QList<qint64>, found);
        // The marker is resolved here because the data function runs before init has made the
        // book, when its id is not yet known.
        const TestReply reply = fetch(ann, bookid == kSharedBook ? shared : bookid, flts, 0, tz);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(idsOf(reply), found);
        // At most five bills match, far below a page of 200, so no further page may be announced.
        QCOMPARE(reply.data.value(QStringLiteral("hasmore")).toInt(), 0);
    }

    // A shared book's bills carry the recording member's name; Bob sees the same bills as Ann,
    // and his own default book holds only his bill.
    void sharedBookBillsCarryTheirMembers()
    {
        const TestReply reply = fetch(bob, shared);
        QCOMPARE(reply.ec, 200);
        const QJsonArray list = reply.data.value(QStringLiteral("list")).toArray();
        // Fixes the order first, since the checks below take row 0 as Bob's bill 7 and row 1 as
        // Ann's bill 6.
        QCOMPARE(idsOf(reply), (QList<qint64>{7, 6}));
        const QString annName = f->db().value(QStringLiteral("SELECT name FROM users WHERE id=?"), {ann.id}).toString();
        const QString bobName = f->db().value(QStringLiteral("SELECT name FROM users WHERE id=?"), {bob.id}).toString();
        // A missing username reads as an empty string, so an empty expected name would let the
        // comparison pass without proof.
        QVERIFY(!annName.isEmpty());
        QCOMPARE(list[0].toObject().value(QStringLiteral("username")).toString(), bobName);
        QCOMPARE(list[1].toObject().value(QStringLiteral("username")).toString(), annName);
        QCOMPARE(list[1].toObject().value(QStringLiteral("bookid")).toInteger(), shared);
        QCOMPARE(idsOf(fetch(bob, -1)), QList<qint64>{5});
    }

    // Only a member reads a book; the session's user alone may be named.
    void theAccessRule()
    {
        // A book that exists but is not hers gives 403; the unknown id further down gives 404.
        QCOMPARE(fetch(cat, shared).ec, 403);
        QCOMPARE(idsOf(fetch(cat, -1)), QList<qint64>{});
        QCOMPARE(fetch(ann, 999999).ec, 404);
        ServerFixture::Fields asAnn{{QStringLiteral("uid"), ann.id},
                                    {QStringLiteral("page"), QStringLiteral("0")},
                                    {QStringLiteral("bookid"), QStringLiteral("-1")}};
        // Ann's uid under Cat's session is refused with 403; the same fields without a session
        // give code 40005.
        QCOMPARE(f->call(QStringLiteral("export/fetchlist"), asAnn, cat).ec, 403);
        QCOMPARE(f->call(QStringLiteral("export/fetchlist"), asAnn).code(), 40005);
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("flts");
        QTest::addColumn<int>("page");
        QTest::newRow("filter not an object") << "[1]" << 0;
        QTest::newRow("filter not JSON") << "{" << 0;
        // One unreadable item refuses the whole list; the valid 0 beside it is not used alone.
        QTest::newRow("bad type") << R"({"types":"0,x"})" << 0;
        QTest::newRow("bad account") << R"({"assets":"abc"})" << 0;
        QTest::newRow("bad month") << R"({"month":"x"})" << 0;
        // Sends no filter, so the page number is the only cause of the refusal.
        QTest::newRow("negative page") << QString() << -1;
    }
    void badInputIsRefused()
    {
        QFETCH(QString, flts);
        QFETCH(int, page);
        const TestReply reply = fetch(ann, -1, flts, page);
        QCOMPARE(reply.ec, 400);
        QVERIFY(reply.data.value(QStringLiteral("list")).toArray().isEmpty());
    }

    // 450 bills, 300 of them in one second across both page edges: pages of 200, 200 and 50,
    // every bill exactly once, in the fixed order (time, then id, newest first).
    void pagesNeitherRepeatNorSkip()
    {
        // Removes the bills from init, so that the totals count only the 450 made here.
        f->db().exec(QStringLiteral("DELETE FROM bills"));
        const qint64 base = utc(2025, 6, 1);
        for (int i = 0; i < 450; ++i) {
            // Gives 100 distinct newest times, then 300 equal ones, then 50 distinct older ones.
            // The first page edge, after 200 bills, falls inside the equal run, where only the id
            // decides the order; the second, after 400, comes right at its end.
            const qint64 time = i < 100 ? base + 1000 - i : (i < 400 ? base : base - i);
            // 7919 and 450 share no factor, so the ids 10000 to 10449 each occur once but in
            // scattered order: i = 1 gives 10269, i = 2 gives 10088. Insertion order therefore
            // cannot pass for id order.
            insertBill(*f, 10000 + ((i * 7919) % 450), ann.id, -1, 0, 1, time, 0);
        }
        QList<qint64> seen;
        QList<int> sizes;
        QList<int> more;
        // Follows hasmore as a client would; the limit of five ends the loop even if the flag
        // never turns to 0.
        for (int index = 0; index < 5; ++index) {
            const TestReply reply = fetch(ann, -1, QString(), index);
            QCOMPARE(reply.ec, 200);
            const QList<qint64> ids = idsOf(reply);
            sizes << int(ids.size());
            seen += ids;
            more << reply.data.value(QStringLiteral("hasmore")).toInt();
            if (more.last() != 1)
                break;
        }
        QCOMPARE(sizes, (QList<int>{200, 200, 50}));
        QCOMPARE(more, (QList<int>{1, 1, 0}));
        // With sizes that add up to 450, 450 distinct ids mean that no bill came twice.
        QCOMPARE(QSet<qint64>(seen.begin(), seen.end()).size(), 450);
        // The expected order is sorted by the database over the whole table at once, so the joined
        // pages must equal one unpaged listing.
        const QList<QJsonObject> rows =
            f->db().rows(QStringLiteral("SELECT id FROM bills ORDER BY time DESC, id DESC"));
        QList<qint64> expected;
        for (const QJsonObject &row : rows)
            expected << row.value(QStringLiteral("id")).toInteger();
        QCOMPARE(seen, expected);
    }
};

QTEST_GUILESS_MAIN(TstServerExport)
#include "tst_server_export.moc"
