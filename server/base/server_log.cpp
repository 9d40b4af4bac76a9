/*
 * Writes stamped lines to a terminal stream, the log file or both, with one mutex keeping lines
 * from different threads whole. Qt messages arrive through the installed handler, console lines
 * directly, and both end in the same writer. Until a file is open, and after it is closed, the
 * file part is skipped.
 */
#include "base/server_log.h"

#include "core/utils/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {
QMutex &mutex()
{
    static QMutex m;
    return m;
}

// Returns a reference to the pointer so that opening and closing can replace it; hold the mutex
// for each access.
QFile *&logFile()
{
    static QFile *file = nullptr;
    return file;
}

std::atomic_bool terminalVerbose{false};

// Writes the stamped line to the stream (none: the file alone) and, when asked, to the file.
void writeLine(FILE *stream, const QString &line, bool toFile = true)
{
    const QByteArray stamped =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() + line.toUtf8() +
        '\n';
    QMutexLocker lock(&mutex());
    if (stream) {
        std::fwrite(stamped.constData(), 1, size_t(stamped.size()), stream);
        std::fflush(stream);
    }
    if (QFile *file = toFile ? logFile() : nullptr) {
        file->write(stamped);
        // Flushed per line, so a crash right after, such as Qt's abort on a fatal message, does
        // not lose it.
        file->flush();
    }
}

void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QString prefix;
    bool terminal = true;
    switch (type) {
    case QtWarningMsg:
        prefix = QStringLiteral("warning: ");
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        prefix = QStringLiteral("error: ");
        break;
    case QtDebugMsg:
    case QtInfoMsg:
        // Quiet terminals get a null stream here, which leaves the line to the file alone.
        terminal = terminalVerbose;
        break;
    }
    writeLine(terminal ? stderr : nullptr, prefix + message);
}
} // namespace

bool ServerLog::open(const QString &path)
{
    PrivateFiles::ensureFile(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    {
        // The lock ends before the handler is installed. The mutex is not recursive, so a Qt
        // message raised by this thread while holding it would deadlock in the handler.
        QMutexLocker lock(&mutex());
        logFile() = file.release();
    }
    qInstallMessageHandler(handler);
    return true;
}

void ServerLog::close()
{
    // Qt's default handler comes back first; the lock then waits for a line still being written
    // before the file is deleted.
    qInstallMessageHandler(nullptr);
    QMutexLocker lock(&mutex());
    delete logFile();
    logFile() = nullptr;
}

void ServerLog::setTerminalVerbose(bool verbose)
{
    terminalVerbose = verbose;
}

void ServerLog::console(const QString &line)
{
    writeLine(stdout, line);
}

void ServerLog::consoleOnly(const QString &line)
{
    // Bold on a terminal; the arrows stand out in a captured output as well.
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    writeLine(stdout,
              QLatin1String(terminal ? "\033[1m" : "") + QStringLiteral(">>>>>>>> ") + line +
                  QStringLiteral(" <<<<<<<<") + QLatin1String(terminal ? "\033[0m" : ""),
              false);
}
