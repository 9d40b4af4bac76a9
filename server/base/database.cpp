/*
 * Runs SQL over one connection to SQLite or PostgreSQL and keeps its transaction state, its
 * prepared statements and a count of changes. After open(), which can also bring the schema up to
 * date, work runs between begin() and commit() or rollback(). The reading and inserting helpers go
 * through exec(), whose returned query belongs to this object and is good only until the next
 * statement. An optional mutex, the gate, is held by a writing transaction until it ends. A
 * failing statement is logged and thrown as ApiError.
 */
#include "base/database.h"

#include "base/api_reply.h"
#include "base/schema.h"
#include "core/utils/private_files.h"

#include <QAtomicInt>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace {
// Qt keeps connections in a table by name for the whole process, and adding a name again replaces
// the older connection. Only uniqueness matters, so a relaxed counter is enough.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("pennora_server_%1").arg(counter.fetchAndAddRelaxed(1));
}

QJsonValue jsonOf(const QVariant &value)
{
    // Tested before the type, because a null variant still has a type and would otherwise turn
    // into 0 or an empty text.
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    case QMetaType::Bool:
        // SQLite has no boolean type and stores 1 or 0; a PostgreSQL boolean takes the same form
        // in JSON.
        return QJsonValue(value.toBool() ? 1 : 0);
    default:
        return QJsonValue(value.toString());
    }
}
} // namespace

Database::Database(QMutex *writeGate) : m_name(nextConnectionName()), m_gate(writeGate)
{}

Database::~Database()
{
    close();
}

bool Database::open(const StoreTarget &target, QString *error, Open how)
{
    m_dialect = &SqlDialect::of(target.isPostgres() ? SqlDialect::Kind::PostgreSQL : SqlDialect::Kind::SQLite);
    if (!QSqlDatabase::isDriverAvailable(m_dialect->driver())) {
        *error = QStringLiteral("the SQL driver %1 is not installed (Debian package %2)")
                     .arg(m_dialect->driver(), m_dialect->driverPackage());
        return false;
    }
    m_db = QSqlDatabase::addDatabase(m_dialect->driver(), m_name);
    if (target.isPostgres()) {
        m_db.setHostName(target.host);
        m_db.setPort(target.port);
        m_db.setUserName(target.user);
        m_db.setPassword(target.password);
        m_db.setDatabaseName(target.dbname);
        m_db.setConnectOptions(target.connectOptions);
    } else {
        // Password hashes, sessions and everyone's bills: only this user reads them. SQLite gives
        // its journal files the mode of the database.
        PrivateFiles::ensureFile(target.file);
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            PrivateFiles::tightenFile(target.file + QLatin1String(suffix));
        m_db.setDatabaseName(target.file);
    }
    if (!m_db.open()) {
        // The driver's text names the server and the user, never the password.
        *error = m_db.lastError().text();
        return false;
    }
    try {
        for (const QString &statement : m_dialect->connectionSetup())
            exec(statement);
    } catch (const ApiError &) {
        *error = QStringLiteral("the database could not be set up");
        return false;
    }
    return how == Open::AsItIs || upgrade(error);
}

void Database::close()
{
    if (!m_db.isValid())
        return;
    // The order matters: the queries go before the connection they use, and the m_db handle is
    // emptied before removeDatabase(), which expects that nothing refers to the connection any
    // more.
    rollback();
    dropPrepared();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Each step runs in a transaction of its own. With three steps and a stored version of 1, step 0
// is skipped because 1 > 0, and steps 1 and 2 run and store 2 and 3. When a step fails, the
// finished ones stay and the next upgrade goes on from there.
bool Database::upgrade(QString *error)
{
    const QStringList steps = Schema::steps();
    int version = 0;
    try {
        for (const QString &statement : m_dialect->prepareVersion())
            exec(statement);
        for (int step = 0; step < steps.size(); ++step) {
            begin();
            try {
                // Read inside the transaction: another process may have taken the step meanwhile.
                version = value(m_dialect->readVersion()).toInt();
                if (version > steps.size()) {
                    rollback();
                    *error = QStringLiteral("the database was written by a newer server (schema %1)").arg(version);
                    return false;
                }
                if (version > step) {
                    commit();
                    continue;
                }
                // The split knows nothing of SQL, so a step's text must not hold a semicolon
                // inside a literal or a trigger body.
                for (const QString &statement : steps.at(step).split(u';', Qt::SkipEmptyParts)) {
                    if (!statement.trimmed().isEmpty())
                        exec(m_dialect->schemaStatement(statement));
                }
                // Stored in the step's own transaction: the schema change and its version number
                // both stay or both go.
                exec(m_dialect->writeVersion(step + 1));
                commit();
            } catch (const ApiError &) {
                rollback();
                throw;
            }
        }
    } catch (const ApiError &) {
        *error = QStringLiteral("the schema could not be brought up to date from version %1").arg(version);
        return false;
    }
    return true;
}

// Looks only at the first word. The answer decides whether exec() demands a writing transaction,
// takes a pending lock and counts changes, so a changing statement must begin with one of these
// words.
bool Database::writes(const QString &sql)
{
    static const QRegularExpression changing(
        QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|REPLACE|UPSERT|CREATE|DROP|ALTER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return changing.match(sql).hasMatch();
}

// A read that was not stepped to its end keeps its cursor open, and on SQLite its read lock too.
// finish() frees both but leaves a prepared statement ready for reuse.
void Database::finishLast()
{
    if (m_last) {
        m_last->finish();
        m_last = nullptr;
    }
}

void Database::dropPrepared()
{
    // m_last may point into the cache or at m_plain, so it is cleared before they are destroyed.
    m_last = nullptr;
    m_prepared.clear();
    m_plain.reset();
}

// Caches statements by their exact text. Every use takes the next number from m_uses, and when the
// cache is full the entry with the lowest number makes room.
QSqlQuery &Database::prepared(const QString &sql)
{
    const auto found = m_prepared.find(sql);
    if (found != m_prepared.end()) {
        found->second.lastUse = ++m_uses;
        return *found->second.query;
    }
    if (m_prepared.size() >= std::size_t(kMaxPrepared)) {
        auto oldest = m_prepared.begin();
        for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        // The evicted query may be the last one run; finishLast() would then follow a dangling
        // pointer.
        if (m_last == oldest->second.query.get())
            m_last = nullptr;
        m_prepared.erase(oldest);
    }
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    // Sums of whole numbers are exact numbers on PostgreSQL: read as numbers, not texts.
    query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query->prepare(sql)) {
        qWarning().noquote() << "database: statement not prepared:" << sql << "-" << query->lastError().text();
        throw ApiError::internal();
    }
    // Taken before the pointer is moved into the map. The query itself stays where it is on the
    // heap, so the reference remains valid until the entry is evicted or dropped.
    QSqlQuery &out = *query;
    m_prepared.emplace(sql, Prepared{std::move(query), ++m_uses});
    return out;
}

QSqlQuery &Database::exec(const QString &sql, const QVariantList &values)
{
    if (m_inTransaction && writes(sql)) {
        // Thrown before the statement reaches the database. The transaction stays open, and ending
        // it is up to the caller.
        if (m_mode == Mode::Read) {
            qDebug().noquote() << "database: a call that reads must write:" << sql.left(80);
            throw NeedsWrite{};
        }
        // Whatever a writer changes, it changes under the lock.
        if (m_lockPending)
            lockWrites();
    }
    // Ends the query an earlier call returned, so its values must be read out before another
    // statement runs.
    finishLast();
    ++m_statements;
    // A statement without values runs as it is: PostgreSQL prepares only reads and changes of
    // rows, not transactions, settings or the schema.
    if (values.isEmpty()) {
        if (!m_plain) {
            m_plain = std::make_unique<QSqlQuery>(m_db);
            m_plain->setForwardOnly(true);
            m_plain->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        }
        QSqlQuery &query = *m_plain;
        if (!query.exec(sql)) {
            qWarning().noquote() << "database: statement failed:" << sql << "-" << query.lastError().text();
            throw ApiError::internal();
        }
        // The driver reports -1 when it does not know the number of rows; the clamp keeps that
        // from lowering the count.
        if (writes(sql))
            m_changes += qMax(0, query.numRowsAffected());
        m_last = &query;
        return query;
    }
    QSqlQuery &query = prepared(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), m_dialect->bindable(values.at(i)));
    if (!query.exec()) {
        qWarning().noquote() << "database: statement failed:" << sql << "-" << query.lastError().text();
        throw ApiError::internal();
    }
    if (writes(sql))
        m_changes += qMax(0, query.numRowsAffected());
    m_last = &query;
    return query;
}

void Database::insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                          const QString &tail)
{
    if (rows.isEmpty())
        return;
    // Both stores take some tens of thousands of values in one statement; a few thousand make
    // one round trip worth it.
    constexpr qsizetype kValuesPerStatement = 4000;
    // With 7 columns a statement takes 571 rows (3997 values), so 1200 rows go out as 571, 571 and
    // 58. The lower bound of 1 keeps the loop advancing for very wide tables. The column list must
    // not be empty, as it is the divisor.
    const qsizetype perStatement = qMax<qsizetype>(1, kValuesPerStatement / columns.size());
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u", "));
    const QString tuple = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    // Each batch is a statement of its own, so all rows stay or go together only inside the
    // caller's transaction.
    for (qsizetype first = 0; first < rows.size(); first += perStatement) {
        const qsizetype count = qMin(perStatement, rows.size() - first);
        QVariantList values;
        values.reserve(count * columns.size());
        for (qsizetype i = first; i < first + count; ++i) {
            if (rows.at(i).size() != columns.size()) {
                qWarning().noquote() << "database: a row of" << table << "does not fit its columns";
                throw ApiError::internal();
            }
            values += rows.at(i);
        }
        exec(head + QStringList(count, tuple).join(u',') + tail, values);
    }
}
QVariant Database::value(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = exec(sql, values);
    // No row and a NULL in the first column both give a null variant; exists() tells whether there
    // is a row.
    return query.next() ? query.value(0) : QVariant();
}

bool Database::exists(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = exec(sql, values);
    return query.next();
}

QList<QJsonObject> Database::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = exec(sql, values);
    QList<QJsonObject> out;
    // The columns' names once for all rows: a record is made anew at every call.
    QStringList names;
    while (query.next()) {
        if (names.isEmpty()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                names.append(record.fieldName(i));
        }
        QJsonObject row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), jsonOf(query.value(i)));
        out.append(row);
    }
    return out;
}

std::optional<QJsonObject> Database::row(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    return rowObject(query);
}

qint64 Database::insertId(const QString &sql, const QVariantList &values)
{
    // The text is extended at its end, so it must come without a RETURNING clause or a closing
    // semicolon.
    QSqlQuery &query = exec(sql + QStringLiteral(" RETURNING id"), values);
    if (!query.next()) {
        qWarning().noquote() << "database: no id came back:" << sql;
        throw ApiError::internal();
    }
    // exec() may already have counted this insert, so the count can exceed the rows changed.
    // ApiCall only tests whether it moved, and this line makes sure that it does.
    ++m_changes;
    return query.value(0).toLongLong();
}

void Database::begin(Mode mode, Lock lock)
{
    if (m_inTransaction) {
        qWarning().noquote() << "database: a transaction was begun inside another";
        throw ApiError::internal();
    }
    finishLast();
    // A writer on PostgreSQL may read before it takes the lock (lockWrites); on SQLite a
    // transaction that read cannot always turn into a writer, so it takes the lock at once.
    const bool deferred = mode == Mode::Write && lock == Lock::Later && m_dialect->isPostgres();
    // The gate is taken before the database is asked to begin, so writers sharing it queue here.
    // Readers never take it, and a deferred writer takes it in lockWrites().
    const bool gated = m_gate && mode == Mode::Write && !deferred;
    if (gated)
        m_gate->lock();
    m_holdsGate = gated;
    try {
        // A PostgreSQL server that restarted (or ended the session) since the last call left
        // this connection closed: the call goes on with a new one.
        const QString statement = mode == Mode::Read ? m_dialect->beginRead()
                                  : deferred         ? m_dialect->beginUnlocked()
                                                     : m_dialect->beginWrite();
        // Only PostgreSQL gets a second try. It is possible here because nothing of the
        // transaction has run yet; a connection lost later fails the call.
        if (!beginStatement(statement) && !(m_dialect->isPostgres() && reconnect() && beginStatement(statement)))
            throw ApiError::internal();
    } catch (const ApiError &) {
        // rollback() does nothing while m_inTransaction is false, so the gate must be released
        // here or it would stay locked.
        releaseGate();
        throw;
    }
    m_mode = mode;
    m_lockPending = deferred;
    m_inTransaction = true;
}

// Does nothing unless a lock is pending, so repeated calls are harmless. Another writer may have
// committed between an earlier read and this lock, so a value the change depends on should be read
// after it.
void Database::lockWrites()
{
    if (!m_inTransaction || !m_lockPending)
        return;
    finishLast();
    if (m_gate)
        m_gate->lock();
    // Both flags are set before the lock statement runs: if that fails, the caller's rollback()
    // still releases the gate.
    m_holdsGate = m_gate != nullptr;
    m_lockPending = false;
    QSqlQuery query(m_db);
    const QString statement = m_dialect->writeLock();
    if (!query.exec(statement)) {
        qWarning().noquote() << "database: statement failed:" << statement << "-" << query.lastError().text();
        throw ApiError::internal();
    }
}

bool Database::beginStatement(const QString &statement)
{
    QSqlQuery query(m_db);
    if (!query.exec(statement)) {
        qWarning().noquote() << "database: statement failed:" << statement << "-" << query.lastError().text();
        // Clears anything the failed statement may have begun, so a second try starts outside a
        // transaction. Its own result does not matter.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool Database::reconnect()
{
    // Prepared statements live in the old session and end with it. The setup statements are run
    // again because their settings belong to the session too.
    dropPrepared();
    m_db.close();
    if (!m_db.open()) {
        qWarning().noquote() << "database: the connection could not be opened again:" << m_db.lastError().text();
        return false;
    }
    for (const QString &statement : m_dialect->connectionSetup()) {
        QSqlQuery query(m_db);
        if (!query.exec(statement))
            return false;
    }
    qInfo().noquote() << "database: connection opened again";
    return true;
}

void Database::commit()
{
    // A failed commit leaves the transaction open for the caller's rollback.
    finishLast();
    exec(QStringLiteral("COMMIT"));
    finishLast();
    // Reached only when COMMIT succeeded; after a failure the flag is still set, without which
    // rollback() would return at once. The gate opens last, so the next writer through it begins
    // after these changes are stored.
    m_inTransaction = false;
    m_lockPending = false;
    releaseGate();
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    finishLast();
    QSqlQuery query(m_db);
    // A failed ROLLBACK is only logged: the state is reset and the gate released all the same, or
    // the writers waiting for it would hang.
    if (!query.exec(QStringLiteral("ROLLBACK")))
        qWarning().noquote() << "database: rollback failed:" << query.lastError().text();
    m_inTransaction = false;
    m_lockPending = false;
    releaseGate();
}

void Database::releaseGate()
{
    // A QMutex must be unlocked by the thread that locked it, so a transaction has to begin and
    // end on one thread.
    if (m_holdsGate)
        m_gate->unlock();
    m_holdsGate = false;
}

QJsonObject Database::rowObject(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QJsonObject out;
    // Columns are keyed by name: of two with the same name, such as a.id and b.id in a join, the
    // later one replaces the earlier, so such queries need aliases.
    for (int i = 0; i < record.count(); ++i)
        out.insert(record.fieldName(i), jsonOf(query.value(i)));
    return out;
}
