/*
 * Reads and replaces the members of one book, using the book id as the filter for both.
 */
#include "core/db/book_member_dao.h"

QList<BookMember> BookMemberDao::listByBook(std::optional<qint64> bookId, DbError *error) const
{
    if (!bookId)
        return {};
    return listAll({QStringLiteral("bookid")}, {*bookId}, {}, error);
}

bool BookMemberDao::saveAll(const QList<BookMember> &members, std::optional<qint64> bookId, DbError *error) const
{
    // A DbError pointer does not convert to an optional id, so this picks the inherited overload
    // and does not recurse.
    if (!bookId)
        return saveAll(members, error);
    return replaceAll({QStringLiteral("bookid")}, {*bookId}, members, true, error);
}
