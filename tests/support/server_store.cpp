/*
 * Gives the server of an end-to-end test its store and the test a connection of its own to the
 * same data. With PostgreSQL the constructor creates a randomly named database, serverArguments()
 * turns it into a URL for the server, and the destructor drops it. An empty m_dbname marks the
 * SQLite case: the later calls branch on that and do not read the environment again.
 */
#include "server_store.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace {
const QString kUser = QStringLiteral("pennora_test");

// The cluster's socket folder, as the set-up wrote it.
QString socketFolder()
{
    const QString file = qEnvironmentVariable("PENNORA_TEST_PG_CLUSTER");
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        qFatal("PENNORA_TEST_STORE=postgresql, but the cluster's file (PENNORA_TEST_PG_CLUSTER=%s) cannot be read: "
               "was the cluster started (scripts/test-postgres start)?",
               qPrintable(file));
    // Trimmed, or the line end would become part of the folder's name.
    return QString::fromUtf8(in.readLine().trimmed());
}

// Registers the connection but leaves opening it to the caller. libpq takes a host that begins
// with a slash as a socket folder, where the port still selects the socket file.
QSqlDatabase connect(const QString &name, const QString &folder, const QString &dbname)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(folder);
    db.setPort(5432);
    db.setUserName(kUser);
    db.setDatabaseName(dbname);
    return db;
}

// Runs one statement of the cluster's owner.
void runAsAdmin(const QString &folder, const QString &statement)
{
    const QString name = QStringLiteral("server-store-admin");
    // Declared outside the block so that it outlives it: the connection and the query must be
    // destroyed before removeDatabase(), which otherwise finds the name still in use.
    QString error;
    {
        QSqlDatabase db = connect(name, folder, QStringLiteral("postgres"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement))
                error = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        qFatal("%s: %s", qPrintable(statement), qPrintable(error));
}
} // namespace

bool ServerStore::isPostgres()
{
    return qEnvironmentVariable("PENNORA_TEST_STORE") == QLatin1String("postgresql");
}

ServerStore::ServerStore()
{
    if (!isPostgres())
        return;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        qFatal("PENNORA_TEST_STORE=postgresql, but Qt's PostgreSQL driver is not installed (libqt6sql6-psql)");
    m_socketFolder = socketFolder();
    // Id128 gives 32 hex digits without braces or hyphens, so the name needs no quoting in SQL.
    m_dbname = QStringLiteral("e2e_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    runAsAdmin(m_socketFolder, QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(m_dbname));
}

ServerStore::~ServerStore()
{
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    if (!m_dbname.isEmpty())
        runAsAdmin(m_socketFolder, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_dbname));
}

QStringList ServerStore::serverArguments() const
{
    if (m_dbname.isEmpty())
        return {};
    // The socket folder stands percent-encoded in the host's place.
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(m_socketFolder));
    // One arg() call fills all three places in a single pass. With chained calls, the %2F of an
    // encoded slash would be taken for place 2.
    return {QStringLiteral("--database"), QStringLiteral("postgresql://%1@%2:5432/%3").arg(kUser, host, m_dbname)};
}

QSqlDatabase ServerStore::open(const QString &name, const QString &dataDir) const
{
    if (!m_dbname.isEmpty()) {
        QSqlDatabase db = connect(name, m_socketFolder, m_dbname);
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("pennora-local.db")));
    // Read-only mode does not create a missing file, so opening fails until the server has made
    // its database.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.open();
    return db;
}
