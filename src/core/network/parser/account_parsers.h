#pragma once

#include "core/bean/login_record.h"
#include "core/bean/user.h"
#include "core/network/parser/abs_parser.h"

// What a login, a registration or a social login hands to the session.
struct LoginData
{
    std::optional<User> user;
    std::optional<QString> token; // the session token
    // "devkey": the key of this device at the account, shown at its next login there.
    std::optional<QString> deviceKey;
};

// "user" when present as User; "token" when present as text.
class LoginDataParser : public AbsParser<LoginData>
{
public:
    LoginData parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

// The data object, or its member named by subKey, as User; none when that member is absent.
class UserParser : public RecordParser<User>
{
public:
    explicit UserParser(const QString &subKey = QString()) { this->subKey = subKey; }

protected:
    std::optional<User> parseMissing(ReadError *) const override { return std::nullopt; }
};

class LoginRecordListParser : public RecordListParser<LoginRecord>
{
};
