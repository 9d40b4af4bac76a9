/*
 * Turns a bill into the coloured amount parts and the optional second line that a row shows. The
 * general form works from display items, which the one-argument overload computes itself. The
 * account form applies only when a transfer touches the given account, and otherwise returns
 * nullopt. One shared check decides this both there and in the test for a second line, so the two
 * agree on which bills qualify.
 */
#include "ui/billview/bill_view_helper.h"

#include "core/asset/asset_data_helper.h"
#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/theme/bill_color.h"

#include <cmath>

QString BillRowMoney::amountText() const
{
    QString out;
    for (const MoneyPart &part : amount)
        out += part.text;
    return out;
}

BillRowMoney BillViewHelper::getBillMoney(const Bill &bill)
{
    return getBillMoney(bill, BillDataHelper::getDisplayMoney(bill));
}

BillRowMoney BillViewHelper::getBillMoney(const Bill &bill, const BillMoneyItems &items)
{
    BillRowMoney out;
    QString second;
    if (!items.extraTexts.isEmpty())
        second = QLatin1Char('(') + items.extraTexts.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString desc = bill.descinfo.value_or(QString());
    // The description goes before the bracket: "abc" with extras "x" and "y" gives "abc(x, y)".
    // With neither, secondLine stays unset rather than holding an empty string.
    if (!desc.isEmpty())
        second.prepend(desc);
    if (!second.isEmpty())
        out.secondLine = second;

    const int type = bill.type.value_or(-1);
    if (!items.baoxiaoMoneyText) {
        out.amount << MoneyPart{items.rowMoneyText, getBillColor(items.displayType)};
    } else {
        // Strictly greater: 120 against a net 100 takes the income colour, while 100 against 100
        // keeps the spend colour.
        const bool more = items.baoxiaoMoney.value_or(0.0) > items.netMoney;
        out.amount << MoneyPart{*items.baoxiaoMoneyText, getBillColor(more ? Bill::INCOME : Bill::SPEND)};
        out.amount << MoneyPart{QStringLiteral("/") + items.netMoneyText, getBillColor(type)};
    }
    return out;
}

namespace {
// Missing ids become -1, so the test for an id above 0 keeps the default account id of -1 from
// matching a bill without accounts.
bool movesAccount(const Bill &bill, qint64 accountId)
{
    return Bill::isAllTransfer(bill.type) && accountId > 0 &&
           (bill.fromid.value_or(-1) == accountId || bill.targetid.value_or(-1) == accountId);
}
} // namespace

// Answers without building any text. Its conditions mirror what the two money builders put in
// secondLine, so a change there needs one here.
bool BillViewHelper::hasSecondLine(const Bill &bill, qint64 accountId)
{
    return movesAccount(bill, accountId) || BillDataHelper::hasExtraTexts(bill) ||
           !bill.descinfo.value_or(QString()).isEmpty();
}

std::optional<BillRowMoney> BillViewHelper::getAccountTransferMoney(const Bill &bill, qint64 accountId,
                                                                    const QString &otherAccountName)
{
    if (!movesAccount(bill, accountId))
        return std::nullopt;
    // The source side is tested first, so a bill with this account on both sides counts as paying
    // out.
    const bool out = bill.fromid.value_or(-1) == accountId;
    const double money = bill.money.value_or(0.0);
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    const std::optional<CurrencyExtra> curr = bill.extra ? bill.extra->curr : std::nullopt;
    // The sign of the account's own currency: the source's for the paying side, the target's
    // for the receiving side of a converted transfer.
    QString sign = CurrencyHelper::getCommonCurrencySign();
    if (curr) {
        const QString code = out ? curr->ss.value_or(QString()) : curr->ts.value_or(QString());
        if (!code.isEmpty())
            sign = CurrencyHelper::getCurrencySign(code);
    }
    const double moved = out ? AssetDataHelper::get_transfer_from_asset_money(money, fee)
                             : AssetDataHelper::get_transfer_target_asset_money(curr, money, fee);
    const int shownType = out ? Bill::SPEND : Bill::INCOME;

    BillRowMoney row;
    // The absolute value leaves the direction to shownType, which also picks the colour.
    row.amount << MoneyPart{formatMoney(std::abs(moved), MoneyFormat{.billType = shownType, .currencySign = sign}),
                            getBillColor(shownType)};
    QString second = out ? S::transfer_out() : S::transfer_in();
    if (!otherAccountName.isEmpty())
        second += (out ? QStringLiteral(" → ") : QStringLiteral(" ← ")) + otherAccountName;
    const BillMoneyItems items = BillDataHelper::getDisplayMoney(bill);
    if (!items.extraTexts.isEmpty())
        second += QLatin1Char('(') + items.extraTexts.join(QStringLiteral(", ")) + QLatin1Char(')');
    row.secondLine = second;
    return row;
}
