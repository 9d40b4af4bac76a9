/*
 * Answers what the running system offers, mostly by branching on the kind of system that
 * DeviceInfo reports. The tablet flag is the one piece of state held here; it has to be set before
 * the keyboard test can tell an iOS tablet from a phone.
 */
#include "core/utils/device_utils.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/test_reset.h"
#include "platform/device_info.h"

#include <QStandardPaths>

namespace {
bool &ipadFlag()
{
    static bool flag = false;
    return flag;
}

OsKind os()
{
    return DeviceInfo::instance().os();
}
} // namespace

bool DeviceUtils::isPCDevice()
{
    switch (os()) {
    case OsKind::Windows:
    case OsKind::MacOS:
    case OsKind::Linux:
    case OsKind::Fuchsia:
        return true;
    // A system not listed above counts as no PC, so supportVibrate answers true for it.
    default:
        return false;
    }
}

bool DeviceUtils::supportVibrate()
{
    return !isPCDevice();
}

bool DeviceUtils::isRefreshIndicatorEnabled()
{
    return os() == OsKind::Android || os() == OsKind::IOS;
}

bool DeviceUtils::isSupportRawKeyboard()
{
    if (os() == OsKind::Android)
        return false;
    // The flag matters here only on iOS; setting it changes nothing for the other systems.
    if (os() == OsKind::IOS)
        return ipadFlag();
    return true;
}

void DeviceUtils::setIsIpad(bool isIpad)
{
    ipadFlag() = isIpad;
}

bool DeviceUtils::isIpad()
{
    return ipadFlag();
}

bool DeviceUtils::isLandscapeScreen(const QSize &screenSize)
{
    return screenSize.width() > screenSize.height();
}

QString DeviceUtils::getFileSaveDirectory()
{
    // An empty override counts as none, and systems outside the cases below get a null path even
    // when one is set.
    const QString chosen = AppPaths::exportDirOverride();
    switch (os()) {
    case OsKind::MacOS:
    case OsKind::Windows:
    case OsKind::Linux:
        return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : chosen;
    case OsKind::Android: // the application's folder on the shared storage
    case OsKind::IOS:     // the application's documents, which the Files app shows
        return chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : chosen;
    default:
        return QString();
    }
}

int DeviceUtils::getTimeZoneOffsetInSec(int year, int month)
{
    if (year <= 0)
        return _EightTimeZoneOffsetInSec;
    // The month is tested first because firstDayOfMonth would carry month 0 into December of the
    // year before. Taking the offset on a given date lets daylight saving count: New York gives
    // -18000 for January and -14400 for July.
    const QDate first = month <= 0 ? QDate(year, 1, 1) : firstDayOfMonth(year, month);
    return Clock::localDateTime(first).offsetFromUtc();
}

void DeviceUtils::resetForTests()
{
    ipadFlag() = false;
}

PN_REGISTER_TEST_RESET(DeviceUtils, [] { DeviceUtils::resetForTests(); })
