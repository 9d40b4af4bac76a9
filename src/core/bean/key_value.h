#pragma once

#include "core/bean/ibean.h"

// One row of the cache table: a key and the cached value as text (a cached list is kept as
// its JSON text).
class KeyValue : public IBean
{
public:
    std::optional<QString> key;
    std::optional<QString> value;

    KeyValue() = default;
    KeyValue(std::optional<QString> key, std::optional<QString> value) : key(std::move(key)), value(std::move(value)) {}

    // None for a map without the key "key" (a key present with a null value still makes a row).
    static std::optional<KeyValue> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override;

    friend bool operator==(const KeyValue &a, const KeyValue &b) { return a.key == b.key && a.value == b.value; }
};
