#include "core/network/image_cache.h"

#include "core/config/configs.h"
#include "core/identity/current_user.h"
#include "core/mvp/notifier.h"
#include "core/network/local_server_proof.h"
#include "core/network/server_trust.h"
#include "core/utils/app_paths.h"
#include "core/utils/private_files.h"
#include "core/utils/test_reset.h"
#include "core/utils/text_utils.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

// One download under way, shared by every load of its address that starts meanwhile.
struct PendingDownload
{
    std::optional<QByteArray> result;
    bool done = false;
    ChangeNotifier finished; // notified when done
};

namespace {
std::unique_ptr<ImageCache> &defaultCache()
{
    static std::unique_ptr<ImageCache> cache;
    return cache;
}
} // namespace

ImageCache::ImageCache() = default;

ImageCache::~ImageCache()
{
    // The downloads under way end with the cache; they find it gone and leave it alone.
    m_alive.reset();
    abortAll();
    if (m_manager)
        m_manager->deleteLater();
}

ImageCache &ImageCache::instance()
{
    // Pictures still loading when the application ends stop with it: their loads complete
    // (with none) instead of waiting for replies that no event loop delivers any more.
    static const bool endsWithTheApplication = (qAddPostRoutine(&ImageCache::abortPending), true);
    Q_UNUSED(endsWithTheApplication);
    auto &cache = defaultCache();
    if (!cache)
        cache = std::make_unique<ImageCache>();
    return *cache;
}

void ImageCache::resetForTests()
{
    defaultCache().reset();
}

void ImageCache::abortPending()
{
    if (const auto &cache = defaultCache())
        cache->abortAll();
}

void ImageCache::abortAll()
{
    if (!m_manager)
        return;
    // Aborting a reply finishes it at once, which resumes its download.
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

bool ImageCache::isFetchable(const QString &address)
{
    return isWebUrl(QUrl(address, QUrl::StrictMode));
}

bool ImageCache::isOfApiHost(const QUrl &address)
{
    const QUrl api(Configs::getAPIHost());
    const auto defaultPort = [](const QUrl &url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return api.isValid() && !api.host().isEmpty() && address.scheme() == api.scheme() &&
           address.host().compare(api.host(), Qt::CaseInsensitive) == 0 &&
           address.port(defaultPort(address)) == api.port(defaultPort(api));
}

QString ImageCache::keyOf(const QString &address)
{
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ImageCache::filePath(const QString &address) const
{
    return AppPaths::cacheDir() + QStringLiteral("/images/") + keyOf(address);
}

std::optional<QByteArray> ImageCache::lookup(const QString &address) const
{
    if (address.isEmpty())
        return std::nullopt;
    QFile file(filePath(address));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool ImageCache::store(const QString &address, const QByteArray &bytes)
{
    if (address.isEmpty())
        return false;
    const QString path = filePath(address);
    PrivateFiles::ensureDir(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "========= image cache: could not write an entry:" << file.errorString();
        return false;
    }
    // Pictures of bills and receipts: this user's only.
    PrivateFiles::tightenFile(path);
    return true;
}

QNetworkAccessManager *ImageCache::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager();
        ServerTrust::watch(m_manager);
    }
    return m_manager;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::fetch(QString address)
{
    if (auto hit = lookup(address))
        co_return hit;
    if (!isFetchable(address))
        co_return std::nullopt;
    if (auto pending = m_pending.value(address)) {
        if (!pending->done)
            co_await qCoro(&pending->finished, &ChangeNotifier::changed);
        // A copy: the task takes its result by moving it, which would empty the shared one
        // for the next load that waits on it.
        std::optional<QByteArray> result = pending->result;
        co_return result;
    }
    co_return co_await download(address);
}

QCoro::Task<std::optional<QByteArray>> ImageCache::download(QString address)
{
    auto pending = std::make_shared<PendingDownload>();
    m_pending.insert(address, pending);
    ++m_downloads;

    const std::weak_ptr<int> alive = m_alive;
    const std::optional<QByteArray> result = co_await receive(address, alive);
    if (result && !alive.expired())
        store(address, *result);
    pending->result = result;
    pending->done = true;
    if (!alive.expired()) // the cache may be gone (reset between tests)
        m_pending.remove(address);
    pending->finished.notifyListeners();
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::receive(QString address, std::weak_ptr<int> alive)
{
    const QUrl url(address);
    QNetworkRequest request{url};
    request.setTransferTimeout(kTimeoutMs);
    const QString token = isOfApiHost(url) ? CurrentUser::token() : QString();
    if (token.isEmpty()) {
        // Redirects are followed, never from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    } else {
        // The session goes to the API server alone: no redirect takes it elsewhere, and a
        // server on this machine first proves that it is the user's own.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("utoken", token.toUtf8());
        const LocalServerProof::Result proof = co_await LocalServerProof::check(manager(), url, kTimeoutMs);
        if (!proof.mayGoOn()) {
            qWarning().noquote() << "========= image download not sent:" << proof.detail;
            co_return std::nullopt;
        }
        if (alive.expired())
            co_return std::nullopt;
    }
    QPointer<QNetworkReply> reply = manager()->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
    co_await reply.get();
    if (!reply || alive.expired())
        co_return std::nullopt;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qWarning().noquote() << "========= image download failed:" << status << reply->errorString();
        co_return std::nullopt;
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > kMaxBytes)
        co_return std::nullopt;
    co_return bytes;
}

PN_REGISTER_TEST_RESET(ImageCache, [] { ImageCache::resetForTests(); })
