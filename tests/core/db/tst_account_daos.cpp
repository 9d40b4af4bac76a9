/*
 * Runs the account, instalment, card, bank and account type DAOs against a database and checks
 * what they store and return. Tests write records through a DAO, then read them back through the
 * same DAO or, for the payment time, by a raw query. A new TestEnv is built before each test and
 * dropped after it, so ids can be reused freely. The account tests that need a wider mix of types,
 * states and users start from the rows of seed, and their expected ids follow from it.
 */
#include "core/db/asset_dao.h"
#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/db/card_dao.h"
#include "core/db/db_provider.h"
#include "core/db/installment_dao.h"
#include "test_env.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// Type, stype, status, sort and createtime are parameters because the queries filter or order by
// them; money and icon are fixed filler. The name is built from the id, so it is set unless a test
// resets it.
Asset asset(qint64 id, const QString &user, int type, int stype = 0, int status = 0, int sort = 0,
            qint64 createtime = 0)
{
    Asset a;
    a.assetId = id;
    a.userId = user;
    a.name = QStringLiteral("account %1").arg(id);
    a.icon = QStringLiteral("icon");
    a.money = 10.5;
    a.type = type;
    a.stype = stype;
    a.status = status;
    a.sort = sort;
    a.createtime = createtime;
    return a;
}

Installment installment(qint64 id, const QString &user, qint64 assetId)
{
    Installment i;
    i.dataId = id;
    i.userid = user;
    i.assetid = assetId;
    i.data = InstallmentData();
    return i;
}

// Only a null name2 leaves the field unset; an empty but non-null string would still be passed on
// as a value.
Bank bank(const QString &name, const QString &name2 = QString())
{
    Bank b;
    b.name = name;
    b.name2 = name2.isNull() ? std::nullopt : std::optional<QString>(name2);
    return b;
}

// Keeps the order of the list, so a test that compares the result without sorting it also checks
// the order of the query.
template <typename T> QList<qint64> idsOf(const QList<T> &list)
{
    QList<qint64> ids;
    for (const T &item : list)
        ids << item.getId().toLongLong();
    return ids;
}

// Reads the column past the DAO. A missing row gives -999 because -1 and 0 are values that the
// tests store on purpose.
qint64 storedLastPayTime(qint64 id)
{
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("SELECT lastpaytime FROM user_asset WHERE id=?"));
    q.addBindValue(id);
    q.exec();
    return q.next() ? q.value(0).toLongLong() : -999;
}

} // namespace

class TstAccountDaos : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // One DAO serves all tests: it is constructed before the first environment exists and outlives
    // each of them.
    AssetDao dao;

    // u1: funds 1, credit card 2 (one plan), open debt 3, hidden funds 4, finished debt 5,
    // open loan 6, a second open debt 7 (same sort as 3, newer); u2: funds 8.
    void seed()
    {
        QVERIFY(dao.saveAll({asset(1, "u1", 1), asset(2, "u1", 2), asset(3, "u1", 5, 51, 0, 1, 100),
                             asset(4, "u1", 1, 0, 2), asset(5, "u1", 5, 51, 1), asset(6, "u1", 5, 52),
                             asset(7, "u1", 5, 51, 0, 1, 200), asset(8, "u2", 1)}));
        // Plan 91 points at u1's card 2 but belongs to u2. A lookup by account alone would return
        // it as well, so the tests that expect just 90 also check the filter by user.
        QVERIFY(InstallmentDao().saveAll({installment(90, "u1", 2), installment(91, "u2", 2)}));
    }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void listAllAssets_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("expected");
        // Of u1's seven accounts, 4 drops out through status 2 and 5 through status 1. Without
        // debts and loans the type 5 accounts 3, 6 and 7 go too.
        QTest::newRow("all, by type") << true << QList<qint64>{1, 2, 3, 6, 7};
        QTest::newRow("without debts and loans") << false << QList<qint64>{1, 2};
    }
    void listAllAssets()
    {
        QFETCH(bool, all);
        QFETCH(QList<qint64>, expected);
        seed();
        const QList<Asset> assets = dao.listAllAssets(QStringLiteral("u1"), all);
        // Ordered by type; accounts of one type keep no defined order among themselves.
        for (qsizetype i = 1; i < assets.size(); ++i)
            QVERIFY(assets[i - 1].type <= assets[i].type);
        QList<qint64> ids = idsOf(assets);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, expected);
        for (const Asset &a : assets) {
            // Plans are attached to type 2 only; for other types the optional stays unset, which
            // is not the same as an empty list.
            if (a.type == 2)
                QCOMPARE(idsOf(a.installmentList.value_or(QList<Installment>())), QList<qint64>{90});
            else
                QVERIFY(!a.installmentList);
        }
    }

    void findByIdAttachesPlansToCreditCards()
    {
        seed();
        QCOMPARE(idsOf(dao.findById(2)->installmentList.value_or(QList<Installment>())), QList<qint64>{90});
        QVERIFY(!dao.findById(1)->installmentList);
        QVERIFY(!dao.findById(99));
    }

    void listDebtLoan_data()
    {
        QTest::addColumn<bool>("isDebt");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QList<qint64>>("expected");
        // Accounts 3 and 7 share sort 1, so createtime decides: 7 with 200 comes before 3 with
        // 100. The ids are compared unsorted for this reason.
        QTest::newRow("open debts, newest first among equal sorts") << true << false << QList<qint64>{7, 3};
        QTest::newRow("finished debts") << true << true << QList<qint64>{5};
        QTest::newRow("open loans") << false << false << QList<qint64>{6};
        QTest::newRow("finished loans") << false << true << QList<qint64>{};
    }
    void listDebtLoan()
    {
        QFETCH(bool, isDebt);
        QFETCH(bool, finished);
        QFETCH(QList<qint64>, expected);
        seed();
        QCOMPARE(idsOf(dao.listDebtLoan(QStringLiteral("u1"), isDebt, finished)), expected);
    }

    void listBySTypeTakesEveryStatus()
    {
        seed();
        // Account 5 has status 1 and still has to appear next to the open debts 3 and 7.
        QList<qint64> ids = idsOf(dao.listBySType(QStringLiteral("u1"), 51));
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, QList<qint64>({3, 5, 7}));
    }

    void bulkSaveKeepsAStoredPaymentTime_data()
    {
        QTest::addColumn<qint64>("stored");
        // The second save always brings 900. A stored 500 stays 500, while 0 and -1 give way to
        // 900.
        QTest::addColumn<qint64>("expected");
        QTest::newRow("positive stored value wins") << 500LL << 500LL;
        QTest::newRow("0 takes the incoming value") << 0LL << 900LL;
        QTest::newRow("-1 takes the incoming value") << -1LL << 900LL;
    }
    void bulkSaveKeepsAStoredPaymentTime()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, expected);
        Asset card = asset(2, "u1", 2);
        card.lastPayTime = stored;
        QVERIFY(dao.saveAll({card}));
        card.lastPayTime = 900;
        card.name = QStringLiteral("renamed");
        QVERIFY(dao.saveAll({card}));
        QCOMPARE(storedLastPayTime(2), expected);
        // The new name is stored in every case, so it is the payment time alone that is held back,
        // not the whole update.
        QCOMPARE(dao.findById(2)->name, std::optional<QString>("renamed"));
    }

    void savePreviewListReplacesOneStatus()
    {
        Asset stored = asset(2, "u1", 2);
        stored.lastPayTime = -1;
        // Accounts 1 and 2 have the status 0 that is about to be replaced. Account 4 with status 2
        // and account 8 of u2 lie outside it and must survive.
        QVERIFY(dao.saveAll({asset(1, "u1", 1), stored, asset(4, "u1", 1, 0, 2), asset(8, "u2", 1)}));

        Asset card = asset(2, "u1", 2);
        card.lastPayTime = 777; // the device's stored -1 wins
        Asset newCard = asset(10, "u1", 2);
        newCard.lastPayTime = 555; // nothing stored: the server's value stays
        newCard.installmentList = QList<Installment>{installment(95, "u1", 10)};
        QVERIFY(dao.savePreviewList(QStringLiteral("u1"), {card, newCard}, 0));

        QList<qint64> ids = idsOf(dao.listAll({"userid"}, {"u1"}));
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, QList<qint64>({2, 4, 10})); // account 1 is gone, the hidden 4 stays
        // Unlike in saveAll, a stored -1 is kept here against the incoming 777.
        QCOMPARE(storedLastPayTime(2), -1LL);
        QCOMPARE(storedLastPayTime(10), 555LL);
        QVERIFY(dao.exist(8));
        // The plan that came inside the new card is stored in its own table along with the
        // account.
        QCOMPARE(idsOf(InstallmentDao().listByAsset(QStringLiteral("u1"), 10)), QList<qint64>{95});
    }

    void aFailedPreviewListKeepsTheStoredAccounts()
    {
        seed();
        Asset broken = asset(11, "u1", 1);
        broken.name.reset(); // the name may not be NULL
        DbError error;
        // The valid account 10 stands before the broken one, so a save that stopped halfway would
        // leave it behind. All seven accounts of u1 must still be there.
        QVERIFY(!dao.savePreviewList(QStringLiteral("u1"), {asset(10, "u1", 1), broken}, 0, &error));
        QVERIFY(error);
        QCOMPARE(dao.listAll({"userid"}, {"u1"}).size(), 7);
        QVERIFY(!dao.exist(10));
    }

    void reOrderStoresPositions()
    {
        Card a, b, c;
        a.id = 1;
        b.id = 2;
        c.id = 3;
        CardDao cards;
        QVERIFY(cards.saveAll({a, b, c}));
        // The position in the list becomes the sort value, counted from 0: the order 3, 1, 2 gives
        // card 3 sort 0, card 1 sort 1 and card 2 sort 2.
        QVERIFY(cards.reOrder({c, a, b}));
        QCOMPARE(cards.findById(3)->sort, std::optional<int>(0));
        QCOMPARE(cards.findById(1)->sort, std::optional<int>(1));
        QCOMPARE(cards.findById(2)->sort, std::optional<int>(2));

        QVERIFY(dao.saveAll({asset(1, "u1", 1), asset(2, "u1", 1)}));
        QVERIFY(dao.reOrder({asset(2, "u1", 1), asset(1, "u1", 1)}));
        QCOMPARE(dao.findById(2)->sort, std::optional<int>(0));
        QCOMPARE(dao.findById(1)->sort, std::optional<int>(1));
    }

    // The notebook lists a user's cards by sort, then newest first; a replace touches only
    // that user's cards.
    void cardsOfAUser()
    {
        const auto card = [](qint64 id, const QString &user, int sort, qint64 createtime) {
            Card c;
            c.id = id;
            c.userid = user;
            c.sort = sort;
            c.createtime = createtime;
            return c;
        };
        CardDao cards;
        QVERIFY(cards.saveAll({card(1, "u1", 1, 10), card(2, "u1", 0, 10), card(3, "u1", 1, 30), card(4, "u2", 0, 5)}));
        QList<qint64> ids;
        for (const Card &c : cards.listByUser(QStringLiteral("u1")))
            ids << *c.id;
        // Card 2 leads with sort 0; 3 and 1 share sort 1, and 3 is newer with 30 against 10.
        QCOMPARE(ids, QList<qint64>({2, 3, 1}));

        QVERIFY(cards.replaceUserCards(QStringLiteral("u1"), {card(5, "u1", 0, 1)}));
        QCOMPARE(cards.listByUser(QStringLiteral("u1")).size(), 1);
        QCOMPARE(cards.listByUser(QStringLiteral("u2")).size(), 1);
        // A null user matches no card rather than every card.
        QVERIFY(cards.listByUser(QString()).isEmpty());
    }

    void bankSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("capitals find lower case in name2") << "ICBC" << QStringList{"工商银行"};
        QTest::newRow("part of a name") << "银行" << QStringList{"工商银行", "招商银行"};
        // Citi has no name2, so an empty search must also return banks where that field is unset.
        QTest::newRow("empty finds every bank") << "" << QStringList{"工商银行", "招商银行", "Citi"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }
    void bankSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        BankDao banks;
        QVERIFY(banks.replaceAll({}, {}, {bank("工商银行", "icbc"), bank("招商银行", "cmb"), bank("Citi")}));
        QStringList names;
        for (const Bank &b : banks.search(text))
            names << b.name.value_or(QString());
        QCOMPARE(names, expected);
    }

    void keylessCataloguesAreReplacedWhole()
    {
        AssetTypeWrapper heading;
        heading.name = QStringLiteral("资金");
        AssetTypeDao types;
        // Headings carry no key, so saving cannot match them to stored rows and the same one may
        // go in twice. The empty scope of replaceAll then clears the table, which leaves one.
        QVERIFY(types.saveAll({heading, heading}));
        QVERIFY(types.replaceAll({}, {}, {heading}));
        QCOMPARE(types.listAll().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstAccountDaos)
#include "tst_account_daos.moc"
