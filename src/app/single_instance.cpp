#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

namespace {
// What a later start sends; anything else on the socket is ignored.
const QByteArray kComeForward = QByteArrayLiteral("forward\n");
} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir), m_lock(QDir(dataDir).filePath(QLatin1String(LOCK_FILE_NAME)))
{
    // A lock is stale only when the run that took it is gone, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    m_server.reset();
    m_lock.unlock();
}

QString SingleInstance::serverName(const QString &dataDir)
{
    const QString path = QFileInfo(dataDir).absoluteFilePath();
    return QStringLiteral("pennora-") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_dataDir);
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;
        qWarning().noquote() << "=========single run: no lock file in" << m_dataDir << "error" << int(m_lock.error());
        return true;
    }
    const QString name = serverName(m_dataDir);
    m_server = std::make_unique<QLocalServer>();
    // Only this user may ask the window to come forward.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // This run holds the lock: a socket left by a run that ended without closing it is stale.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qWarning().noquote() << "=========single run: later starts cannot reach this one:" << m_server->errorString();
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto take = [this, socket] {
                if (socket->bytesAvailable() < kComeForward.size() || socket->readAll() != kComeForward)
                    return;
                Q_EMIT activationRequested();
            };
            connect(socket, &QLocalSocket::readyRead, this, take);
            take();
        }
    });
    return true;
}

bool SingleInstance::handOver(int timeoutMs)
{
    const QString name = serverName(m_dataDir);
    // The run that holds the lock may not be listening yet when both start at once.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime())))) {
            socket.write(kComeForward);
            const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime())));
            socket.disconnectFromServer();
            return sent;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void bringToFront(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
