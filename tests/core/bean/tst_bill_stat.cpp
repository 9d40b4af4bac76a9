/*
 * Checks how one bill is split into statistic amounts and how that split is added to the running
 * sums of a list. Rows of plain numbers are turned into a Bill by recipe() or by the fixtures,
 * BillStatItem splits it, and StatSet::addBill takes the bill together with its split. Results are
 * compared as text naming just the fields that are not 0, so an amount landing in an unexpected
 * field fails the row as well. A TestEnv is alive while each test body runs.
 */
#include "bill_fixtures.h"
#include "core/bean/bill_stat_item.h"
#include "core/bean/stat_set.h"
#include "test_env.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace BillFixtures;

namespace {

// Kept apart from -1, which the tables use for "reimbursed in full". recipe() filters this marker
// out, so it never reaches reimbursed().
constexpr double kPending = -2; // a reimbursement bill not reimbursed yet

// A zero yields an empty string, which joined() then drops. QString::number() gives six
// significant digits, so rounding noise far behind the decimal point does not show in the expected
// texts.
QString field(const char *name, double value)
{
    return value == 0.0 ? QString() : QLatin1String(name) + u'=' + QString::number(value);
}

QString joined(const QStringList &parts)
{
    // Dropping the empty parts first avoids stray spaces, and a result whose fields are all 0
    // becomes the empty string that the debt rows expect.
    QStringList out;
    for (const QString &p : parts) {
        if (!p.isEmpty())
            out << p;
    }
    return out.join(u' ');
}

// The fields that are not 0, in declaration order.
QString describe(const BillStatItem &i)
{
    // The list is kept by hand: a field added to BillStatItem goes unchecked until it is named
    // here. The order matters too, because the expected texts are compared literally.
    return joined({field("spend", i.spend), field("income", i.income), field("baoxiao", i.baoxiao),
                   field("baoxiaoed", i.baoxiaoed), field("baoxiaoRemain", i.baoxiaoRemain),
                   field("baoxiaoSurplus", i.baoxiaoSurplus), field("baoxiaoPending", i.baoxiaoPending),
                   field("refund", i.refund), field("refundSurplus", i.refundSurplus), field("transfer", i.transfer),
                   field("repay", i.repay), field("fee", i.fee), field("coupon", i.coupon),
                   field("notCountIncome", i.notCountIncome), field("notCountSpend", i.notCountSpend)});
}

QString describe(const StatSet &s)
{
    // The in and out fields come first and the sums after them, so an expected text such as
    // "outSpend=100 spend=100" shows the account's flow before the list's total.
    return joined({field("inIncome", s.inIncome),
                   field("inBaoxiao", s.inBaoxiao),
                   field("inRefund", s.inRefund),
                   field("inTransfer", s.inTransfer),
                   field("inRepay", s.inRepay),
                   field("inBorrow", s.inBorrow),
                   field("inDebtCollect", s.inDebtCollect),
                   field("outSpend", s.outSpend),
                   field("outBaoxiao", s.outBaoxiao),
                   field("outTransfer", s.outTransfer),
                   field("outTransFee", s.outTransFee),
                   field("outRepay", s.outRepay),
                   field("outLend", s.outLend),
                   field("outDebtRepay", s.outDebtRepay),
                   field("income", s.income),
                   field("baoxiaoIncome", s.baoxiaoIncome),
                   field("refundIncome", s.refundIncome),
                   field("spend", s.spend),
                   field("baoxiaoSpend", s.baoxiaoSpend),
                   field("transFee", s.transFee),
                   field("baoxiaoTotal", s.baoxiaoTotal),
                   field("baoxiaoPending", s.baoxiaoPending),
                   field("transferTotal", s.transferTotal),
                   field("repayTotal", s.repayTotal)});
}

// Builds a bill with id 1 and applies only the extras that a row asks for, so a 0 in a column
// leaves that extra untouched.
Bill recipe(int type, double money, int flag, double fee, double refund, double reimbursedWith)
{
    Bill b = bill(1, type, money);
    if (flag)
        withFlag(b, flag);
    // Compared with 0 and not tested for being positive, since a negative fee stands for a coupon:
    // -2 shows up as coupon=2.
    if (fee != 0.0)
        withFee(b, fee);
    if (refund > 0)
        withRefund(b, refund);
    // The type check comes first because rows of other types carry 0.0 in this column, which must
    // not count as a reimbursement of 0.
    if (type == Bill::BAOXIAO && reimbursedWith != kPending)
        reimbursed(b, reimbursedWith);
    return b;
}

} // namespace

class TstBillStat : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Runs before every row, giving each a fresh environment. The _data functions run before it,
    // so the bills built in sums_data() cannot rely on env.
    void init() { env = std::make_unique<TestEnv>(); }
    // Destroys the old environment before the next init(). Without this, make_unique would build
    // the new one while the old one was still alive.
    void cleanup() { env.reset(); }

    void split_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<int>("flag");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("refund");
        // Takes kPending for not reimbursed yet, -1 for the full amount, or the amount received.
        // It matters only for type 5.
        QTest::addColumn<double>("reimbursedWith");
        QTest::addColumn<bool>("forBudget");
        QTest::addColumn<QString>("expected");

        // Spend and its refunds.
        QTest::newRow("spend") << 0 << 100.0 << 0 << 0.0 << 0.0 << 0.0 << false << u"spend=100"_s;
        QTest::newRow("interest expense") << 10 << 100.0 << 0 << 0.0 << 0.0 << 0.0 << false << u"spend=100"_s;
        // The refund is netted against the spend, 100 - 30 = 70, and does not appear in a field of
        // its own.
        QTest::newRow("refunded in part") << 0 << 100.0 << 0 << 0.0 << 30.0 << 0.0 << false << u"spend=70"_s;
        QTest::newRow("refunded in full") << 0 << 100.0 << 0 << 0.0 << 100.0 << 0.0 << false << u""_s;
        // Spend stops at 0 and never turns negative: of the 130 refunded, 100 cancel the spend and
        // the other 30 become refundSurplus.
        QTest::newRow("refund surplus") << 0 << 100.0 << 0 << 0.0 << 130.0 << 0.0 << false << u"refundSurplus=30"_s;
        // With flag 1 the full 100 goes to notCountSpend; the 30 refunded does not reduce it.
        QTest::newRow("not counted: refunds play no part")
            << 0 << 100.0 << 1 << 0.0 << 30.0 << 0.0 << false << u"notCountSpend=100"_s;
        QTest::newRow("refund bill") << 20 << 30.0 << 0 << 0.0 << 0.0 << 0.0 << false << u"refund=30"_s;

        // Income.
        QTest::newRow("income") << 1 << 50.0 << 0 << 0.0 << 0.0 << 0.0 << false << u"income=50"_s;
        QTest::newRow("interest income") << 11 << 5.0 << 0 << 0.0 << 0.0 << 0.0 << false << u"income=5"_s;
        QTest::newRow("income not counted") << 1 << 50.0 << 1 << 0.0 << 0.0 << 0.0 << false << u"notCountIncome=50"_s;

        // The two flag bits and the two variants.
        QTest::newRow("bit 2 counts in statistics") << 0 << 100.0 << 2 << 0.0 << 0.0 << 0.0 << false << u"spend=100"_s;
        // The same bill as in the row above, split for a budget. Bit 2 acts only there and bit 1
        // only in statistics, so each bit is tried in the variant that must ignore it too.
        QTest::newRow("bit 2 leaves budgets") << 0 << 100.0 << 2 << 0.0 << 0.0 << 0.0 << true << u"notCountSpend=100"_s;
        QTest::newRow("bit 1 counts in budgets") << 0 << 100.0 << 1 << 0.0 << 0.0 << 0.0 << true << u"spend=100"_s;

        // Transfers and repayments with fees and coupons.
        QTest::newRow("transfer with fee") << 2 << 100.0 << 0 << 1.0 << 0.0 << 0.0 << false << u"transfer=100 fee=1"_s;
        // The flag leaves the transferred 100 alone and moves just the fee, from fee to
        // notCountSpend.
        QTest::newRow("transfer with fee, not counted")
            << 2 << 100.0 << 1 << 1.0 << 0.0 << 0.0 << false << u"transfer=100 notCountSpend=1"_s;
        QTest::newRow("transfer with coupon")
            << 2 << 100.0 << 0 << -2.0 << 0.0 << 0.0 << false << u"transfer=100 coupon=2"_s;
        // The mirror case of the fee: an excluded coupon counts as notCountIncome.
        QTest::newRow("transfer with coupon, not counted")
            << 2 << 100.0 << 1 << -2.0 << 0.0 << 0.0 << false << u"transfer=100 notCountIncome=2"_s;
        QTest::newRow("repayment with fee") << 3 << 500.0 << 0 << 3.0 << 0.0 << 0.0 << false << u"repay=500 fee=3"_s;
        // The coupon is reported beside the spend and is not taken off it, so spend stays 100 and
        // not 95.
        QTest::newRow("spend with coupon") << 0 << 100.0 << 0 << -5.0 << 0.0 << 0.0 << false << u"spend=100 coupon=5"_s;
        // Bill amount and fee share one field when excluded: 100 + 2 = 102.
        QTest::newRow("not counted spend and fee add up")
            << 0 << 100.0 << 1 << 2.0 << 0.0 << 0.0 << false << u"notCountSpend=102"_s;

        // Reimbursements.
        QTest::newRow("reimbursement pending")
            << 5 << 100.0 << 0 << 0.0 << 0.0 << kPending << false << u"baoxiao=100 baoxiaoPending=100"_s;
        // -1 and the exact amount in the next row must give the same split, with neither a
        // remainder nor a surplus.
        QTest::newRow("reimbursed in full")
            << 5 << 100.0 << 0 << 0.0 << 0.0 << -1.0 << false << u"baoxiao=100 baoxiaoed=100"_s;
        QTest::newRow("reimbursed with the same amount")
            << 5 << 100.0 << 0 << 0.0 << 0.0 << 100.0 << false << u"baoxiao=100 baoxiaoed=100"_s;
        // The 80 received and the 20 still missing add up to the bill's 100.
        QTest::newRow("reimbursed in part")
            << 5 << 100.0 << 0 << 0.0 << 0.0 << 80.0 << false << u"baoxiao=100 baoxiaoed=80 baoxiaoRemain=20"_s;
        QTest::newRow("reimbursed with surplus")
            << 5 << 100.0 << 0 << 0.0 << 0.0 << 120.0 << false << u"baoxiao=100 baoxiaoed=120 baoxiaoSurplus=20"_s;
        // Only the difference is affected by the flag: the 20 not reimbursed moves from
        // baoxiaoRemain to notCountSpend, while baoxiao and baoxiaoed stay as they were.
        QTest::newRow("in part, not counted")
            << 5 << 100.0 << 1 << 0.0 << 0.0 << 80.0 << false << u"baoxiao=100 baoxiaoed=80 notCountSpend=20"_s;
        QTest::newRow("surplus, not counted")
            << 5 << 100.0 << 1 << 0.0 << 0.0 << 120.0 << false << u"baoxiao=100 baoxiaoed=120 notCountIncome=20"_s;
        // Nothing has been settled, so there is no difference to exclude and the flag changes
        // nothing.
        QTest::newRow("pending, not counted")
            << 5 << 100.0 << 1 << 0.0 << 0.0 << kPending << false << u"baoxiao=100 baoxiaoPending=100"_s;

        // Debts take nothing.
        for (int type : {4, 6, 7, 9})
            QTest::addRow("debt type %d", type) << type << 100.0 << 0 << 0.0 << 0.0 << 0.0 << false << u""_s;
    }
    void split()
    {
        QFETCH(int, type);
        QFETCH(double, money);
        QFETCH(int, flag);
        QFETCH(double, fee);
        QFETCH(double, refund);
        QFETCH(double, reimbursedWith);
        QFETCH(bool, forBudget);
        QFETCH(QString, expected);
        QCOMPARE(describe(BillStatItem::fromBill2(recipe(type, money, flag, fee, refund, reimbursedWith), forBudget)),
                 expected);
    }

    // Amounts entered in another currency count in the base currency (CNY here).
    void splitInBaseCurrency_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("baseCode");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("refund");
        QTest::addColumn<double>("reimbursedWith");
        QTest::addColumn<QString>("expected");
        // 100 USD booked, worth 700 CNY.
        QTest::newRow("spend") << 0 << u"CNY"_s << 0.0 << 0.0 << 0.0 << u"spend=700"_s;
        // The bill's base code is not the current base currency, so the 700 cannot be used and the
        // stored 100 counts.
        QTest::newRow("other base code: stored money") << 0 << u"HKD"_s << 0.0 << 0.0 << 0.0 << u"spend=100"_s;
        // The rate follows from the bill itself, 700 / 100 = 7. The refund of 30 is worth 210,
        // which leaves 700 - 210 = 490.
        QTest::newRow("refund at the bill's rate") << 0 << u"CNY"_s << 0.0 << 30.0 << 0.0 << u"spend=490"_s;
        QTest::newRow("fee at the bill's rate") << 2 << u"CNY"_s << 2.0 << 0.0 << 0.0 << u"transfer=700 fee=14"_s;
        QTest::newRow("reimbursed in full") << 5 << u"CNY"_s << 0.0 << 0.0 << -1.0 << u"baoxiao=700 baoxiaoed=700"_s;
        // 80 * 7 = 560 received, and 700 - 560 = 140 remains.
        QTest::newRow("reimbursed in part at the bill's rate")
            << 5 << u"CNY"_s << 0.0 << 0.0 << 80.0 << u"baoxiao=700 baoxiaoed=560 baoxiaoRemain=140"_s;
        QTest::newRow("surplus at the bill's rate")
            << 5 << u"CNY"_s << 0.0 << 0.0 << 120.0 << u"baoxiao=700 baoxiaoed=840 baoxiaoSurplus=140"_s;
        // Without a matching base code the 80 is not multiplied by 7 either, so both sides of the
        // subtraction stay in the same unit.
        QTest::newRow("other base code: reimbursed as entered")
            << 5 << u"HKD"_s << 0.0 << 0.0 << 80.0 << u"baoxiao=100 baoxiaoed=80 baoxiaoRemain=20"_s;
    }
    void splitInBaseCurrency()
    {
        QFETCH(int, type);
        QFETCH(QString, baseCode);
        QFETCH(double, fee);
        QFETCH(double, refund);
        QFETCH(double, reimbursedWith);
        QFETCH(QString, expected);
        // Here 0.0 in the column means pending, so a type 5 row left at 0 would not be treated as
        // reimbursed with nothing.
        Bill b = recipe(type, 100, 0, fee, refund, reimbursedWith == 0.0 ? kPending : reimbursedWith);
        inCurrency(b, u"USD"_s, 100, baseCode, 700);
        QCOMPARE(describe(BillStatItem::fromBill(b)), expected);
    }

    // One bill added to the sums of an account's list (account 7) or of a list without account.
    void sums_data()
    {
        QTest::addColumn<Bill>("bill");
        QTest::addColumn<qint64>("account");
        QTest::addColumn<QString>("expected");
        // Takes the bill by value, so one bill can serve several rows with different accounts. An
        // id left at -1 means that no account is set on that side.
        auto on = [](Bill b, qint64 asset, qint64 from = -1, qint64 target = -1) {
            b.assetid = asset;
            b.fromid = from;
            b.targetid = target;
            return b;
        };
        Bill spend = bill(1, 0, 100);
        // The amount shows twice because outSpend follows the account and spend the whole list.
        // With the bill on account 8 in the next row, only spend remains.
        QTest::newRow("spend from the account") << on(spend, 7) << qint64(7) << u"outSpend=100 spend=100"_s;
        QTest::newRow("spend elsewhere") << on(spend, 8) << qint64(7) << u"spend=100"_s;
        Bill excluded = bill(1, 0, 100);
        withRefund(withFlag(excluded, 1), 30);
        // The flag removes the bill from the sums but not from the account's flow, and the full
        // 100 flows out despite the refund of 30.
        QTest::newRow("excluded spend still flows out") << on(excluded, 7) << qint64(7) << u"outSpend=100"_s;
        Bill surplus = bill(1, 0, 100);
        withRefund(surplus, 130);
        // The flow keeps the 100 paid. The spend sum is 0 after the refund, and the extra 30 is
        // summed as refundIncome.
        QTest::newRow("refund surplus is income") << on(surplus, 7) << qint64(7) << u"outSpend=100 refundIncome=30"_s;
        QTest::newRow("income into the account") << on(bill(1, 1, 50), 7) << qint64(7) << u"inIncome=50 income=50"_s;
        Bill excludedIncome = bill(1, 1, 50);
        withFlag(excludedIncome, 1);
        QTest::newRow("excluded income still flows in") << on(excludedIncome, 7) << qint64(7) << u"inIncome=50"_s;

        Bill coupon = bill(1, 2, 100);
        withFee(coupon, -2);
        // The receiver gets the coupon on top, 100 + 2 = 102, while the payer in the next row is
        // charged 100. transferTotal is 102 seen from either side.
        QTest::newRow("transfer with coupon, receiving account")
            << on(coupon, -1, 8, 7) << qint64(7) << u"inTransfer=102 transferTotal=102"_s;
        QTest::newRow("transfer with coupon, paying account")
            << on(coupon, -1, 7, 8) << qint64(7) << u"outTransfer=100 transferTotal=102"_s;
        Bill fee = bill(1, 2, 100);
        withFee(fee, 1);
        // The fee is booked apart from the transfer: outTransfer and transferTotal stay at 100,
        // and the 1 goes to outTransFee for the payer and to transFee for the list.
        QTest::newRow("transfer with fee, paying account")
            << on(fee, -1, 7, 8) << qint64(7) << u"outTransfer=100 outTransFee=1 transFee=1 transferTotal=100"_s;
        // A copy, because the unflagged bill is needed again for the transfer between own
        // accounts.
        Bill excludedFee = fee;
        withFlag(excludedFee, 1);
        // Unlike an excluded spend, an excluded fee disappears from the account's flow as well as
        // from the sums.
        QTest::newRow("excluded transfer's fee is not spend")
            << on(excludedFee, -1, 7, 8) << qint64(7) << u"outTransfer=100 transferTotal=100"_s;
        // Account 7 is both payer and receiver here. Only the outgoing side is booked, so
        // inTransfer stays 0.
        QTest::newRow("transfer between own accounts of the list")
            << on(fee, -1, 7, 7) << qint64(7) << u"outTransfer=100 outTransFee=1 transFee=1 transferTotal=100"_s;
        Bill repay = bill(1, 3, 500);
        withFee(repay, 3);
        // The card receives 500. The fee of 3 counts in the list's transFee but is no flow of
        // account 7, since account 8 pays.
        QTest::newRow("repayment into the card")
            << on(repay, -1, 8, 7) << qint64(7) << u"inRepay=500 transFee=3 repayTotal=500"_s;
        // Account -1 stands for a list without account, so the totals are filled and no in or out
        // field is.
        QTest::newRow("repayment, no account") << on(repay, -1, 8, 9) << qint64(-1) << u"transFee=3 repayTotal=500"_s;

        Bill pending = bill(1, 5, 100);
        QTest::newRow("reimbursement pending")
            << on(pending, 7) << qint64(7) << u"outBaoxiao=100 baoxiaoTotal=100 baoxiaoPending=100"_s;
        Bill part = bill(1, 5, 100);
        reimbursed(part, 80, 7);
        // Account 8 paid and 7 received, so 7 shows only the incoming 80. The missing 20 counts as
        // the list's own spend.
        QTest::newRow("reimbursed in part into the account")
            << on(part, 8, -1, 7) << qint64(7) << u"inBaoxiao=80 baoxiaoSpend=20 baoxiaoTotal=100"_s;
        Bill usd = bill(1, 5, 100);
        reimbursed(usd, 80, 7);
        inCurrency(usd, u"USD"_s, 100, u"CNY"_s, 700);
        // Every amount is converted at 700 / 100 = 7: 560 comes in and 140 stays as spend.
        QTest::newRow("reimbursed in another currency")
            << on(usd, 8, -1, 7) << qint64(7) << u"inBaoxiao=560 baoxiaoSpend=140 baoxiaoTotal=700"_s;
        Bill over = bill(1, 5, 100);
        reimbursed(over, 120, 7);
        // The 120 goes to account 8, so account 7 shows just the 100 it paid. The surplus of 20 is
        // income for the list all the same.
        QTest::newRow("reimbursed with surplus")
            << on(over, 7, -1, 8) << qint64(7) << u"outBaoxiao=100 baoxiaoIncome=20 baoxiaoTotal=100"_s;

        // A refund bill is only a flow. It adds nothing to the income sums, since a refund already
        // lowers the spend of the bill it belongs to.
        QTest::newRow("refund into the account") << on(bill(1, 20, 30), 7) << qint64(7) << u"inRefund=30"_s;
        // Debts touch no sum, only one flow: borrowing and collection look at the receiving
        // account, lending and repayment at the paying one.
        QTest::newRow("borrowing") << on(bill(1, 6, 1000), -1, 8, 7) << qint64(7) << u"inBorrow=1000"_s;
        QTest::newRow("debt collection") << on(bill(1, 4, 200), -1, 8, 7) << qint64(7) << u"inDebtCollect=200"_s;
        QTest::newRow("lending") << on(bill(1, 7, 300), -1, 7, 8) << qint64(7) << u"outLend=300"_s;
        QTest::newRow("debt repayment") << on(bill(1, 9, 400), -1, 7, 8) << qint64(7) << u"outDebtRepay=400"_s;
        // Account 7 is the receiver here, and a debt repayment is booked for the payer alone, so
        // nothing is recorded.
        QTest::newRow("debt of another account") << on(bill(1, 9, 400), -1, 8, 7) << qint64(7) << u""_s;
    }
    void sums()
    {
        QFETCH(Bill, bill);
        QFETCH(qint64, account);
        QFETCH(QString, expected);
        StatSet set;
        // Each row starts from an empty set, so the expected text is exactly what this one bill
        // contributes.
        set.addBill(bill, BillStatItem::fromBill(bill), account);
        QCOMPARE(describe(set), expected);
    }

    void derivedValues()
    {
        StatSet set;
        // The parts differ, so leaving one out changes the result: 10 + 2 + 1 = 13 for spend, (0.1
        // + 0.2) + 3 + 4 = 7.3 for income, and 7.3 - 13 = -5.7 for the balance.
        set.spend = 10;
        set.baoxiaoSpend = 2;
        set.transFee = 1;
        set.income = 0.1;
        set.addIncome(0.2);
        set.baoxiaoIncome = 3;
        set.refundIncome = 4;
        QCOMPARE(set.totalSpend(), 13.0);
        QCOMPARE(set.totalIncome(), 7.3);
        QCOMPARE(set.jieYu(), -5.7);

        StatSet tenths;
        tenths.addIncome(0.1);
        tenths.addIncome(0.2);
        QCOMPARE(tenths.jieYu(), 0.3); // the plain sum is 0.30000000000000004

        // Incoming fields take 1 to 7 and outgoing ones 10 to 70, so a sum that is off tells which
        // field was missed or put on the wrong side.
        StatSet flows;
        flows.inIncome = 1;
        flows.inBaoxiao = 2;
        flows.inRefund = 3;
        flows.inTransfer = 4;
        flows.inRepay = 5;
        flows.inBorrow = 6;
        flows.inDebtCollect = 7;
        flows.outSpend = 10;
        flows.outBaoxiao = 20;
        flows.outTransfer = 30;
        flows.outTransFee = 40;
        flows.outRepay = 50;
        flows.outLend = 60;
        flows.outDebtRepay = 70;
        // 1 + 2 + ... + 7 = 28, and ten times that for the outflow.
        QCOMPARE(flows.inflow(), 28.0);
        QCOMPARE(flows.outflow(), 280.0);
    }
};

// As the test class lives in this source file, its moc output must be included below the class
// definition.
QTEST_GUILESS_MAIN(TstBillStat)
#include "tst_bill_stat.moc"
