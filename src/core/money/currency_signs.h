#pragma once

#include <QString>

// Signs shown beside amounts. With several currencies in use every amount carries its
// currency's sign; otherwise amounts in the base currency are shown without one.
// CurrencyHelper adds the signs of accounts and bills.
class CurrencySigns
{
public:
    // The sign of an ISO 4217 code; an empty code gives the base currency's sign, a code
    // without a known sign gives "¤".
    static QString getCurrencySign(const QString &code);
    // The sign shown beside amounts in the base currency: the base currency's sign while
    // several currencies are in use, else empty. Cached until resetBaseCurrency.
    static QString getCommonCurrencySign();
    // Recomputes the cached sign; runs whenever the base currency or the multi-currency
    // switch is saved.
    static void resetBaseCurrency();
    // As getCommonCurrencySign, computed at each call.
    static QString getBaseCurrencySign();

    static void resetForTests();
};
