/*
 * Builds and runs the SQL behind table access: listings, counts, single-row writes, bulk saves and
 * transactions. Table and column names are checked before they enter the SQL text, and values are
 * bound to placeholders. Conditioned statements meet in execConditioned, whose open query the
 * callers read row by row or ask for its row count. Bulk saves run inside runInTransaction, so one
 * failed row undoes the whole list. The transaction state is kept per thread and shared by nested
 * calls, of which only the outermost begins and commits.
 */
#include "core/db/base_dao.h"

#include "core/db/db_provider.h"

#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

namespace {

// The transaction that runInTransaction keeps open on this thread's connection, if any (the
// window's thread and the background writer each have theirs).
thread_local int g_transactionDepth = 0;
// Set when the work of a nested call fails, so that the outermost call rolls back even if its own
// work answers true.
thread_local bool g_transactionFailed = false;
// What runs once the transaction has been committed.
thread_local std::vector<std::function<void()>> g_afterCommit;

// Names cannot be bound like values, so this check decides what may enter the SQL text. ASCII
// letters, digits and underscores pass, with no digit first: "name2" is accepted, "2name" and "a
// b" are not.
bool isIdentifier(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// The quotes let a column bear the name of an SQL keyword, such as "order". Nothing inside the
// name is escaped, so it must have passed isIdentifier.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// Logs the message, stores it when the caller gave an error object, and answers false so that a
// caller can refuse in a single return.
bool fail(DbError *error, const QString &message)
{
    qWarning().noquote() << QStringLiteral("======= 数据库错误 ") + message;
    if (error)
        error->set(message);
    return false;
}

// Adds the statement's text to the driver's message. Call it before the query is run again, since
// that replaces its last error.
bool failQuery(DbError *error, const QSqlQuery &query)
{
    return fail(error, query.lastError().text() + QStringLiteral(" [") + query.lastQuery() + u']');
}

// Hands each row of an executed listing to read until it answers false; false also when the
// statement failed.
bool readEach(std::optional<QSqlQuery> &query, const std::function<bool(const QSqlQuery &)> &read, DbError *error)
{
    // No query means that execConditioned refused or failed and has already set the error.
    if (!query)
        return false;
    while (query->next()) {
        if (!read(*query))
            return false;
    }
    // next() answers false both after the last row and on an error; lastError tells the two apart.
    if (query->lastError().isValid())
        return failQuery(error, *query);
    return true;
}

bool openDatabase(QSqlDatabase &db, DbError *error)
{
    db = DBProvider::database();
    if (db.isOpen())
        return true;
    return fail(error, QStringLiteral("the database is not open (%1)").arg(DBProvider::filePath()));
}

// A connection that writes takes the write lock as its transaction begins, waiting for the
// other writer's turn: a transaction that read first and wrote later could not write at all
// once the other connection had committed meanwhile. A reading thread's transaction only reads.
QSqlError beginTransaction(QSqlDatabase &db)
{
    // A plain BEGIN takes no lock until the first statement needs one, which suits a thread that
    // only reads. The second test keeps a background writer that also counts as a reader thread on
    // the locking path below.
    if (DBProvider::isReaderThread() && !DBProvider::isBackgroundWriterThread())
        return db.transaction() ? QSqlError() : db.lastError();
    // QSqlDatabase::transaction() sends a plain BEGIN, so the immediate form is run as a
    // statement. The later commit() and rollback() of the connection end it just the same.
    QSqlQuery begin(db);
    return begin.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QSqlError() : begin.lastError();
}

bool checkIdentifier(const QString &name, DbError *error)
{
    if (isIdentifier(name))
        return true;
    return fail(error, QStringLiteral("refused: \"%1\" is not a column or table name").arg(name));
}

// Stops at the first name refused. An empty list passes, which forEachRow relies on when it
// selects all columns.
bool checkIdentifiers(const QStringList &names, DbError *error)
{
    for (const QString &name : names) {
        if (!checkIdentifier(name, error))
            return false;
    }
    return true;
}

// Checks the condition parts and their arguments and builds the condition text.
bool buildCondition(const QStringList &wheres, const QVariantList &args, bool whereEquals, QString &text,
                    DbError *error)
{
    // With whereEquals a part is a column name, optionally ending in "!": "id" becomes "id=?" and
    // "id!" becomes "id!=?". Without it the parts are SQL text used as it stands, so outside text
    // belongs in the arguments, not in the parts.
    if (whereEquals) {
        for (const QString &part : wheres) {
            const QStringView column = part.endsWith(u'!') ? QStringView(part).chopped(1) : QStringView(part);
            if (!isIdentifier(column))
                return fail(error, QStringLiteral("refused: \"%1\" is not a condition on a column").arg(part));
        }
    }
    text = TableAccess::generateWhereAndSQL(wheres, whereEquals);
    // Every "?" in the text counts, even one inside an SQL string literal, so such a literal has
    // to be passed as an argument. "a LIKE ? OR b LIKE ?" needs two values.
    const qsizetype placeholders = text.count(u'?');
    if (placeholders != args.size())
        return fail(error, QStringLiteral("refused: %1 values for %2 placeholders in \"%3\"")
                               .arg(args.size())
                               .arg(placeholders)
                               .arg(text));
    return true;
}

// A value as the database takes it: null, an integer, a double or a text. Nested values that
// slipped into a table map are written as their JSON text.
QVariant toBindValue(const QVariant &value)
{
    // An invalid QVariant is bound as NULL. In a condition, "column=NULL" matches no row, so null
    // arguments do not find null columns.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        // SQLite has no boolean type, so true and false are stored as 1 and 0.
        return value.toBool() ? 1 : 0;
    case QMetaType::QJsonValue: {
        // A JSON scalar is unwrapped and sent through this function again, so that JSON true also
        // ends as 1 and JSON null as NULL. Objects and arrays become text.
        const QJsonValue json = value.toJsonValue();
        if (!json.isObject() && !json.isArray())
            return toBindValue(json.toVariant());
        return JsonMap::valueToJsonText(value);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return JsonMap::valueToJsonText(value);
    default:
        break;
    }
    // The id of JsonMap is assigned at run time and cannot be a case label, hence the separate
    // test.
    if (value.metaType() == QMetaType::fromType<JsonMap>())
        return JsonMap::valueToJsonText(value);
    return value;
}

// The way back from toBindValue, but by the type the driver reports: JSON text stays a string here
// and is not parsed, and a stored boolean comes back as 1 or 0.
QJsonValue toJsonValue(const QSqlQuery &query, int column)
{
    if (query.isNull(column))
        return QJsonValue::Null;
    const QVariant v = query.value(column);
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Taken as a 64-bit integer rather than a double, which could not hold every whole number
        // above 2^53 exactly.
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QByteArray:
        // JSON has no binary type, so a BLOB is read as UTF-8 text.
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Turns the rows of one result into JSON objects. Every row has the same keys, so each row
// starts as a copy of one object holding them all, and its values are set in the object's own
// key order: no key search and no insertion per value.
class RowReader
{
public:
    // Fixes the column positions, so read must be given rows of this query or of one that returns
    // the same columns in the same order.
    explicit RowReader(const QSqlQuery &query)
    {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            m_names << record.fieldName(i);
            m_template.insert(m_names.last(), QJsonValue::Null);
        }
        // QJsonObject keeps its keys sorted, whereas the result keeps the order of the SELECT. For
        // the columns id, name, code the object runs code, id, name, and m_columns becomes 2, 0,
        // 1.
        for (auto it = m_template.constBegin(); it != m_template.constEnd(); ++it)
            m_columns << int(m_names.indexOf(it.key()));
        // A result with two columns of one name is read column by column.
        m_direct = m_template.size() != m_names.size();
    }

    // Expects the query to stand on a row, and leaves it there.
    QJsonObject read(const QSqlQuery &query) const
    {
        // Where names repeat, the later column overwrites the earlier one under the same key.
        if (m_direct) {
            QJsonObject row;
            for (int i = 0; i < m_names.size(); ++i)
                row.insert(m_names.at(i), toJsonValue(query, i));
            return row;
        }
        QJsonObject row = m_template;
        // The non-const begin() detaches the copy, so the values written below do not reach
        // m_template.
        auto it = row.begin();
        for (const int column : m_columns) {
            it.value() = toJsonValue(query, column);
            ++it;
        }
        return row;
    }

private:
    // In result order, repeated names included.
    QStringList m_names;
    QJsonObject m_template;
    // For each key of m_template, in the object's order, the position of its column in the result.
    QList<int> m_columns;
    bool m_direct = false;
};

// Binds by position, the first value at offset. An UPDATE that sets three columns binds these at 0
// to 2 and its condition values from offset 3.
void bindAll(QSqlQuery &query, const QVariantList &values, int offset = 0)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(offset + i, toBindValue(values.at(i)));
}

// Runs "<head><table>", the condition's parts with their bound values, then the tail; none (the
// error set) when the statement is refused or fails.
std::optional<QSqlQuery> execConditioned(const QString &head, const QString &table, const QStringList &wheres,
                                         const QVariantList &args, bool whereEquals, DbError *error,
                                         const QString &tail = QString())
{
    QString condition;
    QSqlDatabase db;
    // The names and the condition are checked before the connection is fetched, so a refused
    // statement never reaches the database.
    if (!checkIdentifier(table, error) || !buildCondition(wheres, args, whereEquals, condition, error) ||
        !openDatabase(db, error))
        return std::nullopt;
    QString sql = head + table;
    // The condition text begins with its own space, so none follows WHERE. Without a condition the
    // statement covers the whole table.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE") + condition;
    sql += tail;
    QSqlQuery query(db);
    // Has to be set before the query runs. Rows are then not cached, so a long listing can be read
    // without holding all of it, but only from front to back.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        failQuery(error, query);
        return std::nullopt;
    }
    bindAll(query, args);
    if (!query.exec()) {
        failQuery(error, query);
        return std::nullopt;
    }
    // The query has run and stands before its first row; the caller has to call next() before
    // reading a value.
    return query;
}

// Rows per statement of a bulk save of plain values: fewer statements, each with its own
// start, end and undo record, while the values of one stay well below SQLite's limit.
constexpr qsizetype kRowsPerUpsert = 50;

// The name of the i-th value of a bulk statement. A bulk save binds values by name: binding
// by position costs Qt a formatted name per value.
QString placeholder(qsizetype i)
{
    static QStringList names;
    while (names.size() <= i)
        names << QStringLiteral(":p%1").arg(names.size());
    return names.at(i);
}

// "?" for the i-th value, or with named its placeholder name.
QString mark(qsizetype i, bool named)
{
    return named ? placeholder(i) : QStringLiteral("?");
}

// For the columns a and b this gives "a"=?, "b"=? or, when named, "a"=:p0, "b"=:p1. The next free
// placeholder number is therefore the number of columns.
QString setClause(const QStringList &columns, bool named = false)
{
    QString sql;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += quoted(columns.at(i)) + u'=' + mark(i, named);
    }
    return sql;
}

// Placeholders are numbered from 0 in column order, so the values must be bound in the order of
// the columns.
QString insertStatement(const QString &table, const QStringList &columns, bool named = false)
{
    // SQLite does not accept an empty column list, so a row without values takes this form and
    // gets the defaults of the table.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
    QString names;
    QString marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            names += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        names += quoted(columns.at(i));
        marks += mark(i, named);
    }
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") +
           marks + u')';
}

// " ON CONFLICT("<pk>") DO UPDATE SET "a"=excluded."a", ..." for the columns, with the
// condition on the stored row when there is one.
QString upsertClause(const QString &pk, const QStringList &columns, const QString &when)
{
    // "excluded" is SQLite's name for the row that the INSERT tried to store. A stored row that
    // fails the condition is left as it is, and the statement still succeeds.
    QString sql = QStringLiteral(" ON CONFLICT(") + quoted(pk) + QStringLiteral(") DO UPDATE SET ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += quoted(columns.at(i)) + QStringLiteral("=excluded.") + quoted(columns.at(i));
    }
    // Unqualified columns of this clause name the stored row.
    if (!when.isEmpty())
        sql += QStringLiteral(" WHERE ") + when;
    return sql;
}

// The values in the map's iteration order, which has to be that of keys(), as the statement's
// columns come from there.
QVariantList valuesOf(const JsonMap &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const auto &[column, value] : values) {
        Q_UNUSED(column)
        out << value;
    }
    return out;
}

// Prepared statements of one bulk save by the columns they write. The rows of a list nearly
// always write the same columns, so the statement of the previous row is tried first.
class StatementCache
{
public:
    // The build function receives checked column names and returns the SQL text. It is called when
    // a set of columns has no statement yet, not for each row.
    StatementCache(const QSqlDatabase &db, std::function<QString(const QStringList &)> build)
        : m_db(db), m_build(std::move(build))
    {}

    // The returned statement still holds the values of the previous row, so the caller must bind
    // all its placeholders again. Null means that the error has been set.
    QSqlQuery *get(const JsonMap &values, DbError *error)
    {
        if (m_last && sameColumns(values))
            return m_last;
        const QStringList columns = values.keys();
        const QString key = columns.join(u',');
        auto it = m_queries.find(key);
        if (it == m_queries.end()) {
            // The names go into the SQL text that build makes, so they are checked before it is
            // called.
            if (!checkIdentifiers(columns, error))
                return nullptr;
            QSqlQuery query(m_db);
            if (!query.prepare(m_build(columns))) {
                failQuery(error, query);
                return nullptr;
            }
            it = m_queries.insert(key, query);
        }
        m_lastColumns = columns;
        // An insert into m_queries may move its entries and leave older pointers dangling. m_last
        // is therefore set again after each insert, and a caller should use the pointer before it
        // calls get again.
        m_last = &it.value();
        return m_last;
    }

private:
    // Compares name by name in order, which spares the usual row the key list and the joined text.
    bool sameColumns(const JsonMap &values) const
    {
        if (values.size() != m_lastColumns.size())
            return false;
        qsizetype i = 0;
        for (const auto &[column, value] : values) {
            Q_UNUSED(value)
            if (column != m_lastColumns.at(i++))
                return false;
        }
        return true;
    }

    QSqlDatabase m_db;
    std::function<QString(const QStringList &)> m_build;
    QHash<QString, QSqlQuery> m_queries;
    // The columns of m_last, in the order in which its placeholders are numbered.
    QStringList m_lastColumns;
    QSqlQuery *m_last = nullptr;
};

// Whether the column alone is the table's declared primary key (an upsert needs the constraint).
bool isPrimaryKey(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + u')'))
        return false;
    int keyColumns = 0;
    bool isKey = false;
    while (query.next()) {
        // In table_info, column 1 is the name and column 5 the position within the primary key, 0
        // for a column outside it.
        if (query.value(5).toInt() > 0) {
            ++keyColumns;
            isKey = isKey || query.value(1).toString() == column;
        }
    }
    // ON CONFLICT needs a constraint on exactly the named column. With a key over a and b,
    // keyColumns is 2 and neither column qualifies alone.
    return isKey && keyColumns == 1;
}

} // namespace

// The name is not quoted here; forEachRow checks it before the text is built.
QString OrderByCol::toString() const
{
    return name + (asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

// Leaves the values as given. saveRows calls this only when hasBeforeUpdate() answers true, so an
// override needs both.
void TableAccess::beforeUpdate(const QJsonObject &storedRow, JsonMap &values) const
{
    Q_UNUSED(storedRow)
    Q_UNUSED(values)
}

// The parts a and b! give " a=? AND b!=? ", with a space at both ends, so that WHERE can stand
// before it and a tail after it.
QString TableAccess::generateWhereAndSQL(const QStringList &wheres, bool whereEquals)
{
    if (wheres.isEmpty())
        return QString();
    QString sql;
    for (qsizetype i = 0; i < wheres.size(); ++i) {
        sql += i == 0 ? QStringLiteral(" ") : QStringLiteral("AND ");
        // Parts are joined without brackets. AND binds tighter than OR, so a part containing OR
        // needs its own brackets when it is not the only one.
        sql += wheres.at(i);
        sql += whereEquals ? QStringLiteral("=? ") : QStringLiteral(" ");
    }
    return sql;
}

// Two columns give " name ASC, id DESC". The leading space separates it from ORDER BY.
QString TableAccess::_buildOrderSQL(const QList<OrderByCol> &orderCols)
{
    if (orderCols.isEmpty())
        return QString();
    QString sql;
    for (qsizetype i = 0; i < orderCols.size(); ++i) {
        sql += u' ' + orderCols.at(i).toString();
        if (i + 1 < orderCols.size())
            sql += u',';
    }
    return sql;
}

// The work answers whether it succeeded. When it answers false it should have set the error
// itself: only a failure to open, begin or commit is reported from here.
bool TableAccess::runInTransaction(const std::function<bool()> &work, DbError *error)
{
    // A nested call joins the open transaction. Its failure is remembered, so a caller that
    // ignores the answer cannot commit half of the work.
    if (g_transactionDepth > 0) {
        const bool ok = work();
        if (!ok)
            g_transactionFailed = true;
        return ok;
    }
    QSqlDatabase db;
    if (!openDatabase(db, error))
        return false;
    if (const QSqlError failed = beginTransaction(db); failed.isValid())
        return fail(error, QStringLiteral("cannot begin a transaction: ") + failed.text());
    // Nested calls do not count up, so the depth is 0 or 1.
    g_transactionDepth = 1;
    g_transactionFailed = false;
    g_afterCommit.clear();
    // The work has to run before the flag is read, since nested calls set it meanwhile.
    const bool ok = work() && !g_transactionFailed;
    // The state is reset before the commit, so that the actions run later find no open transaction
    // and can begin their own.
    g_transactionDepth = 0;
    g_transactionFailed = false;
    std::vector<std::function<void()>> afterCommit;
    // Moved to a local list because a transaction begun by one of the actions clears
    // g_afterCommit. After a rollback the list is dropped without being run.
    afterCommit.swap(g_afterCommit);
    if (ok) {
        if (db.commit()) {
            // The actions may start transactions of their own.
            for (const auto &action : afterCommit)
                action();
            return true;
        }
        fail(error, QStringLiteral("cannot commit: ") + db.lastError().text());
    }
    // Reached when the work failed and also when the commit did; in both cases the transaction may
    // still be open and must be ended.
    if (!db.rollback())
        qWarning().noquote() << QStringLiteral("======= 回滚失败 ") + db.lastError().text();
    else
        qWarning().noquote() << QStringLiteral("======= 事务已回滚");
    return false;
}

// For effects that must not happen if the changes are undone. Inside a transaction the action
// waits for the outermost commit, and a rollback discards it; outside one it runs at once.
void TableAccess::runAfterCommit(std::function<void()> action)
{
    // Calling an empty std::function would throw.
    if (!action)
        return;
    if (g_transactionDepth > 0)
        g_afterCommit.push_back(std::move(action));
    else
        action();
}

bool TableAccess::isInTransaction()
{
    // The depth is kept per thread, so a transaction open on another thread does not count.
    return g_transactionDepth > 0;
}

// An empty list means that nothing matched; no list at all means that the listing failed.
std::optional<QList<QJsonObject>> TableAccess::queryRows(const QStringList &wheres, const QVariantList &whereArgs,
                                                         const ListOptions &options, DbError *error) const
{
    std::optional<RowReader> reader;
    QList<QJsonObject> rows;
    const bool ok = forEachRow(
        {}, wheres, whereArgs, options,
        [&](const QSqlQuery &query) {
            // The reader is built on the first row and reused, so the column names are worked out
            // once per listing.
            if (!reader)
                reader.emplace(query);
            rows.append(reader->read(query));
            return true;
        },
        error);
    if (!ok)
        return std::nullopt;
    return rows;
}

bool TableAccess::forEachRow(const QStringList &columns, const QStringList &wheres, const QVariantList &whereArgs,
                             const ListOptions &options, const std::function<bool(const QSqlQuery &)> &read,
                             DbError *error) const
{
    const QString table = getTableName();
    // Column and sort names go into the SQL text, so both are checked before any of it is built.
    if (!checkIdentifiers(columns, error))
        return false;
    for (const OrderByCol &col : options.orderCols) {
        if (!checkIdentifier(col.name, error))
            return false;
    }

    const QString order = _buildOrderSQL(options.orderCols);
    qDebug().noquote() << QStringLiteral("====listAll  ") + table << wheres << whereArgs << order;

    QString head = QStringLiteral("SELECT ");
    if (columns.isEmpty()) {
        head += u'*';
    } else {
        for (qsizetype i = 0; i < columns.size(); ++i)
            head += (i == 0 ? QString() : QStringLiteral(", ")) + quoted(columns.at(i));
    }
    head += QStringLiteral(" FROM ");
    QString tail;
    if (!order.isEmpty())
        tail += QStringLiteral(" ORDER BY") + order;
    // A negative limit means no limit, while 0 is passed on and returns no rows.
    if (options.limit >= 0)
        tail += QStringLiteral(" LIMIT ") + QString::number(options.limit);

    std::optional<QSqlQuery> query = execConditioned(head, table, wheres, whereArgs, options.whereEquals, error, tail);
    // Also false when read stops the listing early. No error is set in that case, which is how a
    // caller can tell it from a failure.
    return readEach(query, read, error);
}

bool TableAccess::forEachSelected(const QString &expressions, const QStringList &wheres, const QVariantList &whereArgs,
                                  const QString &tail, const std::function<bool(const QSqlQuery &)> &read,
                                  DbError *error) const
{
    // The expressions and the tail enter the SQL unchecked and must be written by the caller, not
    // taken from input. They may hold no "?", since only the placeholders of the condition are
    // counted and bound.
    std::optional<QSqlQuery> query = execConditioned(QStringLiteral("SELECT ") + expressions + QStringLiteral(" FROM "),
                                                     getTableName(), wheres, whereArgs, false, error, tail);
    return readEach(query, read, error);
}

std::optional<QJsonObject> TableAccess::findItemById(const QVariant &key, DbError *error) const
{
    // A null key cannot match, so no query is run and no error is set.
    if (!key.isValid() || key.isNull())
        return std::nullopt;
    ListOptions options;
    options.limit = 1;
    const auto rows = queryRows({getPKName()}, {key}, options, error);
    // A failed query and a missing row both give no result; only the error tells them apart.
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first();
}

bool TableAccess::exist(const QVariant &key, DbError *error) const
{
    if (!key.isValid() || key.isNull())
        return false;
    // A failed count is 0, so a failure also reads as "does not exist" unless the caller looks at
    // the error.
    return count({getPKName()}, {key}, true, error) > 0;
}

int TableAccess::count(const QStringList &wheres, const QVariantList &whereArgs, bool whereEquals, DbError *error) const
{
    std::optional<QSqlQuery> query =
        execConditioned(QStringLiteral("SELECT count(*) FROM "), getTableName(), wheres, whereArgs, whereEquals, error);
    if (!query)
        return 0;
    // count(*) returns one row even for an empty table, so a missing row is an error.
    if (!query->next()) {
        failQuery(error, *query);
        return 0;
    }
    return query->value(0).toInt();
}

// Columns left out of the values get the table's defaults. A row whose key is already stored makes
// the insert fail; it is not overwritten.
bool TableAccess::insertRow(const JsonMap &values, DbError *error) const
{
    const QString table = getTableName();
    const QStringList columns = values.keys();
    QSqlDatabase db;
    if (!checkIdentifier(table, error) || !checkIdentifiers(columns, error) || !openDatabase(db, error))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(insertStatement(table, columns)))
        return failQuery(error, query);
    bindAll(query, valuesOf(values));
    if (!query.exec())
        return failQuery(error, query);
    return true;
}

// True when a row has the key, even if the new values equal the stored ones, since SQLite counts
// matched rows. Empty values answer false without setting an error.
bool TableAccess::updateFields(const QVariant &key, const JsonMap &values, DbError *error) const
{
    if (!key.isValid() || key.isNull() || values.isEmpty())
        return false;
    return updateFieldsBy({getPKName()}, {key}, values, error) > 0;
}

int TableAccess::updateFieldsBy(const QStringList &wheres, const QVariantList &whereArgs, const JsonMap &values,
                                DbError *error) const
{
    const QString table = getTableName();
    const QStringList columns = values.keys();
    QString condition;
    QSqlDatabase db;
    // An UPDATE needs at least one column to set, so without values there is nothing to run.
    if (values.isEmpty())
        return 0;
    if (!checkIdentifier(table, error) || !checkIdentifiers(columns, error) ||
        !buildCondition(wheres, whereArgs, true, condition, error) || !openDatabase(db, error))
        return 0;
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + setClause(columns);
    // With no condition parts the update reaches every row of the table.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE") + condition;
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        failQuery(error, query);
        return 0;
    }
    bindAll(query, valuesOf(values));
    // The condition's placeholders come after those of SET, so they start at the number of values.
    bindAll(query, whereArgs, int(values.size()));
    if (!query.exec()) {
        failQuery(error, query);
        return 0;
    }
    return query.numRowsAffected();
}

// False when no row has the key as well as on a failure; only the latter sets the error.
bool TableAccess::deleteById(const QVariant &key, DbError *error) const
{
    if (!key.isValid() || key.isNull())
        return false;
    return deleteAll({getPKName()}, {key}, true, error) > 0;
}

// Without condition parts this empties the table. The result is the number of rows deleted, and 0
// also stands for a failure.
int TableAccess::deleteAll(const QStringList &wheres, const QVariantList &whereArgs, bool whereEquals,
                           DbError *error) const
{
    std::optional<QSqlQuery> query =
        execConditioned(QStringLiteral("DELETE FROM "), getTableName(), wheres, whereArgs, whereEquals, error);
    return query ? query->numRowsAffected() : 0;
}

// Chooses a way for each row: an insert without a key, one upsert where the table allows it, an
// update followed if needed by an insert, or, with hasBeforeUpdate(), a read of the stored row
// whose result shapes the update. The rows share one transaction, so the first failure undoes them
// all.
bool TableAccess::saveRows(qsizetype count, const std::function<Row(qsizetype)> &rowAt, DbError *error) const
{
    const QString table = getTableName();
    const QString pk = getPKName();
    qDebug().noquote() << QStringLiteral("saveAll 数量 %1 %2").arg(count).arg(table);
    if (count == 0)
        return true;
    QSqlDatabase db;
    if (!checkIdentifier(table, error) || !checkIdentifier(pk, error) || !openDatabase(db, error))
        return false;
    const bool readStored = hasBeforeUpdate();
    const QString overwriteWhen = overwriteStoredRowWhen();
    // The path that reads stored rows writes plain updates, which do not carry the condition, so
    // the two cannot be combined.
    if (readStored && !overwriteWhen.isEmpty())
        return fail(error, QStringLiteral("refused: %1 cannot both read and keep stored rows").arg(table));

    return runInTransaction(
        [&] {
            StatementCache inserts(db,
                                   [&](const QStringList &columns) { return insertStatement(table, columns, true); });
            StatementCache updates(db, [&](const QStringList &columns) -> QString {
                // The key takes the placeholder after those of SET: with two columns these are :p0
                // and :p1, and the key is :p2.
                return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + setClause(columns, true) +
                       QStringLiteral(" WHERE ") + quoted(pk) + u'=' + placeholder(columns.size());
            });
            StatementCache upserts(db, [&](const QStringList &columns) -> QString {
                return insertStatement(table, columns, true) + upsertClause(pk, columns, overwriteWhen);
            });
            // An upsert never shows the stored row, so it is ruled out when beforeUpdate has to
            // see it.
            const bool upsert = !readStored && isPrimaryKey(db, table, pk);
            QSqlQuery find(db);
            find.setForwardOnly(true);
            std::optional<RowReader> storedReader;
            if (readStored && !find.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") +
                                            quoted(pk) + QStringLiteral("=? LIMIT 1")))
                return failQuery(error, find);

            // Runs the insert, or with a key the update, of one row: the number of rows
            // changed, or -1 on an error.
            auto write = [&](StatementCache &cache, const JsonMap &values, const QVariant &key) -> int {
                QSqlQuery *query = cache.get(values, error);
                if (!query)
                    return -1;
                // Counts through the map in the order in which the cache numbered the columns.
                // After the loop it is the number of values, which is the key's placeholder in an
                // update.
                qsizetype i = 0;
                for (const auto &[column, value] : values) {
                    Q_UNUSED(column)
                    query->bindValue(placeholder(i++), toBindValue(value));
                }
                // Inserts and upserts pass an invalid key because their statements have no
                // placeholder for it.
                if (key.isValid())
                    query->bindValue(placeholder(i), toBindValue(key));
                if (!query->exec()) {
                    failQuery(error, *query);
                    return -1;
                }
                return query->numRowsAffected();
            };

            for (qsizetype i = 0; i < count; ++i) {
                const auto [key, values] = rowAt(i);
                // Without a key there is no stored row to look for, so the row is inserted.
                if (key.isNull()) {
                    if (write(inserts, values, QVariant()) < 0)
                        return false;
                    continue;
                }
                if (!readStored) {
                    // One upsert where the table has the key as its primary key and the row
                    // carries it; otherwise the stored row is updated, or without one inserted.
                    if (upsert && values.value(pk) == key) {
                        if (write(upserts, values, QVariant()) < 0)
                            return false;
                        continue;
                    }
                    // The update below has no place for the condition and would overwrite rows
                    // that it is meant to keep, so the save is refused.
                    if (!overwriteWhen.isEmpty())
                        return fail(error, QStringLiteral("refused: %1 keeps stored rows by a condition, which needs "
                                                          "its primary key \"%2\" in every row")
                                               .arg(table, pk));
                    // SQLite counts a matched row as changed even when its values stay the same,
                    // so 0 means that no row has the key and an insert follows.
                    const int changed = values.isEmpty() ? 0 : write(updates, values, key);
                    if (changed < 0 || (changed == 0 && write(inserts, values, QVariant()) < 0))
                        return false;
                    continue;
                }
                find.bindValue(0, toBindValue(key));
                if (!find.exec())
                    return failQuery(error, find);
                if (!find.next()) {
                    // Ends the lookup before the table is written, and leaves the statement ready
                    // for the next key.
                    find.finish();
                    if (write(inserts, values, QVariant()) < 0)
                        return false;
                    continue;
                }
                // Each lookup runs the same SELECT, so the reader made for the first stored row
                // serves the later ones.
                if (!storedReader)
                    storedReader.emplace(find);
                // The row has to be copied out before finish(), which discards it.
                const QJsonObject stored = storedReader->read(find);
                find.finish();
                // beforeUpdate may change or remove values, so it works on a copy. If it removes
                // them all, the stored row stays untouched.
                JsonMap merged = values;
                beforeUpdate(stored, merged);
                if (!merged.isEmpty() && write(updates, merged, key) < 0)
                    return false;
            }
            return true;
        },
        error);
}

// Takes each row as a list of values in the order of columns, which spares building a map per row.
// Where one upsert statement can serve, up to kRowsPerUpsert rows are stored at a time; otherwise
// the rows go through saveRows.
bool TableAccess::saveRowValues(const QStringList &columns, qsizetype count,
                                const std::function<QVariantList(qsizetype)> &valuesAt, DbError *error) const
{
    const QString table = getTableName();
    const QString pk = getPKName();
    if (count == 0)
        return true;
    QSqlDatabase db;
    if (!checkIdentifier(table, error) || !checkIdentifier(pk, error) || !checkIdentifiers(columns, error) ||
        !openDatabase(db, error))
        return false;
    const qsizetype keyColumn = columns.indexOf(pk);
    // A shared upsert needs the key among the columns, a primary key to conflict on, and no need
    // to see stored rows.
    if (keyColumn < 0 || hasBeforeUpdate() || !isPrimaryKey(db, table, pk)) {
        return saveRows(
            count,
            [&](qsizetype i) {
                const QVariantList values = valuesAt(i);
                JsonMap map;
                for (qsizetype c = 0; c < columns.size() && c < values.size(); ++c)
                    map.insert(columns.at(c), values.at(c));
                // Without a key column the key is null and saveRows inserts the row. The same
                // happens when the list is too short to reach the key.
                return Row{keyColumn < 0 ? QVariant() : values.value(keyColumn), map};
            },
            error);
    }
    qDebug().noquote() << QStringLiteral("saveAll 数量 %1 %2").arg(count).arg(table);

    // Upserts of several rows each (the last one takes what remains): a row without a key is
    // inserted with a new one, a stored row is overwritten where it meets the condition. The
    // rows of one statement are stored one after the other as separate statements would store
    // them (a later row of the same key meets the row an earlier one wrote), and a failure
    // fails the whole save anyway. Values are bound by name: Qt makes up a name for each value
    // bound by position.
    const qsizetype perStatement = std::min(kRowsPerUpsert, count);
    const QString when = overwriteStoredRowWhen();
    QStringList names;
    names.reserve(perStatement * columns.size());
    for (qsizetype i = 0; i < perStatement * columns.size(); ++i)
        names << placeholder(i);
    // insertStatement writes the first group of placeholders, and the loop adds one for each
    // further row. With three columns the second row takes :p3 to :p5.
    auto upsertOf = [&](qsizetype rows) -> QString {
        QString sql = insertStatement(table, columns, true);
        for (qsizetype r = 1; r < rows; ++r) {
            sql += QStringLiteral(", (");
            for (qsizetype c = 0; c < columns.size(); ++c)
                sql += (c == 0 ? QString() : QStringLiteral(", ")) + names.at(r * columns.size() + c);
            sql += u')';
        }
        return sql + upsertClause(pk, columns, when);
    };
    return runInTransaction(
        [&] {
            // The full-size statement is prepared once and run again with new values; the other is
            // prepared only when a shorter last batch remains.
            QSqlQuery full(db);
            QSqlQuery rest(db);
            if (!full.prepare(upsertOf(perStatement)))
                return failQuery(error, full);
            for (qsizetype first = 0; first < count; first += perStatement) {
                const qsizetype rows = std::min(perStatement, count - first);
                QSqlQuery &query = rows == perStatement ? full : rest;
                if (rows != perStatement && !query.prepare(upsertOf(rows)))
                    return failQuery(error, query);
                for (qsizetype r = 0; r < rows; ++r) {
                    const QVariantList values = valuesAt(first + r);
                    // A shorter list would leave placeholders without a value of this row, and a
                    // longer one would run into those of the next row.
                    if (values.size() != columns.size())
                        return fail(error, QStringLiteral("refused: a row of %1 values for the %2 columns of %3")
                                               .arg(values.size())
                                               .arg(columns.size())
                                               .arg(table));
                    // With three columns, the row at index 2 starts at placeholder 6.
                    const qsizetype offset = r * columns.size();
                    for (qsizetype c = 0; c < values.size(); ++c)
                        query.bindValue(names.at(offset + c), toBindValue(values.at(c)));
                }
                if (!query.exec())
                    return failQuery(error, query);
            }
            return true;
        },
        error);
}
