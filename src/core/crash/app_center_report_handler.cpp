/*
 * Takes a caught error from its text to the start of an upload. handle drops ignored messages,
 * logs the others, has the trace parsed line by line into frames and passes them to
 * _uploadCrashLog, which checks the switch first. The caller gets true on each of these paths, so
 * the result says nothing about delivery.
 */
#include "core/crash/app_center_report_handler.h"

#include "core/config/api_configs.h"
#include "core/crash/app_center_error_uploader.h"
#include "core/crash/app_error_white_list.h"

#include <QDebug>

QList<OsKind> AppCenterReportHandler::getSupportedPlatforms()
{
    return {OsKind::Android, OsKind::IOS};
}

// handle does not ask this; AppCenterUploadHttp does, to choose between posting a log and keeping
// it as a file.
bool AppCenterReportHandler::isSupportedPlatform()
{
    return getSupportedPlatforms().contains(DeviceInfo::instance().os());
}

QCoro::Task<bool> AppCenterReportHandler::handle(CrashReport report)
{
    const QString message = report.error;
    if (AppErrorWhiteList::shouldIgnore(message)) {
        qDebug() << "=========crash report: ignored";
        co_return true;
    }
    qInfo().noquote() << "=========crash report of:" << message;
    if (!report.stackTrace.isEmpty())
        qInfo().noquote() << report.stackTrace;
    _uploadCrashLog(message, _parseStackTraceToAppCenterFrames(report.stackTrace));
    co_return true;
}

QList<AppCenterExceptionFrame> AppCenterReportHandler::_parseStackTraceToAppCenterFrames(const QString &stackTrace)
{
    QList<AppCenterExceptionFrame> frames;
    const QStringList lines = stackTrace.split(u'\n');
    // The limit counts lines, not frames, so empty lines among the first 20 use up places.
    for (qsizetype i = 0; i < lines.size() && i < kMaxFrames; ++i) {
        if (std::optional<AppCenterExceptionFrame> frame = _parseFrame(lines.at(i)))
            frames.append(*frame);
    }
    return frames;
}

std::optional<AppCenterExceptionFrame> AppCenterReportHandler::_parseFrame(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
    QString rest = line;
    // With "#0", six blanks and "Foo.bar a.cpp:1", the cut leaves "Foo.bar a.cpp:1", which gives
    // class Foo, method bar and file a.cpp:1. A further blank or dot breaks the counts of two, and
    // the whole rest becomes the file name.
    if (line.startsWith(u'#') && line.size() >= 8) {
        rest = line.mid(8);
        const QStringList parts = rest.split(u' ');
        if (parts.size() == 2) {
            const QStringList function = parts.at(0).split(u'.');
            if (function.size() == 2) {
                AppCenterExceptionFrame frame;
                frame.className = function.at(0);
                frame.methodName = function.at(1);
                frame.fileName = parts.at(1);
                return frame;
            }
        }
    }
    AppCenterExceptionFrame frame;
    frame.fileName = rest;
    return frame;
}

void AppCenterReportHandler::_uploadCrashLog(const QString &message, QList<AppCenterExceptionFrame> frames)
{
    if (!ApiConfigs::isCrashReportUploadOn()) {
        qInfo() << "=========crash report: the uploader is switched off";
        return;
    }
    // A QCoro task starts at the call and keeps running when the returned object is dropped.
    // onReport takes its arguments by value, so they outlast this function.
    AppCenterErrorUploader::onReport(message, std::move(frames)); // runs on by itself
}
