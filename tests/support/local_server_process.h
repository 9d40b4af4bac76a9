#pragma once

#include "checked_build.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The real pennora-local-server executable, started for one test on a free port of 127.0.0.1
// with a temporary data folder, and stopped with the test.
class LocalServerProcess
{
public:
    LocalServerProcess();
    ~LocalServerProcess();

    // Starts the server and waits until it listens; false (with the server's output logged)
    // when it did not come up.
    bool start(const QStringList &extraArguments = {});
    // Starts the server on a free port of the loopback address (127.0.0.2…) with TLS: the
    // certificate and key files, and the public address "https://<address>:<port>/". Waits
    // until it listens, as start() does.
    bool startTls(const QString &address, const QString &certFile, const QString &keyFile,
                  const QStringList &extraArguments = {});
    // Starts the server in plain HTTP with "--listen <address>:<a free port>" (the address as the
    // option writes it: "127.0.0.2", "[::1]", "[::]") and the arguments; waits as start() does.
    bool startListening(const QString &address, const QStringList &extraArguments = {});
    // Starts the stopped server again on the same port and data folder, with the same arguments.
    bool restart();
    // The same with a TLS server's certificate and key replaced (its address and port kept).
    bool restartTls(const QString &certFile, const QString &keyFile);
    void stop();

    quint16 port() const { return m_port; }
    // The server's process id while it runs.
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // "http://127.0.0.1:<port>/", or "https://<address>:<port>/" for a server started with TLS.
    QString baseUrl() const;
    QString dataDir() const;
    // The server's log file in its data folder, as written so far.
    QString log() const;
    // What the server printed on its console (standard output and error) since it was first
    // started.
    QString console() const;
    // The newest verification code for the account on the server's console (the log never
    // holds one); waits for it to be printed up to the time-out. Empty when none came.
    QString codeFor(const QString &account, int timeoutMs = CheckedBuild::waitMs(5000)) const;

    static QString executable();

private:
    QTemporaryDir m_dir;
    mutable QProcess m_process;
    mutable QByteArray m_console;
    bool launch();

    QStringList listenArguments() const;

    quint16 m_port = 0;
    QStringList m_arguments;
    QString m_address = QStringLiteral("127.0.0.1");
    QString m_listen;   // the address of startListening()
    QString m_certFile; // with TLS
    QString m_keyFile;
};
