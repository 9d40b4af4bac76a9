#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

// Keeps the program to one run per data folder: two runs on one database file would wait on
// each other's locks, and one of them would end up without its database. The run that holds
// the folder's lock file listens on a local socket named after the folder; a later start
// finds the lock taken, asks that run to come forward and quits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr char LOCK_FILE_NAME[] = "pennora.lock";

    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this run may go on: it now holds the folder's lock (and answers later starts),
    // or the lock file cannot be made at all (a folder it cannot write; the database then
    // reports the folder). False when another run holds the folder.
    bool claim();
    // Asks the run that holds the folder to bring its window forward; false when it did not
    // answer within the time (it may still be starting). Blocks: for use before the event loop.
    bool handOver(int timeoutMs = 3000);

    // The local socket name of a data folder: a digest of its absolute path, so that neither
    // the path nor its length shows in it.
    static QString serverName(const QString &dataDir);

Q_SIGNALS:
    // A later start asked this run to come forward.
    void activationRequested();

private:
    QString m_dataDir;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

// Shows the window in front: restored when minimised, raised and active.
void bringToFront(QWidget *window);
