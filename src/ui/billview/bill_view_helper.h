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
    // A transfer or repayment as one of its two accounts sees it, in that account's list: what
    // left the account ("-", spending colour) or came into it ("+", income colour), in its
    // currency, and the second line "转出 → other" or "转入 ← other" ("转出" or "转入" alone
    // when the other account's name is not known) followed by the extra texts in brackets.
    // None when the bill is no transfer or repayment, or does not name the account.
    static std::optional<BillRowMoney> getAccountTransferMoney(const Bill &bill, qint64 accountId,
                                                               const QString &otherAccountName);
    // Whether the bill's row has a second money line (getBillMoney's, or getAccountTransferMoney's
    // in the list of accountId when above 0), without writing any text.
    static bool hasSecondLine(const Bill &bill, qint64 accountId = -1);
};
