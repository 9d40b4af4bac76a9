/*
 * Works out the targets, texts, rates and checks of a conversion from the values passed in,
 * keeping no state between calls. targetText and rateFromTarget are the two directions of one
 * relation: the first follows a changed source or rate, the second a changed target. checkConfirm
 * yields the values that baseValue can then turn into an amount in the base currency.
 */
#include "core/currency/currency_convert_rules.h"

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/currency_map.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/decimal.h"

#include <cmath>

namespace {
const QString kNoAmount = QStringLiteral("请输入转换金额");

bool isTransferLike(int billType)
{
    return billType == Bill::TRANSFER || billType == Bill::CREDIT_REPAY;
}

QString plainMoney(double value, int decimals)
{
    MoneyFormat format;
    format.decimals = decimals;
    format.withThousands = false;
    return formatMoney(value, format);
}

bool hasPriceOf(const std::optional<Currency> &record, const std::optional<QString> &code)
{
    // Comparing the codes keeps a record of another currency from lending its price. The price
    // above 0 also keeps the division in baseValue from dividing by zero.
    return record && code && record->symbol == code && record->baseprice > 0;
}
} // namespace

namespace CurrencyConvertRules {

bool canChangeSrcSymbol(int billType)
{
    return !isTransferLike(billType);
}

bool targetIsBase(const Asset *asset, const std::optional<QString> &srcSymbol)
{
    if (!asset)
        return true;
    // With an account but no source code this is false, so ensureTarget takes the account's own
    // currency.
    return srcSymbol && asset->currency() == *srcSymbol;
}

void ensureTarget(CurrencyValues &values, int billType, const Asset *asset)
{
    if (isTransferLike(billType))
        return;
    // A null account counts as base in targetIsBase, so asset is dereferenced only when it is set.
    values.targetSymbol = targetIsBase(asset, values.srcSymbol) ? UserApiConfigs::getBaseCurrency() : asset->currency();
}

QString getTargetTitle(int billType, bool isBase)
{
    if (isTransferLike(billType))
        return S::currency_target_money();
    return isBase ? S::currency_base() : S::currency_out_money();
}

QString getTargetHint(int billType, bool isBase)
{
    if (isTransferLike(billType))
        return QString();
    return isBase ? S::currency_convert_to_base() : S::currency_out_money_hint();
}

QString getFeeOrCouponTitle(double feeOrCoupon)
{
    if (feeOrCoupon > 0)
        return S::fee();
    if (feeOrCoupon < 0)
        return S::coupon();
    return QString();
}

QString valueText(std::optional<double> value, int decimals)
{
    // Written as a negated comparison so that NaN gives an empty text too.
    if (!value || !(*value > 0))
        return QString();
    return plainMoney(*value, decimals);
}

QString rateText(double rate)
{
    return plainMoney(rate, 8);
}

std::optional<double> startRate(const CurrencyValues &values)
{
    const double source = values.srcValue.value_or(0.0);
    // Guards both divisions below. A source of 100 with a target of 50 gives 0.5; without a
    // target, a base value of 720 gives 7.2.
    if (!(source > 0))
        return std::nullopt;
    if (values.targetValue.value_or(0.0) > 0)
        return *values.targetValue / source;
    if (values.baseValue.value_or(0.0) > 0)
        return *values.baseValue / source;
    return std::nullopt;
}

QString targetText(double source, double rate)
{
    return plainMoney(source * rate, 2);
}

std::optional<double> rateFromTarget(double source, double target)
{
    if (!(source > 0))
        return std::nullopt;
    const double value = target / source;
    // A tiny source can make the quotient overflow to infinity; the result is then none, as for a
    // source of 0.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> rateOf(const Currency &source, const Currency &target)
{
    return CurrencyPrice::rate(source.baseprice, target.baseprice);
}

QString targetHint(const QString &sourceText, const QString &feeText, const QString &rate)
{
    const QString src = sourceText.trimmed();
    const QString fee = feeText.trimmed();
    const QString r = rate.trimmed();
    if (!(PNMoneyFormatter::string2Double(src) > 0) || !(PNMoneyFormatter::string2Double(r) > 0))
        return QString();
    if (PNMoneyFormatter::string2Double(fee) == 0)
        return QStringLiteral("≈") + src + QStringLiteral("*") + r;
    return QStringLiteral("≈(") + src + QStringLiteral("-") + fee + QStringLiteral(")*") + r;
}

ConfirmCheck checkConfirm(const CurrencyValues &working, double a, double b, double c)
{
    ConfirmCheck check;
    check.values = working;
    // Stops with ok false and the working amounts unchanged; the negated form catches NaN as well.
    if (!(a > 0) || !(b > 0)) {
        check.toasts << kNoAmount;
        return check;
    }
    if (a < std::abs(c))
        check.toasts << kNoAmount;
    // Copied before the fee and coupon checks, so a result with ok false can already hold the new
    // amounts.
    check.values.srcValue = a;
    check.values.targetValue = b;
    // The sign of the earlier value decides what c means, since c itself is typed without one.
    // With a = 100 and c = 5, an earlier 2 stores the fee 5 and an earlier -2 stores the coupon
    // -5; an earlier 0 leaves the stored value alone.
    const double received = working.srcFeeOrCoupon;
    if (received > 0) {
        // A fee equal to the whole source amount still passes, as does a coupon below.
        if (a >= c) {
            check.values.srcFeeOrCoupon = c;
        } else {
            check.toasts << S::bill_fee_can_not_than_total_money();
            return check;
        }
    } else if (received < 0) {
        check.values.srcFeeOrCoupon = -c;
        if (a < c) {
            check.toasts << S::bill_coupon_can_not_than_total_money();
            return check;
        }
    }
    check.ok = true;
    return check;
}

std::optional<double> baseValue(const CurrencyValues &values, const std::optional<Currency> &source,
                                const std::optional<Currency> &base)
{
    // Needs no records, so a missing price does not matter when the target already is the base
    // currency.
    if (values.baseSymbol && values.baseSymbol == values.targetSymbol)
        return values.targetValue.value_or(0.0);
    if (!hasPriceOf(source, values.srcSymbol) || !hasPriceOf(base, values.baseSymbol))
        return std::nullopt;
    // For a source value of 100, a source price of 0.5 and a base price of 2, the factor is 0.25
    // and the result 25.
    return Decimal::multiple(values.srcValue.value_or(0.0), source->baseprice / base->baseprice);
}

} // namespace CurrencyConvertRules
