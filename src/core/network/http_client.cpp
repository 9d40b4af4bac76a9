#include "core/network/http_client.h"

#include "core/network/abs_request.h"
#include "core/utils/test_reset.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {
std::unique_ptr<HttpClient> &sharedClient()
{
    static std::unique_ptr<HttpClient> client;
    return client;
}

HttpClient::PostObserver &postObserver()
{
    static HttpClient::PostObserver observer;
    return observer;
}

// Aborts a reply that stays silent too long. Until the request starts going out the connect
// time-out applies. The request headers go out first (Qt reports them as "request sent"), then
// the body piece by piece: a large upload on a slow line may take longer than any answer
// should, so sending has no limit of its own, only a stall is cut off, when no piece has gone
// out for the receive time-out. Once the whole body is out, the receive time-out applies
// between two pieces of the answer. A request without a body gives no sign that it went out, so
// its connect time-out runs until the answer starts.
class ReplyWatchdog : public QObject
{
public:
    ReplyWatchdog(QNetworkReply *reply, qint64 bodySize, int connectMs, int receiveMs)
        : QObject(reply), m_reply(reply), m_receiveMs(receiveMs)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ReplyWatchdog::expire);
        connect(reply, &QNetworkReply::requestSent, this, [this, bodySize] {
            if (bodySize > 0)
                toSend();
            else
                toReceive();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (total > 0 && sent >= total)
                toReceive();
            else if (sent > 0)
                toSend();
        });
        // The server answers (possibly before it has read the whole body).
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatchdog::toReceive);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyWatchdog::toReceive);
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        m_timer.start(connectMs);
    }

    bool expired() const { return m_expired; }
    // The kind of time-out that ended the exchange: the phase it cut, which stays as it was
    // once expired.
    QString kind() const
    {
        switch (m_phase) {
        case Phase::Connect:
            return QStringLiteral("connectTimeout");
        case Phase::Send:
            return QStringLiteral("sendTimeout");
        case Phase::Receive:
            break;
        }
        return QStringLiteral("receiveTimeout");
    }

private:
    enum class Phase { Connect, Send, Receive };

    // Every piece of the body that goes out starts the stall time-out anew.
    void toSend()
    {
        if (m_expired || m_phase == Phase::Receive)
            return;
        m_phase = Phase::Send;
        m_timer.start(m_receiveMs);
    }
    // Every piece of the answer starts the receive time-out anew.
    void toReceive()
    {
        if (m_expired) // aborting reports progress too
            return;
        m_phase = Phase::Receive;
        m_timer.start(m_receiveMs);
    }
    void expire()
    {
        m_expired = true;
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    int m_receiveMs;
    QTimer m_timer;
    Phase m_phase = Phase::Connect;
    bool m_expired = false;
};
} // namespace

HttpClient::HttpClient(QUrl baseUrl, int connectTimeoutMs, int receiveTimeoutMs)
    : m_nam(new QNetworkAccessManager()), m_baseUrl(std::move(baseUrl)), m_connectTimeoutMs(connectTimeoutMs),
      m_receiveTimeoutMs(receiveTimeoutMs)
{
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient()
{
    m_nam->deleteLater();
}

HttpClient &HttpClient::shared()
{
    auto &client = sharedClient();
    if (!client)
        client = std::make_unique<HttpClient>(QUrl(AbsRequest::getHost()), kDefaultTimeoutMs, kDefaultTimeoutMs);
    return *client;
}

void HttpClient::resetForTests()
{
    sharedClient().reset();
    postObserver() = nullptr;
}

bool HttpClient::isShared() const
{
    return sharedClient().get() == this;
}

void HttpClient::setPostObserver(PostObserver observer)
{
    postObserver() = std::move(observer);
}

QCoro::Task<HttpOutcome> HttpClient::post(QString path, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    if (postObserver())
        postObserver()(*this, path);
    QNetworkRequest request(m_baseUrl.resolved(QUrl(path)));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_nam->post(request, body);
    auto *watchdog = new ReplyWatchdog(reply, body.size(), m_connectTimeoutMs, m_receiveTimeoutMs);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    HttpOutcome out;
    if (!guard) // the client went away with its replies
        co_return out;
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (watchdog->expired()) {
        out.kind = HttpOutcome::Kind::Timeout;
        out.detail = watchdog->kind();
    } else if (status.isValid()) {
        out.status = status.toInt();
        if (out.status >= 200 && out.status <= 299 && reply->error() == QNetworkReply::NoError) {
            out.kind = HttpOutcome::Kind::Ok;
            out.body = reply->readAll();
        } else {
            out.kind = HttpOutcome::Kind::BadResponse;
            out.detail = QStringLiteral("bad response, HTTP %1").arg(out.status);
        }
    } else {
        out.kind = HttpOutcome::Kind::Failed;
        out.detail = reply->errorString();
    }
    co_return out;
}

PN_REGISTER_TEST_RESET(HttpClient, [] { HttpClient::resetForTests(); })
