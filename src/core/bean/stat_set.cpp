/*
 * Adds bills one at a time to running sums and derives the totals from them. Each bill comes with
 * its amounts already split in a BillStatItem, and its type picks the sums it enters. The counted
 * sums ignore the account, while the flow sums grow only when the matching account of the bill is
 * assetId. Nothing is reset or remembered per bill, so an object serves one group and one assetId,
 * and a bill added twice counts twice.
 */
#include "core/bean/stat_set.h"

#include "core/bean/bill.h"
#include "core/bean/bill_stat_item.h"
#include "core/utils/decimal.h"

void StatSet::addBill(const Bill &bill, const BillStatItem &item, qint64 assetId)
{
    // A transfer or repayment: its fee, then the amount out of the paying account or, with the
    // coupon, into the receiving one.
    const auto addMove = [&](double amount, double &out, double &in, double &total) {
        if (item.fee > 0) {
            transFee += item.fee;
            if (bill.fromid == assetId)
                outTransFee += item.fee;
        }
        // For a move of 100 with a coupon of 5, the paying account gives 100, the receiving one
        // gets 105, and the total grows by 105 in either case.
        if (bill.fromid == assetId)
            out += amount;
        else if (bill.targetid == assetId)
            in += amount + item.coupon;
        total += amount + item.coupon;
    };

    switch (bill.type.value_or(-1)) {
    case Bill::SPEND:
    case Bill::INTEREST_EXPENSE:
        // The counted part and the flow can differ: with item.spend 70 and whole money 100, spend
        // grows by 70 and outSpend by 100.
        if (item.spend > 0)
            spend += item.spend;
        if (item.refundSurplus > 0)
            refundIncome += item.refundSurplus;
        if (bill.assetid == assetId)
            outSpend += bill.getMoneyInBase();
        break;
    case Bill::INCOME:
    case Bill::INTEREST_INCOME:
        if (item.income > 0)
            income += item.income;
        if (bill.assetid == assetId)
            inIncome += bill.getMoneyInBase();
        break;
    case Bill::TRANSFER:
        addMove(item.transfer, outTransfer, inTransfer, transferTotal);
        break;
    case Bill::CREDIT_REPAY:
        addMove(item.repay, outRepay, inRepay, repayTotal);
        break;
    case Bill::DEBT_COLLECT:
        if (bill.targetid == assetId)
            inDebtCollect += bill.getMoneyInBase();
        break;
    case Bill::BAOXIAO:
        baoxiaoTotal += item.baoxiao;
        if (bill.assetid == assetId)
            outBaoxiao += item.baoxiao;
        // The paying account is assetid and the receiving one targetid, so a bill can enter both
        // flows when they are the same.
        if (bill.hasBaoxiaoed()) {
            if (item.baoxiaoRemain > 0)
                baoxiaoSpend += item.baoxiaoRemain;
            if (item.baoxiaoSurplus > 0)
                baoxiaoIncome += item.baoxiaoSurplus;
            if (bill.targetid == assetId)
                inBaoxiao += item.baoxiaoed;
        } else {
            baoxiaoPending += item.baoxiaoPending;
        }
        break;
    // Debt bills touch only the flow sums, so they leave jieYu unchanged.
    case Bill::DEBT_BORROW:
        if (bill.targetid == assetId)
            inBorrow += bill.getMoneyInBase();
        break;
    case Bill::DEBT_LEND:
        if (bill.fromid == assetId)
            outLend += bill.getMoneyInBase();
        break;
    case Bill::DEBT_REPAY:
        if (bill.fromid == assetId)
            outDebtRepay += bill.getMoneyInBase();
        break;
    case Bill::REFUND:
        if (bill.assetid == assetId)
            inRefund += item.refund;
        break;
    default:
        break;
    }
}

double StatSet::totalSpend() const
{
    return spend + baoxiaoSpend + transFee;
}

double StatSet::totalIncome() const
{
    return income + baoxiaoIncome + refundIncome;
}

// Fees lower the result even without any spending: income 100, spend 60 and transFee 2 give 38.
double StatSet::jieYu() const
{
    return Decimal::sub(totalIncome(), totalSpend());
}

double StatSet::inflow() const
{
    return inIncome + inBaoxiao + inRefund + inTransfer + inRepay + inBorrow + inDebtCollect;
}

// outTransfer and outRepay exclude the fee, so it is added by itself: a transfer of 100 with a fee
// of 2 gives 102.
double StatSet::outflow() const
{
    return outSpend + outBaoxiao + outTransfer + outTransFee + outRepay + outLend + outDebtRepay;
}
