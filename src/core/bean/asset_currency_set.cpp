/*
 * Keeps one running sum per currency code in a list searched from the front, and leaves conversion
 * to CurrencyPrice.
 */
#include "core/bean/asset_currency_set.h"

#include "core/utils/decimal.h"

void AssetCurrencySet::record(const QString &code, double amount)
{
    for (auto &[known, sum] : m_values) {
        if (known == code) {
            sum = Decimal::add(sum, amount);
            return;
        }
    }
    // Reached only for a code not met before, so a code occurs once in the list.
    m_values.append({code, amount});
}

double AssetCurrencySet::getMoneyInBase(const std::optional<CurrencyMap> &currencyMap) const
{
    return CurrencyPrice::convertMoneyToBase(currencyMap, m_values);
}

QStringList AssetCurrencySet::codes() const
{
    QStringList out;
    for (const auto &entry : m_values)
        out << entry.first;
    return out;
}

bool AssetCurrencySet::contains(const QString &code) const
{
    for (const auto &entry : m_values) {
        if (entry.first == code)
            return true;
    }
    return false;
}

// A sum of 0 and an unknown code look alike here; contains() tells them apart.
double AssetCurrencySet::value(const QString &code) const
{
    for (const auto &entry : m_values) {
        if (entry.first == code)
            return entry.second;
    }
    return 0.0;
}
