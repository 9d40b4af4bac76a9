/*
 * Downloads a small JSON file for the running system, reads it strictly and decides whether the
 * installed build should be offered the version it describes. checkUpgrade() awaits either a
 * checker set by tests or runCheck(), which goes through address, throttle, download, text and
 * JSON decoding, field reading and build comparison, and gives nothing at the first step that
 * fails. recordTime() and runCheck() share one throttle key. The two test overrides live in
 * function-local statics that the registered reset empties.
 */
#include "ui/upgradekit/upgrade_kit.h"

#include "core/kv/throttle.h"
#include "core/network/http_client.h"
#include "core/network/local_server_proof.h"
#include "core/network/server_trust.h"
#include "core/utils/package_utils.h"
#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

namespace {
UpgradeKit::Checker &checkerSlot()
{
    static UpgradeKit::Checker checker;
    return checker;
}

QString &baseOverride()
{
    static QString base;
    return base;
}

constexpr int kMaxRedirects = 5;
constexpr int kProofTimeoutMs = 15000;

// Why a value could not be read: the whole file then offers nothing.
struct WrongType
{
    QString key;
};

// A missing key and an explicit null both give `absent`; another non-string throws WrongType,
// which fromJson() turns into no offer at all. The number 5 under "title" therefore rejects the
// whole file instead of being shown as "5".
QString readText(const QJsonObject &map, const QString &key, const QString &absent)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return absent;
    if (!value.isString())
        throw WrongType{key};
    return value.toString();
}

// The value is checked as a double, so only whole numbers up to 2^53 in size pass, the range in
// which a double holds each integer exactly. 12 and 12.0 both give 12, while 12.5, 1e300 and the
// text "12" throw.
qint64 readInteger(const QJsonObject &map, const QString &key, qint64 absent)
{
    const QJsonValue value = map.value(key);
    if (value.isUndefined() || value.isNull())
        return absent;
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::fabs(number) > kLargestExact ||
        number != std::floor(number))
        throw WrongType{key};
    return qint64(number);
}

// A change-log item in its text form.
QString itemText(const QJsonValue &item)
{
    switch (item.type()) {
    case QJsonValue::String:
        return item.toString();
    case QJsonValue::Bool:
        return item.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = item.toDouble();
        // Whole numbers below 1e15 are written as plain digits (3.0 gives "3"), and the size limit
        // keeps the cast to qint64 in range. Others get up to 17 significant digits, enough to
        // tell any two doubles apart, so 0.1 becomes "0.10000000000000001".
        if (number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(item.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

bool isPresent(const QJsonObject &map, const char *key)
{
    // An explicit null counts as missing, in line with readText() and readInteger().
    const QJsonValue value = map.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// The system's part of the file name; empty on a system without a file.
QString systemName()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android:
        return QStringLiteral("android");
    case OsKind::IOS:
        return QStringLiteral("ios");
    case OsKind::MacOS:
        return QStringLiteral("macos");
    case OsKind::Windows:
        return QStringLiteral("windows");
    default:
        // With the empty name checkUrl() returns an empty address, and runCheck() ends before any
        // request.
        return {};
    }
}

// The body of the file, or none after any failure (logged).
QCoro::Task<std::optional<QByteArray>> fetch(QUrl url)
{
    // Kept for the redirect handler, which compares each target with the scheme of the first
    // address.
    const QString scheme = url.scheme();
    // A plain client of its own, as the check asks for.
    const OwnNetworkManager nam(new QNetworkAccessManager);
    ServerTrust::watch(nam.get());
    // Under this policy a redirect is followed only after redirectAllowed() is emitted, so the
    // handler below decides on each one.
    nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    // A server on this machine offers upgrades only when it is the user's own.
    const LocalServerProof::Result proof = co_await LocalServerProof::check(nam.get(), url, kProofTimeoutMs);
    // The proof comes before the request is made, so after a refusal the file itself is never
    // asked for.
    if (!proof.mayGoOn()) {
        qWarning().noquote() << "=========upgrade check not sent:" << proof.detail;
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply *reply = nam->get(request);
    bool tooLarge = false;
    // Only a target with the first address's scheme is followed: https cannot drop to http, nor is
    // http raised to https. A refused redirect aborts the reply, which then ends in the error
    // branch below.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, scheme](const QUrl &target) {
        if (target.scheme() == scheme)
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    // Ends the transfer once the announced or received size passes 65536 bytes, instead of reading
    // a large body to its end. An unknown total is reported as -1, and then only the received
    // count can trip the limit. tooLarge may be captured by reference because it lives in the
    // coroutine frame and outlasts the wait for the reply.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64 total) {
        if (received > UpgradeKit::kMaxFileBytes || total > UpgradeKit::kMaxFileBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await reply;
    // Deletion waits for the event loop, and nothing below suspends, so status, error and body can
    // still be read.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the general error, because abort() sets an error too and the log would then
    // give the wrong reason.
    if (tooLarge) {
        qWarning().noquote() << "=========upgrade check: the file is too large";
        co_return std::nullopt;
    }
    // The status is tested as well because an answer such as 204 sets no network error but brings
    // no file.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning().noquote() << "=========upgrade check failed:" << status << reply->errorString();
        co_return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    // Measures the complete body, whatever the progress signals reported. Exactly 65536 bytes are
    // still accepted.
    if (body.size() > UpgradeKit::kMaxFileBytes) {
        qWarning().noquote() << "=========upgrade check: the file is too large";
        co_return std::nullopt;
    }
    co_return body;
}

QCoro::Task<std::optional<UpgradeVersionInfo>> runCheck()
{
    const QString url = UpgradeKit::checkUrl();
    if (url.isEmpty())
        co_return std::nullopt;
    // Asked before the download, so nothing is requested until the interval after the last
    // recordTime() has run out.
    if (!isExpired(ThrottleKeys::checkUpgrade, UpgradeKit::kCheckIntervalMs))
        co_return std::nullopt;
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        co_return std::nullopt;
    const std::optional<QByteArray> body = co_await fetch(address);
    if (!body)
        co_return std::nullopt;

    // Unlike QString::fromUtf8(), which silently puts replacement characters in, the decoder
    // reports bad bytes through hasError(). Stateless makes a sequence cut off at the end an error
    // too, instead of holding it for a next chunk.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts lazily: the assignment to a QString runs it, so hasError() means something
    // only after this line.
    const QString text = decoder.decode(*body);
    if (decoder.hasError()) {
        qWarning().noquote() << "=========upgrade check: the file is not UTF-8 text";
        co_return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "=========upgrade check: the file is not a JSON object";
        co_return std::nullopt;
    }
    const std::optional<UpgradeVersionInfo> info = UpgradeVersionInfo::fromJson(document.object());
    if (!info)
        co_return std::nullopt;
    bool ok = false;
    const qint64 build = PackageUtils::getPackageInfoCompat().buildNumber.trimmed().toLongLong(&ok);
    // toLongLong() gives 0 for text it cannot read, and build 0 would be offered nearly every
    // version, so ok must be tested before comparing.
    if (!ok) {
        qWarning().noquote() << "=========upgrade check: the build number is not a number";
        co_return std::nullopt;
    }
    if (!UpgradeKit::shouldOffer(*info, build))
        co_return std::nullopt;
    // Reached only with an offer in hand. A failed download or an up-to-date build leaves the
    // throttle as it was, and the next call asks again.
    UpgradeKit::recordTime();
    co_return info;
}
} // namespace

PN_REGISTER_TEST_RESET(upgradeKit, [] {
    checkerSlot() = {};
    baseOverride().clear();
})

std::optional<UpgradeVersionInfo> UpgradeVersionInfo::fromJson(const QJsonObject &map)
{
    // A missing key ends the reading without a log line, while a value of the wrong type is logged
    // below. After this loop the fallback values given for these keys can no longer apply.
    for (const char *key : {"versionName", "versionCode", "changeLogs", "downloadUrl"}) {
        if (!isPresent(map, key))
            return std::nullopt;
    }
    try {
        UpgradeVersionInfo info;
        info.title = readText(map, QStringLiteral("title"), QString());
        info.versionName = readText(map, QStringLiteral("versionName"), QString());
        info.versionCode = readInteger(map, QStringLiteral("versionCode"), 0);
        // -1 marks an end that is not set; shouldOffer() then skips the range and goes by
        // versionCode alone.
        info.minVersionCode = readInteger(map, QStringLiteral("minVersionCode"), -1);
        info.maxVersionCode = readInteger(map, QStringLiteral("maxVersionCode"), -1);
        const QJsonValue logs = map.value(QStringLiteral("changeLogs"));
        if (logs.isArray()) {
            for (const QJsonValue &item : logs.toArray())
                info.changeLogs << itemText(item);
        }
        info.downloadUrl = readText(map, QStringLiteral("downloadUrl"), QString());
        return info;
    } catch (const WrongType &wrong) {
        qWarning().noquote() << "=========upgrade check: a value of another type under" << wrong.key;
        return std::nullopt;
    }
}

QCoro::Task<std::optional<UpgradeVersionInfo>> UpgradeKit::checkUpgrade()
{
    // A std::function is true only when it holds something to call, so the empty default leads on
    // to runCheck().
    if (const Checker &checker = checkerSlot())
        co_return co_await checker();
    co_return co_await runCheck();
}

void UpgradeKit::recordTime()
{
    recordExpire(ThrottleKeys::checkUpgrade);
}

bool UpgradeKit::shouldOffer(const UpgradeVersionInfo &info, qint64 build)
{
    // The range can also offer the version to builds that are not older than it. With versionCode
    // 120 and the range 100 to 130, build 125 is offered through the range, build 90 through the
    // comparison below, and build 131 not at all. A lower end of 0 counts as set, an upper end of
    // 0 does not.
    if (info.minVersionCode >= 0 && info.maxVersionCode > 0 && info.minVersionCode <= build &&
        build <= info.maxVersionCode)
        return true;
    return build < info.versionCode;
}

QString UpgradeKit::checkUrl()
{
    const QString name = systemName();
    if (name.isEmpty())
        return {};
    const QString base =
        baseOverride().isEmpty() ? QString::fromUtf8(BuildSettings::upgradeCheckBaseUrl) : baseOverride();
    // The parts are joined without a separator, so the base has to end in its own slash: on macOS
    // "files/" gives "files/macos.txt", but "files" gives "filesmacos.txt".
    return base + name + QStringLiteral(".txt");
}

bool UpgradeKit::isDownloadAddress(const QString &address)
{
    // StrictMode refuses a malformed address instead of repairing it as the default mode does.
    // Spaces around the address are ignored for this test only; the caller's text keeps them.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    // QHostAddress reads literal addresses and looks up no names, so a host name other than
    // localhost gives a null address and is refused. Literal loopback addresses of IPv4 and IPv6
    // pass.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

void UpgradeKit::setCheckerForTests(Checker checker)
{
    checkerSlot() = std::move(checker);
}

void UpgradeKit::setCheckBaseUrlForTests(const QString &base)
{
    baseOverride() = base;
}
