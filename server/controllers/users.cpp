/*
 * Turns sign-in texts into normalised accounts, and stores, finds and presents user rows.
 * parseAccount gives the value and platform that findByAccount and create use to choose between
 * the email and phone columns. Rows come back as raw JSON objects, and toJson reduces them to the
 * client's form.
 */
#include "controllers/users.h"

#include "base/api_call.h"
#include "base/api_reply.h"
#include "base/database.h"
#include "base/ids.h"
#include "controllers/books.h"
#include "controllers/static_urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

std::optional<Users::Account> Users::parseAccount(const QString &text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    // An "@" settles the kind, so a malformed e-mail address is never tried as a phone number.
    if (trimmed.contains(u'@')) {
        if (trimmed.size() > 254 || !email.match(trimmed).hasMatch())
            return std::nullopt;
        return Account{trimmed.toLower(), kPlatformEmail};
    }
    QString digits = trimmed;
    digits.remove(u' ').remove(u'-');
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9]{5,20}$"));
    if (!phone.match(digits).hasMatch())
        return std::nullopt;
    // A leading "+" stays: "+86 123-4567" becomes "+861234567", a different account from
    // "861234567".
    return Account{digits, kPlatformPhone};
}

// The value is compared as given, so it should come from parseAccount.
std::optional<QJsonObject> Users::findByAccount(Database &db, const Account &account)
{
    const QString sql = account.platform == kPlatformEmail ? QStringLiteral("SELECT * FROM users WHERE email=?")
                                                           : QStringLiteral("SELECT * FROM users WHERE phone=?");
    return db.row(sql, {account.value});
}

std::optional<QJsonObject> Users::find(Database &db, const QString &userId)
{
    return db.row(QStringLiteral("SELECT * FROM users WHERE id=?"), {userId});
}

QJsonObject Users::toJson(ApiCall &call, const QJsonObject &row)
{
    QJsonObject out;
    // The row also holds the password hash in "pwd"; this fixed list keeps it out of the reply.
    for (const char *key : {"id", "name", "phone", "email", "headerimg", "time", "platform", "weixinid"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    out.insert(QStringLiteral("avatar"), StaticUrls::expand(call, row.value(QStringLiteral("avatar")).toString()));
    return out;
}

QJsonObject Users::configs(Database &db, const QString &userId)
{
    QJsonObject out;
    for (const QJsonObject &row :
         db.rows(QStringLiteral("SELECT key, value FROM user_configs WHERE userid=? ORDER BY key"), {userId})) {
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray("[") + row.value(QStringLiteral("value")).toString().toUtf8() + ']');
        // Text that does not parse gives an empty array, whose at(0) is undefined, and inserting
        // undefined leaves the key out.
        out.insert(row.value(QStringLiteral("key")).toString(), doc.array().at(0));
    }
    return out;
}

QString Users::checkedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badInput(QStringLiteral("昵称不能为空"));
    // A long name is shortened, not refused.
    return trimmed.left(30);
}

QString Users::create(ApiCall &call, const Account &account, const QString &name, const QString &avatar,
                      const QString &passwordHash)
{
    const QString userId = Ids::newUserId(call.db());
    const bool byEmail = account.platform == kPlatformEmail;
    // Only the column of the sign-in platform is filled; the other stays null.
    call.db().exec(QStringLiteral("INSERT INTO users (id, name, avatar, phone, email, time, platform, pwd) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {userId, name, avatar, byEmail ? QVariant() : account.value, byEmail ? account.value : QVariant(),
                    call.nowSec(), account.platform, passwordHash});
    // The id is passed along because the call may have no session for the new user yet.
    Books::ensureDefault(call, userId);
    return userId;
}
