#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// What an upload to the object store ended with: the key the store reports for the stored
// object, or a short error for the log. The error never holds the token or the store's raw
// answer.
struct ObjectUploadResult
{
    std::optional<QString> key;
    QString error;
    // The store refused the upload token (unknown, expired or used up): another token may do.
    bool tokenRefused = false;

    bool isSuccess() const { return key.has_value(); }
    static ObjectUploadResult stored(const QString &key) { return {key, QString(), false}; }
    static ObjectUploadResult failed(const QString &error) { return {std::nullopt, error, false}; }
    static ObjectUploadResult refusedToken(const QString &error) { return {std::nullopt, error, true}; }
};

// Progress of an upload: bytes sent of the total (0 while the total is not known).
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// The cloud object store that bill images, book covers, avatars and import files go to:
// a file is stored under a key with an upload token that the server hands out.
class ObjectStore
{
public:
    virtual ~ObjectStore() = default;

    // Uploads the whole file under the key. The token is a secret: it is sent to the store
    // and nowhere else.
    virtual QCoro::Task<ObjectUploadResult> upload(QString filePath, QString key, QString token,
                                                  UploadProgress onProgress = {}) = 0;
    // The address uploads go to; empty for a store that sends nothing over the network.
    virtual QUrl address() const { return QUrl(); }

    // The program's store: the HTTP one at the build's upload address unless a test (or the
    // start-up) installed another.
    static ObjectStore &instance();
    // Pass nullptr to return to the HTTP store.
    static void setInstance(std::unique_ptr<ObjectStore> store);
};

// The store's HTTP upload: a multipart form of "key", "token" and "file" posted to the
// upload address; an answer with HTTP status 200 and a JSON object whose "key" is a text is a
// stored object. Any other status, a network error or an upload that stalls (neither sends
// nor receives for the stall time) is a failure. Redirects are not followed, so the token goes
// to the upload address only.
class HttpObjectStore : public ObjectStore
{
public:
    // Largest file taken.
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
    // An upload that neither sends nor receives for this long is given up.
    static constexpr int kTransferTimeoutMs = 60000;

    // Told of the network manager the store makes (what certificates it takes).
    using ManagerSetup = std::function<void(QNetworkAccessManager *manager)>;

    // The build's upload address when none is given.
    explicit HttpObjectStore(QUrl uploadUrl = QUrl(), int stallTimeoutMs = kTransferTimeoutMs,
                             ManagerSetup setup = {});
    ~HttpObjectStore() override;

    const QUrl &uploadUrl() const { return m_url; }
    QUrl address() const override { return m_url; }

    QCoro::Task<ObjectUploadResult> upload(QString filePath, QString key, QString token,
                                          UploadProgress onProgress = {}) override;

    // The file name sent with the file: the file's own name, with every character but
    // letters, digits, ".", "-" and "_" replaced by "_".
    static QString uploadFileName(const QString &filePath);

private:
    QNetworkAccessManager *manager();

    QUrl m_url;
    int m_stallTimeoutMs;
    ManagerSetup m_setup;
    QNetworkAccessManager *m_manager = nullptr;
};

// A store for tests: records every upload (with the file's bytes as they were at the call)
// and answers with the handler's result, by default the key itself.
class FakeObjectStore : public ObjectStore
{
public:
    struct Call
    {
        QString filePath;
        QString key;
        QString token;
        QByteArray bytes;
    };
    using Handler = std::function<QCoro::Task<ObjectUploadResult>(const Call &call)>;

    QList<Call> calls;
    Handler handler;

    QCoro::Task<ObjectUploadResult> upload(QString filePath, QString key, QString token,
                                          UploadProgress onProgress = {}) override;
};
