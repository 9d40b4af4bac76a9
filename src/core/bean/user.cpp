/*
 * Reads and writes the user's profile and derives two things to show from it: the days since
 * registration and the name of the login. toJson() also carries the comparison in operator==, so a
 * field missing there would be lost from both storage and equality.
 */
#include "core/bean/user.h"

#include "core/utils/clock.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

std::optional<User> User::fromJson(const QJsonObject &map, ReadError *error)
{
    // Returns before error is touched, so a caller can tell a map without a user from a profile
    // that failed to read.
    if (!map.contains(QLatin1String("id")))
        return std::nullopt;
    JsonReader r(map, "User");
    User u;
    u.id = r.text(QStringLiteral("id"));
    u.name = r.text(QStringLiteral("name"));
    u.avatar = r.text(QStringLiteral("avatar"));
    u.phone = r.text(QStringLiteral("phone"));
    u.email = r.text(QStringLiteral("email"));
    u.headerimg = r.text(QStringLiteral("headerimg"));
    u.time = r.int64(QStringLiteral("time"));
    u.platform = r.int32(QStringLiteral("platform"));
    u.weixinid = r.text(QStringLiteral("weixinid"));
    return r.finish(std::move(u), error);
}

JsonMap User::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("avatar"), avatar);
    m.insert(QStringLiteral("phone"), phone);
    m.insert(QStringLiteral("email"), email);
    m.insert(QStringLiteral("headerimg"), headerimg);
    m.insert(QStringLiteral("time"), time);
    m.insert(QStringLiteral("platform"), platform);
    m.insert(QStringLiteral("weixinid"), weixinid);
    return m;
}

// Not const: the first call may fill in time, which changes what toJson() writes and operator==
// compares.
int User::dayCount()
{
    const qint64 now = Clock::nowSeconds();
    if (!time)
        time = now;
    // The server's time may be any number: the difference saturates instead of overflowing.
    qint64 elapsed = 0;
    // A time near the lowest qint64 would overflow; elapsed becomes the maximum and the clamp
    // below brings the days down to the int maximum.
    if (qSubOverflow(now, *time, &elapsed))
        elapsed = *time < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    // Only full days count: 172799 seconds are 1 day, 172800 are 2. A time in the future gives 0
    // or less and is raised to 1.
    const qint64 days = elapsed / 86400;
    return int(std::clamp<qint64>(days, 1, std::numeric_limits<int>::max()));
}

QString User::getAccount() const
{
    switch (platform.value_or(0)) {
    case 2:
        // A missing phone gives an empty text, unlike a missing e-mail, which gives the dashes.
        return phone.value_or(QString());
    case 3:
        return QStringLiteral("微博");
    case 5:
        return QStringLiteral("QQ");
    case 6:
        return email && !email->isEmpty() ? *email : QStringLiteral("--");
    case 7:
        return QStringLiteral("微信");
    case 10:
        return QStringLiteral("AppleID");
    default:
        return QStringLiteral("--");
    }
}
