/*
 * Reads the login reply's members through one JsonReader and checks it once at the end, so a read
 * error yields an empty LoginData.
 */
#include "core/network/parser/account_parsers.h"

LoginData LoginDataParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    JsonReader reader(data, "LoginData");
    LoginData out;
    out.user = reader.record<User>(QStringLiteral("user"));
    out.token = reader.text(QStringLiteral("token"));
    out.deviceKey = reader.text(QStringLiteral("devkey"));
    if (!reader.report(error))
        return {};
    return out;
}
