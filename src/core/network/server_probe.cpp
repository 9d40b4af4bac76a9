/*
 * Opens a TLS connection only to see which certificate the server shows, then drops it. Signal
 * handlers record the certificate and its errors and finish one shared future; the coroutine waits
 * on that future and fills the probe from what was recorded. If there were errors,
 * ServerTrust::judge weighs them against the user's pin.
 */
#include "core/network/server_probe.h"

#include <QFuture>
#include <QPromise>
#include <QSslSocket>
#include <QTimer>

#include <QCoroFuture>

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
    // The errors are recorded but not ignored, so the handshake then fails. The certificate is
    // copied here because the socket is no longer encrypted when the result is read.
    QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(),
                     [errors, certificate, raw = socket.get()](const QList<QSslError> &found) {
                         *errors = found;
                         *certificate = raw->peerCertificate();
                     });
    // The handshake's end (done, failed or cut off by the time-out) finishes a future, once. A
    // wait for the socket's own signals would be resumed through queued calls, and one of them
    // could still arrive after that wait had ended.
    auto end = std::make_shared<QPromise<void>>();
    QFuture<void> ended = end->future();
    end->start();
    // Several signals can end one handshake, for example the time-out's abort also changes the
    // state, so later calls must do nothing.
    const auto finish = [end] {
        if (!end->future().isFinished())
            end->finish();
    };
    QObject::connect(socket.get(), &QSslSocket::encrypted, socket.get(), finish);
    QObject::connect(socket.get(), &QAbstractSocket::stateChanged, socket.get(),
                     [finish](QAbstractSocket::SocketState state) {
                         if (state == QAbstractSocket::UnconnectedState)
                             finish();
                     });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, socket.get(), [raw = socket.get(), finish] {
        raw->abort();
        finish();
    });
    timer.start(timeoutMs);
    socket->connectToHostEncrypted(address.host(), quint16(address.port(443)));
    // A connection that has already succeeded or failed needs no wait.
    if (!socket->isEncrypted() && socket->state() != QAbstractSocket::UnconnectedState)
        co_await ended;
    // A single-shot timer is inactive once it has fired, so this must be read before stop() makes
    // it inactive in any case.
    const bool timedOut = !timer.isActive();
    timer.stop();
    probe.certificate = socket->isEncrypted() ? socket->peerCertificate() : *certificate;
    probe.errors = *errors;
    // Without a certificate there is nothing to judge. With one the server counts as reached, even
    // if its errors ended the handshake.
    if (probe.certificate.isNull()) {
        probe.failure = timedOut ? QStringLiteral("连接超时") : socket->errorString();
        co_return probe;
    }
    probe.reached = true;
    // Without errors the verdict keeps its default of Refused; trusted() therefore tests the
    // errors first.
    if (!probe.errors.isEmpty())
        probe.verdict = ServerTrust::judge(address, probe.certificate, probe.errors);
    socket->abort();
    co_return probe;
}
