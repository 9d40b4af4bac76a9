#pragma once

#include "core/bean/book_member.h"
#include "core/db/base_dao.h"

// Members of shared books (table book_member), one row per person and book.
class BookMemberDao : public BaseDao<BookMember>
{
public:
    QString getTableName() const override { return QStringLiteral("book_member"); }
    QString getPKName() const override { return QStringLiteral("pkey"); }

    // The members stored for a book, unordered; empty for no id (no query).
    QList<BookMember> listByBook(std::optional<qint64> bookId, DbError *error = nullptr) const;

    using BaseDao<BookMember>::saveAll;
    // With a book id, the book's stored members are replaced by the list in one transaction;
    // without, the members are saved over the stored ones.
    bool saveAll(const QList<BookMember> &members, std::optional<qint64> bookId, DbError *error = nullptr) const;
};
