#pragma once

#include "core/bean/currency_map.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class Asset;

// The three records a conversion needs, each none when it could not be had.
struct LoadedCurrencies
{
    std::optional<Currency> source;
    std::optional<Currency> target;
    std::optional<Currency> base;
};

// Exchange data for the account list and the conversion dialog: the records of the accounts'
// currencies, whether their rates must be fetched again, the fetch itself (one at a time, on
// the currency list's 30-minute throttle), and conversions into the base currency.
class CurrencyConvertor
{
public:
    // Each account's currency (the base currency for an account without one), looked up once
    // in the currency table, in the accounts' order; a code the table lacks stands without a
    // record.
    static QCoro::Task<CurrencyMap> loadCurrencyMap(QList<Asset> accounts);

    // CurrencyPrice::needConvert with the user's base currency.
    static bool needConvert(const std::optional<CurrencyMap> &map);

    // Fetches the rates when the map needs them or the throttle has run out, and returns a new
    // map of the same codes (in their order) with the server's records; a code the server
    // does not list is left out, with the toast "Not support this currency, symbol=" and the
    // code. None when nothing was fetched: a fetch under way, nothing needed, or a failed call
    // (then nothing is stored and the throttle stays as it was).
    static QCoro::Task<std::optional<CurrencyMap>> startConvert(std::optional<CurrencyMap> map);

    // Whether a fetch of startConvert is under way.
    static bool isRefreshing();

    // CurrencyPrice with the user's base currency.
    static double getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code);
    static double convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money);

    // The records of a conversion from the source to the target code, with the base record
    // (the target's when the target is the base). After 200 ms they are read from the table;
    // when the source or the target is missing there, the server's list is loaded (and
    // stored) and gives what it has. Without a source or a target code, nothing at once.
    static QCoro::Task<LoadedCurrencies> loadCurrency(QString sourceCode, QString targetCode, QString baseCode);

    static void resetForTests();
};
