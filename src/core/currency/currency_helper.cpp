/*
 * Chooses the currency sign or code shown with account and bill amounts, falling back to the
 * user's base currency when the record names none.
 */
#include "core/currency/currency_helper.h"

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/money/money_formatter.h"

QString CurrencyHelper::getAssetSign(const Asset *asset)
{
    if (!asset)
        return QString();
    QString code = asset->currency();
    if (code.isEmpty())
        code = UserApiConfigs::getBaseCurrency();
    // Both conditions must hold: an account in a foreign currency keeps its sign even while
    // multi-currency is off.
    if (!UserApiConfigs::isMultiCurrencyOpen() && code == UserApiConfigs::getBaseCurrency())
        return QString();
    return getCurrencySign(code);
}

QString CurrencyHelper::getAssetMoneyFormat(const Asset &asset)
{
    return formatMoney(asset.money, {.currencySign = getAssetSign(&asset)});
}

QString CurrencyHelper::getBillCurrencySymbol(const Bill &bill)
{
    if (bill.extra && bill.extra->curr && !bill.extra->curr->ss.value_or(QString()).isEmpty())
        return *bill.extra->curr->ss;
    return UserApiConfigs::getBaseCurrency();
}
