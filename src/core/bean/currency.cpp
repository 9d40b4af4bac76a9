/*
 * Converts a currency between its record and JSON; the price gets special care because it is a
 * plain number for which 0 stands for no rate.
 */
#include "core/bean/currency.h"

std::optional<Currency> Currency::fromJson(const QJsonObject &map, ReadError *error)
{
    if (map.isEmpty())
        return std::nullopt;
    JsonReader r(map, "Currency");
    Currency c;
    c.symbol = r.text(QStringLiteral("symbol"));
    c.name = r.text(QStringLiteral("name"));
    c.sign = r.text(QStringLiteral("sign"));
    c.iscommon = r.int32(QStringLiteral("iscommon"));
    c.type = r.int32(QStringLiteral("type"));
    const QJsonValue price = map.value(QLatin1String("baseprice"));
    // The reader is asked only for a number or a text. An absent, null or otherwise typed price
    // keeps the default 0.0 without reaching the reader.
    if (price.isString() || price.isDouble())
        c.baseprice = r.amount(QStringLiteral("baseprice"), JsonReader::Text::Accept).value_or(0.0);
    c.pricetime = r.int64(QStringLiteral("pricetime"));
    c.logo = r.text(QStringLiteral("logo"));
    return r.finish(std::move(c), error);
}

JsonMap Currency::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("symbol"), symbol);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("sign"), sign);
    m.insert(QStringLiteral("iscommon"), iscommon);
    m.insert(QStringLiteral("type"), type);
    // Written even when no price is known, then as 0.
    m.insert(QStringLiteral("baseprice"), baseprice);
    m.insert(QStringLiteral("pricetime"), pricetime);
    m.insert(QStringLiteral("logo"), logo);
    return m;
}
