/*
 * Chooses where crash logs go and hands them over. The choice is made at the first use and
 * installed in CrashReportTransport, so later posts reuse it until another transport is installed.
 * post builds the body and adds the secret and the install id only for a transport that leaves the
 * device.
 */
#include "core/crash/app_center_upload_http.h"

#include "core/crash/app_center_configs.h"
#include "core/crash/app_center_report_handler.h"
#include "core/utils/app_paths.h"
#include "core/utils/test_reset.h"
#include "platform/crash_report_transport.h"

#include <QDebug>
#include <QDir>
#include <QUrl>

CrashReportTransport &AppCenterUploadHttp::transport()
{
    // An installed transport wins over the platform and the address, which is why post checks the
    // platform again.
    if (CrashReportTransport *installed = CrashReportTransport::installed())
        return *installed;
    const QString address = AppCenterConfigs::logAddress();
    if (AppCenterReportHandler::isSupportedPlatform() && !address.isEmpty())
        CrashReportTransport::setInstance(std::make_unique<CrashReportHttpTransport>(QUrl(address)));
    else
        CrashReportTransport::setInstance(std::make_unique<CrashReportFileTransport>(reportFolder()));
    return *CrashReportTransport::installed();
}

QString AppCenterUploadHttp::reportFolder()
{
    return QDir(AppPaths::dataDir()).filePath(QStringLiteral("crash-reports"));
}

QCoro::Task<bool> AppCenterUploadHttp::post(AppCenterLog log, QString installId)
{
    CrashReportTransport &target = transport();
    CrashReportDelivery delivery{log.toRequestBody(), QString(), QString()};
    if (target.leavesDevice()) {
        if (!AppCenterReportHandler::isSupportedPlatform()) {
            qInfo() << "=========crash report: the service does not serve this platform, nothing sent";
            co_return false;
        }
        // Beside the log, never in it.
        delivery.appSecret = AppCenterConfigs::getApiToken();
        // For a report file this step is skipped, so the secret and the id stay empty there.
        delivery.installId = installId;
    }
    co_return co_await target.deliver(std::move(delivery));
}

// A test's transport, or the file transport of an earlier test's data folder, never outlives it.
PN_REGISTER_TEST_RESET(AppCenterUploadHttp, [] { CrashReportTransport::setInstance(nullptr); })
