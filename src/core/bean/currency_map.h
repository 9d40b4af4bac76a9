#pragma once

#include "core/bean/currency.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Currency records by code, in the order the codes were first put in. A code may stand
// without a record (the currency table did not know it).
class CurrencyMap
{
public:
    // A new code goes last; a known code keeps its place and takes the new record.
    void insert(const QString &code, const std::optional<Currency> &currency);
    bool contains(const QString &code) const { return m_records.contains(code); }
    // The record of the code; none when the code is absent or stands without a record.
    std::optional<Currency> value(const QString &code) const { return m_records.value(code); }
    const QStringList &keys() const { return m_keys; }
    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }

    friend bool operator==(const CurrencyMap &a, const CurrencyMap &b);

private:
    QStringList m_keys;
    QHash<QString, std::optional<Currency>> m_records;
};

// Amounts by currency code, in the order the codes first came.
using MoneyByCode = QList<std::pair<QString, double>>;

// Prices and conversions between currencies. Every price of the server's list is in one
// common unit, so the price of a currency in another is the quotient of their prices. A price
// that is not above 0 is no price: a currency without one converts at 0, and a base currency
// without one is taken as the unit. Without a base code the user's base currency applies.
namespace CurrencyPrice {
// The price of one unit of the code in the base currency: 1 for the base currency itself;
// else the code's price divided by the base currency's (by 1 when the map has no priced
// record of the base currency); 0 for an absent map, a code without a record, or a record
// without a price.
double getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code, const QString &baseCode);
double getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code);

// The amounts in the base currency: each amount times its price and the products added up,
// both rounded to 2 places at every step; 0 for an absent or empty map.
double convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money, const QString &baseCode);
double convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money);

// Whether the rates must be fetched: false for an absent or empty map; true when a code
// stands without a record, or a currency other than the base has no price.
bool needConvert(const std::optional<CurrencyMap> &map, const QString &baseCode);
bool needConvert(const std::optional<CurrencyMap> &map);

// The rate from one currency to another, their prices' quotient; none when the divisor is
// not above 0 (or the quotient is not a finite number).
std::optional<double> rate(double sourcePrice, double targetPrice);

// The shortest decimal text that reads back as the same number, never in exponent form; a
// whole number ends in ".0" ("1.0", "7.1", "0.00518"). A value that is not a finite number
// reads "--".
QString priceText(double price);
} // namespace CurrencyPrice
