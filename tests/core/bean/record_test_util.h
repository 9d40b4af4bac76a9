#pragma once

// Helpers shared by the record tests: JSON parsing, the projection of a written map onto a few
// keys, and a trip of a record through its SQLite table.

#include "core/bean/ibean.h"
#include "core/db/base_dao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

#include <functional>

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

// The table access over one table, for records stored and read back in tests.
template <typename T> class RecordTable : public BaseDao<T>
{
public:
    explicit RecordTable(QString table) : m_table(std::move(table)) {}
    QString getTableName() const override { return m_table; }

private:
    QString m_table;
};

// Writes the record into its table (emptied first) through the table access and reads the
// row back through the record's reader.
template <typename T> std::optional<T> throughTable(const QString &table, const T &record, ReadError *error = nullptr)
{
    const RecordTable<T> dao(table);
    DbError dbError;
    dao.deleteAll({}, {}, true, &dbError);
    dao.insert(record, &dbError);
    const QList<T> rows = dao.listAll({}, {}, {}, &dbError);
    if (dbError) {
        if (error)
            error->set(dbError.message());
        return std::nullopt;
    }
    if (rows.size() != 1) {
        if (error)
            error->set(QStringLiteral("%1 rows stored").arg(rows.size()));
        return std::nullopt;
    }
    return rows.first();
}

// JSON text of records nested `levels` deep through the list under `key`, each record (its
// members given by `record`) the only item of its parent's list, and that `layers` times: the
// innermost record of a layer holds the next layer as the JSON text of its list item, which a
// nested reader parses again, so Qt's limit on nesting starts anew in each layer.
inline QByteArray deepNesting(const QByteArray &record, const QByteArray &key, int levels, int layers)
{
    QByteArray inner = '{' + record + '}';
    for (int layer = 0; layer < layers; ++layer) {
        if (layer > 0) {
            const QByteArray list = QJsonDocument(QJsonArray{QString::fromUtf8(inner)}).toJson(QJsonDocument::Compact);
            inner = list.mid(1, list.size() - 2); // the JSON text as a string value
        }
        QByteArray open;
        QByteArray close;
        for (int i = 0; i < levels; ++i) {
            open += '{' + record + ",\"" + key + "\":[";
            close += "]}";
        }
        inner = open + inner + close;
    }
    return inner;
}

// Runs the work on a thread with a stack of `bytes` (1 MB is the main thread's stack on some
// desktops), so a reader that recurses with its input overflows it here too.
inline void onSmallStack(const std::function<void()> &work, uint bytes = 1024 * 1024)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(bytes);
    thread->start();
    thread->wait();
}

} // namespace RecordTest
