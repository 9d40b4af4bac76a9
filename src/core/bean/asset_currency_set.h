#pragma once

#include "core/bean/currency_map.h"

#include <QString>
#include <QStringList>

#include <optional>

// Sums of account balances per currency code (each in that currency's main unit), in the
// order the codes first came: the account list's totals and group sums.
class AssetCurrencySet
{
public:
    // Adds the amount under the code: the first amount of a code is kept as it is, every
    // later one is added with Decimal::add (2 places).
    void record(const QString &code, double amount);

    // The set's total in the base currency at the map's prices (CurrencyPrice::
    // convertMoneyToBase): 0 for an absent or empty map.
    double getMoneyInBase(const std::optional<CurrencyMap> &currencyMap) const;

    const MoneyByCode &values() const { return m_values; }
    QStringList codes() const;
    bool contains(const QString &code) const;
    // The sum under the code; 0 when the code has none.
    double value(const QString &code) const;
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    MoneyByCode m_values;
};
