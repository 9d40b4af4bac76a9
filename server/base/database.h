#pragma once

#include "base/sql_dialect.h"
#include "base/store_target.h"

#include <QJsonObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One connection to the server's store: its SQLite file (write-ahead log, foreign keys on) or
// its PostgreSQL database (StoreTarget; what differs in the SQL is in SqlDialect). Every thread
// that answers calls has its own connection to the one store (ServerContext::db()); the first,
// opened at the start, brings the schema up to date. Statements take values only as bound
// parameters. A failing statement throws ApiError (internal): the dispatcher rolls the call's
// transaction back. Failures are logged with the statement, never with its values.
//
// SQLite lets one writer in at a time, and a call's transaction writes (its session's last use
// at least), so transactions take the write gate that all connections of the process share
// before they begin: a waiting call queues on the gate instead of polling the file's lock, and
// never fails for another call's write. A connection of another process (a backup) is waited
// for by the busy time-out. On PostgreSQL the transactions of one process take the same gate,
// and those of several processes on one database a lock of the database (SqlDialect), so a
// call sees the same order of changes on both stores.
class Database
{
public:
    // gate: shared by every connection of the process to the file; none for a connection alone.
    explicit Database(QMutex *writeGate = nullptr);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    enum class Open { UpgradeSchema, AsItIs };
    // Opens the store; with UpgradeSchema, brings the schema up to date (the first connection).
    bool open(const StoreTarget &target, QString *error, Open how = Open::UpgradeSchema);
    bool open(const QString &file, QString *error, Open how = Open::UpgradeSchema)
    {
        return open(StoreTarget::sqlite(file), error, how);
    }
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    const SqlDialect &dialect() const { return *m_dialect; }

    // Runs one statement. A null QString is bound as the empty text; NULL is an invalid QVariant.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; an invalid value when there is no row.
    QVariant value(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});
    // Every row as an object of its columns (integers, doubles, texts, null).
    QList<QJsonObject> rows(const QString &sql, const QVariantList &values = {});
    std::optional<QJsonObject> row(const QString &sql, const QVariantList &values = {});
    // Runs an INSERT into a table whose "id" the store numbers, and returns the new row's id.
    qint64 insertId(const QString &sql, const QVariantList &values = {});

    // One transaction at a time per connection: begin takes the write gate, commit and
    // rollback give it back. rollback outside a transaction does nothing.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // Rows changed by this connection since it was opened (inserts, updates, deletes).
    qint64 changes() const { return m_changes; }

    // The column values of the current row of a query as a JSON object.
    static QJsonObject rowObject(const QSqlQuery &query);

private:
    bool upgrade(QString *error);
    // The statements that begin a transaction; false (and nothing begun) when one fails.
    bool beginStatements();
    // Closes the connection and opens it again with the same settings.
    bool reconnect();

    void releaseGate();

    QString m_name;
    QSqlDatabase m_db;
    QMutex *m_gate;
    const SqlDialect *m_dialect = &SqlDialect::of(SqlDialect::Kind::SQLite);
    bool m_inTransaction = false;
    qint64 m_changes = 0;
};
