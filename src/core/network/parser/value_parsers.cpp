/*
 * Reads replies that carry plain values instead of records: one text under "v", or integers or
 * texts under "list". The list parsers supply only parseItem; AbsListParser walks the array and
 * stops at the first error.
 */
#include "core/network/parser/value_parsers.h"

#include <QLocale>

#include <limits>

std::optional<QString> StringValueParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    JsonReader reader(data, "StringValue");
    const std::optional<QString> v = reader.text(QStringLiteral("v"));
    if (!reader.report(error))
        return std::nullopt;
    return v;
}

std::optional<qint64> IntListParser::parseItem(const QJsonValue &element, ReadError *error) const
{
    // The conversion reports into a local error, whose message is copied to the caller's so that
    // AbsListParser sees it.
    ReadError local;
    const std::optional<qint64> v = JsonValues::toInt64(element, true, QStringLiteral("list element"), local);
    if (local)
        error->set(local.message());
    return v;
}

std::optional<QString> StringListParser::parseItem(const QJsonValue &element, ReadError *error) const
{
    if (element.isString())
        return element.toString();
    if (element.isNull() || element.isUndefined())
        return std::nullopt;
    if (element.isDouble()) {
        // The smallest qint64 marks a number that is no whole qint64: 42 gives "42", while 1.5
        // falls through to the shortest form, "1.5".
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        const qint64 whole = element.toInteger(notWhole);
        if (whole != notWhole)
            return QString::number(whole);
        return QString::number(element.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    error->set(QStringLiteral("a list element is %1, not a text").arg(JsonValues::kindName(element)));
    return std::nullopt;
}
