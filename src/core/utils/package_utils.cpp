/*
 * Maps what DeviceInfo reports to the codes and texts used for the server and web addresses. Only
 * the store channel is kept between calls.
 */
#include "core/utils/package_utils.h"

#include "core/utils/test_reset.h"

namespace {
QString &market()
{
    static QString cached;
    return cached;
}
} // namespace

PackageInfo PackageUtils::getPackageInfoCompat()
{
    return DeviceInfo::instance().packageInfo();
}

QString PackageUtils::getAppOS()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android:
        return QStringLiteral("1");
    case OsKind::IOS:
        return QStringLiteral("2");
    case OsKind::MacOS:
        return QStringLiteral("6");
    case OsKind::Windows:
        return QStringLiteral("7");
    default:
        // Linux and Fuchsia end up here as well.
        return QStringLiteral("-1");
    }
}

QString PackageUtils::getAndroidMarket()
{
    // Empty means not asked yet; storing "none" for a missing channel keeps the next call from
    // asking again.
    if (market().isEmpty()) {
        const QString channel = DeviceInfo::instance().storeChannel();
        market() = channel.isEmpty() ? QStringLiteral("none") : channel;
    }
    return market();
}

QString PackageUtils::beautyWebUrl(const QString &url)
{
    // The "&" stays even after an added "?": on macOS "page" becomes "page?&os=6", and "page?a=1"
    // becomes "page?a=1&os=6".
    const QString os = QStringLiteral("&os=") + getAppOS();
    if (url.contains(u'?'))
        return url + os;
    return url + u'?' + os;
}

bool PackageUtils::isOPPOPhone()
{
    const DeviceInfo &info = DeviceInfo::instance();
    return info.os() == OsKind::Android && info.brand().toLower() == QLatin1String("oppo");
}

void PackageUtils::resetForTests()
{
    market().clear();
}

PN_REGISTER_TEST_RESET(PackageUtils, [] { PackageUtils::resetForTests(); })
