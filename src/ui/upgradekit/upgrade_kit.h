#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An update the upgrade check offers.
struct UpgradeVersionInfo
{
    QString title; // empty: the standard title
    QString versionName;
    qint64 versionCode = 0;
    qint64 minVersionCode = -1;
    qint64 maxVersionCode = -1;
    QStringList changeLogs;
    QString downloadUrl;
};

// The upgrade check of the start. For now it offers nothing; the check against the published
// version information comes with the settings and upgrade pages.
class UpgradeKit
{
public:
    using Checker = std::function<QCoro::Task<std::optional<UpgradeVersionInfo>>()>;

    // The update to offer, or nothing. Never fails.
    static QCoro::Task<std::optional<UpgradeVersionInfo>> checkUpgrade();

    // Tests answer the check themselves; an empty checker restores the program's.
    static void setCheckerForTests(Checker checker);
};
