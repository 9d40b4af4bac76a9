#pragma once

#include "core/bean/bill.h"
#include "core/bill/bill_data_helper.h"

#include <QColor>
#include <QString>

#include <optional>

// One coloured piece of a row's amount.
struct MoneyPart
{
    QString text;
    QColor color;
};

// What a row shows of a bill's money: the amount (one piece, or the reimbursed amount and
// "/" with the net amount) and the second line under it (none when empty).
struct BillRowMoney
{
    QList<MoneyPart> amount;
    std::optional<QString> secondLine;

    QString amountText() const;
};

class BillViewHelper
{
public:
    // The row's amount and second money line: the account text directly followed by the extra
    // texts in brackets ("账户1->账户2(手续费1.00)").
    static BillRowMoney getBillMoney(const Bill &bill);
    static BillRowMoney getBillMoney(const Bill &bill, const BillMoneyItems &items);
};
