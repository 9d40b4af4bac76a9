/*
 * Works out the amounts of one bill and formats them for rows and the detail sheet.
 * getDisplayMoney() first settles total and net, then takes the refunds off, and only then writes
 * the texts, because the refunds can change both the net amount and the display type.
 * hasExtraTexts() repeats the conditions for the extra texts without formatting and has to change
 * along with them.
 */
#include "core/bill/bill_data_helper.h"

#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/decimal.h"

#include <cmath>

namespace {

QString money(double value, int billType, const QString &sign)
{
    return formatMoney(value, MoneyFormat{.billType = billType, .currencySign = sign});
}

// The label of the real amount by bill type; displayType 1 turns a spending into income.
QString realLabel(int type, int displayType)
{
    switch (type) {
    case Bill::SPEND:
    case Bill::BAOXIAO:
        return displayType == Bill::INCOME ? S::income_real() : S::spend_real();
    case Bill::INCOME:
        return S::income_real();
    case Bill::TRANSFER:
    case Bill::CREDIT_REPAY:
        return S::transfer_out_real();
    default:
        return QString();
    }
}

} // namespace

bool BillDataHelper::hasExtraTexts(const Bill &bill)
{
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    return fee != 0 || bill.hasRefunded();
}

BillMoneyItems BillDataHelper::getDisplayMoney(const Bill &bill, bool withReal)
{
    const int type = bill.type.value_or(-1);
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    const std::optional<CurrencyExtra> curr = bill.extra ? bill.extra->curr : std::nullopt;

    BillMoneyItems out;
    QString sign;
    double total = 0;
    double net = 0;
    if (!curr) {
        sign = CurrencyHelper::getCommonCurrencySign();
        net = bill.money.value_or(0.0);
        // The stored money is already the net amount, so the fee or coupon is added back: 98 with
        // a fee of 2 was entered as 100. A coupon is a negative fee, hence the absolute value.
        total = fee != 0 ? Decimal::add(net, std::abs(fee)) : net;
    } else {
        sign = CurrencyHelper::getCurrencySign(curr->ss.value_or(QString()));
        total = curr->sv.value_or(0.0);
        // Here the starting amount is the total and the net is derived, the reverse of the branch
        // above: 100 with a fee of 2 leaves 98.
        net = fee != 0 ? Decimal::sub(total, std::abs(fee)) : total;
        const QString base = curr->bs.value_or(QString());
        if (!base.isEmpty() && curr->bv.value_or(0.0) > 0) {
            // When bs equals ss, bv would only repeat the currency already shown, so tv with the
            // sign of ts is used instead. Without a positive amount there is no converted text.
            if (base == curr->ss.value_or(QString())) {
                const QString target = curr->ts.value_or(QString());
                if (!target.isEmpty() && curr->tv.value_or(0.0) > 0)
                    out.convertedText =
                        QStringLiteral("≈") + money(*curr->tv, type, CurrencyHelper::getCurrencySign(target));
            } else {
                out.convertedText = QStringLiteral("≈") + money(*curr->bv, type, CurrencyHelper::getCurrencySign(base));
            }
        }
    }

    QString feeText;
    if (fee > 0)
        feeText = S::fee() + S::common_money_space() + money(fee, -1, sign);
    else if (fee < 0)
        feeText = S::coupon_short() + S::common_money_space() + money(std::abs(fee), -1, sign);

    QString refundText;
    double rowMoney = total;
    // Set before the refunds are looked at, since they may replace it with income.
    out.displayType = type;
    if (bill.hasRefunded()) {
        const double refunds = bill.getTotalRefundMoney();
        double rest = Decimal::sub(net, refunds);
        refundText = rest == 0 ? S::refund_money_all()
                               : S::refund_money_prefix() + S::common_money_space() + money(refunds, -1, sign);
        // More came back than was paid: net 98 and refunds 100 give -2, shown as an income of 2.
        // With refunds of exactly 98 the text says that all was refunded.
        if (rest < 0) {
            rest = std::abs(rest);
            out.displayType = Bill::INCOME;
        }
        net = rest;
        rowMoney = rest;
    }

    if (bill.hasCustomeBaoxiaoMoney()) {
        out.baoxiaoMoney = bill.getBaoXiaoedMoney();
        out.baoxiaoMoneyText = money(*out.baoxiaoMoney, -1, sign);
    }

    out.netMoney = net;
    out.netMoneyText = money(net, out.displayType, sign);
    // Keeps the bill's own type even where netMoneyText above has switched to income.
    out.rowMoneyText = money(rowMoney, type, sign);
    out.totalText = money(total, type, sign);
    if (!refundText.isEmpty())
        out.extraTexts << refundText;
    if (!feeText.isEmpty())
        out.extraTexts << feeText;
    // The label follows out.displayType, so a spending refunded beyond its amount is labelled as
    // real income.
    if (withReal && (fee != 0 || bill.hasRefunded()))
        out.extraTexts << realLabel(type, out.displayType) + S::common_money_space() + money(net, -1, sign);
    return out;
}
