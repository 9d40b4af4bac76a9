#pragma once

#include "core/bean/json_map.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One frame of a crash log's stack trace; each part is written only when present.
struct AppCenterExceptionFrame
{
    std::optional<QString> className;
    std::optional<QString> fileName;
    std::optional<QString> methodName;

    JsonMap toJson() const;
    friend bool operator==(const AppCenterExceptionFrame &, const AppCenterExceptionFrame &) = default;
};

// The error of a crash log: its message, and its frames when there are any.
struct AppCenterLogException
{
    QString type;
    QList<AppCenterExceptionFrame> frames;

    JsonMap toJson() const;
};

// The device block of a crash log. A value that was not obtained is written as null.
struct AppCenterLogDevice
{
    static inline const QString kSdkName = QStringLiteral("appcenter.custom");
    static inline const QString kSdkVersion = QStringLiteral("1.0.1");

    std::optional<QString> appVersion;
    std::optional<QString> appBuild;
    std::optional<QString> appNamespace;
    std::optional<QString> osName;
    std::optional<QString> osVersion;
    std::optional<int> osApiLevel;
    std::optional<QString> model;
    std::optional<QString> locale;
    std::optional<QString> timeZoneOffset;
    std::optional<QString> timeZone;
    std::optional<QString> screenSize;
    std::optional<QString> deviceId;

    JsonMap toJson() const;
};

// One crash log, written with its keys in the service's order.
struct AppCenterLog
{
    QString type = QStringLiteral("managedError");
    QDateTime timestamp;
    QDateTime appLaunchTimestamp;
    QString id;
    QString processId;
    QString processName;
    QString userId;
    bool fatal = true;
    std::optional<AppCenterLogDevice> device;
    std::optional<AppCenterLogException> exception;

    JsonMap toJson() const;
    // The body of one post: {"logs": [log]}.
    QByteArray toRequestBody() const;
};

// The service's time form: "yyyy-MM-dd HH:mm:ss.zzz" in UTC, three further digits of
// microseconds only when they are not zero, and "Z".
QString appCenterTime(const QDateTime &time, int microseconds = 0);
