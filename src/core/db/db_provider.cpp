#include "core/db/db_provider.h"

#include "core/utils/app_paths.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const QString kDriver = QStringLiteral("QSQLITE");

QString connectionName()
{
    return QLatin1String(DBProvider::CONNECTION_NAME);
}

// Set once the file is open and in its current shape; cleared only between tests.
bool &opened()
{
    static bool value = false;
    return value;
}

void forget()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
    opened() = false;
}
} // namespace

QSqlDatabase DBProvider::database()
{
    if (opened())
        return QSqlDatabase::database(connectionName(), false);
    return initDB();
}

bool DBProvider::isOpen()
{
    return opened();
}

QString DBProvider::filePath()
{
    return QDir(AppPaths::dataDir()).filePath(QLatin1String(FILE_NAME));
}

void DBProvider::resetForTests()
{
    forget();
}

QSqlDatabase DBProvider::initDB()
{
    const QString path = filePath();
    qDebug().noquote() << QStringLiteral("打开数据库 version=%1  path=%2").arg(CURRENT_DB_VERSION).arg(path);

    QSqlDatabase db = QSqlDatabase::contains(connectionName()) ? QSqlDatabase::database(connectionName(), false)
                                                               : QSqlDatabase::addDatabase(kDriver, connectionName());
    db.setDatabaseName(path);
    if (!db.open()) {
        qWarning().noquote()
            << QStringLiteral("======= 数据库打开失败 path=%1 error=%2").arg(path, db.lastError().text());
        db = QSqlDatabase();
        forget();
        return QSqlDatabase();
    }
    // Write-ahead logging: a commit writes each changed page once and readers do not wait for
    // a writer; with synchronous=NORMAL a power loss may lose the last commits, never the file.
    _execute_sql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    _execute_sql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Up to 32 MiB of pages in memory: a bulk save of thousands of bills keeps its changed
    // pages until the commit instead of writing them out and again.
    _execute_sql(db, QStringLiteral("PRAGMA cache_size=-32768"));
    // Temporary tables and the undo records of a statement in memory, not in temporary files.
    _execute_sql(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
    if (!_applyVersion(db)) {
        db = QSqlDatabase();
        forget();
        return QSqlDatabase();
    }
    _ensureIndexes(db);
    opened() = true;
    return db;
}

bool DBProvider::_applyVersion(QSqlDatabase &db)
{
    if (!db.transaction()) {
        qWarning().noquote() << QStringLiteral("======= 数据库事务失败 error=%1").arg(db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        qWarning().noquote() << QStringLiteral("======= 读取数据库版本失败 error=%1").arg(query.lastError().text());
        db.rollback();
        return false;
    }
    const int stored = query.value(0).toInt();
    query.finish();

    if (stored == 0)
        _onCreate(db, CURRENT_DB_VERSION);
    else if (stored < CURRENT_DB_VERSION)
        _onUpgrade(db, stored, CURRENT_DB_VERSION);

    // The version is written last, inside the same transaction: an interrupted creation or
    // upgrade leaves the file at its old version and runs again at the next opening.
    if (stored != CURRENT_DB_VERSION &&
        !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(CURRENT_DB_VERSION))) {
        qWarning().noquote() << QStringLiteral("======= 写入数据库版本失败 error=%1").arg(query.lastError().text());
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        qWarning().noquote() << QStringLiteral("======= 数据库提交失败 error=%1").arg(db.lastError().text());
        db.rollback();
        return false;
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

PN_REGISTER_TEST_RESET(DBProvider, [] { DBProvider::resetForTests(); })
