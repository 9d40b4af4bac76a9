/*
 * Turns the crash-log structs into JSON and into the bytes of one post. toRequestBody wraps the
 * map of AppCenterLog::toJson in a list of one, and that map nests the device and exception maps,
 * the latter holding one map for each frame. Absent values are treated in two ways: the parts of a
 * frame, the frame list and the exception lose their keys, while the device block and its values
 * keep theirs. The inserts follow the order in which the keys are to be written, so moving one
 * changes the output.
 */
#include "core/crash/app_center_log.h"

#include <QTimeZone>

namespace {
void insertPresent(JsonMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}
} // namespace

JsonMap AppCenterExceptionFrame::toJson() const
{
    JsonMap map;
    insertPresent(map, QStringLiteral("className"), className);
    insertPresent(map, QStringLiteral("fileName"), fileName);
    insertPresent(map, QStringLiteral("methodName"), methodName);
    return map;
}

JsonMap AppCenterLogException::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("type"), type);
    // An exception without frames has no "frames" key at all, rather than an empty list.
    if (!frames.isEmpty()) {
        QVariantList list;
        for (const AppCenterExceptionFrame &frame : frames)
            list.append(QVariant::fromValue(frame.toJson()));
        map.insert(QStringLiteral("frames"), QVariant(list));
    }
    return map;
}

JsonMap AppCenterLogDevice::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("appVersion"), appVersion);
    map.insert(QStringLiteral("appBuild"), appBuild);
    map.insert(QStringLiteral("sdkName"), kSdkName);
    map.insert(QStringLiteral("sdkVersion"), kSdkVersion);
    map.insert(QStringLiteral("appNamespace"), appNamespace);
    map.insert(QStringLiteral("osName"), osName);
    map.insert(QStringLiteral("osVersion"), osVersion);
    map.insert(QStringLiteral("osApiLevel"), osApiLevel);
    map.insert(QStringLiteral("model"), model);
    map.insert(QStringLiteral("locale"), locale);
    map.insert(QStringLiteral("timeZoneOffset"), timeZoneOffset);
    map.insert(QStringLiteral("timeZone"), timeZone);
    map.insert(QStringLiteral("screenSize"), screenSize);
    map.insert(QStringLiteral("deviceId"), deviceId);
    return map;
}

JsonMap AppCenterLog::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("timestamp"), appCenterTime(timestamp));
    map.insert(QStringLiteral("appLaunchTimestamp"), appCenterTime(appLaunchTimestamp));
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("processId"), processId);
    map.insert(QStringLiteral("processName"), processName);
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("fatal"), fatal);
    // The key is written even without a device, then with a null value; the exception below is
    // left out instead.
    map.insert(QStringLiteral("device"), device ? QVariant::fromValue(device->toJson()) : QVariant());
    if (exception)
        map.insert(QStringLiteral("exception"), exception->toJson());
    return map;
}

QByteArray AppCenterLog::toRequestBody() const
{
    JsonMap body;
    body.insert(QStringLiteral("logs"), QVariant(QVariantList{QVariant::fromValue(toJson())}));
    return body.toJsonBytes();
}

QString appCenterTime(const QDateTime &time, int microseconds)
{
    // The conversion must come before the formatting, because the closing "Z" declares the digits
    // to be UTC.
    const QDateTime utc = time.toTimeZone(QTimeZone::utc());
    QString text = utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The three digits continue the milliseconds: 7 microseconds after .123 give ".123007Z". A
    // value of 0 or one outside 1 to 999 adds nothing, so ".123Z" remains.
    if (microseconds > 0 && microseconds < 1000)
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}
