#include "core/account/api_host_refresh.h"

#include "core/config/configs.h"
#include "core/config/server_address.h"
#include "core/kv/throttle.h"
#include "core/network/http_client.h"
#include "core/network/local_server_proof.h"
#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace {
constexpr qint64 kRefreshIntervalMs = 43200000; // 12 hours
constexpr int kTimeoutMs = 15000;
constexpr int kMaxRedirects = 5;

QUrl &hostFileUrlOverride()
{
    static QUrl url;
    return url;
}
// A host file served by the local server on this machine may name only that server: it
// cannot send the program's calls to any other address.
bool namesSameLocalServer(const QUrl &hostFileUrl, const QString &host)
{
    if (!LocalServerProof::isNeeded(hostFileUrl))
        return true;
    const QUrl named(host);
    return named.isValid() && named.scheme() == hostFileUrl.scheme() &&
           LocalServerProof::isNeeded(named) &&
           LocalServerProof::addressOf(named) == LocalServerProof::addressOf(hostFileUrl);
}
} // namespace

QCoro::Task<void> refresh_api_host()
{
    const QUrl &override = hostFileUrlOverride();
    return refresh_api_host(override.isEmpty() ? QUrl(QString::fromUtf8(BuildSettings::apiHostFileUrl)) : override);
}

void setApiHostFileUrlForTests(const QUrl &url)
{
    hostFileUrlOverride() = url;
}

QCoro::Task<void> refresh_api_host(QUrl hostFileUrl)
{
    // A server the user chose is reached at the address the user gave and verified, never at
    // one its file names.
    if (!ServerAddress::isBuiltIn())
        co_return;
    if (!isExpired(ThrottleKeys::refreshApiHost, kRefreshIntervalMs)) {
        qDebug().noquote() << "=========无需更新 Host";
        co_return;
    }
    const QString scheme = hostFileUrl.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        qWarning().noquote() << "=========API host file: not an http or https address";
        co_return;
    }

    // A plain client of its own: the shared one of the request layer carries the API calls.
    const OwnNetworkManager nam(new QNetworkAccessManager);
    nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // A server on this machine names the API host only when it is the user's own.
    const LocalServerProof::Result proof = co_await LocalServerProof::check(nam.get(), hostFileUrl, kTimeoutMs);
    if (!proof.mayGoOn()) {
        qWarning().noquote() << "=========API host refresh failed:" << proof.detail;
        co_return;
    }
    QNetworkRequest request(hostFileUrl);
    request.setTransferTimeout(kTimeoutMs);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply *reply = nam->get(request);
    // A redirect may move the file, never to another scheme.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, scheme](const QUrl &target) {
        if (target.scheme() == scheme) {
            Q_EMIT reply->redirectAllowed();
        } else {
            qWarning().noquote() << "=========API host file: redirect to another scheme refused";
            reply->abort();
        }
    });
    co_await reply;
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning().noquote() << "=========API host refresh failed:" << status << reply->errorString();
        co_return;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(reply->readAll());
    if (decoder.hasError()) {
        qWarning().noquote() << "=========API host refresh failed: the answer is not UTF-8 text";
        co_return;
    }
    qDebug().noquote() << "=========更新结果 " + text.left(200);
    const QString host = text.trimmed();
    if (host.isEmpty())
        co_return;
    if (!namesSameLocalServer(hostFileUrl, host))
        qWarning().noquote() << "=========API host refused: the local server named another server";
    else
        Configs::updateAPIHost(host);
    // Recorded also when the host was refused, so the next attempt comes 12 hours later.
    recordExpire(ThrottleKeys::refreshApiHost);
}

PN_REGISTER_TEST_RESET(ApiHostFileUrl, [] { setApiHostFileUrlForTests(QUrl()); })
