#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>

// A JSON object that keeps its keys in insertion order. Records write their JSON and table
// forms with it, because the order of keys is part of what the server and the stored texts
// see (QJsonObject sorts its keys).
//
// Values are QVariants holding one of:
//   - nothing (an invalid QVariant) or std::nullptr_t: null
//   - bool, any integer type, float or double (non-finite numbers are written as null)
//   - QString
//   - JsonMap (a nested object), QVariantList or QStringList (a list)
//   - QJsonValue, QJsonObject or QJsonArray (passed through as they are)
// A table form holds only null, integers, doubles and texts, so every value can be bound to
// an SQL statement directly.
class JsonMap
{
public:
    using Entry = std::pair<QString, QVariant>;
    using const_iterator = QList<Entry>::const_iterator;

    JsonMap() = default;
    JsonMap(std::initializer_list<Entry> entries);

    // A new key goes last; an existing key keeps its place and takes the new value.
    void insert(const QString &key, const QVariant &value);
    // None is written as null.
    template <typename T> void insert(const QString &key, const std::optional<T> &value)
    {
        insert(key, value ? QVariant::fromValue(*value) : QVariant());
    }
    void insert(const QString &key, const JsonMap &value) { insert(key, QVariant::fromValue(value)); }
    void insert(const QString &key, const QString &value) { insert(key, QVariant(value)); }
    void insert(const QString &key, const char *value) = delete; // say QStringLiteral

    bool contains(const QString &key) const;
    // The value under the key; an invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;
    bool remove(const QString &key);
    QStringList keys() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }

    // Compact JSON text with the keys in order.
    QString toJsonText() const;
    QByteArray toJsonBytes() const;
    // The same object as a QJsonObject (whose keys Qt keeps sorted).
    QJsonObject toJsonObject() const;

    // Compact JSON text of a single value of the kinds above.
    static QString valueToJsonText(const QVariant &value);
    static QJsonValue toJsonValue(const QVariant &value);

    friend bool operator==(const JsonMap &a, const JsonMap &b);
    friend bool operator!=(const JsonMap &a, const JsonMap &b) { return !(a == b); }

private:
    QList<Entry> m_entries;
};

Q_DECLARE_METATYPE(JsonMap)
