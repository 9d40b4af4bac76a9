#pragma once

#include "core/bean/bill.h"

#include <QDateTime>

// Bills for the tests of sums and grouped lists: only the fields those read.
namespace BillFixtures {

// A bill at a time given as an ISO date and time with its offset ("2025-03-05T10:00:00+08:00").
inline Bill bill(qint64 id, int type, double money, const QString &isoTime = QString())
{
    Bill b;
    b.id = id;
    b.type = type;
    b.money = money;
    b.status = Bill::STATUS_SYNCED;
    b.time = isoTime.isEmpty() ? 0 : QDateTime::fromString(isoTime, Qt::ISODate).toSecsSinceEpoch();
    return b;
}

inline BillExtra &extraOf(Bill &b)
{
    if (!b.extra)
        b.extra = BillExtra();
    return *b.extra;
}

// Flag bits: 1 left out of statistics, 2 left out of budgets.
inline Bill &withFlag(Bill &b, int flag)
{
    extraOf(b).flag = flag;
    return b;
}

// A fee (positive) or coupon (negative).
inline Bill &withFee(Bill &b, double feeOrCoupon)
{
    extraOf(b).transfee = feeOrCoupon;
    return b;
}

// One refund of the amount recorded on a spending.
inline Bill &withRefund(Bill &b, double amount)
{
    extraOf(b).refundid = 900000 + b.id.value_or(0);
    extraOf(b).refundv = amount;
    return b;
}

// A reimbursement bill reimbursed with the amount (-1: its whole money) into the account.
inline Bill &reimbursed(Bill &b, double amount = -1, qint64 intoAsset = -1)
{
    extraOf(b).baoxiaoed = 1;
    extraOf(b).baoxiaov = amount;
    b.targetid = intoAsset;
    return b;
}

// Entered in another currency: the source amount and its value in the base currency `baseCode`.
inline Bill &inCurrency(Bill &b, const QString &code, double source, const QString &baseCode, double base)
{
    CurrencyExtra c;
    c.ss = code;
    c.sv = source;
    c.ts = code;
    c.tv = b.money;
    c.bs = baseCode;
    c.bv = base;
    extraOf(b).curr = c;
    return b;
}

} // namespace BillFixtures
