/*
 * Reads typed members out of a client's JSON object, and turns JSON text into objects and lists
 * and back. The typed readers of JsonIn share one path: an absent member or null gives none, the
 * accepted JSON kinds are tried in turn, and what is left throws through wrongKind. Whole numbers
 * go through Json::toInteger, which text() also uses to print them without a fraction. Text of an
 * object or list goes to the Json parsers, which throw with a message of their own.
 */
#include "base/json_in.h"

#include "base/api_reply.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {
ApiError wrongKind(const QString &key)
{
    return ApiError::badInput(QStringLiteral("字段 %1 的值无效").arg(key));
}

// Base 10 only, blanks around it allowed: " 42 " gives 42, while an empty text, "4.0" or a value
// past 64 bits gives none.
std::optional<qint64> integerFromText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

bool JsonIn::has(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> JsonIn::text(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // A whole number prints as an integer, so 12.0 gives "12"; another gets 17 significant
        // digits, enough to read back the same double, so 0.1 gives "0.10000000000000001".
        const std::optional<qint64> whole = Json::toInteger(v);
        return whole ? QString::number(*whole) : QString::number(v.toDouble(), 'g', 17);
    }
    throw wrongKind(key);
}

std::optional<qint64> JsonIn::integer(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const std::optional<qint64> out = Json::toInteger(v);
    if (!out)
        throw wrongKind(key);
    return out;
}

std::optional<double> JsonIn::number(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    throw wrongKind(key);
}

std::optional<QJsonObject> JsonIn::object(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isObject())
        return v.toObject();
    if (v.isString()) {
        // parseObject would throw on this text, as null is no object.
        if (v.toString() == u"null")
            return std::nullopt;
        return Json::parseObject(v.toString(), key);
    }
    throw wrongKind(key);
}

std::optional<QJsonArray> JsonIn::array(const QString &key) const
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isArray())
        return v.toArray();
    if (v.isString()) {
        if (v.toString() == u"null")
            return std::nullopt;
        return Json::parseArray(v.toString(), key);
    }
    throw wrongKind(key);
}

QJsonObject Json::parseObject(const QString &text, const QString &what)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // fromJson also takes a list, so "[]" parses without error and only isObject refuses it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiError::badInput(QStringLiteral("参数 %1 不是有效的 JSON 对象").arg(what));
    return doc.object();
}

QJsonArray Json::parseArray(const QString &text, const QString &what)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw ApiError::badInput(QStringLiteral("参数 %1 不是有效的 JSON 列表").arg(what));
    return doc.array();
}

std::optional<qint64> Json::toInteger(const QJsonValue &value)
{
    if (value.isString())
        return integerFromText(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    // The smallest qint64 marks "not whole": 3.5 gives it back, 3.0 gives 3. A JSON number of
    // exactly that value so reads as none too, though its text form is accepted above.
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(notWhole);
    if (whole == notWhole)
        return std::nullopt;
    return whole;
}

QString Json::compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString Json::compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
