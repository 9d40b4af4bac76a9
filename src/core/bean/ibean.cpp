/*
 * Turns JSON fields into typed optionals for the records' fromJson functions, and nested records
 * back into JSON or text. A JsonReader keeps its own copy of the map, looks up one key per call
 * and notes a failure in m_error instead of stopping, so a record reads all its fields first and
 * asks for the outcome last. The readers return none both for a missing value and for a bad one;
 * only the error tells the two apart. The conversions in JsonValues and string_to_map know nothing
 * of keys, so JsonReader adds the record and key to their messages.
 */
#include "core/bean/ibean.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

QString quoted(const QString &key)
{
    return u'"' + key + u'"';
}

} // namespace

// The error pointer may be null; a caller that passes none cannot tell a bad value from a missing
// one.
std::optional<QJsonObject> string_to_map(const QJsonValue &value, ReadError *error)
{
    auto fail = [error](const QString &why) -> std::optional<QJsonObject> {
        if (error)
            error->set(why);
        return std::nullopt;
    };
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Object:
        return value.toObject();
    case QJsonValue::String: {
        const QString text = value.toString();
        // convert_to_json writes a missing record as this text, so it must read back as no map and
        // no error before the parser sees it. The match is exact: the same word with spaces around
        // it goes on to the parser.
        if (text == QLatin1String("null"))
            return std::nullopt;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return fail(
                QStringLiteral("a nested object holds text that is not JSON (%1)").arg(parseError.errorString()));
        if (!doc.isObject())
            return fail(QStringLiteral("a nested object holds JSON text of a list"));
        return doc.object();
    }
    default:
        return fail(QStringLiteral("a nested object was expected, not %1").arg(JsonValues::kindName(value)));
    }
}

// The text form of a missing map is a real string and not an invalid QVariant, which keeps it in
// step with what string_to_map accepts.
QVariant convert_to_json(const std::optional<JsonMap> &map, bool asText)
{
    if (!map)
        return asText ? QVariant(QStringLiteral("null")) : QVariant();
    return asText ? QVariant(map->toJsonText()) : QVariant::fromValue(*map);
}

// ---- value readers ---------------------------------------------------------------------------

QString JsonValues::kindName(const QJsonValue &value)
{
    // The phrases are worded to follow "not" in the messages, as in "must be an integer, not a
    // boolean".
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Spaces around the number are dropped and the base is fixed at 10, so " 42 " gives 42, while
// "12.0", "0x10" and a number beyond 64 bits give none.
std::optional<qint64> JsonValues::parseIntText(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Unlike parseIntText this also takes fractions and exponents: "1e3" gives 1000.0.
std::optional<double> JsonValues::parseDoubleText(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no amounts.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<qint64> JsonValues::toInt64(const QJsonValue &value, bool acceptText, const QString &what,
                                          ReadError &error)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Double: {
        // Read without a detour through double, so 18-digit ids stay exact; a whole
        // floating-point value (12.0) counts as the integer.
        const qint64 v = value.toInteger(0);
        // toInteger returns its default when the number is not whole or does not fit, so a 0 alone
        // is ambiguous and a second call with another default settles it. For 12.5 the calls give
        // 0 and 1, which leads to the error below; for a real 0 both give 0 and it is returned.
        if (v == 0 && value.toInteger(1) != 0)
            break;
        return v;
    }
    case QJsonValue::String:
        if (acceptText) {
            if (auto v = parseIntText(value.toString()))
                return v;
            // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the
            // value's text is not replaced in turn.
            error.set(QStringLiteral("%1 holds the text \"%2\", not an integer").arg(what, value.toString()));
            return std::nullopt;
        }
        // A text that is not accepted here is reported by its kind, without quoting its content.
        break;
    default:
        break;
    }
    error.set(QStringLiteral("%1 must be an integer, not %2").arg(what, kindName(value)));
    return std::nullopt;
}

std::optional<double> JsonValues::toDouble(const QJsonValue &value, bool acceptText, const QString &what,
                                           ReadError &error)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Double:
        // Whole numbers are taken as well, but a double holds them exactly only up to 2^53, so ids
        // belong in toInt64.
        return value.toDouble();
    case QJsonValue::String:
        if (acceptText) {
            if (auto v = parseDoubleText(value.toString()))
                return v;
            error.set(QStringLiteral("%1 holds the text \"%2\", not a number").arg(what, value.toString()));
            return std::nullopt;
        }
        break;
    default:
        break;
    }
    error.set(QStringLiteral("%1 must be a number, not %2").arg(what, kindName(value)));
    return std::nullopt;
}

// ---- JsonReader ------------------------------------------------------------------------------

JsonReader::JsonReader(const QJsonObject &map, const char *recordName) : m_map(map), m_record(recordName)
{}

// value() gives Undefined for an absent key, which isNull() does not cover, hence both tests.
bool JsonReader::isNone(const QString &key) const
{
    const QJsonValue v = m_map.value(key);
    return v.isNull() || v.isUndefined();
}

// Builds messages such as: ImportBill "money" must be a number, not a text. The reason therefore
// has to read on from the key.
void JsonReader::fail(const QString &key, const QString &why)
{
    m_error.set(QLatin1String(m_record) + u' ' + quoted(key) + u' ' + why);
}

void JsonReader::fail(const QString &why)
{
    m_error.set(QLatin1String(m_record) + u' ' + why);
}

// A number or text that does not convert leaves m_error set and gives none, so a caller that puts
// value_or() behind it still fails in finish().
std::optional<qint64> JsonReader::int64(const QString &key, Text acceptText)
{
    return JsonValues::toInt64(m_map.value(key), acceptText == Text::Accept,
                               QLatin1String(m_record) + u' ' + quoted(key), m_error);
}

std::optional<int> JsonReader::int32(const QString &key, Text acceptText)
{
    const auto v = int64(key, acceptText);
    if (!v)
        return std::nullopt;
    // The check has to come before the cast, which would otherwise change the value silently:
    // 3000000000 passes int64() but is above 2147483647 and becomes a read error.
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        fail(key, QStringLiteral("is out of range"));
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

std::optional<double> JsonReader::amount(const QString &key, Text acceptText)
{
    return JsonValues::toDouble(m_map.value(key), acceptText == Text::Accept,
                                QLatin1String(m_record) + u' ' + quoted(key), m_error);
}

std::optional<QString> JsonReader::text(const QString &key)
{
    const QJsonValue v = m_map.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // Numbers are not turned into text here; a record that wants that must look at the raw value
    // itself.
    if (!v.isString()) {
        fail(key, QStringLiteral("must be a text, not %1").arg(JsonValues::kindName(v)));
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> JsonReader::boolean(const QString &key)
{
    const QJsonValue v = m_map.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isBool()) {
        fail(key, QStringLiteral("must be a boolean, not %1").arg(JsonValues::kindName(v)));
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QJsonObject> JsonReader::object(const QString &key)
{
    // string_to_map reports without naming a key, so its message is caught in a local error and
    // passed through fail(), which puts the record and key in front.
    ReadError local;
    auto map = string_to_map(m_map.value(key), &local);
    if (local)
        fail(key, local.message());
    return map;
}

std::optional<QJsonArray> JsonReader::list(const QString &key)
{
    const QJsonValue v = m_map.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // In contrast to object(), a text that holds a JSON list is refused.
    if (!v.isArray()) {
        fail(key, QStringLiteral("must be a list, not %1").arg(JsonValues::kindName(v)));
        return std::nullopt;
    }
    return v.toArray();
}

// For callers that have no record to hand to finish(). A null error pointer loses the message, but
// the false result still shows the failure.
bool JsonReader::report(ReadError *error) const
{
    if (!m_error)
        return true;
    if (error)
        error->set(m_error.message());
    return false;
}
