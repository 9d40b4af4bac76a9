#pragma once

#include "core/bean/ibean.h"

// The signed-in user's profile as the server returns it. The session keeps it as the JSON text
// of toJson() in the settings store.
class User
{
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> headerimg;
    std::optional<qint64> time; // registration, seconds
    // How the user signs in: 2 phone, 3 Weibo, 5 QQ, 6 e-mail, 7 WeChat, 10 Apple.
    std::optional<int> platform;
    std::optional<QString> weixinid;

    // None for a map without "id".
    static std::optional<User> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const;

    // Whole days since registration, at least 1. A user without registration time counts
    // from now on: the time is set at the first call.
    int dayCount();
    // The label of the login the user signs in with.
    QString getAccount() const;

    friend bool operator==(const User &a, const User &b) { return a.toJson() == b.toJson(); }
};
