/*
 * Answers what system the program runs on and which package it was built as. os() is settled at
 * compile time, and brand() and deviceName() switch on its answer, while the package values come
 * from the build settings and the version texts from QSysInfo. A replacement handed to
 * setInstance() is moved into the service's slot, so the caller gives up ownership.
 */
#include "platform/device_info.h"

#include "pennora/build_settings.h"
#include "platform/service_instance.h"

#include <QCoreApplication>
#include <QSysInfo>

#ifdef Q_OS_MACOS
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

DeviceInfo &DeviceInfo::instance()
{
    return serviceInstance<DeviceInfo, DesktopDeviceInfo>();
}

void DeviceInfo::setInstance(std::unique_ptr<DeviceInfo> info)
{
    serviceSlot<DeviceInfo>() = std::move(info);
}

OsKind DesktopDeviceInfo::os() const
{
#if defined(Q_OS_WIN)
    return OsKind::Windows;
#elif defined(Q_OS_MACOS)
    return OsKind::MacOS;
#elif defined(Q_OS_LINUX)
    return OsKind::Linux;
#else
    return OsKind::Other;
#endif
}

PackageInfo DesktopDeviceInfo::packageInfo() const
{
    QString name = QCoreApplication::applicationName();
    // An application name that was never set must not reach callers as an empty text, so a fixed
    // one stands in.
    if (name.isEmpty())
        name = QStringLiteral("Pennora");
    return {name, QString::fromUtf8(BuildSettings::packageId), QString::fromUtf8(BuildSettings::packageVersion),
            QString::fromUtf8(BuildSettings::buildNumber)};
}

QString DesktopDeviceInfo::brand() const
{
    switch (os()) {
    case OsKind::Windows:
        return QStringLiteral("Windows");
    case OsKind::MacOS:
        return QStringLiteral("Mac");
    case OsKind::Linux:
        return QStringLiteral("Linux");
    default:
        return QStringLiteral("Desktop");
    }
}

QString DesktopDeviceInfo::deviceName() const
{
    switch (os()) {
    case OsKind::Windows:
        return QStringLiteral("Windows");
    case OsKind::MacOS:
        // Only this case includes the host name: a host "studio" on version 14.5 gives
        // "studio-14.5".
        return QSysInfo::machineHostName() + u'-' + QSysInfo::productVersion();
    case OsKind::Linux:
        return QStringLiteral("Linux");
    default:
        return QStringLiteral("Desktop");
    }
}

QString DesktopDeviceInfo::systemVersion() const
{
    return QSysInfo::productVersion();
}

QString DesktopDeviceInfo::storeChannel() const
{
    return QString();
}

SystemDetails DesktopDeviceInfo::systemDetails() const
{
    SystemDetails details;
#ifdef Q_OS_MACOS
    details.osName = QSysInfo::machineHostName();
    details.osVersion = QSysInfo::kernelVersion();
    char model[256] = {};
    // One byte is held back so that the zeroed last byte of the buffer stays a terminator for
    // fromUtf8(). If the query fails, the model stays null.
    size_t size = sizeof(model) - 1;
    if (sysctlbyname("hw.model", model, &size, nullptr, 0) == 0)
        details.model = QString::fromUtf8(model);
#endif
    return details;
}
