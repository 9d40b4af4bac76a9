#pragma once

#include "core/bean/ibean.h"

class User;

// A member of a shared book.
class BookMember : public IBean
{
public:
    std::optional<QString> id; // the member's user id
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<qint64> bookid; // -1 for a member made from the signed-in user

    // None for an empty map; "pkey" is never read, always rebuilt.
    static std::optional<BookMember> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // The signed-in user as a member (book -1); none without a user.
    static std::optional<BookMember> fromUser(const std::optional<User> &user);
    // "pkey", "bookid", "id", "name", "avatar".
    JsonMap toJson() const override;
    QVariant getId() const override { return pkey(); }

    // The decimal book id immediately followed by the user id (book 12, user u7: "12u7").
    QString pkey() const;
};
