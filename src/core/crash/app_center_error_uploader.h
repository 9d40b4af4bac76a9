#pragma once

#include "core/crash/app_center_log.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Turns one error into a crash log and delivers it.
class AppCenterErrorUploader
{
public:
    // Builds the log of the error and its frames and delivers it; true when it was taken.
    static QCoro::Task<bool> onReport(QString message, QList<AppCenterExceptionFrame> frames);

    // A new log: now, the start time of the run, the device block, the signed-in user, this
    // process and a new id.
    static AppCenterLog newLog();
    static AppCenterLogDevice _getDeviceInfo();
    // The install id, once per run: the native host's on phones and tablets, else the stored
    // "appcenter_install_id", else a new UUID for the run (stored nowhere). None when the host
    // failed otherwise than with an error of its platform: the report is then not delivered.
    static QCoro::Task<std::optional<QString>> _getInstallID();
    static QCoro::Task<bool> _doUpload(AppCenterLog log);

    static void resetForTests();
};
