#include "core/network/local_server_proof.h"

#include "core/utils/test_reset.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
constexpr int kKeyBytes = 32;
constexpr int kChallengeBytes = 16;

QString &keyFileOverride()
{
    static QString file;
    return file;
}

bool isLowerHex(const QByteArray &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QByteArray newChallenge()
{
    QByteArray bytes(kChallengeBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), kChallengeBytes / 4);
    return bytes.toHex();
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

using Result = LocalServerProof::Result;
using Outcome = LocalServerProof::Outcome;

// The longest answer to a challenge taken; the local server's is a line.
constexpr qsizetype kMaxProofAnswerBytes = 64 * 1024;

// A check under way: its outcome once known, and the calls that wait for it.
struct PendingProof
{
    std::optional<Result> result;
    std::vector<std::coroutine_handle<>> waiters;
};

struct PendingProofAwaiter
{
    std::shared_ptr<PendingProof> pending;
    bool await_ready() const noexcept { return pending->result.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    Result await_resume() const { return *pending->result; }
};

// The connection over which the server of one address proved the user's key, kept open after:
// while it stays open, with nothing unasked on it, the process that proved the key still runs
// and so still holds the port.
class ProvenConnection : public QObject
{
public:
    explicit ProvenConnection(QUrl url) : m_url(std::move(url))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            settle({Outcome::Unreachable, true, QStringLiteral("no answer in time")}, false);
        });
    }

    const std::shared_ptr<PendingProof> &pending() const { return m_pending; }

    // Whether the key was proved over a connection that is still open, with nothing unasked on it.
    bool isProven()
    {
        if (!m_proven)
            return false;
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0) {
            drop();
            return false;
        }
#ifdef Q_OS_UNIX
        // The system knows of a close before this thread's event loop does.
        char byte = 0;
        const ssize_t peeked = ::recv(int(m_socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
#endif
        drop();
        return false;
    }

    // Starts a check (the pending outcome is known at once without a key file).
    std::shared_ptr<PendingProof> start(int timeoutMs)
    {
        drop();
        m_pending = std::make_shared<PendingProof>();
        const std::shared_ptr<PendingProof> pending = m_pending;
        const std::optional<QByteArray> key = LocalServerProof::readKey(LocalServerProof::keyFile());
        if (!key) {
            qWarning().noquote() << "=========local server check: no key file of this user at"
                                 << LocalServerProof::keyFile();
            settle({Outcome::Refused, false, QStringLiteral("no key file of this user")}, false);
            return pending;
        }
        m_key = *key;
        m_challenge = newChallenge();
        m_received.clear();
        m_socket = new QTcpSocket(this);
        QTcpSocket *socket = m_socket;
        QObject::connect(socket, &QTcpSocket::connected, this, [this, socket] {
            if (socket != m_socket)
                return;
            const QString host = m_url.host().contains(u':') ? u'[' + m_url.host() + u']' : m_url.host();
            socket->write("GET / HTTP/1.1\r\nHost: " + host.toUtf8() + ':' + QByteArray::number(m_url.port(80)) +
                          "\r\nAccept: */*\r\n" + challengeHeaderLine() + m_challenge + "\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == m_socket)
                received();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == m_socket)
                closed();
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            if (socket == m_socket)
                closed();
        });
        m_timer.start(timeoutMs);
        const QString host = m_url.host();
        socket->connectToHost(host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                                  ? QHostAddress(QHostAddress::LocalHost)
                                  : QHostAddress(host),
                              quint16(m_url.port(80)));
        return pending;
    }

    // Ends the check under way; its calls end unsent.
    void cutOff()
    {
        if (m_pending)
            settle({Outcome::Unreachable, false, QStringLiteral("the check was cut off")}, false);
    }

    // Closes the connection: the next call proves the key again.
    void drop()
    {
        m_proven = false;
        if (m_socket) {
            QTcpSocket *socket = std::exchange(m_socket, nullptr);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }

private:
    static QByteArray challengeHeaderLine()
    {
        return QByteArray(LocalServerProof::kChallengeHeader) + ": ";
    }

    void received()
    {
        if (!m_pending) { // a proven connection has nothing to say unasked
            drop();
            return;
        }
        m_received += m_socket->readAll();
        if (m_received.size() > kMaxProofAnswerBytes) {
            settle({Outcome::Unreachable, false, QStringLiteral("the answer is too long")}, false);
            return;
        }
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
        const QByteArray statusLine = lines.value(0).trimmed();
        bool statusOk = false;
        statusLine.mid(9, 3).toInt(&statusOk);
        if (!statusLine.startsWith("HTTP/1.") || !statusOk) {
            settle({Outcome::Unreachable, false, QStringLiteral("not an HTTP answer")}, false);
            return;
        }
        QByteArray proof;
        qint64 length = -1;
        bool keepOpen = statusLine.startsWith("HTTP/1.1");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == QByteArray(LocalServerProof::kProofHeader).toLower())
                proof = value;
            else if (name == "content-length")
                length = value.toLongLong();
            else if (name == "connection" && value.toLower() == "close")
                keepOpen = false;
            else if (name == "transfer-encoding")
                keepOpen = false; // this side reads no chunks: the connection is not kept
        }
        const qsizetype body = m_received.size() - headEnd - 4;
        if (length >= 0 && body < length)
            return; // the rest of the answer is on its way
        // Only a connection whose answer was read exactly to its end is kept for later calls.
        keepOpen = keepOpen && length >= 0 && body == length;
        const QByteArray expected = LocalServerProof::proofFor(m_key, LocalServerProof::addressOf(m_url), m_challenge);
        if (!sameBytes(proof, expected)) {
            qWarning().noquote() << "=========local server check: the server at" << LocalServerProof::addressOf(m_url)
                                 << "did not prove the key of this user";
            settle({Outcome::Refused, false, QStringLiteral("the server did not prove the key")}, false);
            return;
        }
        settle({Outcome::Proven, false, QString()}, keepOpen);
    }

    void closed()
    {
        if (m_pending)
            settle({Outcome::Unreachable, false, m_socket ? m_socket->errorString() : QString()}, false);
        else
            drop();
    }

    // Tells the calls that wait the outcome; the connection stays only for a proof to keep.
    void settle(const Result &result, bool keep)
    {
        m_timer.stop();
        m_key.clear();
        const std::shared_ptr<PendingProof> pending = std::exchange(m_pending, nullptr);
        if (result.outcome == Outcome::Proven && keep)
            m_proven = true;
        else
            drop();
        if (!pending)
            return;
        pending->result = result;
        // A call resumed here may go on to anything, this connection's end included: nothing of
        // this object is used after.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(pending->waiters, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    QUrl m_url;
    QTimer m_timer;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_key;
    QByteArray m_challenge;
    QByteArray m_received;
    std::shared_ptr<PendingProof> m_pending;
    bool m_proven = false;
};

// The connections of the checks, by the address the key is proved for ("127.0.0.1:18725"), of
// the thread that makes the calls. Never freed: they may live to the program's end.
QHash<QString, ProvenConnection *> &provenConnections()
{
    thread_local auto *connections = new QHash<QString, ProvenConnection *>;
    return *connections;
}
} // namespace

bool LocalServerProof::isNeeded(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QString LocalServerProof::addressOf(const QUrl &url)
{
    const QString host = url.host();
    const QString port = QString::number(url.port(80));
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("127.0.0.1:") + port;
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + QStringLiteral("]:") + port;
    return (address.isNull() ? host : address.toString()) + u':' + port;
}

QByteArray LocalServerProof::proofFor(const QByteArray &key, const QString &address, const QByteArray &challenge)
{
    return QMessageAuthenticationCode::hash("pennora-local-server\n" + address.toUtf8() + '\n' + challenge, key,
                                            QCryptographicHash::Sha256)
        .toHex();
}

QString LocalServerProof::keyFile()
{
    if (!keyFileOverride().isEmpty())
        return keyFileOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/pennora-local-server/local-server.key");
}

void LocalServerProof::setKeyFileForTests(const QString &file)
{
    keyFileOverride() = file;
}

std::optional<QByteArray> LocalServerProof::readKey(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return std::nullopt;
#ifdef Q_OS_UNIX
    // A file another account made, or one it could read, proves nothing.
    if (info.ownerId() != ::geteuid())
        return std::nullopt;
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        return std::nullopt;
#endif
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = in.read(4 * kKeyBytes).trimmed();
    if (!isLowerHex(text, 2 * kKeyBytes))
        return std::nullopt;
    return QByteArray::fromHex(text);
}

QString LocalServerProof::refusalText()
{
    return QStringLiteral("请求失败: 本机服务器未能证明它由当前用户启动，未发送任何内容");
}

QCoro::Task<LocalServerProof::Result> LocalServerProof::check(QNetworkAccessManager *manager, QUrl url,
                                                              int timeoutMs)
{
    if (!isNeeded(url))
        co_return Result{Outcome::NotNeeded, false, QString()};
    const std::optional<QByteArray> key = readKey(keyFile());
    if (!key) {
        qWarning().noquote() << "=========local server check: no key file of this user at" << keyFile();
        co_return Result{Outcome::Refused, false, QStringLiteral("no key file of this user")};
    }
    const QByteArray challenge = newChallenge();
    QUrl root = url;
    root.setPath(QStringLiteral("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    root.setUserInfo(QString());
    QNetworkRequest request(root);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(kChallengeHeader, challenge);
    QPointer<QNetworkReply> reply = manager->get(request);
    // The reply's: it goes with the reply, never inside its own signal (the abort resumes this
    // check at once, and the check may end with its caller's manager).
    auto timedOut = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply.get(), [timedOut, reply] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(timeoutMs);
    co_await reply.get();
    if (!reply)
        co_return Result{Outcome::Unreachable, false, QStringLiteral("the check was cut off")};
    timer->stop();
    reply->deleteLater();
    // A check cut off by its caller (its calls aborted) proves nothing, also when the answer's
    // head, proof included, was already in: the call it guards ends unsent.
    if (reply->error() == QNetworkReply::OperationCanceledError && !*timedOut)
        co_return Result{Outcome::Unreachable, false, QStringLiteral("the check was cut off")};

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Result{Outcome::Unreachable, *timedOut,
                         *timedOut ? QStringLiteral("no answer in time") : reply->errorString()};
    const QByteArray expected = proofFor(*key, addressOf(url), challenge);
    if (!sameBytes(reply->rawHeader(kProofHeader), expected)) {
        qWarning().noquote() << "=========local server check: the server at" << addressOf(url)
                             << "did not prove the key of this user";
        co_return Result{Outcome::Refused, false, QStringLiteral("the server did not prove the key")};
    }
    co_return Result{Outcome::Proven, false, QString()};
}

QCoro::Task<LocalServerProof::Result> LocalServerProof::ensure(QUrl url, int timeoutMs)
{
    if (!isNeeded(url))
        co_return Result{Outcome::NotNeeded, false, QString()};
    ProvenConnection *&connection = provenConnections()[addressOf(url)];
    if (!connection)
        connection = new ProvenConnection(url);
    if (connection->isProven())
        co_return Result{Outcome::Proven, false, QString()};
    std::shared_ptr<PendingProof> pending = connection->pending();
    if (!pending)
        pending = connection->start(timeoutMs);
    // A named awaiter: this compiler may destroy a temporary inside a co_await expression twice.
    PendingProofAwaiter waiting{std::move(pending)};
    const Result result = co_await waiting;
    co_return result;
}

QUrl LocalServerProof::connectionUrl(QUrl url)
{
    if (isNeeded(url) && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QStringLiteral("127.0.0.1"));
    return url;
}

void LocalServerProof::forget(const QUrl &url)
{
    if (!isNeeded(url))
        return;
    if (ProvenConnection *connection = provenConnections().value(addressOf(url)); connection && !connection->pending())
        connection->drop();
}

void LocalServerProof::abortChecks()
{
    // A call resumed by the cut may start another check: each is cut once, from a copy.
    const QList<ProvenConnection *> connections = provenConnections().values();
    for (ProvenConnection *connection : connections)
        connection->cutOff();
}

void LocalServerProof::resetForTests()
{
    abortChecks();
    QHash<QString, ProvenConnection *> &connections = provenConnections();
    for (ProvenConnection *connection : std::as_const(connections)) {
        connection->drop();
        connection->deleteLater();
    }
    connections.clear();
}

PN_REGISTER_TEST_RESET(LocalServerProof, [] { LocalServerProof::resetForTests(); })
