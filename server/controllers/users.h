#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class ApiCall;
class Database;

// User rows as the client reads them, and the account texts users sign in with.
namespace Users {
// Sign-in platforms ("platform" of a user, "pt" of the calls).
inline constexpr int kPlatformPhone = 2;
inline constexpr int kPlatformEmail = 6;

struct Account
{
    QString value; // normalised: an e-mail address in lower case, a phone number in digits
    int platform = 0;
};
// A phone number (digits, an optional leading "+", blanks and "-" dropped) or an e-mail address;
// none for anything else.
std::optional<Account> parseAccount(const QString &text);
// The user who signs in with the account; none when nobody does.
std::optional<QJsonObject> findByAccount(Database &db, const Account &account);
std::optional<QJsonObject> find(Database &db, const QString &userId);
// The client's `User` form of a row: "id", "name", "avatar", "phone", "email", "headerimg",
// "time", "platform", "weixinid"; an avatar of this server with its address in front.
QJsonObject toJson(ApiCall &call, const QJsonObject &row);
// The settings the user keeps on the server, as the client's "userconfigs" object.
QJsonObject configs(Database &db, const QString &userId);
// Stores a new user signing in with the account (its password as Passwords::hash made it) and
// makes the user's default book; gives the new id.
QString create(ApiCall &call, const Account &account, const QString &name, const QString &avatar,
               const QString &passwordHash);
// A display name: trimmed, at most 30 characters; bad input when empty after trimming.
QString checkedName(const QString &name);
} // namespace Users
