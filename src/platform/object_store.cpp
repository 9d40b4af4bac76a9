/*
 * Uploads one local file to an object store by HTTP POST and turns the outcome into an
 * ObjectUploadResult. The upload checks address, key, token and file before it builds any network
 * object, then sends a multipart form, waits for the reply and judges it by HTTP status, network
 * error and JSON body in that order. The network manager is made for the first post and kept for
 * later ones. Callers reach the store through a shared slot, which can also hold the fake that
 * records its calls.
 */
#include "platform/object_store.h"

#include "pennora/build_settings.h"
#include "platform/service_instance.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
QHttpPart textPart(const QByteArray &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray(QByteArray("form-data; name=\"") + name + '"'));
    part.setBody(value.toUtf8());
    return part;
}
} // namespace

ObjectStore &ObjectStore::instance()
{
    return serviceInstance<ObjectStore, HttpObjectStore>();
}

// Destroys the store held so far, so a reference got from instance() must not be kept across this
// call.
void ObjectStore::setInstance(std::unique_ptr<ObjectStore> store)
{
    serviceSlot<ObjectStore>() = std::move(store);
}

// A stall time of zero or less falls back to the default instead of reaching Qt, where 0 would
// switch the timeout off.
HttpObjectStore::HttpObjectStore(QUrl uploadUrl, int stallTimeoutMs, ManagerSetup setup)
    : m_url(uploadUrl.isEmpty() ? QUrl(QString::fromUtf8(BuildSettings::objectUploadUrl)) : std::move(uploadUrl)),
      m_stallTimeoutMs(stallTimeoutMs > 0 ? stallTimeoutMs : kTransferTimeoutMs), m_setup(std::move(setup))
{}

HttpObjectStore::~HttpObjectStore()
{
    // The manager has no parent, so it must be released here; deleteLater leaves the deletion to
    // the event loop.
    if (m_manager)
        m_manager->deleteLater();
}

QNetworkAccessManager *HttpObjectStore::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager();
        // With this policy a 302 comes back as the final answer, and upload() reports it as
        // "refused, HTTP 302".
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        if (m_setup)
            m_setup(m_manager);
    }
    return m_manager;
}

QString HttpObjectStore::uploadFileName(const QString &filePath)
{
    QString name = QFileInfo(filePath).fileName();
    // The name ends up inside a quoted header value, where a quote or a line break would cut it
    // short. "my bill.jpg" becomes "my_bill.jpg"; a path ending in a slash has no name and gives
    // "file".
    for (QChar &c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || c == u'_';
        if (!plain)
            c = u'_';
    }
    return name.isEmpty() ? QStringLiteral("file") : name;
}

QCoro::Task<ObjectUploadResult> HttpObjectStore::upload(QString filePath, QString key, QString token,
                                                        UploadProgress onProgress)
{
    const QString scheme = m_url.scheme();
    if (!m_url.isValid() || (scheme != u"http" && scheme != u"https"))
        co_return ObjectUploadResult::failed(QStringLiteral("the upload address is not an http address"));
    if (key.isEmpty() || token.isEmpty())
        co_return ObjectUploadResult::failed(QStringLiteral("no key or no token"));
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return ObjectUploadResult::failed(QStringLiteral("the file cannot be read: ") + file.errorString());
    // Checked before reading because the whole file is held in memory. Exactly 10485760 bytes
    // still pass.
    if (file.size() > kMaxFileBytes)
        co_return ObjectUploadResult::failed(QStringLiteral("the file is larger than %1 MB")
                                                 .arg(kMaxFileBytes / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    file.close();

    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(textPart("key", key));
    form->append(textPart("token", token));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray(QByteArray("form-data; name=\"file\"; filename=\"") +
                                  uploadFileName(filePath).toUtf8() + '"'));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    filePart.setBody(bytes);
    form->append(filePart);

    QNetworkRequest request(m_url);
    request.setTransferTimeout(m_stallTimeoutMs);
    // The reply can be deleted while the coroutine waits; the QPointer then turns null and is
    // checked after the wait.
    QPointer<QNetworkReply> reply = manager()->post(request, form);
    // The post reads from the form while sending, so the form must live as long as the reply;
    // until this line nothing owns it.
    form->setParent(reply);
    if (onProgress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [onProgress](qint64 sent, qint64 total) {
                             // The reply reports (0, 0) once more when it ends: no news.
                             if (sent <= 0 && total <= 0)
                                 return;
                             // Qt gives -1 for an unknown total, which is passed on as 0.
                             onProgress(sent, qMax<qint64>(total, 0));
                         });
    }
    co_await reply.get();
    if (!reply)
        co_return ObjectUploadResult::failed(QStringLiteral("the upload was dropped"));
    // Deletion waits for the event loop, so the reads below still find the reply alive.
    reply->deleteLater();

    // Without an HTTP answer the attribute is missing and toInt() gives 0. The status is looked at
    // before error(), since Qt also reports a 401 as a network error and the refused token would
    // be lost among other failures.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        if (status == 0)
            co_return ObjectUploadResult::failed(QStringLiteral("no answer (%1)").arg(int(reply->error())));
        if (status == 401)
            co_return ObjectUploadResult::refusedToken(QStringLiteral("refused, HTTP 401"));
        co_return ObjectUploadResult::failed(QStringLiteral("refused, HTTP %1").arg(status));
    }
    // A status of 200 comes with the headers, so the body can still break off afterwards.
    if (reply->error() != QNetworkReply::NoError)
        co_return ObjectUploadResult::failed(QStringLiteral("the answer broke off (%1)").arg(int(reply->error())));
    // A body that is not a JSON object yields an empty object and fails at the key check.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QJsonValue stored = answer.value(QStringLiteral("key"));
    if (!stored.isString() || stored.toString().isEmpty())
        co_return ObjectUploadResult::failed(QStringLiteral("the answer names no key"));
    co_return ObjectUploadResult::stored(stored.toString());
}

QCoro::Task<ObjectUploadResult> FakeObjectStore::upload(QString filePath, QString key, QString token,
                                                        UploadProgress onProgress)
{
    Call call{filePath, key, token, {}};
    QFile file(filePath);
    // A file that cannot be opened is recorded with empty bytes and does not fail the call.
    if (file.open(QIODevice::ReadOnly))
        call.bytes = file.readAll();
    calls.append(call);
    if (onProgress)
        onProgress(call.bytes.size(), call.bytes.size());
    if (handler)
        co_return co_await handler(call);
    co_return ObjectUploadResult::stored(key);
}
