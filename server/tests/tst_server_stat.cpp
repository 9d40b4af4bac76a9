// stat/full2: the figures of a period computed from the stored bills, and who may ask for which book.

#include "server_data_helpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

using namespace TestData;

namespace {
// Times at UTC+8, the offset the calls send.
qint64 at(int month, int day, int hour = 12)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), Qt::OffsetFromUTC, 8 * 3600).toSecsSinceEpoch();
}

QString num(const QJsonValue &v)
{
    return QString::number(v.toDouble(), 'g', 10);
}

// "name:spend/income/count" of each row.
QString rows(const QJsonValue &list, const char *title)
{
    QStringList out;
    for (const QJsonValue &v : list.toArray()) {
        const QJsonObject r = v.toObject();
        const QString name = qstrcmp(title, "category") == 0
                                 ? r.value("category").toObject().value("name").toString()
                                 : r.value(QLatin1String(title)).toVariant().toString();
        out << name + u':' + num(r.value("spend")) + u'/' + num(r.value("income")) + u'/' +
                   QString::number(r.value("count").toInt());
    }
    return out.join(u',');
}

const QList<QPair<QByteArray, QByteArray>> kOffset{{"Tzoffset", "28800"}};
} // namespace

class TstServerStat : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;
    TestUser ann;
    TestUser bob;

    TestReply stat(const TestUser &as, const QJsonObject &flts, const QString &range = QString())
    {
        ServerFixture::Fields fields{{QStringLiteral("uid"), as.id}, {QStringLiteral("flts"), ServerFixture::json(flts)}};
        if (!range.isEmpty())
            fields.append({QStringLiteral("range"), range});
        CallOptions options;
        options.headers = kOffset;
        return f->call(QStringLiteral("stat/full2"), fields, &as, options);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        ann = f->registerUser(QStringLiteral("ann@example.com"));
        bob = f->registerUser(QStringLiteral("bob@example.com"));
    }
    void cleanup() { f.reset(); }

    // The figures of ann's default book; bob's bills never count in it.
    void figures_data()
    {
        QTest::addColumn<QJsonObject>("flts");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("totals"); // spend income transfer fee refundincome flag spendcount incomecount
        QTest::addColumn<QString>("periodRows");
        QTest::addColumn<int>("bills");
        QTest::newRow("March 2024") << QJsonObject{{"month", "2024,3"}, {"books", "-1"}} << QString()
                                    << "70 200 500 2 0 -40 1 1" << "03-06:0/0/0,03-05:70/200/2" << 4;
        QTest::newRow("a book month from the 6th") << QJsonObject{{"month", "2024,3"}, {"books", "-1"}} << "m6"
                                                   << "1000 0 500 2 0 -40 1 0" << "04-02:1000/0/1,03-06:0/0/0" << 3;
        QTest::newRow("the year 2024") << QJsonObject{{"year", "2024"}, {"books", "-1"}} << QString()
                                       << "1070 200 500 2 0 -40 2 1" << "4月:1000/0/1,3月:70/200/2,平均:535/100/1" << 5;
        QTest::newRow("one day range") << QJsonObject{{"date", QStringLiteral("%1,%2").arg(at(3, 5, 0)).arg(at(3, 5, 23))}, {"books", "-1"}}
                                       << QString() << "70 200 0 0 0 0 1 1" << "03-05:70/200/2" << 2;
    }
    void figures()
    {
        QFETCH(QJsonObject, flts);
        QFETCH(QString, range);
        QFETCH(QString, totals);
        QFETCH(QString, periodRows);
        QFETCH(int, bills);
        const qint64 food = named(categories(*f, ann, -1, 0), QStringLiteral("餐饮")).value("id").toInteger();
        insertBill(*f, 1, ann.id, -1, food, 100, at(3, 5, 10), 0, QStringLiteral(R"({"refundid":9,"refundv":30})"));
        insertBill(*f, 2, ann.id, -1, 0, 200, at(3, 5, 9), 1);
        insertBill(*f, 3, ann.id, -1, 0, 500, at(3, 6), 2, QStringLiteral(R"({"transfee":2})"));
        insertBill(*f, 4, ann.id, -1, food, 40, at(3, 6, 8), 0, QStringLiteral(R"({"flag":1})"));
        insertBill(*f, 5, ann.id, -1, food, 1000, at(4, 2), 0);
        insertBill(*f, 6, bob.id, -1, food, 999, at(3, 5), 0);
        const TestReply reply = stat(ann, flts, range);
        QCOMPARE(reply.ec, 200);
        const QJsonObject &d = reply.data;
        QStringList got;
        for (const char *key : {"totalspend", "totalincome", "totaltransfer", "totaltransfee", "refundincome",
                                "totalflag"})
            got << num(d.value(QLatin1String(key)));
        got << QString::number(d.value("spendcount").toInt()) << QString::number(d.value("incomecount").toInt());
        QCOMPARE(got.join(u' '), totals);
        QCOMPARE(rows(d.contains("daybills") ? d.value("daybills") : d.value("monthbills"),
                      d.contains("daybills") ? "date" : "title"),
                 periodRows);
        QCOMPARE(d.value("billlist").toArray().size(), bills);
        if (flts.contains("month") && range.isEmpty()) {
            QCOMPARE(rows(d.value("catebills"), "category"), QStringLiteral("餐饮:70/0/1"));
            QCOMPARE(d.value("memberdata").toArray().size(), 1);
            QCOMPARE(d.value("memberdata").toArray().first().toObject().value("userid").toString(), ann.id);
        }
    }

    // A shared book: its members may ask for it, with or without a member filter; anyone else
    // is refused. Bad filters are refused too.
    void access()
    {
        const qint64 book = newBook(*f, ann, QStringLiteral("家庭"));
        insertBill(*f, 11, ann.id, book, 0, 10, at(3, 5), 0);
        insertBill(*f, 12, bob.id, book, 0, 20, at(3, 5), 0);
        const QJsonObject month{{"month", "2024,3"}, {"books", QString::number(book)}};
        QCOMPARE(stat(bob, month).ec, 403);
        QVERIFY(join(*f, ann, book, bob));
        const TestReply all = stat(bob, month);
        QCOMPARE(all.ec, 200);
        QCOMPARE(num(all.data.value("totalspend")), QStringLiteral("30"));
        QJsonObject onlyBob = month;
        onlyBob.insert("members", bob.id);
        const TestReply mine = stat(bob, onlyBob);
        QCOMPARE(num(mine.data.value("totalspend")), QStringLiteral("20"));
        QCOMPARE(mine.data.value("billlist").toArray().size(), 1);

        QCOMPARE(stat(ann, QJsonObject{{"month", "2024,13"}, {"books", "-1"}}).ec, 400);
        QCOMPARE(stat(ann, QJsonObject{{"month", "2024,3"}, {"books", "x"}}).ec, 400);
        // Someone else's user id in "uid".
        QCOMPARE(f->call(QStringLiteral("stat/full2"), {{"uid", ann.id}, {"flts", ServerFixture::json(month)}}, bob).ec,
                 403);
    }
};

QTEST_GUILESS_MAIN(TstServerStat)
#include "tst_server_stat.moc"
