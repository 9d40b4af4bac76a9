#pragma once

#include "core/crash/app_center_log.h"

#include <QCoroTask>
#include <QString>

class CrashReportTransport;

// Delivers crash logs. On the platforms the crash-report service serves, and when the build
// names the service's address, a log is posted there with the app secret and the install id
// beside it; everywhere else it is kept as a report file ({"logs": [log]}) in the folder
// "crash-reports" of the data folder, the newest 20 kept. No log is ever sent from a platform
// the service does not serve.
class AppCenterUploadHttp
{
public:
    static QCoro::Task<bool> post(AppCenterLog log, QString installId);

    // The transport of this run: the one installed, else made at the first use.
    static CrashReportTransport &transport();
    static QString reportFolder();
};
