#pragma once

#include "base/store_target.h"

#include <QString>

// The store the server tests run against: SQLite files by default; a PostgreSQL cluster when
// PENNORA_TEST_STORE is "postgresql" (the test set-up starts a throw-away cluster and names the
// file that holds its socket folder in PENNORA_TEST_PG_CLUSTER).
namespace TestStore {
bool isPostgres();

// An empty database of its own for one server; PostgreSQL's is dropped with it. On SQLite it
// names nothing and the server keeps its file in its data folder.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const StoreTarget &target() const { return m_target; }

private:
    StoreTarget m_target;
};

// Runs one statement as the cluster's owner; false with the driver's message.
bool runAsAdmin(const QString &statement, QString *error);

// The cluster's connection as its owner (a superuser), to the database named; fails the test
// run with a message when the cluster cannot be reached.
StoreTarget clusterAdmin(const QString &dbname = QStringLiteral("postgres"));
} // namespace TestStore
