#pragma once

#include "core/bean/json_map.h"
#include "core/utils/first_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// Base of every stored record and of the records nested in them.
//   toJson()   the server form: nested records as JSON objects
//   toDbJson() the table row: keys are the table's columns, values null, integers, doubles or
//              texts (nested records as JSON text); by default the server form
//   getId()    the primary-key value (an integer or a text), invalid where the table has none
// A row is read back through the record's static fromJson, because a row and the record's JSON
// object use the same keys.
class IBean
{
public:
    virtual ~IBean() = default;
    virtual JsonMap toJson() const = 0;
    virtual JsonMap toDbJson() const { return toJson(); }
    virtual QVariant getId() const = 0;

protected:
    IBean() = default;
    IBean(const IBean &) = default;
    IBean &operator=(const IBean &) = default;
    IBean(IBean &&) = default;
    IBean &operator=(IBean &&) = default;
};

// Why a record could not be read. Readers return "no record" (std::nullopt) in two cases: the
// input holds no record (a missing map, or one without the record's key field), or it could
// not be read. Only the second sets the error, and a caller that reads a list or a table fails
// the whole read on it, while it simply drops the items that hold no record.
class ReadError : public FirstError
{
};

// A nested object as it travels: a JSON object (server form) or its JSON text (table form).
// Null, a missing value and the text "null" give no map; a map comes back as it is; a text
// that is not valid JSON, or that holds a list, a number or a text, and any other kind of
// value, is a read error (no map, error set).
std::optional<QJsonObject> string_to_map(const QJsonValue &value, ReadError *error = nullptr);

// A nested record for a writer: its JSON object, or with asText its JSON text, where a
// missing record is the four-letter text "null". Without asText a missing record is null.
template <typename T> QVariant convert_to_json(const std::optional<T> &record, bool asText)
{
    if (!record)
        return asText ? QVariant(QStringLiteral("null")) : QVariant();
    const JsonMap map = record->toJson();
    return asText ? QVariant(map.toJsonText()) : QVariant::fromValue(map);
}

// A map already built (or none) in the same two forms.
QVariant convert_to_json(const std::optional<JsonMap> &map, bool asText);

// Reads the fields of one record from a JSON object (server form or table row) with the
// shared rules: an absent key and null read alike (none); integers take JSON integers (and
// whole floating-point values); amounts take any number; texts take texts; nested objects
// take an object or its JSON text. A value of another kind records a read error, after which
// the record must not be returned: finish() turns the collected outcome into the result.
class JsonReader
{
public:
    JsonReader(const QJsonObject &map, const char *recordName);

    const QJsonObject &map() const { return m_map; }
    bool has(const QString &key) const { return m_map.contains(key); }
    // Absent or null.
    bool isNone(const QString &key) const;

    enum class Text { Reject, Accept };
    std::optional<qint64> int64(const QString &key, Text acceptText = Text::Reject);
    std::optional<int> int32(const QString &key, Text acceptText = Text::Reject);
    std::optional<double> amount(const QString &key, Text acceptText = Text::Reject);
    std::optional<QString> text(const QString &key);
    std::optional<bool> boolean(const QString &key);
    // A nested object, as an object or JSON text (string_to_map).
    std::optional<QJsonObject> object(const QString &key);
    // A list; none when absent or null.
    std::optional<QJsonArray> list(const QString &key);
    // A nested record read by T::fromJson(map, error) from an object or its JSON text.
    template <typename T> std::optional<T> record(const QString &key)
    {
        const auto nested = object(key);
        if (!nested)
            return std::nullopt;
        ReadError nestedError;
        auto out = T::fromJson(*nested, &nestedError);
        if (nestedError)
            fail(key, nestedError.message());
        return out;
    }
    // A list of records read by readRecordList (null and absent give an empty list); a read
    // error of the list or of any item fails the key.
    template <typename T> std::optional<QList<T>> recordList(const QString &key);
    // The same with a reader of the items other than T::fromJson.
    template <typename T, typename Read> std::optional<QList<T>> recordList(const QString &key, Read read);

    // Records a read error for the key (the first one is kept).
    void fail(const QString &key, const QString &why);
    void fail(const QString &why);
    bool failed() const { return m_error.isSet(); }
    ReadError &error() { return m_error; }

    // The record, or none with the caller's error set when anything failed.
    template <typename T> std::optional<T> finish(T &&record, ReadError *error)
    {
        if (!m_error)
            return std::optional<T>(std::forward<T>(record));
        if (error)
            error->set(m_error.message());
        return std::nullopt;
    }
    // Passes a failure on to the caller's error; true when the read went well.
    bool report(ReadError *error) const;

private:
    QJsonObject m_map;
    const char *m_record;
    ReadError m_error;
};

// Value-level readers shared by the records' lenient helpers. None for null and undefined;
// for a value of another kind they set the error (with `what` naming it) and give none.
namespace JsonValues {
std::optional<qint64> toInt64(const QJsonValue &value, bool acceptText, const QString &what, ReadError &error);
std::optional<double> toDouble(const QJsonValue &value, bool acceptText, const QString &what, ReadError &error);
// A decimal integer or a decimal number held in a text; none when the text holds neither.
std::optional<qint64> parseIntText(const QString &text);
std::optional<double> parseDoubleText(const QString &text);
QString kindName(const QJsonValue &value);
} // namespace JsonValues

// Reads a nested record given as a JSON value: null, undefined and the text "null" give no
// record; an object or its JSON text goes to the reader (T::fromJson unless given); any other
// value is a read error.
template <typename T, typename Read> std::optional<T> readRecord(const QJsonValue &value, ReadError *error, Read read)
{
    ReadError local;
    const auto map = string_to_map(value, &local);
    if (!map) {
        if (local && error)
            error->set(local.message());
        return std::nullopt;
    }
    return read(*map, error);
}

template <typename T> std::optional<T> readRecord(const QJsonValue &value, ReadError *error)
{
    return readRecord<T>(value, error, [](const QJsonObject &map, ReadError *e) { return T::fromJson(map, e); });
}

// Reads a list of records, dropping items that hold no record; a read error of any item
// fails the whole list (none, error set). A value that is not a list is a read error.
template <typename T, typename Read>
std::optional<QList<T>> readRecordList(const QJsonValue &value, ReadError *error, Read read)
{
    QList<T> out;
    if (value.isNull() || value.isUndefined())
        return out;
    if (!value.isArray()) {
        if (error)
            error->set(QStringLiteral("a list was expected, not %1").arg(JsonValues::kindName(value)));
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        ReadError itemError;
        auto record = readRecord<T>(item, &itemError, read);
        if (itemError) {
            if (error)
                error->set(itemError.message());
            return std::nullopt;
        }
        if (record)
            out.append(std::move(*record));
    }
    return out;
}

template <typename T> std::optional<QList<T>> readRecordList(const QJsonValue &value, ReadError *error)
{
    return readRecordList<T>(value, error, [](const QJsonObject &map, ReadError *e) { return T::fromJson(map, e); });
}

template <typename T, typename Read> std::optional<QList<T>> JsonReader::recordList(const QString &key, Read read)
{
    ReadError listError;
    auto out = readRecordList<T>(m_map.value(key), &listError, read);
    if (listError)
        fail(key, listError.message());
    return out;
}

template <typename T> std::optional<QList<T>> JsonReader::recordList(const QString &key)
{
    return recordList<T>(key, [](const QJsonObject &map, ReadError *e) { return T::fromJson(map, e); });
}
