#pragma once

// Helpers shared by the record tests: JSON parsing, the projection of a written map onto a few
// keys, and a real trip of a record through its SQLite table.

#include "core/bean/ibean.h"
#include "core/db/db_provider.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace RecordTest {

// Test data writes JSON with single quotes (moc cannot read raw string literals, and escaped
// double quotes are hard to read); the data holds no apostrophes.
inline QString jq(QString json)
{
    return json.replace(u'\'', u'"');
}

inline QJsonObject parseObject(const QString &json)
{
    return QJsonDocument::fromJson(jq(json).toUtf8()).object();
}

inline QJsonValue parseValue(const QString &json)
{
    // Wrapped in a list so scalars and null parse too.
    return QJsonDocument::fromJson(QByteArray("[" + jq(json).toUtf8() + "]")).array().at(0);
}

// The values of the keys of `expectedJson` in a written map, as JSON text with all keys sorted
// (nested ones too), to compare with canonical(expectedJson).
inline QString pick(const JsonMap &written, const QString &expectedJson)
{
    JsonMap out;
    const QJsonObject expected = parseObject(expectedJson);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        out.insert(it.key(), written.contains(it.key()) ? QVariant(JsonMap::toJsonValue(written.value(it.key())))
                                                        : QVariant(QStringLiteral("<absent>")));
    return out.toJsonText();
}

inline QString canonical(const QString &expectedJson)
{
    JsonMap out;
    const QJsonObject expected = parseObject(expectedJson);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        out.insert(it.key(), QVariant(it.value()));
    return out.toJsonText();
}

// A table row as the table access hands it to a reader: integers, doubles, texts and nulls.
inline QJsonObject rowToJson(const QSqlRecord &row)
{
    QJsonObject out;
    for (int i = 0; i < row.count(); ++i) {
        const QVariant v = row.value(i);
        QJsonValue json;
        if (v.isNull())
            json = QJsonValue::Null;
        else if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
            json = v.toLongLong();
        else if (v.metaType().id() == QMetaType::Double)
            json = v.toDouble();
        else
            json = v.toString();
        out.insert(row.fieldName(i), json);
    }
    return out;
}

// Writes the record's table row with bound values into its table (emptied first) and reads
// the row back through the record's reader.
template <typename T> std::optional<T> throughTable(const QString &table, const T &record, ReadError *error = nullptr)
{
    QSqlDatabase db = DBProvider::database();
    QSqlQuery clear(db);
    if (!clear.exec(QStringLiteral("DELETE FROM ") + table))
        qWarning() << clear.lastError().text();
    const JsonMap row = record.toDbJson();
    QStringList columns;
    QStringList marks;
    for (const auto &entry : row) {
        columns << u'"' + entry.first + u'"';
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(u',') +
                   QStringLiteral(") VALUES (") + marks.join(u',') + u')');
    for (const auto &entry : row)
        insert.addBindValue(entry.second);
    if (!insert.exec()) {
        qWarning() << "insert failed:" << insert.lastError().text();
        return std::nullopt;
    }
    QSqlQuery select(db);
    if (!select.exec(QStringLiteral("SELECT * FROM ") + table) || !select.next()) {
        qWarning() << "select failed:" << select.lastError().text();
        return std::nullopt;
    }
    return T::fromJson(rowToJson(select.record()), error);
}

} // namespace RecordTest
