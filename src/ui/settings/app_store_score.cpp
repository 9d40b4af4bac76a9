/*
 * Decides whether a user may be invited to rate the program, builds the Android store link and
 * opens the rating. The check and the opening are separate: gotoAppStoreScore() does not ask
 * showAppStoreScore(), so the caller must do so first.
 */
#include "ui/settings/app_store_score.h"

#include "core/account/account_manager.h"
#include "core/utils/clock.h"
#include "core/utils/package_utils.h"
#include "platform/device_info.h"
#include "platform/gui/url_opener.h"
#include "platform/host_channel.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr qint64 kEstablishedAfterSeconds = 259200; // 3 days
}

bool showAppStoreScore()
{
    const OsKind os = DeviceInfo::instance().os();
    if (os != OsKind::IOS && os != OsKind::Android)
        return false;
    const std::optional<User> &user = AccountManager::instance().user();
    // The registration time is optional and is dereferenced below, so a user without one is
    // treated as not established.
    if (!AccountManager::instance().isLogin() || !user || !user->time)
        return false;
    // Strictly greater: registered at second 1,000,000, the user counts from second 1,259,201 on.
    return Clock::nowSeconds() - *user->time > kEstablishedAfterSeconds;
}

QString appStoreScoreLink(const QString &packageName, bool oppo)
{
    QUrl url;
    QUrlQuery query;
    if (oppo) {
        url = QUrl(QStringLiteral("oaps://mk/developer/comment"));
        query.addQueryItem(QStringLiteral("pkg"), packageName);
    } else {
        url = QUrl(QStringLiteral("market://details"));
        query.addQueryItem(QStringLiteral("id"), packageName);
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// Only the iOS branch suspends; on Android the work is done before the caller gets the task.
QCoro::Task<void> gotoAppStoreScore()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android: {
        // The store's own links, the only addresses besides web ones the program opens.
        const QString link =
            appStoreScoreLink(PackageUtils::getPackageInfoCompat().packageName, PackageUtils::isOPPOPhone());
        if (!UrlOpener::instance().open(QUrl(link)))
            qWarning().noquote() << "=========the store link could not be opened";
        co_return;
    }
    case OsKind::IOS: {
        const HostCallResult result = co_await HostChannel::instance().invokeMethod(QStringLiteral("appStoreScore"));
        if (!result.ok)
            qWarning().noquote() << "=========appStoreScore failed:" << result.error;
        co_return;
    }
    default:
        co_return;
    }
}
