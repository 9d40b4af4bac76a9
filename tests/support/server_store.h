#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Where the local server of an end-to-end test keeps its data: its SQLite file by default; a
// database of its own in a throw-away PostgreSQL cluster when PENNORA_TEST_STORE is
// "postgresql" (the test set-up starts the cluster and names the file that holds its socket
// folder in PENNORA_TEST_PG_CLUSTER), made with the store and dropped with it.
class ServerStore
{
public:
    ServerStore();
    ~ServerStore();
    ServerStore(const ServerStore &) = delete;
    ServerStore &operator=(const ServerStore &) = delete;

    static bool isPostgres();
    // The server's arguments that name the store (none for its SQLite file).
    QStringList serverArguments() const;
    // A read connection of its own (named name) to the data of a server with that data folder;
    // close it and remove the name when done.
    QSqlDatabase open(const QString &name, const QString &dataDir) const;

private:
    QString m_socketFolder;
    QString m_dbname;
};
