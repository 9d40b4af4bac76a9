/*
 * Runs the server executable as a child process for a test and learns its state from its console.
 * The start methods store the address, files and arguments, pick a free port and call launch(),
 * which builds the command line from them and waits for the listening line. restart() launches
 * again from the same stored values, so one of the start methods must have run before. The console
 * text grows across restarts and is what codeFor() searches.
 */
#include "local_server_process.h"

#include "test_keys.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {
// Lets the system pick a port and gives it up again on return, so that the server can bind it.
// Another process may take it in between, which is why the callers try several ports. 0 means that
// the address could not be listened on.
quint16 freePort(const QString &address = QStringLiteral("127.0.0.1"))
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return 0;
    return probe.serverPort();
}
} // namespace

LocalServerProcess::LocalServerProcess()
{
    // Both output streams arrive as one, so launch() and codeFor() need not know which of them a
    // line was printed on.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

LocalServerProcess::~LocalServerProcess()
{
    // The process has to end before the members go, as m_dir removes the data folder it writes to.
    stop();
}

QString LocalServerProcess::executable()
{
    return QStringLiteral(PENNORA_LOCAL_SERVER_EXE);
}

bool LocalServerProcess::start(const QStringList &extraArguments)
{
    m_arguments = extraArguments;
    // A new port for each attempt, since the last one may have been taken before the server could
    // bind it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        if (launch())
            return true;
    }
    return false;
}

bool LocalServerProcess::startTls(const QString &address, const QString &certFile, const QString &keyFile,
                                  const QStringList &extraArguments)
{
    m_address = address;
    m_certFile = certFile;
    m_keyFile = keyFile;
    m_arguments = extraArguments;
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort(address);
        if (launch())
            return true;
    }
    return false;
}

bool LocalServerProcess::startListening(const QString &address, const QStringList &extraArguments)
{
    m_listen = address;
    m_arguments = extraArguments;
    // QHostAddress wants "::1" where the option wants "[::1]", so the probe gets the bare form and
    // m_listen keeps the brackets.
    QString bare = address;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort(bare);
        if (launch())
            return true;
    }
    return false;
}

bool LocalServerProcess::restartTls(const QString &certFile, const QString &keyFile)
{
    m_certFile = certFile;
    m_keyFile = keyFile;
    return restart();
}

bool LocalServerProcess::restart()
{
    stop();
    // The port was just given up: another process may hold it for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (launch())
            return true;
        // Keeps the event loop running, so timers and servers living in the test process go on
        // working meanwhile.
        QTest::qWait(250);
    }
    return false;
}

bool LocalServerProcess::launch()
{
    // The key file the program's side of this test process reads, as the user's server and
    // program share theirs.
    m_process.start(executable(), listenArguments() +
                                      QStringList{QStringLiteral("--data-dir"), dataDir(),
                                                  QStringLiteral("--key-file"), TestKeys::localServerKeyFile()} +
                                      m_arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // The console still holds the output of earlier runs; without this mark, their listening line
    // would pass for the new one.
    const qsizetype before = m_console.size();
    QDeadlineTimer deadline(60000); // the demo data of a checked build takes a while
    // Also ends as soon as the process exits, so a refused port does not cost the full minute.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        m_console += m_process.readAll();
        // Its own line, not a refusal that names the address.
        if (m_console.indexOf("pennora-local-server listening on", before) >= 0)
            return true;
    }
    const QByteArray output = m_console.mid(before);
    qWarning().noquote() << "pennora-local-server did not come up:" << QString::fromUtf8(output);
    // A server that runs but never reported must be gone before the next attempt, which starts the
    // same m_process.
    stop();
    return false;
}

void LocalServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks first and kills only after 10 seconds, which leaves the server time to shut down in
    // order.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Takes in what was printed while shutting down, before m_process is started again.
    m_console += m_process.readAll();
}

QStringList LocalServerProcess::listenArguments() const
{
    // An address from startListening() comes first, then plain HTTP by port alone, then TLS with
    // its files and public address.
    if (!m_listen.isEmpty())
        return {QStringLiteral("--listen"), QStringLiteral("%1:%2").arg(m_listen).arg(m_port)};
    if (m_certFile.isEmpty())
        return {QStringLiteral("--port"), QString::number(m_port)};
    return {QStringLiteral("--listen"),   QStringLiteral("%1:%2").arg(m_address).arg(m_port),
            QStringLiteral("--tls-cert"), m_certFile,
            QStringLiteral("--tls-key"),  m_keyFile,
            QStringLiteral("--public-url"), baseUrl()};
}

QString LocalServerProcess::baseUrl() const
{
    return QStringLiteral("%1://%2:%3/")
        .arg(m_certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"), m_address)
        .arg(m_port);
}

QString LocalServerProcess::dataDir() const
{
    return m_dir.filePath(QStringLiteral("server"));
}

QString LocalServerProcess::log() const
{
    QFile file(QDir(dataDir()).filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each call also drains what the process has printed since, hence the mutable members behind a
// const method.
QString LocalServerProcess::console() const
{
    m_console += m_process.readAll();
    return QString::fromUtf8(m_console);
}

QString LocalServerProcess::codeFor(const QString &account, int timeoutMs) const
{
    // The account is escaped so that a "." or "+" in it matches only itself; the capture is the
    // six digits after the bracketed text.
    const QRegularExpression line(QStringLiteral("验证码 ") + QRegularExpression::escape(account) +
                                  QStringLiteral(" \\[[^\\]]+\\]: (\\d{6})"));
    QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a time-out of 0.
    do {
        QString code;
        QRegularExpressionMatchIterator it = line.globalMatch(console());
        // The last match is the newest code. The search covers the whole console, so a code
        // printed before this call counts as well.
        while (it.hasNext())
            code = it.next().captured(1);
        if (!code.isEmpty())
            return code;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return QString();
}
