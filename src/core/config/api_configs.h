#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Configuration the server pushes for the whole device, kept as device keys "apiconfa_" + key.
class ApiConfigs
{
public:
    // Keeps every entry of the server's map; an empty map changes nothing.
    static void saveConfigs(const QJsonObject &map);
    // Keeps one value (see ConfigValue); false for a value of another kind.
    static bool save(const QString &key, const QJsonValue &value);

    static QString getString(const QString &key, const QString &def = QString());
    // The stored switch; true when the server never sent it.
    static bool getBool(const QString &key);
    static QString _getRealKey(const QString &key);

    static QString getShareBookGuideUrl();
    static QString getRepeatTaskGuideUrl();
    static QString getInstallmentGuideUrl();
    static QString getCoverImageHost();
    // Fixed by the build, not sent by the server: the help page on using several books, and
    // the address of a picture of the program's resource host (file name appended).
    static QString getBookGuideUrl();
    static QString getResourceUrl(const QString &fileName);
    static bool showWeiboEntry();
    // Whether crash reports are uploaded.
    static bool isCrashReportUploadOn();
};
