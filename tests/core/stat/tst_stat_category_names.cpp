// The device's statistics name every category: a bill of a shared book whose sub-category's
// parent, or whose category, the device never loaded (another member's, or a book whose tree
// was never opened here) makes the book's trees come from the server once, and the figures are
// counted again with the names; a category the server does not know either is asked about once.

#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/read_lane.h"
#include "core/stat/local_stat_helper.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTest>

namespace {
const QString kMe = QStringLiteral("u1");
const QString kOther = QStringLiteral("u2");
constexpr qint64 kShared = 7;
const QString kList = QStringLiteral("category/listv2");

QJsonObject categoryJson(qint64 id, const QString &name, const QString &owner, qint64 parent = -1,
                         const QJsonArray &children = {})
{
    QJsonObject o{{QStringLiteral("id"), id},           {QStringLiteral("name"), name},
                  {QStringLiteral("type"), 0},          {QStringLiteral("userid"), owner},
                  {QStringLiteral("bookid"), kShared},  {QStringLiteral("parentid"), parent},
                  {QStringLiteral("level"), parent > 0 ? 2 : 1}, {QStringLiteral("editable"), 1}};
    if (!children.isEmpty())
        o.insert(QStringLiteral("sublist"), children);
    return o;
}

// The shared book's tree on the server: 居家 (the owner's) with 水电 (another member's).
QJsonArray sharedTree()
{
    return {categoryJson(70, QStringLiteral("居家"), kMe, -1, {categoryJson(71, QStringLiteral("水电"), kOther, 70)})};
}

// A spending of the shared book in March 2024, by another member, carrying its category as
// the server's month list does (the category alone, without its parent).
Bill otherMembersBill(qint64 id, qint64 cateid, bool carried)
{
    Bill b = BillFixtures::bill(id, Bill::SPEND, 42);
    b.time = Clock::toSeconds(QDate(2024, 3, 5), QTime(10, 0));
    b.userid = kOther;
    b.bookId = kShared;
    b.cateid = cateid;
    if (carried)
        b.category = Category::fromJson(categoryJson(cateid, QStringLiteral("水电"), kOther, 70));
    return b;
}

DateFilter march()
{
    DateFilter f;
    f.setMonthFilter(2024, 3, false);
    return f;
}

QStringList parentNames(const TimeRangeStatistics &s)
{
    QStringList out;
    for (const CategoryStat &row : s.catebills.value_or(QList<CategoryStat>()))
        out << (row.category ? row.category->name.value_or(QString()) : QStringLiteral("?"));
    return out;
}
} // namespace

class TstStatCategoryNames : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = kMe;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        Clock::setNowMs(Clock::toSeconds(QDate(2024, 4, 2), QTime(9, 0)) * 1000);
    }
    void cleanup()
    {
        Clock::resetForTests();
        server.reset();
        env.reset();
    }

    void everyCategoryIsNamed_data()
    {
        QTest::addColumn<bool>("stored");       // the shared book's tree on the device already
        QTest::addColumn<bool>("serverHasIt");  // the server's list holds the categories
        QTest::addColumn<bool>("fromDatabase"); // stat over stored bills (else processStat over the month's)
        QTest::addColumn<QStringList>("names"); // after each of two runs
        QTest::addColumn<int>("calls");         // category lists asked for in both runs
        QTest::newRow("month list of a book never opened here")
            << false << true << false << QStringList{QStringLiteral("居家")} << 1;
        QTest::newRow("stored bills of a book never opened here")
            << false << true << true << QStringList{QStringLiteral("居家")} << 1;
        QTest::newRow("the device holds the tree") << true << true << false << QStringList{QStringLiteral("居家")} << 0;
        QTest::newRow("the server does not know it either")
            << false << false << false << QStringList{QStringLiteral("70")} << 1;
    }
    void everyCategoryIsNamed()
    {
        QFETCH(bool, stored);
        QFETCH(bool, serverHasIt);
        QFETCH(bool, fromDatabase);
        QFETCH(QStringList, names);
        QFETCH(int, calls);
        if (stored) {
            for (const QJsonValue &parent : sharedTree()) {
                QVERIFY(CategoryDao().insert(*Category::fromJson(parent.toObject())));
                for (const QJsonValue &child : parent.toObject().value(QStringLiteral("sublist")).toArray())
                    QVERIFY(CategoryDao().insert(*Category::fromJson(child.toObject())));
            }
        }
        server->reply(kList, FakeReply::envelope({{QStringLiteral("list"), serverHasIt ? sharedTree() : QJsonArray()}}));
        Book book = testBook(kShared, kMe);
        const QList<Bill> bills{otherMembersBill(900, 71, !fromDatabase)};
        if (fromDatabase)
            QVERIFY(BillDao().saveAll(bills));

        for (int run = 0; run < 2; ++run) {
            TimeRangeStatistics s;
            if (fromDatabase) {
                DateFilter date = march();
                BookFilter books(&book);
                ReadLane lane;
                const std::optional<TimeRangeStatistics> read =
                    QCoro::waitFor(LocalStatHelper().stat({&date, &books}, lane));
                QVERIFY(read);
                s = *read;
            } else {
                s = QCoro::waitFor(LocalStatHelper().processStat(march(), BookFilter(&book), bills));
            }
            QCOMPARE(parentNames(s), names);
            QCOMPARE(s.totalspend.value_or(0), 42.0);
        }
        QCOMPARE(server->count(kList), calls);
        if (calls > 0) {
            const RecordedRequest asked = server->requestsTo(kList).first();
            QCOMPARE(asked.formValue(QStringLiteral("bookid")), QString::number(kShared));
            QVERIFY(!asked.hasForm(QStringLiteral("t"))); // both types at once
        }
    }
};

QTEST_GUILESS_MAIN(TstStatCategoryNames)
#include "tst_stat_category_names.moc"
