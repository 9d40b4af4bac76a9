#pragma once

#include "core/bean/currency.h"
#include "core/bean/currency_values.h"

#include <QString>
#include <QStringList>

#include <optional>

class Asset;

// The rules of the conversion dialog, apart from its widgets: which target the conversion
// has, what its rows are titled, how the fields follow one another, and what confirming
// checks. Amount texts use the device's decimal separator and no group separators.
namespace CurrencyConvertRules {
// Every bill type but transfers (2) and credit-card repayments (3) may change the source.
bool canChangeSrcSymbol(int billType);
// The bill's target is the base currency: no account, or an account in the source currency
// (an account without a currency is in the base currency).
bool targetIsBase(const Asset *asset, const std::optional<QString> &srcSymbol);
// Sets the target code: transfers and repayments keep theirs; otherwise the base currency
// when targetIsBase, else the account's currency.
void ensureTarget(CurrencyValues &values, int billType, const Asset *asset);

// "入账金额" for transfers and repayments; otherwise "本位币" or "扣除金额".
QString getTargetTitle(int billType, bool targetIsBase);
// None for transfers and repayments; otherwise "折合成本位币" or "币种与扣款账户一致".
QString getTargetHint(int billType, bool targetIsBase);
// "手续费" for a fee (above 0), "优惠券" for a coupon (below 0), empty for neither.
QString getFeeOrCouponTitle(double feeOrCoupon);

// A field's text for a value: above 0 with the decimals (no group separators), else empty.
QString valueText(std::optional<double> value, int decimals = 2);
// The rate's text: 8 decimals.
QString rateText(double rate);
// The rate the dialog opens with: target / source when the target value is above 0, else
// base / source when the base value is above 0; none when neither, or when the source value
// is not above 0.
std::optional<double> startRate(const CurrencyValues &values);
// The target field after the source amount or the rate changed: source × rate, 2 decimals
// (also for 0).
QString targetText(double source, double rate);
// The rate after the target amount changed: target / source; none when the source is not
// above 0 (the rate stays as it is).
std::optional<double> rateFromTarget(double source, double target);
// The rate of two records: source price / target price; none when the target has no price.
std::optional<double> rateOf(const Currency &source, const Currency &target);
// The line under the fields: "≈100*0.5" without a fee, "≈(100-2)*0.5" with one (the texts as
// typed, trimmed); empty unless the source and the rate are both above 0.
QString targetHint(const QString &sourceText, const QString &feeText, const QString &rateText);

// The first checks of confirming, on the amounts read from the fields: source a, target b,
// fee or coupon c (as typed, not negative). The toasts to show in order, whether the dialog
// may go on, and the working values with a, b and the fee or coupon (a coupon negative).
struct ConfirmCheck
{
    QStringList toasts;
    bool ok = false;
    CurrencyValues values;
};
ConfirmCheck checkConfirm(const CurrencyValues &working, double a, double b, double c);

// The base value of checked values: the target value when the base code is the target's;
// else the source value at the price of the source in the base currency, 2 decimals. None
// when that needs a record that is missing, is of another code, or has no price.
std::optional<double> baseValue(const CurrencyValues &values, const std::optional<Currency> &source,
                                const std::optional<Currency> &base);
} // namespace CurrencyConvertRules
