/*
 * Makes a book member from JSON or from the signed-in user and writes it back, building the key
 * from bookid and id on each call, so a change to either changes getId too.
 */
#include "core/bean/book_member.h"

#include "core/bean/user.h"

std::optional<BookMember> BookMember::fromJson(const QJsonObject &map, ReadError *error)
{
    if (map.isEmpty())
        return std::nullopt;
    JsonReader r(map, "BookMember");
    BookMember m;
    m.bookid = r.int64(QStringLiteral("bookid"));
    m.id = r.text(QStringLiteral("id"));
    m.name = r.text(QStringLiteral("name"));
    m.avatar = r.text(QStringLiteral("avatar"));
    return r.finish(std::move(m), error);
}

std::optional<BookMember> BookMember::fromUser(const std::optional<User> &user)
{
    if (!user)
        return std::nullopt;
    BookMember m;
    // The same value as Book::DEFAULT_BOOK_ID.
    m.bookid = -1;
    m.id = user->id;
    m.name = user->name;
    m.avatar = user->avatar;
    return m;
}

QString BookMember::pkey() const
{
    // An unset part is left out: user u7 without a book gives "u7".
    return (bookid ? QString::number(*bookid) : QString()) + id.value_or(QString());
}

JsonMap BookMember::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("pkey"), pkey());
    m.insert(QStringLiteral("bookid"), bookid);
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("avatar"), avatar);
    return m;
}
