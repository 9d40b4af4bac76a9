#include "core/network/local_server_proof.h"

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
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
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
