/*
 * Builds a crash log from the state of the application and sends it with an install id. onReport
 * fills the log, then _doUpload obtains the id and hands both to AppCenterUploadHttp. The id is
 * asked for once and kept for the run, except when the native host does not know the call, in
 * which case the report is not sent.
 */
#include "core/crash/app_center_error_uploader.h"

#include "core/config/configs.h"
#include "core/crash/app_center_upload_http.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/network/abs_request.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/package_utils.h"
#include "core/utils/test_reset.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QUuid>

namespace {
std::optional<QString> &cachedInstallId()
{
    static std::optional<QString> id;
    return id;
}

// A null text becomes an absent field, while an empty one stays present.
std::optional<QString> present(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

AppCenterLogDevice AppCenterErrorUploader::_getDeviceInfo()
{
    const PackageInfo package = PackageUtils::getPackageInfoCompat();
    const OsKind os = DeviceInfo::instance().os();
    const SystemDetails details = DeviceInfo::instance().systemDetails();

    AppCenterLogDevice device;
    device.appVersion = package.version;
    device.appBuild = package.buildNumber;
    device.appNamespace = package.packageName;
    // On other systems these fields stay unset even if details holds values for them.
    if (os == OsKind::Android || os == OsKind::IOS || os == OsKind::MacOS) {
        device.osName = present(details.osName);
        device.osVersion = present(details.osVersion);
        device.model = present(details.model);
    }
    if (os == OsKind::Android)
        device.osApiLevel = details.sdkLevel;
    if (os == OsKind::IOS)
        device.deviceId = present(details.vendorId);
    device.locale = QLocale::system().name();
    const QDateTime now = Clock::now();
    // Seconds to minutes, as text: a zone eight hours ahead of UTC gives 28800 / 60 = "480". The
    // offset is taken for the current moment, so daylight saving time is included.
    device.timeZoneOffset = QString::number(Clock::zone().offsetFromUtc(now) / 60);
    device.timeZone = QString::fromUtf8(Clock::zone().id());
    const QSize screen = AbsRequest::windowSize();
    // Without a usable window size the field keeps its initial value and no "0x0" is reported.
    if (!screen.isEmpty())
        device.screenSize = QString::number(screen.width()) + u'x' + QString::number(screen.height());
    return device;
}

AppCenterLog AppCenterErrorUploader::newLog()
{
    AppCenterLog log;
    log.timestamp = Clock::now();
    // A crash before Configs::init has no start time, so the log's own time stands in.
    log.appLaunchTimestamp = Configs::startTime().isValid() ? Configs::startTime() : log.timestamp;
    log.device = _getDeviceInfo();
    log.userId = CurrentUser::id();
    log.processId = QString::number(QCoreApplication::applicationPid());
    const std::optional<QString> appNamespace = log.device ? log.device->appNamespace : std::nullopt;
    // The process id serves as the name when the package name is missing or empty.
    log.processName = appNamespace && !appNamespace->isEmpty() ? *appNamespace : log.processId;
    log.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    log.fatal = true;
    return log;
}

// The first non-empty source wins: the cache, the native host, the stored id, then a new UUID.
QCoro::Task<std::optional<QString>> AppCenterErrorUploader::_getInstallID()
{
    if (cachedInstallId())
        co_return cachedInstallId();
    QString id;
    // Only phones and tablets have a native host.
    if (!DeviceUtils::isPCDevice()) {
        const HostCallResult answer =
            co_await HostChannel::instance().invokeMethod(QStringLiteral("appcenterInstallId"));
        if (answer.ok) {
            id = answer.value.toString();
        } else if (answer.notImplemented) {
            qWarning().noquote() << "=========crash report: no install id from the host:" << answer.error;
            // Nothing is cached here, so the next report asks the host again.
            co_return std::nullopt;
        } else {
            // Any other failure goes on to the stored or new id. That id is then cached, so the
            // host is not asked again in this run.
            qWarning().noquote() << "=========crash report: the host failed to give the install id:" << answer.error;
        }
    }
    if (id.isEmpty())
        id = KV::getSysString(QStringLiteral("appcenter_install_id"));
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    cachedInstallId() = id;
    co_return id;
}

QCoro::Task<bool> AppCenterErrorUploader::_doUpload(AppCenterLog log)
{
    const std::optional<QString> installId = co_await _getInstallID();
    // Without an id the log is dropped, and the caller gets the same false as for a failed
    // delivery.
    if (!installId)
        co_return false;
    const bool delivered = co_await AppCenterUploadHttp::post(std::move(log), *installId);
    if (delivered)
        qInfo() << "=========crash report delivered";
    else
        qWarning() << "=========crash report not delivered";
    co_return delivered;
}

// The parameters are taken by value because a coroutine can outlive the caller's objects once it
// is suspended.
QCoro::Task<bool> AppCenterErrorUploader::onReport(QString message, QList<AppCenterExceptionFrame> frames)
{
    // Filled before the first co_await, so time, user and device describe the moment of the report
    // and not the end of the wait for the id.
    AppCenterLog log = newLog();
    log.exception = AppCenterLogException{message, std::move(frames)};
    co_return co_await _doUpload(std::move(log));
}

void AppCenterErrorUploader::resetForTests()
{
    cachedInstallId().reset();
}

PN_REGISTER_TEST_RESET(AppCenterErrorUploader, [] { AppCenterErrorUploader::resetForTests(); })
