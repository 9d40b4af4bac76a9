/*
 * Keeps currency records in insertion order and computes prices, sums and rates from them. The key
 * list holds the order and the hash holds the records, and insert is the method that keeps both in
 * step. The sums and the short overloads build on the three-argument getCurrencyPrice, while
 * needConvert tells beforehand whether a record or price is lacking.
 */
#include "core/bean/currency_map.h"

#include "core/config/user_api_configs.h"
#include "core/utils/decimal.h"

#include <QLocale>

#include <cmath>

void CurrencyMap::insert(const QString &code, const std::optional<Currency> &currency)
{
    // This test has to run before the record is stored; afterwards every code would look known and
    // never reach the key list.
    if (!m_records.contains(code))
        m_keys.append(code);
    m_records.insert(code, currency);
}

bool operator==(const CurrencyMap &a, const CurrencyMap &b)
{
    // Order counts: the same records put in under a different order make unequal maps.
    if (a.m_keys != b.m_keys)
        return false;
    for (const QString &code : a.m_keys) {
        const std::optional<Currency> &x = a.m_records[code];
        const std::optional<Currency> &y = b.m_records[code];
        if (x.has_value() != y.has_value())
            return false;
        // The JSON form covers all eight fields of a currency, so a difference in any of them
        // shows.
        if (x && x->toJson() != y->toJson())
            return false;
    }
    return true;
}

namespace CurrencyPrice {

double getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code, const QString &baseCode)
{
    // Checked before the map, so the base currency is worth 1 even when there is no map.
    if (code == baseCode)
        return 1.0;
    if (!map)
        return 0.0;
    const std::optional<Currency> currency = map->value(code);
    // The negated test also catches a price that is not a number.
    if (!currency || !(currency->baseprice > 0))
        return 0.0;
    const std::optional<Currency> base = map->value(baseCode);
    // A base currency without a price counts as missing: its price is the unit.
    const double divisor = base && base->baseprice > 0 ? base->baseprice : 1.0;
    // With prices 6 for the code and 1.5 for the base this gives 4; with no priced base it gives
    // 6. A quotient that overflows is turned into 0 below.
    const double price = currency->baseprice / divisor;
    return std::isfinite(price) ? price : 0.0;
}

double getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code)
{
    return getCurrencyPrice(map, code, UserApiConfigs::getBaseCurrency());
}

double convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money, const QString &baseCode)
{
    if (!map || map->isEmpty())
        return 0.0;
    double total = 0.0;
    // An amount whose code has no price adds 0: 10 at price 4 plus 5 without a price gives 40.
    // Such a gap does not show in the total.
    for (const auto &[code, amount] : money)
        total = Decimal::add(total, Decimal::multiple(amount, getCurrencyPrice(map, code, baseCode)));
    return total;
}

double convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money)
{
    return convertMoneyToBase(map, money, UserApiConfigs::getBaseCurrency());
}

bool needConvert(const std::optional<CurrencyMap> &map, const QString &baseCode)
{
    if (!map || map->isEmpty())
        return false;
    for (const QString &code : map->keys()) {
        const std::optional<Currency> currency = map->value(code);
        // A code without a record counts even when it is the base currency; a base that has a
        // record but no price does not.
        if (!currency)
            return true;
        if (code != baseCode && !(currency->baseprice > 0))
            return true;
    }
    return false;
}

bool needConvert(const std::optional<CurrencyMap> &map)
{
    return needConvert(map, UserApiConfigs::getBaseCurrency());
}

std::optional<double> rate(double sourcePrice, double targetPrice)
{
    // Only the divisor must be above 0; a source price of 0 gives a rate of 0, not none.
    if (!(targetPrice > 0))
        return std::nullopt;
    const double value = sourcePrice / targetPrice;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString priceText(double price)
{
    if (!std::isfinite(price))
        return QStringLiteral("--");
    QString text = QString::number(price, 'f', QLocale::FloatingPointShortest);
    // 7 comes out as "7" and becomes "7.0". The negative zero check below compares with "-0.0", so
    // it has to follow this step.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    if (text == QStringLiteral("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

} // namespace CurrencyPrice
