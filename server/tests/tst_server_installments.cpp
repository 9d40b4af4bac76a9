// installment/*: saving a plan books the periods due through today (those executed elsewhere
// excepted) from the card, in whole cents, and keeps what is still to pay; later periods are
// booked before the user's lists are read, each once; deleting keeps the bills. Bad input, the
// access rule, the list's orders and a plan's bills by their pack.

#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

using namespace TestData;

namespace {
// Both the server under test and the conversions below use this zone, so the expected local times
// don't depend on the zone of the machine running the tests.
const QTimeZone kZone("Asia/Shanghai");

// Type 2 is what the card tests use; the "not a card" case offers the type 1 account and expects a
// refusal. The stype follows from the type: 21 for type 2, 11 for anything else.
QJsonObject account(const QString &name, int type, double money)
{
    return {{QStringLiteral("name"), name},      {QStringLiteral("money"), money},
            {QStringLiteral("type"), type},      {QStringLiteral("stype"), type == 2 ? 21 : 11},
            {QStringLiteral("incount"), 1},      {QStringLiteral("status"), 0},
            {QStringLiteral("lastpaytime"), -1}, {QStringLiteral("currency"), QStringLiteral("CNY")},
            {QStringLiteral("icon"), QString()}};
}

// Seconds since the epoch for a wall-clock time in kZone: "2024-05-20 10:00" is 02:00 UTC of that
// day. The text must match the format to the minute.
qint64 at(const QString &local)
{
    // Parsing yields a time in the machine's own zone, so just its date and clock parts are kept
    // and put into kZone. Using the parsed value directly would shift the result on a machine set
    // to another zone.
    const QDateTime parsed = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm"));
    return QDateTime(parsed.date(), parsed.time(), kZone).toSecsSinceEpoch();
}

// The inverse of at() to the minute; seconds are dropped, so two times within one minute look the
// same in the expected strings.
QString localTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, kZone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The form's installment: 1200 over 12 periods with 36 interest spread evenly unless changed.
struct Plan
{
    QString name = QStringLiteral("手机");
    // The zeros here and in cateid are no usable ids; the fixture's plan() replaces both with rows
    // created in init().
    qint64 assetid = 0;
    QString start = QStringLiteral("2024-03-20 09:15");
    int totalcount = 12;
    // Periods already executed elsewhere when the plan is sent. The server's reply uses the same
    // field for these plus the ones it booked itself.
    int count = 0;
    // Principal without interest. By default a period costs 1200 / 12 = 100 plus 36 / 12 = 3,
    // which gives the 103.00 seen in the expected bills.
    double totalmoney = 1200;
    double totalfee = 36;
    // Says which period absorbs the cents left by the division; the data rows below work through
    // "first", "last" and "rndf". The interest has its own rule in feetype.
    QString lefttype = QStringLiteral("first");
    QString feetype = QStringLiteral("ave");
    qint64 cateid = 0;

    // Builds the body as sent for a new plan: id and packid are null, and money and fee are 0. The
    // tests expect the reply to carry the values worked out by the server, whatever was sent here,
    // and status 1 can come back as -1.
    QJsonObject json() const
    {
        // These fields travel in a nested object, so a test that alters one of them has to edit
        // "data" and not the top level. The asset name goes out as null, and the reply is expected
        // to hold the card's name.
        const QJsonObject data{
            {QStringLiteral("cateid"), cateid},       {QStringLiteral("remark"), QStringLiteral("手机分期")},
            {QStringLiteral("images"), QJsonValue()}, {QStringLiteral("feetype"), feetype},
            {QStringLiteral("lefttype"), lefttype},   {QStringLiteral("category"), QStringLiteral("null")},
            {QStringLiteral("asset"), QJsonValue()},  {QStringLiteral("billflag"), 2}};
        return {{QStringLiteral("id"), QJsonValue()},
                {QStringLiteral("name"), name},
                {QStringLiteral("userid"), QString()},
                {QStringLiteral("assetid"), assetid},
                {QStringLiteral("type"), 1},
                {QStringLiteral("starttime"), at(start)},
                {QStringLiteral("updatetime"), 0},
                {QStringLiteral("createtime"), 0},
                {QStringLiteral("totalcount"), totalcount},
                {QStringLiteral("count"), count},
                {QStringLiteral("totalmoney"), totalmoney},
                {QStringLiteral("totalfee"), totalfee},
                {QStringLiteral("money"), 0.0},
                {QStringLiteral("fee"), 0.0},
                {QStringLiteral("status"), 1},
                {QStringLiteral("packid"), QJsonValue()},
                {QStringLiteral("incount"), 1},
                {QStringLiteral("data"), data}};
    }
};
} // namespace

// Tests run against a fresh server fixture with a fixed clock. Requests go through the helpers
// submit(), list() and byPack(), while balance(), bills() and rows() read the database directly,
// so that checking a result doesn't itself trigger the booking that reading a list does.
class TstServerInstallments : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;
    // The ids below are filled by init() and hold for one run of a test, as the fixture they
    // belong to is replaced afterwards.
    qint64 card = 0;
    qint64 cash = 0;
    qint64 bobCard = 0;
    qint64 food = 0;

    // shiftClock() takes a distance in milliseconds, not a point in time, hence the difference
    // from the current server time. This lets a test call setNow() again later, such as to move
    // from May to June.
    void setNow(const QString &local) { f->context().shiftClock(at(local) * 1000 - f->context().nowMs()); }
    // Creates the account through the API as the given user and returns its id. A refused request
    // leaves no asset in the reply and so yields 0, which init() checks for.
    qint64 newAccount(const TestUser &as, const QString &name, int type, double money)
    {
        const TestReply reply = f->call(
            QStringLiteral("asset/submit"),
            {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(account(name, type, money))}},
            as);
        return reply.data.value(QStringLiteral("asset")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // A valid plan of ann's on her card and category. Tests change single fields of the copy, so a
    // refusal or a different amount can be traced to that change.
    Plan plan() const
    {
        Plan p;
        p.assetid = card;
        p.cateid = food;
        return p;
    }
    TestReply submit(const TestUser &as, const Plan &p)
    {
        return f->call(QStringLiteral("installment/submit"),
                       {{QStringLiteral("uid"), as.id}, {QStringLiteral("v"), ServerFixture::json(p.json())}}, as);
    }
    // The sort is a code and a direction, "2,0" for example, where 1 is ascending and 0
    // descending.
    TestReply list(const TestUser &as, const QString &sort = QString())
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}};
        // A null string leaves the filter out of the request altogether. An empty but non-null
        // string would still send one, so the default-order case must pass QString() and not "".
        if (!sort.isNull())
            fields.append({QStringLiteral("flts"), ServerFixture::json(QJsonObject{{QStringLiteral("sort"), sort}})});
        return f->call(QStringLiteral("installment/list"), fields, as);
    }
    // Asks for the first page of the bills that share a pack id, as the given user, so it can also
    // show what someone else gets to see.
    TestReply byPack(const TestUser &as, qint64 packId, const QString &kind = QStringLiteral("installment"))
    {
        return f->call(QStringLiteral("bill/listbypack"),
                       {{QStringLiteral("uid"), as.id},
                        {QStringLiteral("did"), QString::number(packId)},
                        {QStringLiteral("t"), kind},
                        {QStringLiteral("page"), QStringLiteral("0")}},
                       as);
    }
    // Reads the stored balance directly, since asking asset/list would first book due periods and
    // could change the number being checked.
    double balance(qint64 id)
    {
        return f->db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {id}).toDouble();
    }
    // "local time = money" of the pack's stored bills, oldest first.
    QStringList bills(qint64 packId)
    {
        QStringList out;
        // Deleted bills are left out, and id settles the order of bills with equal times. Amounts
        // are formatted to two decimals, so the comparison is on cents and not on exact doubles.
        for (const QJsonObject &row : f->db().rows(
                 QStringLiteral("SELECT time, money FROM bills WHERE packid=? AND deleted=0 ORDER BY time, id"),
                 {packId}))
            out << localTime(row.value(QStringLiteral("time")).toInteger()) + QStringLiteral(" = ") +
                       QString::number(row.value(QStringLiteral("money")).toDouble(), 'f', 2);
        return out;
    }
    // Counts stored rows, including any marked as deleted. A table name can't be bound as a query
    // parameter, so it is joined into the text; callers pass literals.
    int rows(const char *table)
    {
        return f->db().value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows can't
    // affect one another and ids may be compared with counts from an empty start.
    void init()
    {
        f = std::make_unique<ServerFixture>();
        // Zone and clock are set before users and accounts exist. Together they define "today" as
        // 20 May 2024, on which all the expected due periods rest.
        f->context().setZone(kZone);
        setNow(QStringLiteral("2024-05-20 10:00"));
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
        // The card starts at a debt of 100 so that bookings show up as a change from a non-zero
        // balance. The cash account serves as a control that should stay at 1000.
        card = newAccount(ann, QStringLiteral("招行信用卡"), 2, -100);
        cash = newAccount(ann, QStringLiteral("现金"), 1, 1000);
        bobCard = newAccount(bob, QStringLiteral("建行信用卡"), 2, 0);
        QVERIFY(card > 0 && cash > 0 && bobCard > 0);
        // Takes the first category the server gives ann. With an empty list the chained lookups
        // end in 0, and the check below stops the test before it can run with an unusable id.
        food = categories(*f, ann, -1, 0).at(0).toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(food > 0);
    }
    // Runs after each test, also after a failed one, and destroys the fixture so the next init()
    // starts anew.
    void cleanup() { f.reset(); }

    void aSaveBooksTheDuePeriodsFromTheCard()
    {
        const TestReply reply = submit(ann, plan());
        QCOMPARE(reply.ec, 200);
        const QJsonObject install = reply.data.value(QStringLiteral("install")).toObject();
        QVERIFY(install.value(QStringLiteral("id")).toInteger() > 0);
        const qint64 packId = install.value(QStringLiteral("packid")).toInteger();
        QVERIFY(packId > 0);
        QCOMPARE(install.value(QStringLiteral("name")).toString(), QStringLiteral("手机"));
        QCOMPARE(install.value(QStringLiteral("userid")).toString(), ann.id);
        // Periods of 20 March, 20 April and 20 May are due, because today counts as due.
        QCOMPARE(install.value(QStringLiteral("count")).toInt(), 3);
        QCOMPARE(install.value(QStringLiteral("status")).toInt(), 1);
        // What remains is 1200 - 3 × 100 = 900 of principal and 36 - 3 × 3 = 27 of interest; the
        // totals stay as entered.
        QCOMPARE(install.value(QStringLiteral("money")).toDouble(), 900.0);
        QCOMPARE(install.value(QStringLiteral("fee")).toDouble(), 27.0);
        QCOMPARE(install.value(QStringLiteral("totalmoney")).toDouble(), 1200.0);
        const QJsonObject data = install.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("asset")).toString(), QStringLiteral("招行信用卡"));
        QCOMPARE(data.value(QStringLiteral("lefttype")).toString(), QStringLiteral("first"));

        // Two months ago: the start itself with its time, then the 20th of each month at midnight.
        QCOMPARE(bills(packId),
                 QStringList({QStringLiteral("2024-03-20 09:15 = 103.00"), QStringLiteral("2024-04-20 00:00 = 103.00"),
                              QStringLiteral("2024-05-20 00:00 = 103.00")}));
        // The reply carries the new bills as well, so the stored ones and the sent ones are
        // checked separately.
        const QJsonArray sent = reply.data.value(QStringLiteral("bills")).toArray();
        QCOMPARE(sent.size(), 3);
        for (const QJsonValue &value : sent) {
            const QJsonObject bill = value.toObject();
            QCOMPARE(bill.value(QStringLiteral("type")).toInt(), 0);
            QCOMPARE(bill.value(QStringLiteral("assetid")).toInteger(), card);
            QCOMPARE(bill.value(QStringLiteral("cateid")).toInteger(), food);
            QCOMPARE(bill.value(QStringLiteral("packid")).toInteger(), packId);
            QCOMPARE(bill.value(QStringLiteral("platform")).toInt(), 121);
            QCOMPARE(bill.value(QStringLiteral("remark")).toString(), QStringLiteral("手机分期"));
        }
        // The card pays as for any spending.
        QCOMPARE(balance(card), -100.0 - 309.0);
        QCOMPARE(balance(cash), 1000.0);
    }

    // The first seven columns are sent, the last four are expected. Values in a row must follow
    // the column order and types, so amounts need a decimal point: an int where a double column
    // stands makes Qt Test abort.
    void periodsAndAmounts_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("totalcount");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("totalmoney");
        QTest::addColumn<double>("totalfee");
        QTest::addColumn<QString>("lefttype");
        QTest::addColumn<QString>("feetype");
        QTest::addColumn<QStringList>("booked");
        // Expected status: 1 while periods remain, -1 once the count reaches the total.
        QTest::addColumn<int>("status");
        // Principal still to pay, with the interest still to pay in the next column; periods
        // executed elsewhere no longer count towards either.
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("fee");

        // March and April were executed elsewhere, so just May is booked, yet three periods are
        // gone from what is left: 1200 - 300 = 900.
        QTest::newRow("executed elsewhere")
            << "2024-03-20 09:15" << 12 << 2 << 1200.0 << 36.0 << "first"
            << "ave" << QStringList{QStringLiteral("2024-05-20 00:00 = 103.00")} << 1 << 900.0 << 27.0;
        QTest::newRow("starts ahead") << "2024-06-01 08:00" << 12 << 0 << 1200.0 << 36.0 << "first"
                                      << "ave" << QStringList() << 1 << 1200.0 << 36.0;
        // Due goes by the day and not the hour: the clock stands at 10:00, and the period at 18:00
        // is booked with its own time.
        QTest::newRow("today later") << "2024-05-20 18:00" << 2 << 0 << 100.0 << 0.0 << "first"
                                     << "ave" << QStringList{QStringLiteral("2024-05-20 18:00 = 50.00")} << 1 << 50.0
                                     << 0.0;
        QTest::newRow("all done") << "2024-03-01 12:00" << 2 << 0 << 100.0 << 0.0 << "first"
                                  << "ave"
                                  << QStringList{QStringLiteral("2024-03-01 12:00 = 50.00"),
                                                 QStringLiteral("2024-04-01 00:00 = 50.00")}
                                  << -1 << 0.0 << 0.0;
        // With nothing left to book the plan is still accepted and is finished from the start.
        QTest::newRow("all executed elsewhere") << "2024-03-01 12:00" << 2 << 2 << 100.0 << 0.0 << "first"
                                                << "ave" << QStringList() << -1 << 0.0 << 0.0;
        // 10000 cents over 3 periods are 3333 each with 1 left over, so the first pays 3334.
        QTest::newRow("cents to the first")
            << "2024-03-20 09:15" << 3 << 0 << 100.0 << 0.0 << "first"
            << "ave"
            << QStringList{QStringLiteral("2024-03-20 09:15 = 33.34"), QStringLiteral("2024-04-20 00:00 = 33.33"),
                           QStringLiteral("2024-05-20 00:00 = 33.33")}
            << -1 << 0.0 << 0.0;
        // 20000 cents over 3 are 6666 each with 2 left over. The last period takes them, so 6668
        // cents remain to pay.
        QTest::newRow("cents to the last")
            << "2024-04-20 09:15" << 3 << 0 << 200.0 << 0.0 << "last"
            << "ave"
            << QStringList{QStringLiteral("2024-04-20 09:15 = 66.66"), QStringLiteral("2024-05-20 00:00 = 66.66")} << 1
            << 66.68 << 0.0;
        // Here the share is rounded instead of cut: 66.67 × 3 is 200.01, one cent too much, so the
        // first period pays 66.66 and the others 66.67.
        QTest::newRow("rounded, rest first")
            << "2024-04-20 09:15" << 3 << 0 << 200.0 << 0.0 << "rndf"
            << "ave"
            << QStringList{QStringLiteral("2024-04-20 09:15 = 66.66"), QStringLiteral("2024-05-20 00:00 = 66.67")} << 1
            << 66.67 << 0.0;
        // As a double, 2.30 × 100 falls just below 230. Cutting it would give 229 cents and leave
        // 1.14 to pay instead of 1.15.
        QTest::newRow("no binary residue")
            << "2024-05-20 09:15" << 2 << 0 << 2.30 << 0.0 << "first"
            << "ave" << QStringList{QStringLiteral("2024-05-20 09:15 = 1.15")} << 1 << 1.15 << 0.0;
        // The whole interest of 30 goes on the first period, 100 + 30 = 130, so no interest
        // remains. The principal divides evenly, which keeps lefttype out of the result.
        QTest::newRow("interest first") << "2024-04-20 09:15" << 3 << 0 << 300.0 << 30.0 << "last"
                                        << "first"
                                        << QStringList{QStringLiteral("2024-04-20 09:15 = 130.00"),
                                                       QStringLiteral("2024-05-20 00:00 = 100.00")}
                                        << 1 << 100.0 << 0.0;
        // The interest waits for the third period, which isn't due yet, so all 30 of it is still
        // open after two bookings.
        QTest::newRow("interest last") << "2024-04-20 09:15" << 3 << 0 << 300.0 << 30.0 << "first"
                                       << "last"
                                       << QStringList{QStringLiteral("2024-04-20 09:15 = 100.00"),
                                                      QStringLiteral("2024-05-20 00:00 = 100.00")}
                                       << 1 << 100.0 << 30.0;
        // Each due day is counted from the start date, not from the previous period: after 29
        // February comes 31 March, not 29 March. 31 May is still ahead, so four of twelve are
        // booked and 800 remains.
        QTest::newRow("month ends") << "2024-01-31 09:15" << 12 << 0 << 1200.0 << 0.0 << "first"
                                    << "ave"
                                    << QStringList{QStringLiteral("2024-01-31 09:15 = 100.00"),
                                                   QStringLiteral("2024-02-29 00:00 = 100.00"),
                                                   QStringLiteral("2024-03-31 00:00 = 100.00"),
                                                   QStringLiteral("2024-04-30 00:00 = 100.00")}
                                    << 1 << 800.0 << 0.0;
    }
    void periodsAndAmounts()
    {
        QFETCH(QString, start);
        QFETCH(int, totalcount);
        QFETCH(int, count);
        QFETCH(double, totalmoney);
        QFETCH(double, totalfee);
        QFETCH(QString, lefttype);
        QFETCH(QString, feetype);
        QFETCH(QStringList, booked);
        QFETCH(int, status);
        QFETCH(double, money);
        QFETCH(double, fee);
        Plan p = plan();
        p.start = start;
        p.totalcount = totalcount;
        p.count = count;
        p.totalmoney = totalmoney;
        p.totalfee = totalfee;
        p.lefttype = lefttype;
        p.feetype = feetype;
        const TestReply reply = submit(ann, p);
        QCOMPARE(reply.ec, 200);
        const QJsonObject install = reply.data.value(QStringLiteral("install")).toObject();
        QCOMPARE(bills(install.value(QStringLiteral("packid")).toInteger()), booked);
        QCOMPARE(reply.data.value(QStringLiteral("bills")).toArray().size(), booked.size());
        // The count goes up by the periods booked now, on top of those sent as executed elsewhere.
        QCOMPARE(install.value(QStringLiteral("count")).toInt(), count + int(booked.size()));
        QCOMPARE(install.value(QStringLiteral("status")).toInt(), status);
        // QCOMPARE allows doubles a tiny relative difference, but against 0.0 it needs exactly
        // zero, so finished plans must leave no residue.
        QCOMPARE(install.value(QStringLiteral("money")).toDouble(), money);
        QCOMPARE(install.value(QStringLiteral("fee")).toDouble(), fee);
    }

    void laterPeriodsAreBookedOnceWhenListsAreRead()
    {
        // With four periods, three are booked on saving and one remains; each costs 1200 / 4 + 36
        // / 4 = 309.
        Plan p = plan();
        p.totalcount = 4;
        const TestReply saved = submit(ann, p);
        QCOMPARE(saved.ec, 200);
        const qint64 packId =
            saved.data.value(QStringLiteral("install")).toObject().value(QStringLiteral("packid")).toInteger();
        QCOMPARE(bills(packId).size(), 3);

        // A month later the fourth and last period is due: the first list books it, no other does.
        setNow(QStringLiteral("2024-06-21 08:00"));
        QCOMPARE(list(ann).ec, 200);
        QCOMPARE(f->call(QStringLiteral("asset/list"), {{QStringLiteral("uid"), ann.id}}, ann).ec, 200);
        QCOMPARE(list(ann).ec, 200);
        // The bill carries the time the period was due, not the later time at which the list was
        // read.
        QCOMPARE(bills(packId).last(), QStringLiteral("2024-06-20 00:00 = 309.00"));
        QCOMPARE(bills(packId).size(), 4);
        const QJsonObject shown = list(ann).data.value(QStringLiteral("list")).toArray().at(0).toObject();
        QCOMPARE(shown.value(QStringLiteral("count")).toInt(), 4);
        QCOMPARE(shown.value(QStringLiteral("status")).toInt(), -1);
        QCOMPARE(shown.value(QStringLiteral("money")).toDouble(), 0.0);
        // Four bookings of 309 make 1236; a period booked twice by the repeated reads would show
        // here as well as in the number of bills.
        QCOMPARE(balance(card), -100.0 - 1236.0);
        // Another user's list books nothing of ann's.
        setNow(QStringLiteral("2024-09-21 08:00"));
        QCOMPARE(list(bob).ec, 200);
        QCOMPARE(bills(packId).size(), 4);
    }

    // Each row replaces one field of a valid plan. The texts "cash" and "bob" stand for account
    // ids, because Qt Test builds the rows before init() has created those accounts.
    void badInputStoresNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // A name made of blanks counts as no name.
        QTest::newRow("no name") << "name" << QJsonValue(QStringLiteral("  ")) << "请输入名称";
        QTest::newRow("long name") << "name" << QJsonValue(QString(21, u'名')) << "名称过长";
        QTest::newRow("no card") << "assetid" << QJsonValue(-1) << "请选择扣款账户";
        QTest::newRow("not a card") << "assetid" << QJsonValue(QStringLiteral("cash")) << "请选择扣款账户";
        QTest::newRow("card of another") << "assetid" << QJsonValue(QStringLiteral("bob")) << "请选择扣款账户";
        QTest::newRow("no start") << "starttime" << QJsonValue(0) << "请选择开始日期";
        QTest::newRow("no periods") << "totalcount" << QJsonValue(0) << "请输入总期数";
        QTest::newRow("no principal") << "totalmoney" << QJsonValue(0) << "请输入分期总金额";
        QTest::newRow("negative principal") << "totalmoney" << QJsonValue(-5) << "请输入分期总金额";
        QTest::newRow("negative interest") << "totalfee" << QJsonValue(-1) << "利息总额无效";
        // One more than the plan's 12 periods. An equal number is allowed, as the "all executed
        // elsewhere" row shows.
        QTest::newRow("too many executed") << "count" << QJsonValue(13) << "已执行期数不能大于分期期数";
        // Sending any id would mean changing a saved plan, which is refused, so a new plan has to
        // send null.
        QTest::newRow("an id") << "id" << QJsonValue(5) << "分期设置后不支持修改";
        QTest::newRow("remainder rule") << "lefttype" << QJsonValue(QStringLiteral("half")) << "余数计算方式无效";
        QTest::newRow("interest rule") << "feetype" << QJsonValue(QStringLiteral("none")) << "利息扣除方式无效";
        QTest::newRow("no category") << "cateid" << QJsonValue(-1) << "请选择账单分类";
        QTest::newRow("an address for an image")
            << "images" << QJsonValue(QJsonArray{QStringLiteral("http://192.168.1.1/x.png")}) << "图片无效";
    }
    void badInputStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject body = plan().json();
        QJsonValue v = value;
        // The marker texts are swapped here for the real ids, now that init() has run.
        if (value == QJsonValue(QStringLiteral("cash")))
            v = cash;
        else if (value == QJsonValue(QStringLiteral("bob")))
            v = bobCard;
        // These four fields live in the nested object. Qt's JSON objects are values, so "data" is
        // a copy and has to be put back into the body for the change to be sent.
        if (field == u"lefttype" || field == u"feetype" || field == u"cateid" || field == u"images") {
            QJsonObject data = body.value(QStringLiteral("data")).toObject();
            data.insert(field, v);
            body.insert(QStringLiteral("data"), data);
        } else {
            body.insert(field, v);
        }
        const TestReply reply =
            f->call(QStringLiteral("installment/submit"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), ServerFixture::json(body)}}, ann);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(reply.em, message);
        // A refusal must come before anything is written: not even a pack id may be used up, and
        // the balance must be untouched.
        QCOMPARE(rows("installments"), 0);
        QCOMPARE(rows("bills"), 0);
        QCOMPARE(rows("pack_ids"), 0);
        QCOMPARE(balance(card), -100.0);
    }

    void aCategoryOfAnotherUsersBookIsRefused()
    {
        Plan p = plan();
        p.cateid = categories(*f, bob, -1, 0).at(0).toObject().value(QStringLiteral("id")).toInteger();
        // Makes sure the id really exists, so that the refusal is about whose category it is and
        // not about a missing one.
        QVERIFY(p.cateid > 0);
        QVERIFY(submit(ann, p).ec != 200);
        QCOMPARE(rows("installments"), 0);
        QCOMPARE(rows("bills"), 0);
    }

    void packIdsComeFromTheSequenceOfRepeatTasks()
    {
        // Uses up an id under the other kind, so the test can tell one shared sequence from a
        // separate one for installments.
        f->db().exec(QStringLiteral("INSERT INTO pack_ids (kind, created_ms) VALUES ('repeattask', 0)"));
        const qint64 taken = f->db().value(QStringLiteral("SELECT MAX(id) FROM pack_ids")).toLongLong();
        const TestReply one = submit(ann, plan());
        const TestReply two = submit(ann, plan());
        const qint64 first =
            one.data.value(QStringLiteral("install")).toObject().value(QStringLiteral("packid")).toInteger();
        const qint64 second =
            two.data.value(QStringLiteral("install")).toObject().value(QStringLiteral("packid")).toInteger();
        // A plan takes one id however many bills it books, so two saves in a row get neighbouring
        // ids. Saving the same plan twice makes two plans.
        QCOMPARE(first, taken + 1);
        QCOMPARE(second, taken + 2);
        QCOMPARE(f->db().value(QStringLiteral("SELECT kind FROM pack_ids WHERE id=?"), {first}).toString(),
                 QStringLiteral("installment"));
    }

    void theListComesInTheOrderOfItsFilter_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("names");
        // Created in the order A, B, C; principals 300, 100, 200; starts March, May, April.
        QTest::newRow("default: newest first") << QString() << QStringList{"C", "B", "A"};
        QTest::newRow("created, ascending") << "0,1" << QStringList{"A", "B", "C"};
        QTest::newRow("principal, descending") << "2,0" << QStringList{"A", "C", "B"};
        // A is fully booked and owes 0, C owes 66.66 after two of three periods, and B, starting
        // in June, still owes its 100.
        QTest::newRow("to pay, ascending") << "3,1" << QStringList{"A", "C", "B"};
        QTest::newRow("start, ascending") << "4,1" << QStringList{"A", "C", "B"};
        // A is finished with -1, while B and C both have 1; the tie falls back to newest first,
        // which puts C ahead of B.
        QTest::newRow("status, ascending") << "1,1" << QStringList{"A", "C", "B"};
        // A code the server doesn't know gives the default order instead of an error.
        QTest::newRow("unknown code") << "9,1" << QStringList{"C", "B", "A"};
    }
    void theListComesInTheOrderOfItsFilter()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, names);
        const struct
        {
            const char *name;
            double money;
            const char *start;
            int periods;
        } plans[] = {
            {"A", 300, "2024-03-01 08:00", 2}, {"B", 100, "2024-06-01 08:00", 2}, {"C", 200, "2024-04-01 08:00", 3}};
        for (const auto &one : plans) {
            Plan p = plan();
            p.name = QLatin1String(one.name);
            p.totalmoney = one.money;
            p.start = QLatin1String(one.start);
            p.totalcount = one.periods;
            QCOMPARE(submit(ann, p).ec, 200);
            // Moves the clock on by a second so that the plans get different creation times;
            // otherwise "newest first" would have to break ties.
            f->context().shiftClock(1000);
        }
        QStringList shown;
        for (const QJsonValue &value : list(ann, sort).data.value(QStringLiteral("list")).toArray())
            shown << value.toObject().value(QStringLiteral("name")).toString();
        QCOMPARE(shown, names);
    }

    void deletingKeepsTheBillsAndOnlyTheOwnerMay()
    {
        const TestReply saved = submit(ann, plan());
        const QJsonObject install = saved.data.value(QStringLiteral("install")).toObject();
        const qint64 id = install.value(QStringLiteral("id")).toInteger();
        const qint64 packId = install.value(QStringLiteral("packid")).toInteger();

        // Bob sees none of it.
        QCOMPARE(list(bob).data.value(QStringLiteral("list")).toArray().size(), 0);
        QCOMPARE(byPack(bob, packId).data.value(QStringLiteral("list")).toArray().size(), 0);
        const TestReply foreign =
            f->call(QStringLiteral("installment/delete"),
                    {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(id)}}, bob);
        // A plan that exists but belongs to someone else gives 403, while one that is gone gives
        // 404 at the end of this test.
        QCOMPARE(foreign.ec, 403);
        QCOMPARE(rows("installments"), 1);

        // Ann's pack lists its bills, newest first.
        const QJsonArray packed = byPack(ann, packId).data.value(QStringLiteral("list")).toArray();
        QCOMPARE(packed.size(), 3);
        // The pack list runs opposite to bills(), so the first entry is the May period.
        QCOMPARE(localTime(packed.at(0).toObject().value(QStringLiteral("time")).toInteger()),
                 QStringLiteral("2024-05-20 00:00"));

        const TestReply removed =
            f->call(QStringLiteral("installment/delete"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QString::number(id)}}, ann);
        QCOMPARE(removed.ec, 200);
        // The plan's row itself is gone, not just marked. Its bills keep their pack id and can
        // still be listed by it, and the card gets nothing back.
        QCOMPARE(rows("installments"), 0);
        QCOMPARE(bills(packId).size(), 3);
        QCOMPARE(byPack(ann, packId).data.value(QStringLiteral("list")).toArray().size(), 3);
        QCOMPARE(balance(card), -100.0 - 309.0);
        const TestReply again =
            f->call(QStringLiteral("installment/delete"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("did"), QString::number(id)}}, ann);
        QCOMPARE(again.ec, 404);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstServerInstallments)
#include "tst_server_installments.moc"
