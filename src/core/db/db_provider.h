#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// Why the database file could not be opened. The file is left exactly as it was (never
// deleted, recreated or re-stamped); the program runs on without storage and tries again at
// its next start.
struct DbOpenFailure
{
    enum class Kind {
        NewerVersion,  // written by a newer Pennora: its version is above ours
        NotADatabase,  // a foreign, truncated or damaged file
        Locked,        // another program holds the file
        NoAccess,      // the file or its folder cannot be read or written
        UpgradeFailed, // a statement of the creation or an upgrade failed; the old version is kept
        Other,
    };
    Kind kind = Kind::Other;
    QString path;
    int storedVersion = 0; // the file's version, for NewerVersion
    QString detail;        // the database's own error text

    // The title and the text the user is told: the reason, the file, and that it is kept.
    static QString title();
    QString message() const;
};

class QSqlError;
class QThreadPool;

class DBProvider
{
public:
    static constexpr int CURRENT_DB_VERSION = 319;
    static constexpr char FILE_NAME[] = "pennoraapp.db";
    static constexpr char CONNECTION_NAME[] = "pennora_main";

    // Longest wait for another connection's lock, per statement: the database is used on the
    // window's thread.
    static constexpr int BUSY_TIMEOUT_MS = 1000;

    // The open database. The first call opens the file (initDB); later calls return the kept
    // connection at once. When the file cannot be opened the result is not open (isOpen()
    // false): the failure is kept and told to the listener, and every later call of this run
    // returns at once without touching the file; the next start tries again.
    //
    // On any other thread than the one that opened the file (a reading thread, see
    // readerPool) the result is that thread's own read-only connection to the same file,
    // opened on its first use and closed when the thread ends. Write-ahead logging lets it
    // read the last committed state while the window's thread writes. It is not open while
    // the file is not open on the window's thread: a reading thread never creates nor
    // upgrades the file.
    static QSqlDatabase database();
    // The threads that run the long reads (statistics, search, long lists) with their own
    // read-only connections. Lives as long as the application.
    static QThreadPool *readerPool();
    // Whether this thread reads through a read-only connection of its own.
    static bool isReaderThread();

    // Work that writes a lot and may wait (the search's remark index taking in the bills
    // noted for it), on the one thread that writes beside the window's. There
    // database() is that thread's own connection, which writes; the window's thread and it
    // take turns at the file's write lock, each waiting up to BUSY_TIMEOUT_MS. Long work
    // writes in short transactions and looks at backgroundWriteStopped() between them:
    // reopen() and resetForTests() tell it to end and wait for it. Nothing runs while the
    // file is not open (the result is then false).
    static bool startBackgroundWrite(std::function<void()> work);
    static bool backgroundWriteStopped();
    // Waits for the background writes started so far.
    static void waitForBackgroundWrites();
    static bool isBackgroundWriterThread();
    static bool isOpen();
    // Why the file could not be opened in this run; none while it is open or not tried yet.
    static std::optional<DbOpenFailure> openFailure();
    // Told once when an opening fails (the application shell shows it to the user).
    using OpenFailureListener = std::function<void(const DbOpenFailure &)>;
    static void setOpenFailureListener(OpenFailureListener listener);

    // Path of the database file.
    static QString filePath();

    // Closes the file of this run after the reads under way, so that the next use opens
    // filePath() anew (another server was chosen: its data has a file of its own).
    static void reopen();

    // Closes and forgets the connection and a failure, as a new start would (between tests
    // only; the program never closes it). Waits for the reads under way on reading threads;
    // their connections are opened again on their next use.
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
    static QString _createReplacedBillSql();

private:
    static QSqlDatabase initDB();
    // Reads the stored version and, in one transaction begun with BEGIN IMMEDIATE, creates or
    // upgrades the file and writes the current version last. Nothing is written to a file
    // whose version is above ours. False (with why) when the file cannot be brought to the
    // current version; the transaction is then rolled back and the file keeps its version.
    static bool _applyVersion(QSqlDatabase &db, DbOpenFailure *why);
    // The creation and upgrade steps; false (with the failing statement's error) when one
    // statement fails, and the caller rolls everything back.
    static bool _onCreate(QSqlDatabase &db, int version, QSqlError *error);
    static bool _onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion, QSqlError *error);
    // Settings of the connection and indexes for the queries of the table access: they change
    // no table and no version, and the program works without them (more slowly), so a
    // failure is logged and skipped.
    static void _applyHarmless(QSqlDatabase &db);
    // Logs and executes one statement that is harmless to skip; an error is logged and swallowed.
    static void _execute_sql(QSqlDatabase &db, const QString &sql);
};

// Chooses the database driver of the desktop systems. Start-up calls it before the first
// database access; false when the SQLite driver is missing from the installation.
class SqliteAdapter
{
public:
    static bool initDB();
};
