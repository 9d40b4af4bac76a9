#include "core/network/server_probe.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <QCoroSignal>

#include <memory>

QCoro::Task<ServerProbe> ServerProbe::look(QUrl address, int timeoutMs)
{
    ServerProbe probe;
    if (address.scheme() != u"https" || address.host().isEmpty()) {
        probe.failure = QStringLiteral("不是 https 地址");
        co_return probe;
    }
    auto socket = std::make_unique<QSslSocket>();
    auto errors = std::make_shared<QList<QSslError>>();
    auto certificate = std::make_shared<QSslCertificate>();
    QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(),
                     [errors, certificate, raw = socket.get()](const QList<QSslError> &found) {
                         *errors = found;
                         *certificate = raw->peerCertificate();
                     });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, socket.get(), [raw = socket.get()] { raw->abort(); });
    timer.start(timeoutMs);
    socket->connectToHostEncrypted(address.host(), quint16(address.port(443)));
    // Until the handshake is done, or failed, or cut off by the time-out.
    while (!socket->isEncrypted() && socket->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(socket.get(), &QAbstractSocket::stateChanged, std::chrono::milliseconds(50));
    const bool timedOut = !timer.isActive();
    timer.stop();
    probe.certificate = socket->isEncrypted() ? socket->peerCertificate() : *certificate;
    probe.errors = *errors;
    if (probe.certificate.isNull()) {
        probe.failure = timedOut ? QStringLiteral("连接超时") : socket->errorString();
        co_return probe;
    }
    probe.reached = true;
    if (!probe.errors.isEmpty())
        probe.verdict = ServerTrust::judge(address, probe.certificate, probe.errors);
    socket->abort();
    co_return probe;
}
