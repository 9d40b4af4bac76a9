/*
 * Stores the server's settings in the device part of KV and reads them back with a fallback for
 * each. Writing and reading both build the stored key with _getRealKey, so a value saved under a
 * name is found by the getter that asks for that name. Most of the named getters pass a default
 * from BuildSettings or the switch default of getBool, while the book guide and resource addresses
 * come from the build without a look at the store.
 */
#include "core/config/api_configs.h"

#include "core/config/config_value.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "pennora/build_settings.h"

void ApiConfigs::saveConfigs(const QJsonObject &map)
{
    // Keys absent from the map keep the value of an earlier push. A value that cannot be kept is
    // passed over and the loop goes on.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        save(it.key(), it.value());
}

bool ApiConfigs::save(const QString &key, const QJsonValue &value)
{
    // A null value removes the key, after which the getters give their defaults again.
    return ConfigValue::store(ConfigValue::Scope::Device, _getRealKey(key), value);
}

QString ApiConfigs::getString(const QString &key, const QString &def)
{
    return KV::getSysString(_getRealKey(key), def);
}

bool ApiConfigs::getBool(const QString &key)
{
    return KV::getSysBool(_getRealKey(key), true);
}

QString ApiConfigs::_getRealKey(const QString &key)
{
    return QStringLiteral("apiconfa_") + key;
}

QString ApiConfigs::getShareBookGuideUrl()
{
    return getString(QStringLiteral("sharebook_url"), QString::fromUtf8(BuildSettings::shareBookGuideUrl));
}

QString ApiConfigs::getRepeatTaskGuideUrl()
{
    return getString(QStringLiteral("repeattask_url"), QString::fromUtf8(BuildSettings::repeatTaskGuideUrl));
}

QString ApiConfigs::getInstallmentGuideUrl()
{
    return getString(QStringLiteral("instalment_url"), QString::fromUtf8(BuildSettings::installmentGuideUrl));
}

QString ApiConfigs::getCoverImageHost()
{
    // Only the default is moved to the API host in use; an address the server sent is returned as
    // it was stored.
    return getString(QStringLiteral("pub_image_host"),
                     Configs::builtInAddress(QString::fromUtf8(BuildSettings::coverImageHost)));
}

bool ApiConfigs::showWeiboEntry()
{
    return getBool(QStringLiteral("weibo_entry"));
}

bool ApiConfigs::isCrashReportUploadOn()
{
    return getBool(QStringLiteral("appcenter_uploader"));
}

QString ApiConfigs::getBookGuideUrl()
{
    return QString::fromUtf8(BuildSettings::bookGuideUrl);
}

QString ApiConfigs::getResourceUrl(const QString &fileName)
{
    // The name is joined without a separator, and before the call, so that builtInAddress sees the
    // whole address.
    return Configs::builtInAddress(QString::fromUtf8(BuildSettings::resourceHost) + fileName);
}
