#pragma once

#include <QString>

class Bill;

// One bill split into the amounts that sums are made of, all in the base currency: counted
// spend and income, the parts of a reimbursement, refunds, transfers, repayments, fees and
// coupons, and what the bill's exclusion flag takes out of the statistics. Every list header,
// month sum, account flow, budget usage and local statistic starts from this split.
class BillStatItem
{
public:
    double spend = 0.0;          // counted spend of types 0 and 10, net of its refunds
    double income = 0.0;         // counted income of types 1 and 11
    double baoxiao = 0.0;        // money of a reimbursement bill (type 5)
    double baoxiaoed = 0.0;      // amount reimbursed on a reimbursed type-5 bill
    double baoxiaoRemain = 0.0;  // counted part of a reimbursed bill the reimbursement did not cover
    double baoxiaoSurplus = 0.0; // counted part of a reimbursement beyond the bill's money
    double baoxiaoPending = 0.0; // money of a type-5 bill not reimbursed yet
    double refund = 0.0;         // money of a refund bill (type 20)
    double refundSurplus = 0.0;  // counted refunds beyond the spend they refund
    double transfer = 0.0;       // money of a transfer (type 2)
    double repay = 0.0;          // money of a credit-card repayment (type 3)
    double fee = 0.0;            // counted fee
    double coupon = 0.0;         // counted coupon, positive
    double notCountIncome = 0.0; // income, reimbursement surplus and coupon of an excluded bill
    double notCountSpend = 0.0;  // spend, reimbursement remainder and fee of an excluded bill

    // The split for statistics (forBudget false: flag bit 1 excludes the bill) or for budgets
    // (forBudget true: flag bit 2 excludes it).
    static BillStatItem fromBill2(const Bill &bill, bool forBudget);
    // The same for the given base currency (a reading thread cannot ask the settings).
    static BillStatItem fromBill2(const Bill &bill, bool forBudget, const QString &baseCurrency);
    static BillStatItem fromBill(const Bill &bill) { return fromBill2(bill, false); }

    // The reimbursed amount of a reimbursed bill in the base currency: an amount entered in the
    // bill's own currency is converted at the bill's own rate (its money in the base currency
    // over its money).
    static double baoxiaoedInBase(const Bill &bill, double moneyInBase);
    // Bill::getMoneyInBase for the given base currency.
    static double moneyInBase(const Bill &bill, const QString &baseCurrency);

private:
    BillStatItem() = default;
};
