/*
 * Keeps key and value pairs in the order they were inserted and writes them as compact JSON.
 * Output starts in writeMap, which calls writeValue for each entry; writeValue picks the form by
 * the QVariant's type and calls writeMap again for a nested JsonMap. A second path, toJsonValue
 * and toJsonObject, builds Qt's own JSON types instead. Lookups walk the list from the start, and
 * insert() keeps each key unique, which remove() and value() rely on. Equality is defined on the
 * written bytes.
 */
#include "core/bean/json_map.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// Declared early because writeMap and writeValue call each other.
void writeValue(QByteArray &out, const QVariant &value);

void writeString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // A plain char may be signed, and then the bytes of a non-ASCII character would be
        // negative and pass the control character test below.
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += "0123456789abcdef"[u >> 4];
                out += "0123456789abcdef"[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeDouble(QByteArray &out, double d)
{
    // Uses the fewest digits that read back as the same double, so 0.1 stays 0.1 and 12.0 is
    // written as 12. JSON has no form for NaN or infinity, so these become null.
    if (std::isfinite(d))
        out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    else
        out += "null";
}

void writeMap(QByteArray &out, const JsonMap &map)
{
    out += '{';
    bool first = true;
    for (const auto &[key, value] : map) {
        if (!first)
            out += ',';
        first = false;
        writeString(out, key);
        out += ':';
        writeValue(out, value);
    }
    out += '}';
}

// Objects and lists are left to Qt, whose objects hold their keys sorted, so insertion order is
// kept only for JsonMap. Single values are written by the helpers here.
void writeQtJson(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        out += QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::Array:
        out += QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        // Two calls with different defaults tell a whole number from a fraction. 12.5 gives 0 and
        // then 1 and goes to writeDouble; 0 gives 0 twice and is written as an integer. Large ids
        // thus avoid the rounding of a double.
        if (const qint64 i = value.toInteger(0); i != 0 || value.toInteger(1) == 0)
            out += QByteArray::number(i);
        else
            writeDouble(out, value.toDouble());
        break;
    default:
        out += "null";
    }
}

void writeValue(QByteArray &out, const QVariant &value)
{
    if (!value.isValid()) {
        out += "null";
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        out += QByteArray::number(value.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        writeDouble(out, value.toDouble());
        return;
    case QMetaType::QString:
        writeString(out, value.toString());
        return;
    case QMetaType::QStringList: {
        out += '[';
        const QStringList list = value.toStringList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            writeString(out, list.at(i));
        }
        out += ']';
        return;
    }
    case QMetaType::QVariantList: {
        out += '[';
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            // List items may be of any supported type, so nested lists and maps are written by
            // recursion.
            writeValue(out, list.at(i));
        }
        out += ']';
        return;
    }
    case QMetaType::QJsonValue:
        writeQtJson(out, value.toJsonValue());
        return;
    case QMetaType::QJsonObject:
        writeQtJson(out, value.toJsonObject());
        return;
    case QMetaType::QJsonArray:
        writeQtJson(out, value.toJsonArray());
        return;
    default:
        break;
    }
    // JsonMap gets its type id at run time, so it cannot be a case label and is compared after the
    // switch.
    if (value.metaType() == QMetaType::fromType<JsonMap>()) {
        writeMap(out, value.value<JsonMap>());
        return;
    }
    qWarning() << "==== JsonMap: a value of type" << value.metaType().name() << "has no JSON form; written as null";
    out += "null";
}

} // namespace

// Goes through insert(), so a repeated key keeps its first place with its last value: a=1, b=2,
// a=3 gives a=3, b=2.
JsonMap::JsonMap(std::initializer_list<Entry> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

void JsonMap::insert(const QString &key, const QVariant &value)
{
    // A text is a text even when Qt hands over a null QString for "": an SQL binding would
    // otherwise turn it into NULL.
    const bool nullText = value.metaType().id() == QMetaType::QString && value.toString().isNull();
    const QVariant stored = nullText ? QVariant(QString(QLatin1String(""))) : value;
    // Replacing in place keeps the key's position in the output and avoids a second entry for it.
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = stored;
            return;
        }
    }
    m_entries.append({key, stored});
}

bool JsonMap::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// An absent key and a stored null both give an invalid QVariant; contains() tells them apart.
QVariant JsonMap::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

bool JsonMap::remove(const QString &key)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == key) {
            // Removal shifts the later entries, so the loop must not go on; returning is enough
            // because a key occurs once.
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList JsonMap::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        out << entry.first;
    return out;
}

QByteArray JsonMap::toJsonBytes() const
{
    QByteArray out;
    writeMap(out, *this);
    return out;
}

QString JsonMap::toJsonText() const
{
    return QString::fromUtf8(toJsonBytes());
}

// Writes a single value, not only a map. A text comes back with its quotes and escapes, so callers
// that want the bare text must handle strings themselves.
QString JsonMap::valueToJsonText(const QVariant &value)
{
    QByteArray out;
    writeValue(out, value);
    return QString::fromUtf8(out);
}

QJsonValue JsonMap::toJsonValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    // Handled before the switch, and again for list items through the recursion below, because
    // Qt's fromVariant does not know JsonMap.
    if (value.metaType() == QMetaType::fromType<JsonMap>())
        return value.value<JsonMap>().toJsonObject();
    switch (value.metaType().id()) {
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    case QMetaType::Double:
    case QMetaType::Float:
        // Matches writeDouble, so NaN and infinity are null on both paths.
        return std::isfinite(value.toDouble()) ? QJsonValue(value.toDouble()) : QJsonValue(QJsonValue::Null);
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJsonValue(item));
        return array;
    }
    default:
        return QJsonValue::fromVariant(value);
    }
}

// QJsonObject sorts its keys, so the insertion order is lost here; toJsonBytes() keeps it.
QJsonObject JsonMap::toJsonObject() const
{
    QJsonObject out;
    for (const auto &[key, value] : m_entries)
        out.insert(key, toJsonValue(value));
    return out;
}

bool operator==(const JsonMap &a, const JsonMap &b)
{
    // Order counts: the same pairs inserted in another order are unequal. The numeric type does
    // not, since the integer 12 and the double 12.0 are both written as 12.
    return a.toJsonBytes() == b.toJsonBytes();
}
