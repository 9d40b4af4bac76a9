#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// Owner of the local database file "pennoraapp.db" in the application's data folder.
// The file is opened on first use and kept open for the life of the process; a new file gets
// every table, an older one is brought up to CURRENT_DB_VERSION. Only the table access
// (BaseDao and its subclasses) asks for the database; all work is synchronous on the UI thread.
class DBProvider
{
public:
    static constexpr int CURRENT_DB_VERSION = 315;
    static constexpr char FILE_NAME[] = "pennoraapp.db";
    static constexpr char CONNECTION_NAME[] = "pennora_main";

    // The open database. The first call opens the file (initDB); later calls return the kept
    // connection at once. When the file cannot be opened the result is not open (isOpen()
    // false), nothing is kept and the next call tries again.
    static QSqlDatabase database();
    static bool isOpen();

    // Path of the database file.
    static QString filePath();

    // Closes and forgets the connection (between tests only; the program never closes it).
    static void resetForTests();

    // "ALTER TABLE <table> ADD COLUMN <column> <type> DEFAULT <default>;" with NULL for a
    // null default.
    static QString _buildAppendColumn(const QString &table, const QString &column, const QString &type,
                                      const QVariant &defaultValue);

    // Create statements of the tables, each "CREATE TABLE IF NOT EXISTS <table> (...)".
    static QString _createBillSql();
    static QString _createCategorySql();
    static QString _createCategoryIconSql();
    static QString _createAssetSQL();
    static QString _createCardSql();
    static QString _createBookSql();
    static QString _createBookTypeSql();
    static QString _createBudgetSql();
    static QString _createInstallmentSql();
    static QString _createRepeatTaskSql();
    static QString _createBookMemberSql();
    static QString _createCurrencySql();

private:
    static QSqlDatabase initDB();
    // Reads the stored version and, in one transaction, creates or upgrades the file and
    // writes the current version last. False when the transaction cannot be run.
    static bool _applyVersion(QSqlDatabase &db);
    static void _onCreate(QSqlDatabase &db, int version);
    static void _onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion);
    // Indexes for the queries of the table access; they change no table and no version.
    static void _ensureIndexes(QSqlDatabase &db);
    // Logs and executes one statement; an error is logged and swallowed.
    static void _execute_sql(QSqlDatabase &db, const QString &sql);
};

// Chooses the database driver of the desktop systems. Start-up calls it before the first
// database access; false when the SQLite driver is missing from the installation.
class SqliteAdapter
{
public:
    static bool initDB();
};
