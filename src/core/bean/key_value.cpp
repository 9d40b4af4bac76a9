/*
 * Converts a cache row between its JSON object and two optional texts, with the key as the row's
 * id.
 */
#include "core/bean/key_value.h"

std::optional<KeyValue> KeyValue::fromJson(const QJsonObject &map, ReadError *error)
{
    if (!map.contains(QLatin1String("key")))
        return std::nullopt;
    JsonReader r(map, "KeyValue");
    KeyValue kv;
    kv.key = r.text(QStringLiteral("key"));
    kv.value = r.text(QStringLiteral("value"));
    return r.finish(std::move(kv), error);
}

JsonMap KeyValue::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("value"), value);
    return m;
}

// An empty key still gives a valid QVariant; only an absent one gives an invalid.
QVariant KeyValue::getId() const
{
    return key ? QVariant(*key) : QVariant();
}
