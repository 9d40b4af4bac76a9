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

#include <memory>
#include <unordered_map>

// One connection to the server's store: its SQLite file (write-ahead log, foreign keys on) or
// its PostgreSQL database (StoreTarget; what differs in the SQL is in SqlDialect). Every thread
// that answers calls has its own connection to the one store (ServerContext::db()); the first,
// opened at the start, brings the schema up to date. Statements take values only as bound
// parameters. A failing statement throws ApiError (internal): the dispatcher rolls the call's
// transaction back. Failures are logged with the statement, never with its values.
//
// Transactions that may write take the write gate that all connections of the process share
// before they begin: SQLite lets one writer in at a time, and a waiting call queues on the gate
// instead of polling the file's lock, never failing for another call's write (a connection of
// another process, a backup, is waited for by the busy time-out). On PostgreSQL the writers of
// one process take the same gate, and those of several processes on one database a lock of the
// database (SqlDialect), so a call sees the same order of changes on both stores. Transactions
// that only read take neither: they read a snapshot of the store as the last writer left it
// (SQLite's write-ahead log, PostgreSQL's repeatable read) and never wait for a writer. A
// statement that would write in such a transaction is not run: it throws NeedsWrite, and the
// call runs again as a writer.
//
// Statements with values are prepared once per connection and kept (the most used of them):
// on PostgreSQL a statement is then one round trip, not three (prepare, run, release), and its
// plan is made once. The result of a statement is read before the next statement runs.
class Database
{
public:
    // Thrown for a statement that would write inside a transaction that only reads.
    struct NeedsWrite
    {
    };
    enum class Mode { Write, Read };
    // Statements kept prepared per connection.
    static constexpr int kMaxPrepared = 256;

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
    // The query stays this connection's: it is read before the next statement runs.
    QSqlQuery &exec(const QString &sql, const QVariantList &values = {});
    // Inserts rows into the table, many in one statement (a few thousand values each), with the
    // tail after each statement's values (" ON CONFLICT DO NOTHING").
    void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                    const QString &tail = QString());
    // The first column of the first row; an invalid value when there is no row.
    QVariant value(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});
    // Every row as an object of its columns (integers, doubles, texts, null).
    QList<QJsonObject> rows(const QString &sql, const QVariantList &values = {});
    std::optional<QJsonObject> row(const QString &sql, const QVariantList &values = {});
    // Runs an INSERT into a table whose "id" the store numbers, and returns the new row's id.
    qint64 insertId(const QString &sql, const QVariantList &values = {});

    // When a writer takes the write lock (the gate, and PostgreSQL's lock of the database).
    enum class Lock {
        Now,   // at its start
        Later, // on PostgreSQL at lockWrites() or its first write, whichever comes first (what it
               // reads before may be changed by writers meanwhile); on SQLite at its start
    };
    // One transaction at a time per connection: a writer takes the write gate (see Lock), commit
    // and rollback give it back. rollback outside a transaction does nothing.
    void begin(Mode mode = Mode::Write, Lock lock = Lock::Now);
    // Takes the write lock of a writer begun with Lock::Later; nothing when it holds it.
    void lockWrites();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // The mode of the transaction under way, or of the last one.
    Mode mode() const { return m_mode; }
    // Whether the statement changes the store (or its schema).
    static bool writes(const QString &sql);
    // Rows changed by this connection since it was opened (inserts, updates, deletes).
    qint64 changes() const { return m_changes; }
    // Statements this connection has run since it was opened (each one round trip on PostgreSQL),
    // transactions' beginnings and ends aside.
    qint64 statements() const { return m_statements; }

    // The column values of the current row of a query as a JSON object.
    static QJsonObject rowObject(const QSqlQuery &query);

private:
    bool upgrade(QString *error);
    // Runs the statement that begins a transaction; false (and nothing begun) when it fails.
    bool beginStatement(const QString &statement);
    // Closes the connection and opens it again with the same settings.
    bool reconnect();

    void releaseGate();
    // The connection's prepared statement of the text, prepared now when it is not kept.
    QSqlQuery &prepared(const QString &sql);
    // Ends the reading of the last statement's result (its rows are no longer wanted).
    void finishLast();
    void dropPrepared();

    struct Prepared
    {
        std::unique_ptr<QSqlQuery> query;
        quint64 lastUse = 0;
    };
    std::unordered_map<QString, Prepared> m_prepared;
    quint64 m_uses = 0;
    std::unique_ptr<QSqlQuery> m_plain; // statements without values
    QSqlQuery *m_last = nullptr;

    QString m_name;
    QSqlDatabase m_db;
    QMutex *m_gate;
    const SqlDialect *m_dialect = &SqlDialect::of(SqlDialect::Kind::SQLite);
    bool m_inTransaction = false;
    bool m_holdsGate = false;
    bool m_lockPending = false;
    Mode m_mode = Mode::Write;
    qint64 m_changes = 0;
    qint64 m_statements = 0;
};
