/*
 * Maps a JSON value to the KV call that fits its kind, in the device or the user scope. All three
 * public functions share integerOf, so a number that isStorable accepts is also one that store can
 * write and toFlag can read.
 */
#include "core/config/config_value.h"

#include "core/kv/kv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace {

// JSON numbers are doubles to QJsonValue; integers parsed from text keep their exact value.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The variant tells a parsed integer from a double. Going through a double would round above
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    const QVariant v = value.toVariant();
    if (v.userType() == QMetaType::LongLong || v.userType() == QMetaType::Int)
        return v.toLongLong();
    const double d = value.toDouble();
    // Whole doubles count as integers, so 3.0 gives 3 and 3.5 gives nothing. The bound stays below
    // 2^63, about 9.22e18, because casting a larger double to qint64 is undefined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
        return static_cast<qint64>(d);
    return std::nullopt;
}

bool saveText(ConfigValue::Scope scope, const QString &key, const QString &text)
{
    return scope == ConfigValue::Scope::Device ? KV::saveSysString(key, text) : KV::saveUserString(key, text);
}

} // namespace

bool ConfigValue::isStorable(const QJsonValue &value)
{
    // Must list the same kinds as store; a kind added to one has to be added to the other.
    return value.isNull() || value.isUndefined() || value.isObject() || value.isString() || value.isBool() ||
           integerOf(value).has_value();
}

bool ConfigValue::store(Scope scope, const QString &key, const QJsonValue &value)
{
    const bool device = scope == Scope::Device;
    // Undefined is treated like null: the key goes, and readers get their default.
    if (value.isNull() || value.isUndefined())
        return device ? KV::removeSys(key) : KV::removeUser(key);
    if (value.isObject())
        return saveText(scope, key, QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    if (value.isString())
        return saveText(scope, key, value.toString());
    if (value.isBool())
        return device ? KV::saveSysBool(key, value.toBool()) : KV::saveUserBool(key, value.toBool());
    if (const auto n = integerOf(value))
        return device ? KV::saveSysInt(key, *n) : KV::saveUserInt(key, *n);
    // Lists and fractions such as 0.5 end here with nothing written, so the value stored before
    // stays.
    return false;
}

std::optional<qint64> ConfigValue::toFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    // Numbers are not reduced to 0 or 1: 5 gives 5. A text gives nothing, even "1".
    return integerOf(value);
}
