#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
struct PendingDownload;

// The disk cache of pictures shown by address. An entry is a file under the cache folder
// named by the SHA-256 digest of the address, never by a part of the address. Only http and
// https addresses are fetched; the program may also store an entry itself under a remote
// address (a picture it has just uploaded), which is then shown without a download. Pictures
// of the API server itself (uploaded bill pictures, avatars and covers of a local build's
// server) are shown only to a session: their downloads carry the session token, which goes to
// no other address, and to a server on this machine only once it proved to be the user's.
class ImageCache
{
public:
    // Largest picture taken from the network.
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr int kTimeoutMs = 15000;

    ImageCache();
    ~ImageCache();
    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    // The program's default cache (made on first use).
    static ImageCache &instance();
    static void resetForTests();
    // Ends the downloads under way of the default cache, if there is one: each waiting load
    // completes with none. Runs when the application object goes, and wherever else the
    // program's world ends while loads may still wait (the tests' environment between cases).
    static void abortPending();
    // Ends this cache's downloads under way; each waiting load completes with none. A cache
    // that goes ends its downloads too.
    void abortAll();

    // An http or https address with a host.
    static bool isFetchable(const QString &address);
    // Whether a download of the address carries the session token: an address of the API
    // host's own scheme, host and port.
    static bool isOfApiHost(const QUrl &address);
    // The digest the entry of the address is stored under.
    static QString keyOf(const QString &address);
    // Where the entry of the address is (or would be) kept.
    QString filePath(const QString &address) const;

    // The stored bytes, or none.
    std::optional<QByteArray> lookup(const QString &address) const;
    // Stores the bytes under the address, the whole file or nothing. False on a write failure
    // or an empty address.
    bool store(const QString &address, const QByteArray &bytes);

    // The stored bytes, else those downloaded (and stored) from the address; none for an
    // address that is not fetched, a failed download or a non-2xx answer. Loads of one
    // address that overlap share one download.
    QCoro::Task<std::optional<QByteArray>> fetch(QString address);

    // Number of downloads started (tests).
    int downloadCount() const { return m_downloads; }

private:
    QCoro::Task<std::optional<QByteArray>> download(QString address);
    // The bytes the address answers (with the session for the API host's own pictures); none
    // after a failure (logged) or when the cache went meanwhile.
    QCoro::Task<std::optional<QByteArray>> receive(QString address, std::weak_ptr<int> alive);
    QNetworkAccessManager *manager();

    // Its own network manager: the request layer's client is bound to the API host.
    QNetworkAccessManager *m_manager = nullptr;
    QHash<QString, std::shared_ptr<PendingDownload>> m_pending;
    int m_downloads = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
