#pragma once

#include "core/bean/book.h"
#include "core/db/base_dao.h"

// The books that users own or are members of (table user_book2). A book belongs to a user
// when its owner (userid) or its member id (memberid) is the user's id.
class BookDao : public BaseDao<Book>
{
public:
    QString getTableName() const override { return QStringLiteral("user_book2"); }
    QString getPKName() const override { return QStringLiteral("bookid"); }

    // The book with the id that belongs to the user; none for no id (no query) and when there
    // is no such book.
    std::optional<Book> findByUserAndId(std::optional<qint64> bookId, const QString &userId,
                                        DbError *error = nullptr) const;
    // The number of books that belong to the user; visible -1 counts all of them, any other
    // value only the books whose visible equals it.
    int totalCount(const QString &userId, int visible, DbError *error = nullptr) const;
};
