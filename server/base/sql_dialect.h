#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What differs between the two stores' SQL; every statement elsewhere is written once, in the
// part of SQL both speak (upserts as "ON CONFLICT", new ids through "RETURNING").
//
// - The schema is written with SQLite's types; on PostgreSQL an "INTEGER PRIMARY KEY" (the
//   row's own number in SQLite) becomes an identity column, INTEGER becomes BIGINT (ids have
//   18 digits), REAL becomes DOUBLE PRECISION and BLOB becomes BYTEA.
// - SQLite counts the schema's steps in its user_version; PostgreSQL keeps the count in a
//   table of one row.
// - A transaction that writes: SQLite takes the file's write lock at its start; PostgreSQL
//   takes a lock of the database that every server process on it shares, so that two
//   processes on one database take turns as the threads of one do. A transaction that only
//   reads takes neither: SQLite reads the last committed state of its write-ahead log,
//   PostgreSQL a snapshot (repeatable read) of the committed state at its first statement.
// - LIKE: SQLite ignores the case of ASCII letters, PostgreSQL's ILIKE does the same.
// - ROUND: PostgreSQL rounds only exact numbers to a number of places.
// - Values: a bound truth value is written as 1 or 0, as SQLite keeps it.
class SqlDialect
{
public:
    enum class Kind { SQLite, PostgreSQL };

    static const SqlDialect &of(Kind kind);
    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::PostgreSQL; }

    // The name of the Qt SQL driver, and the Debian package that brings it.
    QString driver() const;
    QString driverPackage() const;
    // Statements run on every new connection.
    QStringList connectionSetup() const;
    // A statement of the schema as this store takes it.
    QString schemaStatement(const QString &statement) const;
    // The count of schema steps done: made ready (before the first read), read, written.
    QStringList prepareVersion() const;
    QString readVersion() const;
    QString writeVersion(int version) const;
    // The statement that begins a transaction that may write (one round trip).
    QString beginWrite() const;
    // The statement that begins a transaction that only reads, from a snapshot of the store.
    QString beginRead() const;
    // A transaction that will write, begun without its lock (PostgreSQL), and the statement that
    // takes the lock later.
    QString beginUnlocked() const;
    QString writeLock() const;
    // "LIKE" that ignores the case of ASCII letters.
    QString likeIgnoringCase() const;
    // The expression rounded to two places (money).
    QString roundToCents(const QString &expression) const;
    // A value as it is bound.
    QVariant bindable(const QVariant &value) const;

private:
    explicit SqlDialect(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};
