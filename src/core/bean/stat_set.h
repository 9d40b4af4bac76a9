#pragma once

#include <QtGlobal>

class Bill;
class BillStatItem;

// Running sums over a group of bills, in the base currency: the counted amounts of the
// statistics, and the money that flowed into and out of the grouping account (the account
// whose bills a list shows; -1 for a list without one).
class StatSet
{
public:
    // Flows into the grouping account.
    double inIncome = 0.0;      // income bills booked on it
    double inBaoxiao = 0.0;     // reimbursed amounts received on it
    double inRefund = 0.0;      // refunds booked on it
    double inTransfer = 0.0;    // transfers (with coupon) received from another account
    double inRepay = 0.0;       // repayments (with coupon) received from another account
    double inBorrow = 0.0;      // borrowing on it as the debt account
    double inDebtCollect = 0.0; // debt collections on it as the debt account
    // Flows out of the grouping account.
    double outSpend = 0.0;     // whole money of spend bills and interest expenses
    double outBaoxiao = 0.0;   // reimbursement bills paid from it
    double outTransfer = 0.0;  // transfers paid from it
    double outTransFee = 0.0;  // counted fees of transfers and repayments paid from it
    double outRepay = 0.0;     // repayments paid from it
    double outLend = 0.0;      // lending from it as the debt account
    double outDebtRepay = 0.0; // debt repayments from it as the debt account
    // Counted sums.
    double income = 0.0;
    double baoxiaoIncome = 0.0; // reimbursement surpluses
    double refundIncome = 0.0;  // refund surpluses
    double spend = 0.0;
    double baoxiaoSpend = 0.0; // reimbursement remainders
    double transFee = 0.0;     // counted fees of transfers and repayments
    double baoxiaoTotal = 0.0;
    double baoxiaoPending = 0.0;
    double transferTotal = 0.0; // transfers with their coupons
    double repayTotal = 0.0;    // repayments with their coupons

    void addSpend(double amount) { spend += amount; }
    void addIncome(double amount) { income += amount; }
    // Adds one bill, already split, for the grouping account's id.
    void addBill(const Bill &bill, const BillStatItem &item, qint64 assetId);

    // spend + reimbursement remainders + fees
    double totalSpend() const;
    // income + reimbursement surpluses + refund surpluses
    double totalIncome() const;
    // total income - total spend, rounded to 2 decimals
    double jieYu() const;
    // Money into and out of the grouping account.
    double inflow() const;
    double outflow() const;
};
