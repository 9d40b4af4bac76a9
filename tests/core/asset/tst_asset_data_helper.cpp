// The balance rules of bills and accounts on SQLite: undoing a deleted bill of every type,
// debt bills applied and undone again, refunds, deleting an account, all-or-nothing writes
// with their events after the commit, and the transfer amounts.
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/asset/asset_data_helper.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"

#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Owner of every row that account() and bill() build, and the user logIn() signs in. A test that
// needs a foreign row overwrites userid afterwards.
const QString kUid = QStringLiteral("u1");

// Accounts of the tests.
constexpr qint64 A = 1;     // funds
constexpr qint64 B = 2;     // funds
constexpr qint64 C = 3;     // credit card
// The ids 51 and 52 equal the stype values given to these accounts, but the two are independent:
// debtDeletions uses ids 60 and 70 with the same stypes.
constexpr qint64 DEBT = 51; // money borrowed
constexpr qint64 LOAN = 52; // money lent

// Defaults to a funds account. The credit card is built with type 2 and stype 21, and
// debtAccount() passes type 5.
Asset account(qint64 id, double money, int type = 1, int stype = 11)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = type;
    a.stype = stype;
    a.createtime = 1700000000;
    return a;
}

// Borrowed money has a negative balance and principal, lent money positive ones. The total paid is
// positive in both cases: principal -100 with 40 paid leaves a balance of -60. Without a principal
// there is no loan data at all, and "paid" is ignored.
Asset debtAccount(qint64 id, int stype, double balance, std::optional<double> principal, double paid = 0)
{
    Asset a = account(id, balance, 5, stype);
    if (principal) {
        LoanInfo loan;
        loan.money = principal;
        loan.totalpay = paid;
        a.loanInfo = loan;
    }
    return a;
}

// An id of -1 means that no account is linked on that side. Rows start as synced, so a test can
// see whether an operation changes the status.
Bill bill(qint64 id, int type, double money, qint64 assetid = -1, qint64 fromid = -1, qint64 targetid = -1)
{
    Bill b;
    b.id = id;
    b.userid = kUid;
    b.type = type;
    b.money = money;
    b.status = Bill::STATUS_SYNCED;
    // Derived from the id, so bills with different ids have different, repeatable times.
    b.time = 1700000000 + id;
    b.createtime = b.time;
    b.updatetime = b.time;
    b.assetid = assetid;
    b.fromid = fromid;
    b.targetid = targetid;
    return b;
}

// Creates the extra data on first use. The reference points into the bill passed in, so it must
// not outlive it.
BillExtra &extraOf(Bill &b)
{
    if (!b.extra)
        b.extra = BillExtra();
    return *b.extra;
}

std::optional<Asset> stored(qint64 id)
{
    return AssetDao().findById(id);
}

// A missing account or an empty money field gives NaN, which matches no expected amount; a 0 here
// could hide a lost row.
double balance(qint64 id)
{
    const auto a = stored(id);
    return a ? a->money.value_or(NAN) : NAN;
}

// The balances of the accounts as one comparable text: "1:1100 2:400".
QString balances(const QList<qint64> &ids)
{
    QStringList out;
    for (qint64 id : ids) {
        const double v = balance(id);
        // Fifteen significant digits drop the binary tail of a double, so 1030.1 prints as
        // "1030.1", while a missing account prints as "none".
        out << QStringLiteral("%1:%2").arg(id).arg(std::isnan(v) ? QStringLiteral("none")
                                                                 : QString::number(v, 'g', 15));
    }
    return out.join(u' ');
}

using Balances = QList<QPair<qint64, double>>;

} // namespace

// Needed before a test column can hold this type. The alias exists because the comma inside
// QPair<qint64, double> would split the macro's argument, and the macro has to stand outside the
// namespace above.
Q_DECLARE_METATYPE(Balances)

class TstAssetDataHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Filled by the listener that init() adds. Tests compare the whole list, so the order of the
    // events and repeated events count as well.
    QList<qint64> changedIds; // "asset.detail_change_single", in order
    int refreshes = 0;        // "asset.refresh_local"

    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

    static void store(const QList<Asset> &accounts)
    {
        for (const Asset &a : accounts)
            QVERIFY(AssetDao().insert(a));
    }
    static void store(const QList<Bill> &bills)
    {
        for (const Bill &b : bills)
            QVERIFY(BillDao().insert(b));
    }

    // Makes every update of the account's row fail inside SQLite.
    static void failUpdatesOf(qint64 id)
    {
        // ABORT undoes only the failing statement and leaves the transaction open, so earlier
        // writes disappear only if the code under test rolls back. Inserts and deletes still work.
        // No test drops the trigger, so whatever has to update this account must run before it is
        // created.
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER fail_asset_%1 BEFORE UPDATE ON user_asset WHEN OLD.id = %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                           .arg(id)));
    }

    static std::optional<Bill> storedBill(qint64 id) { return BillDao().findById(id); }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        changedIds.clear();
        refreshes = 0;
        eventBus().addListener(QLatin1String(Events::assetDetailChangeSingle), [this](const QVariant &payload) {
            // An account without an id shows up as -1 instead of being skipped, so an unexpected
            // event still breaks the comparison.
            changedIds << payload.value<Asset>().assetId.value_or(-1);
        });
        eventBus().addListener(QLatin1String(Events::assetRefreshLocal), [this](const QVariant &) { ++refreshes; });
        logIn();
    }

    void cleanup() { env.reset(); }

    // ---- deleting one bill ---------------------------------------------------------------------

    void deleteSingleBill_data()
    {
        QTest::addColumn<Bill>("deleted");
        // Lists only the accounts worth checking in a row; accounts left out are not compared.
        QTest::addColumn<Balances>("expected");
        QTest::addColumn<QList<qint64>>("announced");

        // A 1000, B 500, C (credit card) -300.
        QTest::newRow("spending gives the money back")
            << bill(10, Bill::SPEND, 100, A) << Balances{{A, 1100}, {B, 500}} << QList<qint64>{A};
        // The bill names DEBT in fromid, an account this test does not store. Only the paying
        // account moves: 1000 + 30 = 1030.
        QTest::newRow("interest expense gives it back")
            << bill(10, Bill::INTEREST_EXPENSE, 30, A, DEBT) << Balances{{A, 1030}} << QList<qint64>{A};
        QTest::newRow("income takes it back")
            << bill(10, Bill::INCOME, 100, A) << Balances{{A, 900}} << QList<qint64>{A};
        QTest::newRow("interest income takes it back")
            << bill(10, Bill::INTEREST_INCOME, 30, A, DEBT) << Balances{{A, 970}} << QList<qint64>{A};
        QTest::newRow("refund takes it back")
            << bill(10, Bill::REFUND, 50, A) << Balances{{A, 950}} << QList<qint64>{A};
        QTest::newRow("reimbursement not yet reimbursed")
            << bill(10, Bill::BAOXIAO, 80, A) << Balances{{A, 1080}, {B, 500}} << QList<qint64>{A};
        {
            // A reimbursed bill has moved two accounts: A paid 80 and B received it. Undoing it
            // gives 1000 + 80 = 1080 and 500 - 80 = 420. Only A is announced, although B's balance
            // changes too.
            Bill b = bill(10, Bill::BAOXIAO, 80, A, -1, B);
            extraOf(b).baoxiaoed = 1;
            QTest::newRow("reimbursed into another account") << b << Balances{{A, 1080}, {B, 420}} << QList<qint64>{A};
            // Each row keeps its own copy of the bill, so changing b here builds the next row
            // without touching the last one. The receiver gives back the recorded 60 and not the
            // 80 spent: 500 - 60 = 440.
            extraOf(b).baoxiaov = 60;
            QTest::newRow("reimbursed share unlike the money")
                << b << Balances{{A, 1080}, {B, 440}} << QList<qint64>{A};
            // Both movements meet in one account: 1000 + 80 - 60 = 1020, with a single event.
            b.targetid = A;
            QTest::newRow("reimbursed share into its own account") << b << Balances{{A, 1020}} << QList<qint64>{A};
            b.targetid = -1;
            QTest::newRow("reimbursed without a receiving account")
                << b << Balances{{A, 1080}, {B, 500}} << QList<qint64>{A};
        }
        {
            // A positive fee was paid by the sender on top of the amount, so A gets back 100 + 2,
            // while B returns only the 100.
            Bill b = bill(10, Bill::TRANSFER, 100, -1, A, B);
            extraOf(b).transfee = 2;
            QTest::newRow("transfer with a fee") << b << Balances{{A, 1102}, {B, 400}} << QList<qint64>{A, B};
            // A negative fee is a coupon that reached the receiver: A gets back 100, and B returns
            // 100 + 5, which leaves 395.
            extraOf(b).transfee = -5;
            QTest::newRow("transfer with a coupon") << b << Balances{{A, 1100}, {B, 395}} << QList<qint64>{A, B};
            extraOf(b).transfee = 0;
            CurrencyExtra curr;
            // With a currency record, the receiver returns this amount instead of the bill's
            // money: 500 - 14.2 = 485.8.
            curr.tv = 14.2;
            extraOf(b).curr = curr;
            QTest::newRow("transfer in another currency")
                << b << Balances{{A, 1100}, {B, 485.8}} << QList<qint64>{A, B};
            // Account 99 is not stored. The missing side is skipped and the other one is still
            // undone, so the call succeeds.
            Bill gone = bill(10, Bill::TRANSFER, 100, -1, 99, B);
            QTest::newRow("transfer whose payer is gone") << gone << Balances{{A, 1000}, {B, 400}} << QList<qint64>{B};
            // Both sides are the same row: 1000 + 102 - 100 = 1002. Two updates that each started
            // from the old balance would lose one of the movements, and the account is announced
            // once.
            Bill self = bill(10, Bill::TRANSFER, 100, -1, A, A);
            extraOf(self).transfee = 2;
            QTest::newRow("transfer within one account") << self << Balances{{A, 1002}} << QList<qint64>{A};
        }
        // Undone like a transfer: the card owes the 100 again, -300 - 100 = -400.
        QTest::newRow("credit-card repayment")
            << bill(10, Bill::CREDIT_REPAY, 100, -1, A, C) << Balances{{A, 1100}, {C, -400}} << QList<qint64>{A, C};
        QTest::newRow("spending without an account")
            << bill(10, Bill::SPEND, 100, -1) << Balances{{A, 1000}} << QList<qint64>{};
        // The bill names A on all three sides, so a rule applied by mistake would show in its
        // balance.
        QTest::newRow("a type without rules")
            << bill(10, 8, 100, A, A, A) << Balances{{A, 1000}, {B, 500}} << QList<qint64>{};
    }

    void deleteSingleBill()
    {
        QFETCH(Bill, deleted);
        QFETCH(Balances, expected);
        QFETCH(QList<qint64>, announced);
        store({account(A, 1000), account(B, 500), account(C, -300, 2, 21)});
        QVERIFY(AssetDataHelper::deleteSingleBill(deleted));
        for (const auto &[id, value] : expected)
            QCOMPARE(balance(id), value);
        QCOMPARE(changedIds, announced);
        // The refresh event comes once per deletion, even in the rows where no account moves.
        QCOMPARE(refreshes, 1);
    }

    // Sums are kept at 2 decimals, and a zero balance is stored as 0, never as -0.
    void decimalBalances()
    {
        store({account(A, 0.1), account(B, 0.3)});
        // In binary, 0.1 + 0.2 gives 0.30000000000000004, so the sum has to be rounded before it
        // is stored.
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(10, Bill::SPEND, 0.2, A)));
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(11, Bill::INCOME, 0.3, B)));
        QCOMPARE(balance(A), 0.3);
        QCOMPARE(balance(B), 0.0);
        // -0.0 equals 0.0 in a comparison, so the sign has to be asked for separately.
        QVERIFY(!std::signbit(balance(B)));
        QSqlQuery q(DBProvider::database());
        // Reads the column as text, because QCOMPARE on doubles tolerates tiny differences and
        // would accept an unrounded sum.
        QVERIFY(q.exec(QStringLiteral("SELECT money FROM user_asset ORDER BY id")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0.3"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("0"));
    }

    void loggedOutChangesNothing()
    {
        store({account(A, 1000), account(B, 500)});
        // Logs out after the accounts are stored, so their rows exist and could be changed by
        // mistake.
        AccountManager::resetForTests();
        Bill b = bill(10, Bill::TRANSFER, 100, -1, A, B);
        // Being logged out counts as success and not as an error: the call returns true, writes
        // nothing and sends no event.
        QVERIFY(AssetDataHelper::deleteSingleBill(b));
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(11, Bill::SPEND, 100, A)));
        QCOMPARE(balances({A, B}), QStringLiteral("1:1000 2:500"));
        QCOMPARE(changedIds, QList<qint64>{});
        QCOMPARE(refreshes, 0);
    }

    // ---- debt bills: added through the debt operations, then deleted -----------------------------

    void debtRoundTrip_data()
    {
        QTest::addColumn<Asset>("debt");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("interest");
        QTest::addColumn<QString>("afterAdd");  // debt balance, principal, total paid; own account
        QTest::addColumn<QString>("afterBoth"); // the same once the bill is deleted

        QTest::newRow("borrowing more") << debtAccount(DEBT, 51, -100, -100) << int(Bill::DEBT_BORROW) << 50.0 << 0.0
                                        << "-150 -150 0; 1050"
                                        << "-100 -100 0; 1000";
        QTest::newRow("lending more") << debtAccount(LOAN, 52, 100, 100) << int(Bill::DEBT_LEND) << 50.0 << 0.0
                                      << "150 150 0; 950"
                                      << "100 100 0; 1000";
        // The repayment moves the balance to -100 + 40 = -60 and the total paid to 40, while the
        // principal stays. The own account pays amount and interest: 1000 - 40 - 5 = 955.
        QTest::newRow("repaying") << debtAccount(DEBT, 51, -100, -100) << int(Bill::DEBT_REPAY) << 40.0 << 5.0
                                  << "-60 -100 40; 955"
                                  << "-100 -100 0; 1000";
        // The balance stops at 0, but the total paid records the full 150. That lets the deletion
        // find -100 again from the principal and the total; subtracting 150 from the stored 0
        // would give -150.
        QTest::newRow("repaying more than owed")
            << debtAccount(DEBT, 51, -100, -100) << int(Bill::DEBT_REPAY) << 150.0 << 0.0 << "0 -100 150; 850"
            << "-100 -100 0; 1000";
        // Starts with 40 already paid. Adding 60 makes the total 100 and the balance 0, and the
        // deletion must return to -60 and not to the full -100.
        QTest::newRow("repaying after a repayment")
            << debtAccount(DEBT, 51, -60, -100, 40) << int(Bill::DEBT_REPAY) << 60.0 << 0.0 << "0 -100 100; 940"
            << "-60 -100 40; 1000";
        // The mirror of a repayment: the own account receives amount and interest, 1000 + 40 + 2 =
        // 1042.
        QTest::newRow("collecting") << debtAccount(LOAN, 52, 100, 100) << int(Bill::DEBT_COLLECT) << 40.0 << 2.0
                                    << "60 100 40; 1042"
                                    << "100 100 0; 1000";
        QTest::newRow("collecting more than lent")
            << debtAccount(LOAN, 52, 100, 100) << int(Bill::DEBT_COLLECT) << 150.0 << 0.0 << "0 100 150; 1150"
            << "100 100 0; 1000";
    }

    void debtRoundTrip()
    {
        QFETCH(Asset, debt);
        QFETCH(int, type);
        QFETCH(double, money);
        QFETCH(double, interest);
        QFETCH(QString, afterAdd);
        QFETCH(QString, afterBoth);
        store({debt, account(A, 1000)});
        // Reads both accounts from the database at each call, so it shows what was stored and not
        // the records held in memory. The debt must exist and carry loan data, since both are
        // dereferenced without a check.
        auto state = [&] {
            const Asset d = *stored(*debt.assetId);
            return QStringLiteral("%1 %2 %3; %4")
                .arg(d.money.value_or(NAN))
                .arg(d.loanInfo->money.value_or(NAN))
                .arg(d.loanInfo->totalpay.value_or(NAN))
                .arg(balance(A));
        };

        // Adding, as the debt pages do: the debt in memory, then written; the own account.
        Bill b = bill(20, type, money, *debt.assetId);
        Asset own = *stored(A);
        // So far the bill names only the debt, in assetid. This links the own account, without
        // which the later deletion could not know that A has to be corrected.
        b.setDebtAboutAsset(&own);
        Asset current = *stored(*debt.assetId);
        // Changes only the record in memory, so the update below is needed.
        // handleDebtAboutAssetData, by contrast, writes the own account itself.
        AssetDataHelper::handleDebtCurrentAssetData(type, money, &current, 0);
        QVERIFY(AssetDao().update(current));
        QVERIFY(AssetDataHelper::handleDebtAboutAssetData(type, money, interest, &own, nullptr, 0));
        QCOMPARE(own.money, balance(A)); // the caller's record holds what was stored
        QCOMPARE(state(), afterAdd);
        QVERIFY(BillDao().insert(b));

        // Deleting it again; the interest goes with its own bill (type 10 or 11 on the own account).
        QVERIFY(AssetDataHelper::deleteSingleBill(b));
        // Deleting the repayment returns only its 40, which leaves A at 995; the interest bill
        // returns the remaining 5.
        if (interest > 0) {
            const int interestType = type == Bill::DEBT_REPAY ? Bill::INTEREST_EXPENSE : Bill::INTEREST_INCOME;
            QVERIFY(AssetDataHelper::deleteSingleBill(bill(21, interestType, interest, A, *debt.assetId)));
        }
        QCOMPARE(state(), afterBoth);
    }

    // The rules of the design's own examples.
    void debtDeletions()
    {
        // Borrowing 100 deleted from a debt of -50 leaves it at 0, not +50; the principal rises.
        store({debtAccount(DEBT, 51, -50, -150), debtAccount(60, 51, -70, 0, 30), account(A, 1000)});
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(10, Bill::DEBT_BORROW, 100, DEBT, -1, A)));
        QCOMPARE(balance(DEBT), 0.0);
        // The principal follows in full, -150 + 100 = -50, even though the balance was stopped at
        // 0.
        QCOMPARE(stored(DEBT)->loanInfo->money, -50.0);
        QCOMPARE(balance(A), 900.0);
        // A repayment of a debt whose principal is 0 leaves its balance at 0.
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(11, Bill::DEBT_REPAY, 20, 60, A)));
        QCOMPARE(balance(60), 0.0);
        // The total paid still drops by the deleted repayment, 30 - 20 = 10.
        QCOMPARE(stored(60)->loanInfo->totalpay, 10.0);
        QCOMPARE(balance(A), 920.0);
        // Within each deletion, the debt is announced before the own account.
        QCOMPARE(changedIds, (QList<qint64>{DEBT, A, 60, A}));
        // Without loan data the amount goes back to the balance alone.
        store({debtAccount(70, 52, 40, std::nullopt)});
        QVERIFY(AssetDataHelper::deleteSingleBill(bill(12, Bill::DEBT_COLLECT, 25, 70, -1, A)));
        // Nothing to recompute from here, so the collected 25 is simply added again: 40 + 25 = 65.
        // A gives it back: 920 - 25 = 895.
        QCOMPARE(balance(70), 65.0);
        QCOMPARE(balance(A), 895.0);
    }

    // An edited borrowing that keeps its own account changes it by the difference, in one write.
    void editedDebtBillOnOneAccount()
    {
        store({account(A, 1000), account(B, 500)});
        Asset now = *stored(A);
        Asset before = *stored(A);
        // The last three arguments are the interest-free new account, the old account and the old
        // amount. Both records describe the same row, so the change is 80 - 50 = 30; two separate
        // writes could overwrite each other and would send two events.
        QVERIFY(AssetDataHelper::handleDebtAboutAssetData(Bill::DEBT_BORROW, 80, 0, &now, &before, 50));
        QCOMPARE(balance(A), 1030.0);
        QCOMPARE(changedIds, QList<qint64>{A});
        // Moved to another account: the new one gets the amount, the old one gives the old back.
        changedIds.clear();
        Asset other = *stored(B);
        // Lending takes 30 from B, which leaves 470, and returns the old 20 to A: 1030 + 20 =
        // 1050. "now" serves as the old account and already holds the 1030 from the first edit.
        QVERIFY(AssetDataHelper::handleDebtAboutAssetData(Bill::DEBT_LEND, 30, 0, &other, &now, 20));
        QCOMPARE(balances({A, B}), QStringLiteral("1:1050 2:470"));
        QCOMPARE(changedIds, (QList<qint64>{B, A}));
    }

    void debtBillDesc_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("desc");
        // The text follows the money. Collecting and borrowing bring it from the debt account to
        // the own one; lending and repaying send it the other way. Interest names the own account
        // alone, and a bill without debt keeps its old text.
        QTest::newRow("collection") << int(Bill::DEBT_COLLECT) << "张三->现金";
        QTest::newRow("borrowing") << int(Bill::DEBT_BORROW) << "张三->现金";
        QTest::newRow("lending") << int(Bill::DEBT_LEND) << "现金->张三";
        QTest::newRow("repayment") << int(Bill::DEBT_REPAY) << "现金->张三";
        QTest::newRow("interest") << int(Bill::INTEREST_EXPENSE) << "现金";
        QTest::newRow("spending") << int(Bill::SPEND) << "old";
    }

    void debtBillDesc()
    {
        QFETCH(int, type);
        QFETCH(QString, desc);
        Asset debt = debtAccount(DEBT, 51, 0, 0);
        debt.name = QStringLiteral("张三");
        Asset own = account(A, 0);
        own.name = QStringLiteral("现金");
        Bill b = bill(1, type, 1);
        b.descinfo = QStringLiteral("old");
        AssetDataHelper::handleDebtBillDesc(b, &debt, &own);
        QCOMPARE(b.descinfo, desc);
        b.descinfo = QStringLiteral("old");
        // Without an own account, the old text stays for each of these types.
        AssetDataHelper::handleDebtBillDesc(b, &debt, nullptr);
        QCOMPARE(b.descinfo, QStringLiteral("old"));
    }

    // ---- refunds -------------------------------------------------------------------------------

    // A refunded spending takes its refunds with it: their account gives back what the spending
    // recorded, in one write with one event; a refund without an account is removed too.
    void deletingARefundedSpending_data()
    {
        QTest::addColumn<bool>("asMap");
        QTest::newRow("refund map") << true;
        QTest::newRow("single refund pair") << false;
    }

    void deletingARefundedSpending()
    {
        QFETCH(bool, asMap);
        store({account(A, 1000), account(B, 500)});
        Bill spending = bill(10, Bill::SPEND, 100, A);
        Bill r1 = bill(11, Bill::REFUND, 12, B); // its own money differs from what the spending recorded
        Bill r2 = bill(12, Bill::REFUND, 5, B);
        Bill r3 = bill(13, Bill::REFUND, 3, -1);
        if (asMap)
            extraOf(spending).refund = BillExtra::RefundMap{{11, 10}, {12, 5}, {13, 3}, {14, 7}}; // 14 is gone
        else {
            // The other way a spending records a refund: one id and one amount instead of a map.
            // Bills 12 and 13 are then not named by it, so their rows must survive.
            extraOf(spending).refundid = 11;
            extraOf(spending).refundv = 10;
        }
        store({spending, r1, r2, r3});
        QVERIFY(AssetDataHelper::deleteSingleBill(spending));
        // The recorded amounts count, not the refunds' own money. The map gives 500 - 10 - 5 =
        // 485: refund 13 has no account and entry 14 has no row. The single pair gives 500 - 10 =
        // 490.
        QCOMPARE(balances({A, B}), asMap ? QStringLiteral("1:1100 2:485") : QStringLiteral("1:1100 2:490"));
        // B appears once, although two refunds in the map belong to it.
        QCOMPARE(changedIds, (QList<qint64>{A, B}));
        QVERIFY(!storedBill(11));
        QCOMPARE(bool(storedBill(12)), !asMap);
        QCOMPARE(bool(storedBill(13)), !asMap);
        QVERIFY(storedBill(10)); // the caller owns the spending's own row
    }

    // A deleted refund leaves its spending (status unchanged); without the spending only its
    // account changes.
    void deletingARefund()
    {
        store({account(A, 1000)});
        Bill spending = bill(10, Bill::SPEND, 100, A);
        // Pending here and synced in the second spending, so the checks below show that dropping a
        // refund keeps either status.
        spending.status = Bill::STATUS_PENDING;
        extraOf(spending).refund = BillExtra::RefundMap{{11, 10}, {12, 5}};
        Bill single = bill(20, Bill::SPEND, 50, A);
        extraOf(single).refundid = 21;
        extraOf(single).refundv = 8;
        store({spending, single});
        Bill r1 = bill(11, Bill::REFUND, 10, A);
        extraOf(r1).refundsid = 10;
        Bill r2 = bill(21, Bill::REFUND, 8, A);
        extraOf(r2).refundsid = 20;
        Bill orphan = bill(31, Bill::REFUND, 4, A);
        // No bill 30 is stored. The missing spending is no error, and the refund is still taken
        // from its account.
        extraOf(orphan).refundsid = 30;

        QVERIFY(AssetDataHelper::deleteSingleBill(r1));
        QVERIFY(AssetDataHelper::deleteSingleBill(r2));
        QVERIFY(AssetDataHelper::deleteSingleBill(orphan));
        // All three refunds are taken back: 1000 - 10 - 8 - 4 = 978.
        QCOMPARE(balance(A), 978.0);
        const Bill source = *storedBill(10);
        QCOMPARE(source.extra->refund, (BillExtra::RefundMap{{12, 5}}));
        QCOMPARE(source.status, int(Bill::STATUS_PENDING));
        const Bill cleared = *storedBill(20);
        // A cleared pair is marked by id -1 and amount 0, which hasRefunded() takes as not
        // refunded.
        QCOMPARE(cleared.extra->refundid, -1);
        QCOMPARE(cleared.extra->refundv, 0.0);
        QVERIFY(!cleared.hasRefunded());
        QCOMPARE(cleared.status, int(Bill::STATUS_SYNCED));
    }

    // ---- all or nothing --------------------------------------------------------------------------

    // A write failing inside the transaction leaves every row as it was and sends no event.
    void failedWriteChangesNothing()
    {
        store({account(A, 1000), account(B, 500)});
        Bill spending = bill(10, Bill::SPEND, 100, A);
        extraOf(spending).refund = BillExtra::RefundMap{{11, 10}};
        store({spending, bill(11, Bill::REFUND, 10, B)});
        // Deleting this spending has to change A, change B and remove refund 11. Refusing only B's
        // update shows that the other two are undone with it.
        failUpdatesOf(B);
        DbError error;
        QVERIFY(!AssetDataHelper::deleteSingleBill(spending, &error));
        // Shows that the reported error is the trigger's, and not some other failure that would
        // also return false.
        QVERIFY(error.message().contains(QStringLiteral("refused by the test")));
        QCOMPARE(balances({A, B}), QStringLiteral("1:1000 2:500"));
        QVERIFY(storedBill(11)); // the refund row stays too
        QCOMPARE(changedIds, QList<qint64>{});
        QCOMPARE(refreshes, 0);

        Bill transfer = bill(12, Bill::TRANSFER, 100, -1, A, B);
        QVERIFY(!AssetDataHelper::deleteSingleBill(transfer));
        QCOMPARE(balances({A, B}), QStringLiteral("1:1000 2:500"));
        Asset own = *stored(B);
        QVERIFY(!AssetDataHelper::handleDebtAboutAssetData(Bill::DEBT_BORROW, 10, 0, &own, nullptr, 0));
        // The caller's record is left at the old amount when the write fails, so memory and
        // database still agree.
        QCOMPARE(own.money, 500.0);
        QCOMPARE(changedIds, QList<qint64>{});
        QCOMPARE(refreshes, 0);
    }

    // Inside the caller's transaction the bill and its balances are stored together, and the
    // events follow the caller's commit; a failure rolls the caller's write back as well.
    void joinsTheCallersTransaction()
    {
        store({account(A, 1000), account(B, 500)});
        Bill spending = bill(10, Bill::SPEND, 100, A);
        store({spending});
        spending.status = Bill::STATUS_DELETED;
        QVERIFY(TableAccess::runInTransaction([&] {
            const bool ok = BillDao().update(spending) && AssetDataHelper::deleteSingleBill(spending);
            // QCOMPARE leaves its function with a plain return, which a lambda returning bool does
            // not allow, so it gets a lambda of its own.
            [&] { QCOMPARE(refreshes, 0); }(); // not yet: nothing is committed
            return ok;
        }));
        QCOMPARE(refreshes, 1);
        QCOMPARE(changedIds, QList<qint64>{A});
        QCOMPARE(storedBill(10)->status, int(Bill::STATUS_DELETED));
        QCOMPARE(balance(A), 1100.0);

        Bill income = bill(11, Bill::INCOME, 50, B);
        store({income});
        income.status = Bill::STATUS_DELETED;
        failUpdatesOf(B);
        // The bill's own update succeeds and the balance write is refused. Returning false rolls
        // both back, which is why the status below is synced again.
        QVERIFY(!TableAccess::runInTransaction(
            [&] { return BillDao().update(income) && AssetDataHelper::deleteSingleBill(income); }));
        QCOMPARE(storedBill(11)->status, int(Bill::STATUS_SYNCED));
        QCOMPARE(balance(B), 500.0);
        // Still the one refresh from the committed first part; the rolled-back transaction adds
        // none.
        QCOMPARE(refreshes, 1);
    }

    // ---- a saved refund ------------------------------------------------------------------------

    void savedRefund_data()
    {
        // The sentinel -1 makes the test pass no old bill; an account of -1 means a refund without
        // an account.
        QTest::addColumn<double>("oldMoney"); // -1: a new refund
        QTest::addColumn<qint64>("oldAccount");
        QTest::addColumn<qint64>("chosenId");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<qint64>>("announced");
        QTest::addColumn<int>("refreshed");
        QTest::newRow("new into A") << -1.0 << qint64(-1) << A << 30.1 << "1:1030.1 2:500" << QList<qint64>{A} << 1;
        QTest::newRow("new into none") << -1.0 << qint64(-1) << qint64(-1) << 30.0 << "1:1000 2:500" << QList<qint64>{}
                                       << 0;
        // Only the difference is booked: 1000 + 80 - 50 = 1030.
        QTest::newRow("edit, same account, new amount")
            << 50.0 << A << A << 80.0 << "1:1030 2:500" << QList<qint64>{A} << 1;
        // A difference of 0 leaves the account alone, so neither event is sent.
        QTest::newRow("edit, same account, same amount")
            << 50.0 << A << A << 50.0 << "1:1000 2:500" << QList<qint64>{} << 0;
        QTest::newRow("edit, none again")
            << 50.0 << qint64(-1) << qint64(-1) << 80.0 << "1:1000 2:500" << QList<qint64>{} << 0;
        // The old account gives back the old amount, 1000 - 50 = 950, and the new one gets the new
        // amount, 500 + 80 = 580. The old account is announced first.
        QTest::newRow("edit, another account") << 50.0 << A << B << 80.0 << "1:950 2:580" << QList<qint64>{A, B} << 1;
        QTest::newRow("edit, account removed")
            << 50.0 << A << qint64(-1) << 80.0 << "1:950 2:500" << QList<qint64>{A} << 1;
        // Account 9 is not stored, so there is nothing to take the 50 from, and only B moves.
        QTest::newRow("edit, old account gone")
            << 50.0 << qint64(9) << B << 80.0 << "1:1000 2:580" << QList<qint64>{B} << 1;
        QTest::newRow("edit, account added")
            << 50.0 << qint64(-1) << B << 80.0 << "1:1000 2:580" << QList<qint64>{B} << 1;
    }

    // The bills of the reply are stored and the chosen account moves, by 2-decimal sums.
    void savedRefund()
    {
        QFETCH(double, oldMoney);
        QFETCH(qint64, oldAccount);
        QFETCH(qint64, chosenId);
        QFETCH(double, money);
        QFETCH(QString, after);
        QFETCH(QList<qint64>, announced);
        QFETCH(int, refreshed);
        store({account(A, 1000), account(B, 500)});
        std::optional<Bill> old;
        if (oldMoney >= 0)
            old = bill(20, Bill::REFUND, oldMoney, oldAccount);
        Bill source = bill(10, Bill::SPEND, 100, A);
        // The spending as the reply would carry it, already naming refund 20. It is not in the
        // database yet, so reading it back shows that saveRefund stored it.
        extraOf(source).refund = BillExtra::RefundMap{{20, money}};
        Bill refund = bill(20, Bill::REFUND, money, chosenId);
        extraOf(refund).refundsid = 10;
        const std::optional<Asset> chosen = chosenId > 0 ? stored(chosenId) : std::nullopt;
        QVERIFY(AssetDataHelper::saveRefund({source, refund}, old, chosen, money));
        QCOMPARE(balances({A, B}), after);
        QCOMPARE(changedIds, announced);
        QCOMPARE(refreshes, refreshed);
        QCOMPARE(storedBill(10)->getTotalRefundMoney(), money);
        QCOMPARE(storedBill(20)->money, money);
    }

    // A local row waiting for upload keeps its own values; a failed account write stores no bill.
    void savedRefundKeepsPendingRowsAndIsAllOrNothing()
    {
        store({account(A, 1000), account(B, 500)});
        Bill pending = bill(10, Bill::SPEND, 100, A);
        pending.status = Bill::STATUS_PENDING;
        pending.remark = QStringLiteral("changed here");
        store({pending});
        Bill source = bill(10, Bill::SPEND, 100, A);
        extraOf(source).refund = BillExtra::RefundMap{{20, 30}};
        const Bill refund = bill(20, Bill::REFUND, 30, B);
        QVERIFY(AssetDataHelper::saveRefund({source, refund}, std::nullopt, stored(B), 30));
        QCOMPARE(storedBill(10)->remark, QStringLiteral("changed here"));
        // The incoming version of a pending bill is skipped as a whole, so its refund entry is
        // missing here too, while the refund itself is stored and B gets its 30.
        QVERIFY(!storedBill(10)->hasRefunded());
        QCOMPARE(storedBill(20)->status, int(Bill::STATUS_SYNCED));
        QCOMPARE(balance(B), 530.0);

        failUpdatesOf(A);
        // Clears what the successful first save announced, so the checks below see only the
        // failing one.
        changedIds.clear();
        refreshes = 0;
        const Bill other = bill(21, Bill::REFUND, 5, A);
        DbError error;
        QVERIFY(!AssetDataHelper::saveRefund({other}, std::nullopt, stored(A), 5, &error));
        QVERIFY(error.message().contains(QStringLiteral("refused by the test")));
        // The refund's row is rolled back together with the refused balance write.
        QVERIFY(!storedBill(21));
        QCOMPARE(balance(A), 1000.0);
        QCOMPARE(changedIds, QList<qint64>{});
        QCOMPARE(refreshes, 0);
    }

    // ---- deleting an account -----------------------------------------------------------------------

    void deleteAsset()
    {
        store({account(A, 1000), account(B, 500), debtAccount(DEBT, 51, -100, -100)});
        const QString other = QStringLiteral("u2");
        QList<Bill> bills = {
            bill(1, Bill::TRANSFER, 10, -1, A, B),       // deleted
            bill(2, Bill::CREDIT_REPAY, 10, -1, B, A),   // deleted
            bill(3, Bill::SPEND, 10, A),                 // unlinked: assetid
            bill(4, Bill::DEBT_REPAY, 10, DEBT, A),      // unlinked: fromid
            bill(5, Bill::DEBT_BORROW, 10, DEBT, -1, A), // unlinked: targetid
            bill(6, Bill::INTEREST_EXPENSE, 3, A, DEBT), // unlinked: assetid
            bill(7, Bill::TRANSFER, 10, -1, B, DEBT),    // untouched by A
            bill(8, Bill::SPEND, 10, A),                 // another member's
            bill(9, Bill::SPEND, 10, A),                 // already marked deleted
            bill(10, Bill::BAOXIAO, 10, B, -1, A),       // unlinked: targetid
        };
        // The indexes start at 0, so these three lines change the bills with ids 8, 9 and 3.
        bills[7].userid = other;
        bills[8].status = Bill::STATUS_DELETED;
        bills[2].status = Bill::STATUS_PENDING;
        store(bills);

        QVERIFY(AssetDataHelper().deleteAsset(kUid, A));
        QVERIFY(!stored(A));
        QCOMPARE(balance(B), 500.0); // the other side of a deleted transfer keeps its balance
        QVERIFY(!storedBill(1));
        QVERIFY(!storedBill(2));
        auto ids = [&](qint64 id) {
            const std::optional<Bill> found = storedBill(id);
            if (!found)
                return QStringLiteral("gone");
            const Bill &b = *found;
            return QStringLiteral("%1 %2 %3 s%4")
                .arg(b.assetid.value_or(0))
                .arg(b.fromid.value_or(0))
                .arg(b.targetid.value_or(0))
                .arg(b.status.value_or(-9));
        };
        // Only the link is cleared. The pending status s2 stays, just as the synced rows below
        // keep s1.
        QCOMPARE(ids(3), QStringLiteral("-1 -1 -1 s2"));
        QCOMPARE(ids(4), QStringLiteral("51 -1 -1 s1"));
        QCOMPARE(ids(5), QStringLiteral("51 -1 -1 s1"));
        QCOMPARE(ids(6), QStringLiteral("-1 51 -1 s1"));
        QCOMPARE(ids(7), QStringLiteral("-1 2 51 s1"));
        // The bill of u2 keeps its link to A, because the deletion covers only the user passed in.
        QCOMPARE(ids(8), QStringLiteral("1 -1 -1 s1"));
        // A row already marked deleted is left as it is, link included.
        QCOMPARE(ids(9), QStringLiteral("1 -1 -1 s0"));
        QCOMPARE(ids(10), QStringLiteral("2 -1 -1 s1"));
        // Unlike deleteSingleBill, deleteAsset sends neither event.
        QCOMPARE(changedIds, QList<qint64>{});
        QCOMPARE(refreshes, 0);

        // A debt account takes its borrowing, lending, collection and repayment bills and the
        // interest bills that name it as their debt.
        QVERIFY(AssetDataHelper().deleteAsset(kUid, DEBT));
        QVERIFY(!storedBill(4));
        QVERIFY(!storedBill(5));
        QVERIFY(!storedBill(6));
        QVERIFY(!storedBill(7)); // a transfer into it goes as well
        QVERIFY(!stored(DEBT));
    }

    // ---- the transfer amounts ------------------------------------------------------------------------

    void transferAmounts_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("fee");
        // A target of -1 stands for a transfer without a currency record.
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("fromAmount");
        QTest::addColumn<double>("targetAmount");
        QTest::newRow("plain") << 100.0 << 0.0 << -1.0 << 100.0 << 100.0;
        QTest::newRow("fee") << 100.0 << 2.0 << -1.0 << 102.0 << 100.0;
        // A coupon leaves the sender's amount alone and raises the receiver's: 100 and 100 + 5 =
        // 105.
        QTest::newRow("coupon") << 100.0 << -5.0 << -1.0 << 100.0 << 105.0;
        QTest::newRow("decimals") << 0.1 << 0.2 << -1.0 << 0.3 << 0.1;
        QTest::newRow("coupon decimals") << 0.1 << -0.2 << -1.0 << 0.1 << 0.3;
        // The currency amount replaces the whole calculation for the receiver, so the coupon of 5
        // is not added to 14.2.
        QTest::newRow("other currency") << 100.0 << -5.0 << 14.2 << 100.0 << 14.2;
    }

    void transferAmounts()
    {
        QFETCH(double, money);
        QFETCH(double, fee);
        QFETCH(double, target);
        QFETCH(double, fromAmount);
        QFETCH(double, targetAmount);
        std::optional<CurrencyExtra> curr;
        if (target >= 0) {
            curr = CurrencyExtra();
            curr->tv = target;
        }
        QCOMPARE(AssetDataHelper::get_transfer_from_asset_money(money, fee), fromAmount);
        QCOMPARE(AssetDataHelper::get_transfer_target_asset_money(curr, money, fee), targetAmount);
    }
};

QTEST_GUILESS_MAIN(TstAssetDataHelper)
#include "tst_asset_data_helper.moc"
