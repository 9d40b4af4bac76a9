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

// Aborts a reply that stays silent too long: until the request has gone out the connect
// time-out applies, afterwards the receive time-out between two pieces of the answer.
class ReplyWatchdog : public QObject
{
public:
    ReplyWatchdog(QNetworkReply *reply, int connectMs, int receiveMs)
        : QObject(reply), m_reply(reply), m_receiveMs(receiveMs)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ReplyWatchdog::expire);
        const auto toReceive = [this] {
            m_phase = Phase::Receive;
            m_timer.start(m_receiveMs);
        };
        connect(reply, &QNetworkReply::requestSent, this, toReceive);
        connect(reply, &QNetworkReply::metaDataChanged, this, toReceive);
        connect(reply, &QNetworkReply::downloadProgress, this, toReceive);
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        m_timer.start(connectMs);
    }

    bool expired() const { return m_expired; }
    QString kind() const
    {
        return m_phase == Phase::Connect ? QStringLiteral("connectTimeout") : QStringLiteral("receiveTimeout");
    }

private:
    enum class Phase { Connect, Receive };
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
}

QCoro::Task<HttpOutcome> HttpClient::post(QString path, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    QNetworkRequest request(m_baseUrl.resolved(QUrl(path)));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_nam->post(request, body);
    auto *watchdog = new ReplyWatchdog(reply, m_connectTimeoutMs, m_receiveTimeoutMs);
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
