#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// How a configuration value sent by the server is kept in the settings store: null removes
// the key, an object is kept as its JSON text, an integer as an integer, a text as a text and
// a boolean as 1 or 0. Fractional numbers and lists are not kept.
namespace ConfigValue {
enum class Scope { Device, User };

// Whether the value is of a kind that can be kept.
bool isStorable(const QJsonValue &value);
// Keeps the value under the key of the scope; false when the value cannot be kept or the
// store refused it.
bool store(Scope scope, const QString &key, const QJsonValue &value);
// The integer value of an integer (or whole number) or a boolean (1 or 0); nothing otherwise.
std::optional<qint64> toFlag(const QJsonValue &value);
} // namespace ConfigValue
