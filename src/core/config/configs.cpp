/*
 * Holds the values shared by the whole process in one ConfigsState. The device id and the API host
 * are found on first request, from KV, ServerAddress or the build, and then answered from memory.
 * updateAPIHost replaces both the remembered and the stored host, forgetApiHost drops both, and
 * builtInAddress rewrites addresses with whatever getAPIHost gives at that moment.
 */
#include "core/config/configs.h"

#include "core/config/server_address.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"

#include <QDebug>
#include <QUrl>
#include <QUuid>

namespace {

const QString kDeviceIdKey = QStringLiteral("local_device_id");
const QString kApiHostKey = QStringLiteral("record_api_host");

// An empty text means "not looked up yet" and an invalid time means init has not run; the
// functions below test for exactly that.
struct ConfigsState
{
    QDateTime startTime;
    QString deviceId;
    QString apiHost;
};

ConfigsState &state()
{
    static ConfigsState s;
    return s;
}

QString withTrailingSlash(const QString &host)
{
    return host.endsWith(u'/') ? host : host + u'/';
}

// An "https://" address with a host, or an "http://" address of this machine (the local
// test server). The scheme is matched as written.
bool isAcceptableHost(const QString &text)
{
    const bool https = text.startsWith(QLatin1String("https://"));
    if (!https && !text.startsWith(QLatin1String("http://")))
        return false;
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (https)
        return true;
    // QUrl gives an IPv6 host without its brackets, hence the comparison with a bare "::1".
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

} // namespace

void Configs::init()
{
    // A second call keeps the first time.
    if (!state().startTime.isValid())
        state().startTime = Clock::now();
}

QDateTime Configs::startTime()
{
    return state().startTime;
}

QString Configs::getDeviceID()
{
    if (!state().deviceId.isEmpty())
        return state().deviceId;
    QString id = KV::getSysString(kDeviceIdKey);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Stored at once so that the next run finds the same id instead of making another.
        KV::saveSysString(kDeviceIdKey, id);
    }
    state().deviceId = id;
    return id;
}

QString Configs::cachedDeviceId()
{
    // Looks at memory only, so asking never creates or stores an id.
    return state().deviceId.isEmpty() ? QString() : state().deviceId;
}

QString Configs::getAPIHost()
{
    if (!state().apiHost.isEmpty())
        return state().apiHost;
    // A server the user chose is the address itself; the host its file names is learnt only for
    // the build's own server.
    QString host = ServerAddress::isBuiltIn() ? KV::getSysString(kApiHostKey) : ServerAddress::current();
    if (host.isEmpty())
        host = ServerAddress::builtIn();
    // Remembered until updateAPIHost or forgetApiHost. ServerAddress::choose does not touch this
    // copy, so after a new choice forgetApiHost has to be called before the new server is used
    // here.
    state().apiHost = withTrailingSlash(host);
    return state().apiHost;
}

QString Configs::builtInAddress(const QString &address)
{
    // The slash is part of the comparison, so a host that merely begins with the same characters,
    // such as one with a longer port number, does not match. With build host B/ and H/ in use,
    // B/img/a.png becomes H/img/a.png.
    const QString buildHost = withTrailingSlash(QString::fromUtf8(BuildSettings::defaultApiHost));
    if (!address.startsWith(buildHost))
        return address;
    return getAPIHost() + address.mid(buildHost.size());
}

bool Configs::updateAPIHost(const QString &host)
{
    const QString trimmed = host.trimmed();
    if (!isAcceptableHost(trimmed)) {
        // The refused text comes from outside, so the log takes at most 200 characters of it.
        qWarning().noquote() << "========== API host refused:" << trimmed.left(200);
        return false;
    }
    // Takes effect at once for later calls. The store gets the text without the added slash, which
    // getAPIHost puts back when it reads it.
    state().apiHost = withTrailingSlash(trimmed);
    KV::saveSysString(kApiHostKey, trimmed);
    qDebug().noquote() << "==========更新服务器Host " + trimmed;
    return true;
}

QString Configs::getWeChatAppID()
{
    if (DeviceInfo::instance().os() == OsKind::Android)
        return QString::fromUtf8(BuildSettings::weChatAppIdAndroid);
    return QString::fromUtf8(BuildSettings::weChatAppId);
}

void Configs::forgetApiHost()
{
    // Both copies must go: with only the memory cleared, the next getAPIHost for the build's
    // server would read the old host back from the store.
    state().apiHost.clear();
    KV::removeSys(kApiHostKey);
}

void Configs::resetForTests()
{
    state() = ConfigsState{};
}

PN_REGISTER_TEST_RESET(Configs, [] { Configs::resetForTests(); })
