#pragma once

#include <QString>

class Asset;
class Bill;

// Signs shown beside amounts. With several currencies in use every amount carries its
// currency's sign; otherwise amounts in the base currency are shown without one.
class CurrencyHelper
{
public:
    // The sign of an ISO 4217 code; an empty code gives the base currency's sign, a code
    // without a known sign gives "¤".
    static QString getCurrencySign(const QString &code);
    // The sign shown beside amounts in the base currency: the base currency's sign while
    // several currencies are in use, else empty. Cached until resetBaseCurrency.
    static QString getCommonCurrencySign();
    // Recomputes the cached sign; called whenever the base currency or the multi-currency
    // switch is saved.
    static void resetBaseCurrency();
    // As getCommonCurrencySign, computed at each call.
    static QString getBaseCurrencySign();

    // The sign beside an account's amounts: none for no account, and none for an account in
    // the base currency while only one currency is in use.
    static QString getAssetSign(const Asset *asset);
    // The account's balance as shown, with the account's sign.
    static QString getAssetMoneyFormat(const Asset &asset);
    // The code of the currency the bill was entered in (a code, not a sign).
    static QString getBillCurrencySymbol(const Bill &bill);

    static void resetForTests();
};
