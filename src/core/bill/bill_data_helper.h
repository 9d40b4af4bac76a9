#pragma once

#include "core/bean/bill.h"

#include <QString>
#include <QStringList>

#include <optional>

// The money texts of one bill, as rows and the detail sheet show them.
struct BillMoneyItems
{
    // The amount after the fee or coupon and after refunds.
    double netMoney = 0;
    // netMoney with the sign of displayType and the currency sign.
    QString netMoneyText;
    // The entered total (before fee or coupon) with the bill type's sign and the currency sign.
    QString totalText;
    // The bill type, or 1 (income) when the refunds exceed the amount.
    int displayType = -1;
    // What a row shows: the total without refunds, else what is left after them, with the bill
    // type's sign.
    QString rowMoneyText;
    // The reimbursed amount and its text (no type sign), only for a custom reimbursed amount.
    std::optional<double> baoxiaoMoney;
    std::optional<QString> baoxiaoMoneyText;
    // "≈" and the amount in the other currency of a bill entered in another currency.
    std::optional<QString> convertedText;
    // The refund text, the fee or coupon text and (when asked for) the real-amount text, each
    // only when it applies.
    QStringList extraTexts;
};

class BillDataHelper
{
public:
    // withReal adds the real-amount text ("实际支出98.00") to a bill with a fee, coupon or refunds.
    static BillMoneyItems getDisplayMoney(const Bill &bill, bool withReal = false);
    // Whether getDisplayMoney gives the bill extra texts (a fee, a coupon or refunds), without
    // writing any money.
    static bool hasExtraTexts(const Bill &bill);
};
