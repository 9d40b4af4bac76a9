#pragma once

#include "core/bean/bill_extra.h"

class Asset;
class Bill;

// The currency conversion of a bill while it is being entered: the amount in the source
// currency (with its fee or coupon), in the target currency (the account's) and in the user's
// base currency. Decides whether a conversion must be asked for and what the bill stores.
class CurrencyValues
{
public:
    std::optional<QString> srcSymbol;
    std::optional<double> srcValue;
    double srcFeeOrCoupon = 0.0; // a fee positive, a coupon negative
    std::optional<QString> targetSymbol;
    std::optional<double> targetValue;
    std::optional<QString> baseSymbol;
    std::optional<double> baseValue;

    // A spending or income entered in the source currency on the account (none: the base
    // currency's account).
    static CurrencyValues fromNonTransfer(const std::optional<QString> &srcSymbol, const Asset *asset,
                                          std::optional<double> amount, double fee, double coupon);
    // A transfer from one account to another.
    static CurrencyValues fromTransfer(const Asset *from, const Asset *target, std::optional<double> amount, double fee,
                                       double coupon);
    // The values stored with a bill; none without a currency part.
    static std::optional<CurrencyValues> fromBill(const Bill &bill);
    // A separate object with the same seven values; none for none.
    static std::optional<CurrencyValues> copy(const std::optional<CurrencyValues> &values) { return values; }

    // The source account changed: the target and base parts no longer apply.
    static bool onSrcAssetChange(const Asset *asset, CurrencyValues *values);
    // The source amount changed: the target and base amounts follow at the same rates. With no
    // source amount to take the rate from, they become 0, to be asked for again.
    static bool onSrcValueChange(CurrencyValues *values, std::optional<double> value);
    // The currency part to store with a bill of the type, or none.
    static std::optional<CurrencyExtra> getCurrencyExtra(std::optional<int> type, const Asset *asset,
                                                         const std::optional<CurrencyValues> &values,
                                                         const QString &baseCurrency);
    // Whether the entry page must ask for a converted amount before saving. For transfers and
    // repayments the asset is the source account and otherAsset the target.
    static bool needConvert(std::optional<int> type, const Asset *asset, const Asset *otherAsset,
                            const std::optional<CurrencyValues> &values);

    // "ss", "sv", "ts", "tv", "bs", "bv" (the fee is not included).
    JsonMap toJson() const;
    // For logs.
    QString toString() const;
};
