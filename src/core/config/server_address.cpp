/*
 * Decides which server address may be used, keeps the user's choice and the trusted certificate
 * fingerprints in the device part of KV, and derives names from the address. normalize holds the
 * rules, and isAllowed, choose and current all go through it. Nothing is cached here, so a new
 * choice shows in current, isBuiltIn and fileTag on the next call.
 */
#include "core/config/server_address.h"

#include "core/kv/kv.h"
#include "pennora/build_settings.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
const QString kChosenKey = QStringLiteral("server_address");
const QString kPinsKey = QStringLiteral("server_certificate_pins");

QString withTrailingSlash(const QString &address)
{
    return address.endsWith(u'/') ? address : address + u'/';
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QJsonObject pins()
{
    // A missing or unreadable text gives an empty object, which means no pins.
    return QJsonDocument::fromJson(KV::getSysString(kPinsKey).toUtf8()).object();
}
} // namespace

QString ServerAddress::builtIn()
{
    return withTrailingSlash(QString::fromUtf8(BuildSettings::defaultApiHost));
}

QString ServerAddress::current()
{
    const QString chosen = KV::getSysString(kChosenKey);
    // A kept address that is no longer allowed (an edited settings file) falls back to the build's.
    if (chosen.isEmpty() || !isAllowed(chosen))
        return builtIn();
    // The kept text was checked but not rewritten, so the slash is added again for one that lacks
    // it.
    return withTrailingSlash(chosen);
}

std::optional<QString> ServerAddress::normalize(const QString &text, QString *message)
{
    // The message pointer may be null, as it is when isAllowed and choose call.
    const auto refuse = [message](const QString &why) -> std::optional<QString> {
        if (message)
            *message = why;
        return std::nullopt;
    };
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The address serves as a base to which paths are appended, and after a query or fragment they
    // would no longer be part of the path. A user name or password in the address is refused too.
    if (trimmed.isEmpty() || !url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("请输入服务器地址，如 https://books.example.org:8443/"));
    if (scheme == u"http" && !isLoopbackHost(url.host()))
        return refuse(QStringLiteral("其他设备上的服务器须使用 https:// 地址"));
    // One spelling for each address lets choose compare texts and gives fileTag a stable input.
    url.setScheme(scheme);
    url.setHost(url.host().toLower());
    url.setPath(withTrailingSlash(url.path()));
    return url.toString(QUrl::FullyEncoded);
}

bool ServerAddress::isAllowed(const QString &address)
{
    return normalize(address).has_value();
}

void ServerAddress::choose(const QString &address)
{
    const std::optional<QString> normal = normalize(address);
    // An address that is refused also returns to the build's server. builtIn() only adds a slash,
    // so the comparison relies on the build setting having its scheme and host in lower case.
    if (!normal || *normal == builtIn()) {
        KV::removeSys(kChosenKey);
        return;
    }
    KV::saveSysString(kChosenKey, *normal);
}

QString ServerAddress::fileTag()
{
    if (isBuiltIn())
        return QString();
    // The first 12 of 64 hex digits stand for 6 bytes of the hash. Any change to the normalized
    // spelling changes the tag, and with it the file names made from it.
    return QString::fromLatin1(
        QCryptographicHash::hash(current().toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

QString ServerAddress::pinKey(const QString &address)
{
    const QUrl url(address);
    // QUrl reports -1 for a port that is not written; with the default, an https address with and
    // without ":443" gives the same key.
    const int defaultPort = url.scheme() == u"https" ? 443 : 80;
    const QString host = url.host().toLower();
    // An IPv6 host gets its brackets back so that its colons stay apart from the port's, as in
    // "[::1]:8443".
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(url.port(defaultPort));
}

QString ServerAddress::pinnedFingerprint(const QString &pinKey)
{
    // An unknown key gives an empty text.
    return pins().value(pinKey).toString();
}

void ServerAddress::pin(const QString &pinKey, const QString &fingerprint)
{
    // The whole object is read, changed and written back, so pins of other addresses stay; an
    // earlier fingerprint for this key is replaced.
    QJsonObject all = pins();
    all.insert(pinKey, fingerprint);
    KV::saveSysString(kPinsKey, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}
