/*
 * Holds the amounts of one bill in up to three currencies, source, target and base, and keeps them
 * consistent while the bill is edited. Values start from the form's accounts or from a stored
 * bill, the two change handlers adjust them, and getCurrencyExtra turns them into the part stored
 * with the bill. An amount of 0 stands for one not yet known. Non-transfer bills are judged by one
 * account, transfers by two, in both getCurrencyExtra and needConvert.
 */
#include "core/bean/currency_values.h"

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/utils/decimal.h"

namespace {

bool isTransferLike(std::optional<int> type)
{
    return Bill::isAllTransfer(type);
}

// A missing account counts as one in the user's base currency.
QString currencyOf(const Asset *asset)
{
    return asset ? asset->currency() : UserApiConfigs::getBaseCurrency();
}

// One signed number carries both: a fee is positive, a coupon negative. The fee wins, so fee 2
// with coupon 5 gives 2, and fee 0 with coupon 5 gives -5.
double feeOrCoupon(double fee, double coupon)
{
    if (fee > 0)
        return fee;
    if (coupon > 0)
        return -coupon;
    return 0.0;
}

// The amount that follows a new source amount at the rate of the old pair; 0 when the old
// source amount gives no rate.
double follow(double newSource, std::optional<double> oldSource, std::optional<double> oldValue)
{
    // Also keeps the division below from dividing by 0.
    if (!oldSource || *oldSource <= 0)
        return 0.0;
    // With an old pair of 100 and 700 the rate is 7, so a new source of 50 gives 350.
    return Decimal::multiple(newSource, oldValue.value_or(0.0) / *oldSource);
}

QString text(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}

QString text(const std::optional<double> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

CurrencyValues CurrencyValues::fromNonTransfer(const std::optional<QString> &srcSymbol, const Asset *asset,
                                               std::optional<double> amount, double fee, double coupon)
{
    CurrencyValues v;
    v.srcSymbol = srcSymbol;
    v.srcValue = amount;
    v.srcFeeOrCoupon = feeOrCoupon(fee, coupon);
    v.targetSymbol = currencyOf(asset);
    v.targetValue = 0.0;
    v.baseSymbol = UserApiConfigs::getBaseCurrency();
    v.baseValue = 0.0;
    return v;
}

CurrencyValues CurrencyValues::fromTransfer(const Asset *from, const Asset *target, std::optional<double> amount,
                                            double fee, double coupon)
{
    // The paying account supplies the source currency and the receiving one the target currency.
    return fromNonTransfer(currencyOf(from), target, amount, fee, coupon);
}

std::optional<CurrencyValues> CurrencyValues::fromBill(const Bill &bill)
{
    if (!bill.extra || !bill.extra->curr)
        return std::nullopt;
    const CurrencyExtra &c = *bill.extra->curr;
    CurrencyValues v;
    v.srcSymbol = c.ss;
    v.srcValue = c.sv;
    // The fee is kept beside the currency data in the bill's extra, not inside it.
    v.srcFeeOrCoupon = bill.extra->transfee.value_or(0.0);
    v.targetSymbol = c.ts;
    v.targetValue = c.tv;
    v.baseSymbol = c.bs;
    v.baseValue = c.bv;
    return v;
}

bool CurrencyValues::onSrcAssetChange(const Asset *asset, CurrencyValues *values)
{
    if (!values)
        return false;
    // Without an account only the source symbol is cleared; target and base stay, and the result
    // is true even if the symbol was already unset.
    if (!asset) {
        values->srcSymbol.reset();
        return true;
    }
    const QString code = asset->currency();
    if (values->srcSymbol == code)
        return false;
    values->srcSymbol = code;
    // The old target and base amounts were reckoned from another source currency. Unset symbols
    // make onSrcValueChange skip them and getCurrencyExtra leave them out.
    values->targetSymbol.reset();
    values->baseSymbol.reset();
    values->targetValue = 0.0;
    return true;
}

// The result tells whether a target or base amount was recomputed. With neither symbol set it is
// false, though the new source amount is still stored.
bool CurrencyValues::onSrcValueChange(CurrencyValues *values, std::optional<double> value)
{
    if (!values || !value || *value <= 0)
        return false;
    bool changed = false;
    if (values->targetSymbol) {
        values->targetValue = follow(*value, values->srcValue, values->targetValue);
        changed = true;
    }
    if (values->baseSymbol) {
        values->baseValue = follow(*value, values->srcValue, values->baseValue);
        changed = true;
    }
    // Stored last, because both calls of follow above need the old source amount to find the rate.
    values->srcValue = value;
    return changed;
}

std::optional<CurrencyExtra> CurrencyValues::getCurrencyExtra(std::optional<int> type, const Asset *asset,
                                                              const std::optional<CurrencyValues> &values,
                                                              const QString &baseCurrency)
{
    if (!values)
        return std::nullopt;
    // A non-transfer bill entirely in the base currency needs no currency data. A transfer skips
    // this test and gets a result whenever values exist.
    if (!isTransferLike(type)) {
        if (!asset) {
            if (!values->srcSymbol || *values->srcSymbol == baseCurrency)
                return std::nullopt;
        } else {
            const QString code = asset->currency();
            if (values->srcSymbol == code && code == baseCurrency)
                return std::nullopt;
        }
    }
    CurrencyExtra c;
    c.ss = values->srcSymbol;
    c.sv = values->srcValue;
    // Symbol and amount are stored as a pair or not at all: a target amount of 0 leaves both ts
    // and tv unset, while ss and sv are kept.
    if (values->targetSymbol && values->targetValue.value_or(0.0) > 0) {
        c.ts = values->targetSymbol;
        c.tv = values->targetValue;
    }
    if (values->baseSymbol && values->baseValue.value_or(0.0) > 0) {
        c.bs = values->baseSymbol;
        c.bv = values->baseValue;
    }
    return c;
}

bool CurrencyValues::needConvert(std::optional<int> type, const Asset *asset, const Asset *otherAsset,
                                 const std::optional<CurrencyValues> &values)
{
    const QString base = UserApiConfigs::getBaseCurrency();
    // Reads through values, so it may be called only after values is known to be present, as both
    // branches below ensure.
    auto bothAmounts = [&] { return values->srcValue.value_or(0.0) > 0 && values->targetValue.value_or(0.0) > 0; };
    if (!isTransferLike(type)) {
        if (!asset) {
            if (!values || values->srcSymbol == base)
                return false;
            // Without an account, a foreign amount is settled once it has a target in the base
            // currency and both amounts are above 0.
            if (values->targetSymbol == base && bothAmounts())
                return false;
            return true;
        }
        const QString code = asset->currency();
        if (!values)
            return code != base;
        if (values->srcSymbol == base && code == base)
            return false;
        // The account's currency must be on one side of the pair; otherwise the stored amounts say
        // nothing about this account.
        if (values->srcSymbol != code && values->targetSymbol != code)
            return true;
        return !bothAmounts();
    }
    if (!asset || !otherAsset)
        return true;
    const QString from = asset->currency();
    const QString to = otherAsset->currency();
    if (!values)
        return from == base ? to != base : true;
    // Transfers are compared by their three symbols alone; the amounts play no part here.
    return !(values->srcSymbol == from && values->targetSymbol == to && values->baseSymbol == base);
}

// The fee or coupon is not part of this map.
JsonMap CurrencyValues::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("ss"), srcSymbol);
    m.insert(QStringLiteral("sv"), srcValue);
    m.insert(QStringLiteral("ts"), targetSymbol);
    m.insert(QStringLiteral("tv"), targetValue);
    m.insert(QStringLiteral("bs"), baseSymbol);
    m.insert(QStringLiteral("bv"), baseValue);
    return m;
}

// Amounts go through QString::number with its default six significant digits, so 1234567.8 reads
// "1.23457e+06"; the text cannot restore the exact values.
QString CurrencyValues::toString() const
{
    return QStringLiteral("srcSymbol=") + text(srcSymbol) + QStringLiteral(";srcValue=") + text(srcValue) +
           QStringLiteral(";srcFeeOrCoupon=") + QString::number(srcFeeOrCoupon) + QStringLiteral(";targetSymbol=") +
           text(targetSymbol) + QStringLiteral(";targetValue=") + text(targetValue) + QStringLiteral(";baseSymbol=") +
           text(baseSymbol) + QStringLiteral(";baseValue=") + text(baseValue);
}
