#include "core/db/db_provider.h"

#include "core/config/server_address.h"
#include "core/utils/app_paths.h"
#include "core/utils/private_files.h"
#include "core/utils/test_reset.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QThreadStorage>

#include <atomic>
#include <optional>
#include <span>

namespace {
const QString kDriver = QStringLiteral("QSQLITE");

QString connectionName()
{
    return QLatin1String(DBProvider::CONNECTION_NAME);
}

// Set once the file is open and in its current shape; cleared only between tests. Reading
// threads look at it too.
std::atomic<bool> &opened()
{
    static std::atomic<bool> value = false;
    return value;
}

// What reading threads need of the open file: its path, the thread that opened it, and a
// number that changes whenever it is opened or closed (a reading thread's connection of an
// earlier number is opened again).
struct OpenFile
{
    QMutex mutex;
    QString path;
    QThread *owner = nullptr;
    quint64 number = 0;
};

OpenFile &openFile()
{
    static OpenFile value;
    return value;
}

QThread *ownerThread()
{
    OpenFile &file = openFile();
    QMutexLocker lock(&file.mutex);
    return file.owner;
}

// A reading thread's read-only connection: closed and removed when the thread ends, or when
// the file it reads was opened anew.
class ReaderConnection
{
public:
    ReaderConnection(QString name, quint64 number) : m_name(std::move(name)), m_number(number) {}
    ~ReaderConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    const QString &name() const { return m_name; }
    quint64 number() const { return m_number; }

private:
    QString m_name;
    quint64 m_number;
};

QThreadStorage<ReaderConnection *> &readerConnections()
{
    static QThreadStorage<ReaderConnection *> storage;
    return storage;
}

// Set on the thread of backgroundWriterPool: its connection writes.
thread_local bool t_backgroundWriter = false;

// Told to the background writes to end at their next look (the file closes).
std::atomic<bool> &backgroundWritesStopped()
{
    static std::atomic<bool> value = false;
    return value;
}

// A pool of threads owned by the application, so that its work ends before the application
// does. Its threads stay, and with them their connections and the pages these hold: a new
// connection reads every page from the file again.
QThreadPool *newPool(const QString &name, int threads)
{
    auto *pool = new QThreadPool(QCoreApplication::instance());
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(-1);
    return pool;
}

// The one thread that writes beside the window's.
QThreadPool *backgroundWriterPool()
{
    static QPointer<QThreadPool> pool;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!pool) {
        pool = newPool(QStringLiteral("pennora_writer"), 1);
        // The application waits for the pool as it ends: long work is told to end first.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pool,
                         [] { backgroundWritesStopped() = true; });
    }
    return pool;
}

// Waits for the background writes under way, told to end first.
void endBackgroundWrites()
{
    backgroundWritesStopped() = true;
    backgroundWriterPool()->waitForDone();
    backgroundWritesStopped() = false;
}

// Settings of a reading connection: it only reads, keeps up to 32 MiB of pages as the
// window's connection does, and sorts and groups in memory.
const char *const kReaderSettings[] = {
    "PRAGMA query_only=1",
    "PRAGMA cache_size=-32768",
    "PRAGMA temp_store=MEMORY",
};

// Settings of the background writer's connection: as the window's, its commits as safe.
const char *const kWriterSettings[] = {
    "PRAGMA synchronous=NORMAL",
    "PRAGMA cache_size=-32768",
    "PRAGMA temp_store=MEMORY",
};

QSqlDatabase readerDatabase()
{
    QString path;
    quint64 number = 0;
    {
        OpenFile &file = openFile();
        QMutexLocker lock(&file.mutex);
        if (!opened())
            return QSqlDatabase();
        path = file.path;
        number = file.number;
    }
    QThreadStorage<ReaderConnection *> &storage = readerConnections();
    if (storage.hasLocalData() && storage.localData()->number() == number)
        return QSqlDatabase::database(storage.localData()->name(), false);
    storage.setLocalData(nullptr); // closes the connection of an earlier opening
    const bool writes = t_backgroundWriter;
    const QString name = QStringLiteral("pennora_%1_%2_%3")
                             .arg(writes ? QLatin1String("writer") : QLatin1String("reader"))
                             .arg(quintptr(QThread::currentThread()), 0, 16)
                             .arg(number);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        const QString timeout = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DBProvider::BUSY_TIMEOUT_MS);
        db.setConnectOptions(writes ? timeout : QStringLiteral("QSQLITE_OPEN_READONLY;") + timeout);
        if (!db.open()) {
            qWarning().noquote() << (writes ? QStringLiteral("======= 后台写连接打开失败 path=%1 error=%2")
                                            : QStringLiteral("======= 只读连接打开失败 path=%1 error=%2"))
                                        .arg(path, db.lastError().text());
        } else {
            for (const char *sql : writes ? std::span(kWriterSettings) : std::span(kReaderSettings)) {
                QSqlQuery query(db);
                if (!query.exec(QLatin1String(sql)))
                    qWarning().noquote() << QStringLiteral("=======SQL ERROR========== ") + query.lastError().text();
            }
        }
    }
    storage.setLocalData(new ReaderConnection(name, number));
    return QSqlDatabase::database(name, false);
}

// Marks the file as opened (with its path, on this thread) or closed.
void setOpenFile(bool open, const QString &path = QString())
{
    OpenFile &file = openFile();
    QMutexLocker lock(&file.mutex);
    opened() = open;
    file.path = open ? path : QString();
    file.owner = open ? QThread::currentThread() : nullptr;
    ++file.number;
}

// Why the opening failed in this run; kept until the next start.
std::optional<DbOpenFailure> &failure()
{
    static std::optional<DbOpenFailure> value;
    return value;
}

DBProvider::OpenFailureListener &failureListener()
{
    static DBProvider::OpenFailureListener listener;
    return listener;
}

void forget()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
    setOpenFile(false);
}

// The kind of failure an error of the database stands for; fallback for any other error.
DbOpenFailure::Kind kindOf(const QSqlError &error, DbOpenFailure::Kind fallback)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff; // the primary result code
    if (!ok)
        return fallback;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbOpenFailure::Kind::Locked;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return DbOpenFailure::Kind::NoAccess;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return DbOpenFailure::Kind::NotADatabase;
    default:
        return fallback;
    }
}

DbOpenFailure failureOf(const QSqlError &error, DbOpenFailure::Kind fallback = DbOpenFailure::Kind::Other)
{
    DbOpenFailure out;
    out.kind = kindOf(error, fallback);
    out.detail = error.text();
    return out;
}

// Reads the stored version; false when the file cannot be read.
bool readVersion(QSqlQuery &query, int *version)
{
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return false;
    *version = query.value(0).toInt();
    query.finish();
    return true;
}
} // namespace

QString DbOpenFailure::title()
{
    return QStringLiteral("无法打开数据文件");
}

QString DbOpenFailure::message() const
{
    QString reason;
    switch (kind) {
    case Kind::NewerVersion:
        reason =
            QStringLiteral("这个数据文件由更新版本的 Pennora 写入（数据版本 %1，本程序支持到 %2），本程序无法打开。"
                           "请安装最新版本的 Pennora。")
                .arg(storedVersion)
                .arg(DBProvider::CURRENT_DB_VERSION);
        break;
    case Kind::NotADatabase:
        reason = QStringLiteral("数据文件已损坏，或不是 Pennora 的数据文件。");
        break;
    case Kind::Locked:
        reason = QStringLiteral("数据文件正被另一个程序占用。");
        break;
    case Kind::NoAccess:
        reason = QStringLiteral("无法读写数据文件或它所在的文件夹，请检查权限和磁盘空间。");
        break;
    case Kind::UpgradeFailed:
        reason = QStringLiteral("数据文件升级失败，已保持原来的版本。");
        break;
    case Kind::Other:
        reason = QStringLiteral("数据文件无法打开。");
        break;
    }
    QString text = reason + QStringLiteral("\n文件：") + path;
    if (!detail.isEmpty() && kind != Kind::NewerVersion)
        text += QStringLiteral("\n原因：") + detail;
    return text + QStringLiteral("\n文件没有任何改动。本次运行不会保存数据，下次启动时会再次尝试打开。");
}

QSqlDatabase DBProvider::database()
{
    if (isReaderThread())
        return readerDatabase();
    if (opened())
        return QSqlDatabase::database(connectionName(), false);
    if (failure())
        return QSqlDatabase();
    return initDB();
}

bool DBProvider::isOpen()
{
    return opened();
}

bool DBProvider::isReaderThread()
{
    QThread *owner = ownerThread();
    if (!owner && QCoreApplication::instance())
        owner = QCoreApplication::instance()->thread();
    return owner && owner != QThread::currentThread();
}

QThreadPool *DBProvider::readerPool()
{
    static QPointer<QThreadPool> pool;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // A read that is no longer wanted may still be finishing while the next one starts.
    if (!pool)
        pool = newPool(QStringLiteral("pennora_readers"), 3);
    return pool;
}

std::optional<DbOpenFailure> DBProvider::openFailure()
{
    return failure();
}

void DBProvider::setOpenFailureListener(OpenFailureListener listener)
{
    failureListener() = std::move(listener);
}

QString DBProvider::filePath()
{
    // The data of one server never mixes with another's: a server the user chose has a file
    // of its own.
    const QString tag = ServerAddress::fileTag();
    if (tag.isEmpty())
        return QDir(AppPaths::dataDir()).filePath(QLatin1String(FILE_NAME));
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("pennoraapp-%1.db").arg(tag));
}

bool DBProvider::startBackgroundWrite(std::function<void()> work)
{
    (void)database();
    if (!isOpen())
        return false;
    backgroundWriterPool()->start([work = std::move(work)] {
        t_backgroundWriter = true;
        work();
    });
    return true;
}

bool DBProvider::backgroundWriteStopped()
{
    return backgroundWritesStopped().load(std::memory_order_relaxed);
}

void DBProvider::waitForBackgroundWrites()
{
    backgroundWriterPool()->waitForDone();
}

bool DBProvider::isBackgroundWriterThread()
{
    return t_backgroundWriter;
}

void DBProvider::reopen()
{
    endBackgroundWrites();
    readerPool()->waitForDone();
    forget();
    failure().reset();
}

void DBProvider::resetForTests()
{
    endBackgroundWrites();
    readerPool()->waitForDone();
    forget();
    failure().reset();
}

QSqlDatabase DBProvider::initDB()
{
    const QString path = filePath();
    qDebug().noquote() << QStringLiteral("打开数据库 version=%1  path=%2").arg(CURRENT_DB_VERSION).arg(path);

    QSqlDatabase db = QSqlDatabase::contains(connectionName()) ? QSqlDatabase::database(connectionName(), false)
                                                               : QSqlDatabase::addDatabase(kDriver, connectionName());
    db.setDatabaseName(path);
    // Only this user reads the bills: SQLite gives its journal files the mode of the database.
    PrivateFiles::ensureFile(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        PrivateFiles::tightenFile(path + QLatin1String(suffix));
    // Another program's lock holds a statement back for at most this long.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BUSY_TIMEOUT_MS));
    DbOpenFailure why;
    const bool ok = db.open() ? _applyVersion(db, &why) : (why = failureOf(db.lastError()), false);
    if (!ok) {
        why.path = path;
        qWarning().noquote() << QStringLiteral("======= 数据库打开失败 path=%1 kind=%2 error=%3")
                                    .arg(path)
                                    .arg(int(why.kind))
                                    .arg(why.detail);
        db = QSqlDatabase();
        forget();
        failure() = why;
        if (failureListener())
            failureListener()(why);
        return QSqlDatabase();
    }
    _applyHarmless(db);
    setOpenFile(true, path);
    return db;
}

bool DBProvider::_applyVersion(QSqlDatabase &db, DbOpenFailure *why)
{
    QSqlQuery query(db);
    // The version is read before anything is written, so that a file this program cannot
    // open stays exactly as it is.
    int stored = 0;
    if (!readVersion(query, &stored)) {
        *why = failureOf(query.lastError());
        return false;
    }
    auto newer = [&] {
        why->kind = DbOpenFailure::Kind::NewerVersion;
        why->storedVersion = stored;
        return false;
    };
    if (stored > CURRENT_DB_VERSION)
        return newer();

    // The write lock is taken at the start: two starts at once cannot both read an old
    // version and then fail to write, and another program's lock shows here, within the busy
    // time-out.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *why = failureOf(query.lastError());
        return false;
    }
    auto rollback = [&] {
        QSqlQuery undo(db);
        if (!undo.exec(QStringLiteral("ROLLBACK")))
            qWarning().noquote() << QStringLiteral("======= 数据库回滚失败 error=%1").arg(undo.lastError().text());
        return false;
    };
    // Read again under the lock: another start may have upgraded the file meanwhile.
    if (!readVersion(query, &stored)) {
        *why = failureOf(query.lastError());
        return rollback();
    }
    if (stored > CURRENT_DB_VERSION) {
        rollback();
        return newer();
    }

    QSqlError error;
    bool ok = true;
    if (stored == 0)
        ok = _onCreate(db, CURRENT_DB_VERSION, &error);
    else if (stored < CURRENT_DB_VERSION)
        ok = _onUpgrade(db, stored, CURRENT_DB_VERSION, &error);
    if (!ok) {
        // A step that fails leaves the file at its old version: everything is retried at the
        // next start.
        *why = failureOf(error, DbOpenFailure::Kind::UpgradeFailed);
        return rollback();
    }
    // The version is written last, inside the same transaction: an interrupted creation or
    // upgrade leaves the file at its old version and runs again at the next opening.
    if (stored != CURRENT_DB_VERSION &&
        !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(CURRENT_DB_VERSION))) {
        *why = failureOf(query.lastError(), DbOpenFailure::Kind::UpgradeFailed);
        return rollback();
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        *why = failureOf(query.lastError());
        return rollback();
    }
    return true;
}

void DBProvider::_execute_sql(QSqlDatabase &db, const QString &sql)
{
    qDebug().noquote() << QStringLiteral("=======SQL========== ") + sql;
    QSqlQuery query(db);
    if (!query.exec(sql))
        qWarning().noquote() << QStringLiteral("=======SQL ERROR========== ") + query.lastError().text();
}

bool SqliteAdapter::initDB()
{
    if (QSqlDatabase::isDriverAvailable(kDriver))
        return true;
    qWarning().noquote() << QStringLiteral("======= SQLite driver missing, drivers: ")
                         << QSqlDatabase::drivers().join(u',');
    return false;
}

PN_REGISTER_TEST_RESET(DBProvider, [] {
    DBProvider::resetForTests();
    DBProvider::setOpenFailureListener(nullptr);
})
