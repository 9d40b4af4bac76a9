/*
 * Splits one bill in three steps: moneyInBase settles its amount in the base currency, the bill's
 * type picks the fields that receive it, and the fee or coupon is added last, whatever the type.
 * Both operands of the reimbursement subtraction must be in the same currency, so baoxiaoedInBase
 * converts the reimbursed amount first. Fields the type does not touch stay 0.
 */
#include "core/bean/bill_stat_item.h"

#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/utils/decimal.h"

#include <cmath>

double BillStatItem::baoxiaoedInBase(const Bill &bill, double moneyInBase)
{
    const double money = bill.money.value_or(0.0);
    const double reimbursed = bill.getBaoXiaoedMoney();
    // A full reimbursement returns the base amount itself, with no rate arithmetic, so that
    // fromBill2 finds a difference of exactly 0.
    if (reimbursed == money)
        return moneyInBase;
    if (money == 0.0 || moneyInBase == money) // no rate, or no conversion
        return reimbursed;
    // Money 100, worth 700 in the base currency, with 40 reimbursed: 40 * (700 / 100) = 280, which
    // leaves 420 as the remainder in fromBill2.
    return Decimal::multiple(reimbursed, moneyInBase / money);
}

double BillStatItem::moneyInBase(const Bill &bill, const QString &baseCurrency)
{
    if (bill.extra && bill.extra->curr) {
        const CurrencyExtra &c = *bill.extra->curr;
        // A stored conversion counts only when it is positive and was made for this base currency;
        // otherwise the bill's own money is used unconverted.
        if (c.bs && c.bv.value_or(0.0) > 0 && *c.bs == baseCurrency)
            return *c.bv;
    }
    return bill.money.value_or(0.0);
}

BillStatItem BillStatItem::fromBill2(const Bill &bill, bool forBudget)
{
    // Without currency data moneyInBase never looks at the base currency, so the settings are not
    // asked.
    return fromBill2(bill, forBudget, bill.extra && bill.extra->curr ? UserApiConfigs::getBaseCurrency() : QString());
}

BillStatItem BillStatItem::fromBill2(const Bill &bill, bool forBudget, const QString &baseCurrency)
{
    BillStatItem item;
    const bool counted = !(forBudget ? bill.isNotBudget() : bill.isNotCount());
    const double m = moneyInBase(bill, baseCurrency);
    const double f = bill.getTransFeeForStat();

    switch (bill.type.value_or(-1)) {
    case Bill::SPEND:
    case Bill::INTEREST_EXPENSE:
        if (!counted) {
            item.notCountSpend = m;
            break;
        }
        // Excluded bills have left above with their full money. For a spend of 100, refunds of 30
        // give spend 70; refunds of 120 give spend 0 and refundSurplus 20.
        if (const double r = bill.getTotalRefundMoneyForStat(); r > 0) {
            const double d = m - r;
            if (d > 0)
                item.spend = d;
            else
                item.refundSurplus = std::abs(d);
        } else {
            item.spend = m;
        }
        break;
    case Bill::INCOME:
    case Bill::INTEREST_INCOME:
        (counted ? item.income : item.notCountIncome) = m;
        break;
    case Bill::TRANSFER:
        item.transfer = m;
        break;
    case Bill::CREDIT_REPAY:
        item.repay = m;
        break;
    case Bill::REFUND:
        item.refund = m;
        break;
    case Bill::BAOXIAO:
        item.baoxiao = m;
        if (bill.hasBaoxiaoed()) {
            item.baoxiaoed = baoxiaoedInBase(bill, m);
            const double d = m - item.baoxiaoed;
            if (d > 0)
                (counted ? item.baoxiaoRemain : item.notCountSpend) = d;
            else
                (counted ? item.baoxiaoSurplus : item.notCountIncome) = std::abs(d);
        } else {
            item.baoxiaoPending = m;
        }
        break;
    default: // debts and unknown types
        break;
    }

    // An excluded bill's fee or coupon adds to what the flag already took out.
    if (f > 0) {
        (counted ? item.fee : item.notCountSpend) += f;
    } else if (f < 0) {
        (counted ? item.coupon : item.notCountIncome) += std::abs(f);
    }
    return item;
}
