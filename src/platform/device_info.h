#pragma once

#include <QString>

#include <memory>
#include <optional>

enum class OsKind { Android, IOS, MacOS, Windows, Linux, Fuchsia, Other };

struct PackageInfo
{
    QString appName;
    QString packageName;
    QString version;     // version name, e.g. 3.0.11
    QString buildNumber; // version code
};

// Details of the system that crash logs and feedback carry. A null text is a value the
// system does not give (every field on Linux and Windows).
struct SystemDetails
{
    // Android: the system build's code name; iOS: the system name; macOS: the computer's name.
    QString osName;
    // Android: the system release; iOS: the system version; macOS: the OS release.
    QString osVersion;
    // Android only: the system's SDK level.
    std::optional<int> sdkLevel;
    // Android and iOS: the device model; macOS: the machine model.
    QString model;
    // iOS only: the vendor identifier of the device.
    QString vendorId;
};

// What the program reports about the system it runs on and the package it was built as.
// Texts carry no personal data on desktops that are not asked to (no host or user name on Linux).
class DeviceInfo
{
public:
    virtual ~DeviceInfo() = default;

    virtual OsKind os() const = 0;
    virtual PackageInfo packageInfo() const = 0;
    // Maker (or model line) of the device.
    virtual QString brand() const = 0;
    // Name of the device as the server sees it.
    virtual QString deviceName() const = 0;
    // Version text of the operating system.
    virtual QString systemVersion() const = 0;
    // The store channel the package was installed from; null when the system has none.
    virtual QString storeChannel() const = 0;
    virtual SystemDetails systemDetails() const = 0;

    // The program's device information: the desktop's unless a test installed another.
    static DeviceInfo &instance();
    // Pass nullptr to return to the desktop implementation.
    static void setInstance(std::unique_ptr<DeviceInfo> info);
};

class DesktopDeviceInfo : public DeviceInfo
{
public:
    OsKind os() const override;
    PackageInfo packageInfo() const override;
    QString brand() const override;
    QString deviceName() const override;
    QString systemVersion() const override;
    QString storeChannel() const override;
    SystemDetails systemDetails() const override;
};

// Fixed answers for tests; every field may be changed.
class FakeDeviceInfo : public DeviceInfo
{
public:
    OsKind osKind = OsKind::Linux;
    PackageInfo package{QStringLiteral("Pennora"), QStringLiteral("com.example.pennora"), QStringLiteral("1.2.3"),
                        QStringLiteral("123")};
    QString brandText = QStringLiteral("TestBrand");
    QString deviceNameText = QStringLiteral("TestDevice");
    QString systemVersionText = QStringLiteral("1.0");
    QString storeChannelText;
    SystemDetails details;

    OsKind os() const override { return osKind; }
    PackageInfo packageInfo() const override { return package; }
    QString brand() const override { return brandText; }
    QString deviceName() const override { return deviceNameText; }
    QString systemVersion() const override { return systemVersionText; }
    QString storeChannel() const override { return storeChannelText; }
    SystemDetails systemDetails() const override { return details; }
};
