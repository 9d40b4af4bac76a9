#pragma once

#include "core/crash/app_center_log.h"
#include "platform/device_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// One error that escaped the program's code, as the crash catcher hands it over.
struct CrashReport
{
    QString error;      // the error turned into text
    QString stackTrace; // may be empty
};

// The report handler behind the crash catcher: turns an error into a crash log and starts its
// delivery without waiting for it (the service on phones and tablets, a report file elsewhere).
class AppCenterReportHandler
{
public:
    static constexpr int kMaxFrames = 20;

    // The platforms whose reports go to the crash-report service: Android and iOS (the program
    // has no web build).
    static QList<OsKind> getSupportedPlatforms();
    static bool isSupportedPlatform();

    // Never fails: completes with true at once; an ignored error starts nothing.
    static QCoro::Task<bool> handle(CrashReport report);

    // The frames of the first 20 lines of the trace that give one.
    static QList<AppCenterExceptionFrame> _parseStackTraceToAppCenterFrames(const QString &stackTrace);
    // A line "#<number and blanks up to the 8th character><Class>.<method> <location>" gives the
    // class, the method and the location as file name; any other non-empty line gives a file
    // name only (without those first 8 characters when the line began with "#" and had them).
    static std::optional<AppCenterExceptionFrame> _parseFrame(const QString &line);
    // Delivers the log unless the server's switch "appcenter_uploader" is off.
    static void _uploadCrashLog(const QString &message, QList<AppCenterExceptionFrame> frames);
};
