// The account-list model: order and group rows, the last-in-group flags, the fold state per
// user (kept across fills, read from the setting only without rows), and the sums per
// currency and in the base currency that the headers show.
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/asset_stat.h"
#include "core/kv/kv.h"

#include <QTest>

namespace {
// Owner of the test accounts and also the user logged in by init().
const QString kUid = QStringLiteral("u1");

// Sort and creation time both grow with the id, so accounts of one type are expected in id order.
// Without a currency the account follows the base currency.
Asset account(qint64 id, int type, double money, const QString &currency = QString(), int incount = 1)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.type = type;
    a.money = money;
    a.incount = incount;
    a.sort = int(id);
    a.createtime = 1700000000 + id;
    if (!currency.isEmpty())
        a.setCurrency(currency);
    return a;
}

// With installments of 0 the list stays unset instead of holding a plan of 0. The plan has no fee
// and is counted, so its amount enters the sums unchanged.
Asset creditCard(qint64 id, double money, double installments, int incount = 1)
{
    Asset a = account(id, 2, money, QString(), incount);
    if (installments > 0) {
        Installment plan;
        plan.money = installments;
        plan.fee = 0;
        plan.inCount = 1;
        plan.status = 0;
        a.installmentList = QList<Installment>{plan};
    }
    return a;
}

// The stype picks the side, 51 for a debt (negative amounts) and 52 for a loan (positive ones).
// `money` is what is left and feeds debtLeft or loanLeft; `principal` feeds debtTotal or
// loanTotal. Status 1 marks it as finished.
Asset debt(qint64 id, int stype, double money, double principal, int status = 0)
{
    Asset a = account(id, 5, money);
    a.stype = stype;
    a.status = status;
    LoanInfo loan;
    loan.money = principal;
    a.loanInfo = loan;
    return a;
}

// The price has meaning relative to the price of the base currency: amounts are converted by the
// ratio of the two, as severalCurrencies shows.
Currency currency(const QString &code, double price)
{
    Currency c;
    c.symbol = code;
    c.baseprice = price;
    return c;
}

// An entry may hold std::nullopt: the code is then known to the map but has no record, which
// aCurrencyWithoutARecord relies on.
CurrencyMap mapOf(const QList<QPair<QString, std::optional<Currency>>> &entries)
{
    CurrencyMap map;
    for (const auto &entry : entries)
        map.insert(entry.first, entry.second);
    return map;
}

CurrencyMap cnyOnly()
{
    return mapOf({{QStringLiteral("CNY"), currency(QStringLiteral("CNY"), 1)}});
}

// The rows as text: "G<type>" for a group (with "-" when folded), the account id otherwise
// (with "h" when hidden and "|" when it closes its group).
QStringList rowsOf(const AssetStat &stat)
{
    QStringList out;
    for (const AssetItem &item : stat.items) {
        // A group row must be told apart first, since the other branch dereferences the asset of
        // the row.
        if (item.isGroup())
            out << QStringLiteral("G%1%2").arg(item.type).arg(item.visible ? QString() : QStringLiteral("-"));
        else
            out << QStringLiteral("%1%2%3")
                       .arg(*item.asset->assetId)
                       .arg(item.visible ? QString() : QStringLiteral("h"))
                       .arg(item.asset->isGroupLast ? QStringLiteral("|") : QString());
    }
    return out;
}
} // namespace

// Each test fills its own AssetStat, but the fold settings are stored outside the model, so the
// fresh environment per test keeps them from carrying over.
class TstAssetStat : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // The fold settings are stored per user, so a user has to be logged in before a test fills or
    // folds a model.
    void init()
    {
        env = std::make_unique<TestEnv>();
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    }
    void cleanup() { env.reset(); }

    // The sums must work before any fill, while the money set, the credit set and the currency map
    // are still unset.
    void aNewModelIsEmpty()
    {
        AssetStat stat;
        QCOMPARE(stat.getTotalMoney(), 0.0);
        QCOMPARE(stat.getTotalCredit(), 0.0);
        QCOMPARE(stat.getLeft(), 0.0);
        QVERIFY(!stat.moneySet && !stat.creditSet && !stat.currencyMap);
        QVERIFY(!stat.needConvertCurrency());
        QVERIFY(!stat.hasMultipleCurrency());
    }

    // The loan left counts as money, so 100 + 30 = 130. Total debt joins the card and the debt,
    // -20 - 50 = -70, and what is left is 130 - 70 = 60. The principals 40 and -80 show up in the
    // two totals alone.
    void theHeaderTotalsInTheBaseCurrency()
    {
        AssetStat stat;
        stat.setAssetList({account(1, 1, 100), creditCard(2, -20, 0), debt(3, 52, 30, 40), debt(4, 51, -50, -80)}, true,
                          false, cnyOnly());
        QCOMPARE(stat.getTotalMoney(), 130.0);
        QCOMPARE(stat.getTotalCredit(), -20.0);
        QCOMPARE(stat.getLeft(), 60.0);
        QCOMPARE(stat.getTotalDebt(), -70.0);
        QCOMPARE(stat.debtLeft, -50.0);
        QCOMPARE(stat.loanLeft, 30.0);
        QCOMPARE(stat.debtTotal, -80.0);
        QCOMPARE(stat.loanTotal, 40.0);
        // Debts get no rows here; the loans enter the money set under the base currency.
        QCOMPARE(rowsOf(stat), (QStringList{"G2", "2|", "G1", "1|"}));
        QCOMPARE(stat.moneySet->value(QStringLiteral("CNY")), 130.0);
    }

    // Installments come off the balance before the sign is looked at, and the result goes to one
    // side only. A card at 50 with 70 in installments ends at -20 and is credit, although its own
    // balance is positive. A card that is not counted adds nothing, not even its installments.
    void creditCardsBySignWithInstallments_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("installments");
        QTest::addColumn<int>("incount");
        QTest::addColumn<double>("inMoney");
        QTest::addColumn<double>("inCredit");
        QTest::addColumn<double>("installTotal");
        QTest::newRow("owing with installments") << -100.0 << 60.0 << 1 << 0.0 << -160.0 << 60.0;
        QTest::newRow("in credit") << 80.0 << 0.0 << 1 << 80.0 << 0.0 << 0.0;
        QTest::newRow("in credit, installments tip it") << 50.0 << 70.0 << 1 << 0.0 << -20.0 << 70.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 1 << 0.0 << 0.0 << 0.0;
        QTest::newRow("not counted") << -100.0 << 60.0 << 0 << 0.0 << 0.0 << 0.0;
    }
    void creditCardsBySignWithInstallments()
    {
        QFETCH(double, money);
        QFETCH(double, installments);
        QFETCH(int, incount);
        QFETCH(double, inMoney);
        QFETCH(double, inCredit);
        QFETCH(double, installTotal);
        AssetStat stat;
        stat.setAssetList({creditCard(1, money, installments, incount)}, true, false, cnyOnly());
        QCOMPARE(stat.moneySet->value(QStringLiteral("CNY")), inMoney);
        QCOMPARE(stat.creditSet->value(QStringLiteral("CNY")), inCredit);
        QCOMPARE(stat.installTotal, installTotal);
        // The group row nets both sides, so its sum is the money part plus the credit part.
        QCOMPARE(stat.items.at(0).currencySet->value(QStringLiteral("CNY")), inMoney + inCredit);
        // Counted or not, the card gets its row.
        QCOMPARE(rowsOf(stat), (QStringList{"G2", "1|"}));
    }

    // Account 1 is not counted and debts 2 and 3 are finished, so debt 4 alone feeds the sums with
    // -10 left of -15. The last-in-group flag is still set where the type changes, after 1 and
    // after 4, though no group rows exist.
    void notCountedAndFinishedAccounts()
    {
        AssetStat stat;
        const QList<Asset> list{account(1, 1, 100, QString(), 0), debt(2, 51, -30, -30, 1), debt(3, 52, 20, 20, 1),
                                debt(4, 51, -10, -15)};
        stat.setAssetList(list, false, true, cnyOnly(), false);
        QCOMPARE(stat.getTotalMoney(), 0.0);
        QCOMPARE(stat.debtLeft, -10.0);
        QCOMPARE(stat.debtTotal, -15.0);
        QCOMPARE(stat.loanLeft, 0.0);
        // Finished debts keep their rows; without groups there are no group rows.
        QCOMPARE(rowsOf(stat), (QStringList{"1|", "2", "3", "4|"}));
        QCOMPARE(stat.assets.size(), 4);
    }

    // The rate is the ratio of the prices, 14.2 / 2 = 7.1. The USD sum is 10.005 + 0.001 = 10.006,
    // rounded to 10.01, and the converted total 171.071 is rounded to 171.07. The group row must
    // reach the same total from its own set.
    void severalCurrencies()
    {
        AssetStat stat;
        const CurrencyMap map = mapOf({{QStringLiteral("CNY"), currency(QStringLiteral("CNY"), 2)},
                                       {QStringLiteral("USD"), currency(QStringLiteral("USD"), 14.2)}});
        stat.setAssetList({account(1, 1, 10.005, QStringLiteral("USD")), account(2, 1, 0.001, QStringLiteral("USD")),
                           account(3, 1, 100)},
                          true, false, map);
        // The first amount is kept as it is, the second added at 2 decimals.
        QCOMPARE(stat.moneySet->value(QStringLiteral("USD")), 10.01);
        QCOMPARE(stat.getTotalMoney(), 171.07); // 10.01 × 7.1 + 100
        QVERIFY(stat.hasMultipleCurrency());
        QVERIFY(!stat.needConvertCurrency());
        QCOMPARE(stat.items.at(0).currencySet->getMoneyInBase(stat.currencyMap), 171.07);

        // Replacing the map changes the totals without a refill.
        stat.currencyMap = mapOf({{QStringLiteral("CNY"), currency(QStringLiteral("CNY"), 1)},
                                  {QStringLiteral("USD"), currency(QStringLiteral("USD"), 2)}});
        QCOMPARE(stat.getTotalMoney(), 120.02);
    }

    // A missing record does not fail the total: the 5000 JPY count as 0 and the 100 CNY remain.
    // needConvertCurrency() is what reports that a rate is lacking, while the currency still
    // counts as a second one.
    void aCurrencyWithoutARecord()
    {
        AssetStat stat;
        const CurrencyMap map =
            mapOf({{QStringLiteral("CNY"), currency(QStringLiteral("CNY"), 1)}, {QStringLiteral("JPY"), std::nullopt}});
        stat.setAssetList({account(1, 1, 5000, QStringLiteral("JPY")), account(2, 1, 100)}, true, false, map);
        QVERIFY(stat.needConvertCurrency());
        QCOMPARE(stat.getTotalMoney(), 100.0); // JPY at price 0
        QVERIFY(stat.hasMultipleCurrency());
    }

    // The input is out of order on purpose. The type 6 account leaves just its header: its 999 is
    // in no sum (1 + 2 + 3 = 6) and it is not among the kept assets, nor is the debt, which leaves
    // 4 of the 6 accounts.
    void orderGroupsAndLastFlags()
    {
        AssetStat stat;
        Asset none = account(9, 6, 999);
        stat.setAssetList(
            {account(1, 4, 1), account(2, 1, 2), none, account(3, 1, 3), creditCard(4, -5, 0), debt(5, 51, -1, -1)},
            true, false, cnyOnly());
        // Credit cards first, then by type; type 6 makes an empty group "--"; debts no group.
        QCOMPARE(rowsOf(stat), (QStringList{"G2", "4|", "G1", "2", "3|", "G4", "1|", "G6"}));
        QCOMPARE(AssetStat::groupTitle(6), QStringLiteral("--"));
        QCOMPARE(stat.getTotalMoney(), 6.0);
        QCOMPARE(stat.items.last().currencySet->isEmpty(), true);
        QCOMPARE(stat.assets.size(), 4);
    }

    void theFoldStateAcrossFills()
    {
        const QList<Asset> list{account(1, 1, 1), account(2, 1, 2), account(3, 3, 3)};
        AssetStat stat;
        stat.setAssetList(list, true, false, cnyOnly());
        QCOMPARE(rowsOf(stat), (QStringList{"G1", "1", "2|", "G3", "3|"}));

        // The argument is an index into the rows, not a type. Folding hides the account rows of
        // that group, leaves the next group alone and stores the state for the type.
        stat.toggleGroupVisible(0);
        QCOMPARE(rowsOf(stat), (QStringList{"G1-", "1h", "2h|", "G3", "3|"}));
        QCOMPARE(KV::getUserBool(AssetStat::_visibleTypeKey(1), true), false);

        // A refill keeps the fold state of the rows it had, whatever the setting says.
        KV::saveUserBool(AssetStat::_visibleTypeKey(1), true);
        KV::saveUserBool(AssetStat::_visibleTypeKey(3), false);
        stat.setAssetList(list, true, false, cnyOnly());
        QCOMPARE(rowsOf(stat), (QStringList{"G1-", "1h", "2h|", "G3", "3|"}));

        // A type absent from the previous rows comes back unfolded.
        stat.setAssetList({account(1, 1, 1)}, true, false, cnyOnly());
        stat.setAssetList(list, true, false, cnyOnly());
        QCOMPARE(rowsOf(stat), (QStringList{"G1-", "1h", "2h|", "G3", "3|"}));

        // After an empty fill the stored settings decide.
        stat.setAssetList({}, true, false, cnyOnly());
        QVERIFY(stat.items.isEmpty());
        stat.setAssetList(list, true, false, cnyOnly());
        QCOMPARE(rowsOf(stat), (QStringList{"G1", "1", "2|", "G3-", "3h|"}));
    }

    // Row 1 is an account and row 7 does not exist; both calls must leave the rows alone. Reading
    // the setting with both defaults shows that nothing was stored, since a stored value would
    // come back the same twice.
    void toggleOnAnAccountRowDoesNothing()
    {
        AssetStat stat;
        stat.setAssetList({account(1, 1, 1)}, true, false, cnyOnly());
        stat.toggleGroupVisible(1);
        stat.toggleGroupVisible(7);
        QCOMPARE(rowsOf(stat), (QStringList{"G1", "1|"}));
        // Nothing stored: each default reads back.
        QVERIFY(KV::getUserBool(AssetStat::_visibleTypeKey(1), true));
        QVERIFY(!KV::getUserBool(AssetStat::_visibleTypeKey(1), false));
    }

    // The stored setting says folded, yet the group of type 5 is filled unfolded. The fill also
    // has to work without a currency map.
    void debtGroupsAlwaysShown()
    {
        KV::saveUserBool(AssetStat::_visibleTypeKey(5), false);
        AssetStat stat;
        stat.setAssetList({debt(1, 51, -1, -1), debt(2, 51, -2, -2)}, true, true, std::nullopt, false);
        QCOMPARE(rowsOf(stat), (QStringList{"G5", "1", "2|"}));
    }

    // Filling with an empty list clears rows, assets and sums, but a missing map does not replace
    // the one from the fill before.
    void anEmptyListKeepsTheMap()
    {
        AssetStat stat;
        stat.setAssetList({account(1, 1, 100)}, true, false, cnyOnly());
        stat.setAssetList({}, true, false, std::nullopt);
        QVERIFY(stat.items.isEmpty() && stat.assets.isEmpty());
        QCOMPARE(stat.getTotalMoney(), 0.0);
        QCOMPARE(stat.getLeft(), 0.0);
        QVERIFY(stat.currencyMap && stat.currencyMap->contains(QStringLiteral("CNY")));
    }
};

// No GUI is needed, as the model is checked through its rows and sums alone.
QTEST_GUILESS_MAIN(TstAssetStat)
#include "tst_asset_stat.moc"
