/*
 * Gives each server under test a PostgreSQL database of its own when the environment asks for one,
 * and does nothing otherwise. The constructor creates it and the destructor drops it, both through
 * a short-lived admin connection.
 */
#include "test_store.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool TestStore::runAsAdmin(const QString &statement, QString *error)
{
    // Gives each call its own connection name, also when threads call at once, since Qt replaces a
    // connection whose name is reused.
    static QAtomicInt counter;
    const QString name = QStringLiteral("test-store-admin-%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        const StoreTarget admin = TestStore::clusterAdmin();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setUserName(admin.user);
        db.setDatabaseName(admin.dbname);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok)
                *error = query.lastError().text();
        }
        db.close();
    }
    // Must follow the block above: the connection and query objects have to be gone before Qt can
    // remove the connection cleanly.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TestStore::isPostgres()
{
    return qEnvironmentVariable("PENNORA_TEST_STORE") == QLatin1String("postgresql");
}

StoreTarget TestStore::clusterAdmin(const QString &dbname)
{
    const QString file = qEnvironmentVariable("PENNORA_TEST_PG_CLUSTER");
    QFile in(file);
    // Only the file is checked here; a cluster that does not answer shows up when a connection is
    // opened.
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        qFatal("PENNORA_TEST_STORE=postgresql, but the cluster's file (PENNORA_TEST_PG_CLUSTER=%s) cannot be read: "
               "was the cluster started (scripts/test-postgres start)?",
               qPrintable(file));
    StoreTarget target;
    target.kind = StoreTarget::Kind::PostgreSQL;
    target.host = QString::fromUtf8(in.readLine().trimmed());
    // PostgreSQL also uses the port in the socket's file name, so it matters without TCP.
    target.port = 5432;
    target.user = QStringLiteral("pennora_test");
    target.dbname = dbname;
    return target;
}

TestStore::Database::Database()
{
    if (!isPostgres())
        return;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        qFatal("PENNORA_TEST_STORE=postgresql, but Qt's PostgreSQL driver is not installed (libqt6sql6-psql)");
    // "t_" and 32 lower-case hex digits form a valid name without quotes, so it can go straight
    // into the statement.
    const QString name = QStringLiteral("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    if (!runAsAdmin(QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name), &error))
        qFatal("the test database could not be made: %s", qPrintable(error));
    // Set only once the database exists; the destructor takes an unset target as nothing to drop.
    m_target = clusterAdmin(name);
}

TestStore::Database::~Database()
{
    if (!m_target.isPostgres())
        return;
    QString error;
    // FORCE ends connections that are still open, which would otherwise block the drop. A failure
    // only warns, so the test results stand.
    if (!runAsAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_target.dbname), &error))
        qWarning("the test database %s could not be dropped: %s", qPrintable(m_target.dbname), qPrintable(error));
}
