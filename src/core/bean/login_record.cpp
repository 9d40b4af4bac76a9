/*
 * Reads a sign-in record and tells whether it belongs to this device, by the server's mark first
 * and by device id second.
 */
#include "core/bean/login_record.h"

#include "core/config/configs.h"

std::optional<LoginRecord> LoginRecord::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "LoginRecord");
    LoginRecord l;
    l.id = r.int64(QStringLiteral("id"));
    l.time = r.int64(QStringLiteral("time"));
    l.deviceid = r.text(QStringLiteral("deviceid"));
    l.name = r.text(QStringLiteral("name"));
    l.iscurrent = r.int32(QStringLiteral("iscurrent")).value_or(0) == 1;
    return r.finish(std::move(l), error);
}

bool LoginRecord::isCurrentLogin() const
{
    if (iscurrent)
        return true;
    // While no device id is cached, nothing may match, not even a record whose deviceid is an
    // empty text.
    const QString device = Configs::cachedDeviceId();
    return !device.isEmpty() && deviceid == device;
}
