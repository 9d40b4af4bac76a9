#pragma once

#include "core/money/currency_signs.h"

#include <QString>

class Asset;
class Bill;

// The signs of codes and of the base currency (CurrencySigns), and those of accounts and
// bills.
class CurrencyHelper : public CurrencySigns
{
public:
    // The sign beside an account's amounts: none for no account, and none for an account in
    // the base currency while only one currency is in use.
    static QString getAssetSign(const Asset *asset);
    // The account's balance as shown, with the account's sign.
    static QString getAssetMoneyFormat(const Asset &asset);
    // The code of the currency the bill was entered in (a code, not a sign).
    static QString getBillCurrencySymbol(const Bill &bill);
};
