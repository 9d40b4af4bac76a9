#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An update the upgrade check offers, read from the version-information file of the running
// system's edition.
struct UpgradeVersionInfo
{
    QString title; // empty: the standard title
    QString versionName;
    qint64 versionCode = 0;
    qint64 minVersionCode = -1;
    qint64 maxVersionCode = -1;
    QStringList changeLogs;
    QString downloadUrl;

    // None when "versionName", "versionCode", "changeLogs" or "downloadUrl" is missing, or when
    // a value has another type than its own (texts, whole numbers); a "changeLogs" that is not
    // a list gives no lines, and each of its items is taken in its text form.
    static std::optional<UpgradeVersionInfo> fromJson(const QJsonObject &map);
};

// The upgrade check of the start: at most every 2 hours once an update was offered, only on
// Android, iOS, macOS and Windows, it reads the small version-information file of the system's
// edition and decides whether to offer its version.
class UpgradeKit
{
public:
    using Checker = std::function<QCoro::Task<std::optional<UpgradeVersionInfo>>()>;

    // The file never grows near this; a larger answer offers nothing.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
    static constexpr qint64 kCheckIntervalMs = 7200000;

    // The update to offer, or nothing. Never fails; problems are only logged.
    static QCoro::Task<std::optional<UpgradeVersionInfo>> checkUpgrade();
    // Records the check's throttle key now.
    static void recordTime();

    // Whether the running build is offered the information's version: inside the information's
    // range of builds (both ends set, the upper one above 0), or below its versionCode.
    static bool shouldOffer(const UpgradeVersionInfo &info, qint64 build);
    // The address of the running system's file; empty on a system without one.
    static QString checkUrl();
    // Whether the download button may hand the address to the browser: https, or http to this
    // machine (the local server).
    static bool isDownloadAddress(const QString &address);

    // Tests answer the check themselves; an empty checker restores the program's.
    static void setCheckerForTests(Checker checker);
    // Tests read the files from another base (the system's name and ".txt" follow); empty
    // restores the build's.
    static void setCheckBaseUrlForTests(const QString &base);
};
