#pragma once

#include "platform/device_info.h"

#include <QString>

// What the program says about its package to the server and in web addresses.
class PackageUtils
{
public:
    static PackageInfo getPackageInfoCompat();
    // System code sent to the server: "1" Android, "2" iOS, "6" macOS, "7" Windows, "-1" other.
    static QString getAppOS();
    // The store channel the package came from, "none" when there is none. Cached for the run.
    static QString getAndroidMarket();
    // The address with "&os=" and the system code added (after a "?" when it has none).
    static QString beautyWebUrl(const QString &url);
    static bool isOPPOPhone();

    static void resetForTests();
};
