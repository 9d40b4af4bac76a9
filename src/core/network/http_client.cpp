#include "core/network/http_client.h"

#include "core/network/abs_request.h"
#include "core/network/local_server_proof.h"
#include "core/network/server_trust.h"
#include "core/utils/test_reset.h"

#include <QCoroNetworkReply>
#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// The clients alive, for abortEvery. Never freed: the shared client is a static too, and may
// go after this list would have at the program's exit.
struct LiveClients
{
    QMutex lock;
    QList<HttpClient *> clients;
};
LiveClients &liveClients()
{
    static auto *live = new LiveClients;
    return *live;
}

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

std::optional<int> &deadlineForTests()
{
    static std::optional<int> deadline;
    return deadline;
}

// Aborts a reply that stays silent too long, takes longer than the deadline in all, or is
// longer than the largest reply taken. Until the request starts going out the connect time-out
// applies. The request headers go out first (Qt reports them as "request sent"), then the body
// piece by piece: a large upload on a slow line may take longer than any answer should, so
// sending has no time-out of its own, only a stall is cut off, when no piece has gone out for
// the receive time-out. Once the whole body is out, the receive time-out applies between two
// pieces of the answer. A request without a body gives no sign that it went out, so its
// connect time-out runs until the answer starts. The deadline runs from the start to the end,
// whatever arrives meanwhile.
class ReplyWatchdog : public QObject
{
public:
    ReplyWatchdog(QNetworkReply *reply, qint64 bodySize, int connectMs, int receiveMs, int deadlineMs,
                  qint64 maxReplyBytes)
        : QObject(reply), m_reply(reply), m_receiveMs(receiveMs), m_maxReplyBytes(maxReplyBytes)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { expire(End::Silence); });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { expire(End::Deadline); });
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
        // The server answers (possibly before it has read the whole body); its declared length
        // may already tell that the reply is too long.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_maxReplyBytes)
                expire(End::TooLarge);
            else
                toReceive();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > m_maxReplyBytes)
                expire(End::TooLarge);
            else
                toReceive();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_timer.stop();
            m_deadline.stop();
        });
        m_timer.start(connectMs);
        m_deadline.start(deadlineMs);
    }

    // Why the watchdog ended the exchange.
    enum class End { None, Silence, Deadline, TooLarge };
    End ended() const { return m_end; }
    // The kind of time-out that ended the exchange: the whole exchange at the deadline, else
    // the phase it cut, which stays as it was once ended.
    QString kind() const
    {
        if (m_end == End::Deadline)
            return QStringLiteral("totalTimeout");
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
        if (m_end != End::None || m_phase == Phase::Receive)
            return;
        m_phase = Phase::Send;
        m_timer.start(m_receiveMs);
    }
    // Every piece of the answer starts the receive time-out anew.
    void toReceive()
    {
        if (m_end != End::None) // aborting reports progress too
            return;
        m_phase = Phase::Receive;
        m_timer.start(m_receiveMs);
    }
    void expire(End why)
    {
        if (m_end != End::None)
            return;
        m_end = why;
        m_timer.stop();
        m_deadline.stop();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    int m_receiveMs;
    qint64 m_maxReplyBytes;
    QTimer m_timer;
    QTimer m_deadline;
    Phase m_phase = Phase::Connect;
    End m_end = End::None;
};
} // namespace

HttpClient::HttpClient(QUrl baseUrl, int connectTimeoutMs, int receiveTimeoutMs)
    : m_nam(new QNetworkAccessManager()), m_baseUrl(std::move(baseUrl)), m_connectTimeoutMs(connectTimeoutMs),
      m_receiveTimeoutMs(receiveTimeoutMs),
      m_deadlineMs(deadlineForTests().value_or(qMax(kDeadlineMs, qMax(connectTimeoutMs, receiveTimeoutMs))))
{
    ServerTrust::watch(m_nam);
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    LiveClients &live = liveClients();
    const QMutexLocker locker(&live.lock);
    live.clients.append(this);
}

HttpClient::~HttpClient()
{
    {
        LiveClients &live = liveClients();
        const QMutexLocker locker(&live.lock);
        live.clients.removeOne(this);
    }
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
    deadlineForTests().reset();
}

void HttpClient::setDeadlineForTests(std::optional<int> deadlineMs)
{
    deadlineForTests() = deadlineMs;
}

void HttpClient::abortShared()
{
    if (sharedClient())
        sharedClient()->abortAll();
}

void HttpClient::dropShared()
{
    abortShared();
    sharedClient().reset();
}

void HttpClient::abortAll()
{
    // A call waiting for its server's proof ends unsent too.
    LocalServerProof::abortChecks();
    // Aborting a reply finishes it at once, which resumes its call; a call may go on to another
    // request of this client meanwhile (after its server check), which is aborted in turn.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        bool aborted = false;
        const auto replies = m_nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (const QPointer<QNetworkReply> reply : replies) {
            if (reply && reply->isRunning()) {
                reply->abort();
                aborted = true;
            }
        }
        if (!aborted)
            return;
    }
}

void HttpClient::abortEvery()
{
    LocalServerProof::abortChecks();
    // A call resumed by an abort may end and take its own client with it, or go on to another
    // request: the replies are gathered from the clients alive at each round, then aborted.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        QList<QPointer<QNetworkReply>> running;
        {
            LiveClients &live = liveClients();
            const QMutexLocker locker(&live.lock);
            for (const HttpClient *client : std::as_const(live.clients)) {
                if (client->m_nam->thread() != QThread::currentThread())
                    continue;
                const auto replies = client->m_nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
                for (QNetworkReply *reply : replies) {
                    if (reply->isRunning())
                        running << reply;
                }
            }
        }
        if (running.isEmpty())
            return;
        for (const QPointer<QNetworkReply> &reply : std::as_const(running)) {
            if (reply && reply->isRunning())
                reply->abort();
        }
    }
}

bool HttpClient::isShared() const
{
    return sharedClient().get() == this;
}

void HttpClient::setPostObserver(PostObserver observer)
{
    postObserver() = std::move(observer);
}

QCoro::Task<std::optional<HttpOutcome>> HttpClient::proveServer(QUrl target, int timeoutMs)
{
    const LocalServerProof::Result proof = co_await LocalServerProof::ensure(target, timeoutMs);
    if (proof.mayGoOn())
        co_return std::nullopt;
    HttpOutcome refused;
    if (proof.outcome == LocalServerProof::Outcome::Refused) {
        refused.kind = HttpOutcome::Kind::Unproven;
        refused.detail = proof.detail;
    } else {
        refused.kind = proof.timedOut ? HttpOutcome::Kind::Timeout : HttpOutcome::Kind::Failed;
        refused.detail = proof.timedOut ? QStringLiteral("connectTimeout") : proof.detail;
    }
    co_return refused;
}

QCoro::Task<std::optional<HttpOutcome>> HttpClient::clearToSend(QString path)
{
    return proveServer(m_baseUrl.resolved(QUrl(path)), m_connectTimeoutMs);
}

QCoro::Task<HttpOutcome> HttpClient::post(QString path, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    if (postObserver())
        postObserver()(*this, path);
    const QUrl target = m_baseUrl.resolved(QUrl(path));
    if (LocalServerProof::isNeeded(target)) {
        // The client may go while the check runs: what the exchange needs is taken first.
        QPointer<QNetworkAccessManager> manager(m_nam);
        const int connectTimeoutMs = m_connectTimeoutMs;
        const int receiveTimeoutMs = m_receiveTimeoutMs;
        const int deadlineMs = m_deadlineMs;
        // Once the server proved its key it is not asked again while it keeps the port.
        if (std::optional<HttpOutcome> refused = co_await proveServer(target, connectTimeoutMs))
            co_return *refused;
        if (!manager)
            co_return HttpOutcome{};
        const QUrl proven = LocalServerProof::connectionUrl(target);
        const HttpOutcome out = co_await exchange(manager, proven, std::move(headers), std::move(body),
                                                  connectTimeoutMs, receiveTimeoutMs, deadlineMs);
        // A connection that failed: the server proves its key again before the next call.
        if (out.kind == HttpOutcome::Kind::Failed || out.kind == HttpOutcome::Kind::Timeout)
            LocalServerProof::forget(target);
        co_return out;
    }
    co_return co_await exchange(m_nam, target, std::move(headers), std::move(body), m_connectTimeoutMs,
                                m_receiveTimeoutMs, m_deadlineMs);
}

QCoro::Task<HttpOutcome> HttpClient::exchange(QPointer<QNetworkAccessManager> manager, QUrl target,
                                              QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                                              int connectTimeoutMs, int receiveTimeoutMs, int deadlineMs)
{
    if (!manager)
        co_return HttpOutcome{};
    QNetworkRequest request(target);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager->post(request, body);
    auto *watchdog =
        new ReplyWatchdog(reply, body.size(), connectTimeoutMs, receiveTimeoutMs, deadlineMs, kMaxReplyBytes);
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    HttpOutcome out;
    if (!guard) // the client went away with its replies
        co_return out;
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool tooLarge = watchdog->ended() == ReplyWatchdog::End::TooLarge || reply->bytesAvailable() > kMaxReplyBytes;
    if (tooLarge) {
        out.kind = HttpOutcome::Kind::TooLarge;
        out.detail = QStringLiteral("reply larger than %1 MB").arg(kMaxReplyBytes / (1024 * 1024));
    } else if (watchdog->ended() != ReplyWatchdog::End::None) {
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
        const QString trust = ServerTrust::trustFailure(reply);
        out.kind = trust.isEmpty() ? HttpOutcome::Kind::Failed : HttpOutcome::Kind::Untrusted;
        out.detail = trust.isEmpty() ? reply->errorString() : trust;
    }
    co_return out;
}

PN_REGISTER_TEST_RESET(HttpClient, [] { HttpClient::resetForTests(); })
