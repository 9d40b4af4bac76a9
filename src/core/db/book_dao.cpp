/*
 * Finds and counts a user's books through the list and count of BaseDao; ownership is one
 * condition with two placeholders, so the user id is passed twice.
 */
#include "core/db/book_dao.h"

namespace {
const QString kOwnerOrMember = QStringLiteral("(userid=? OR memberid=?)");
}

std::optional<Book> BookDao::findByUserAndId(std::optional<qint64> bookId, const QString &userId, DbError *error) const
{
    if (!bookId)
        return std::nullopt;
    ListOptions options;
    // The conditions carry their own operators and placeholders. The parentheses in kOwnerOrMember
    // keep its OR from weakening the bookid test beside it.
    options.whereEquals = false;
    options.limit = 1;
    const QList<Book> found =
        listAll({QStringLiteral("bookid=?"), kOwnerOrMember}, {*bookId, userId, userId}, options, error);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

int BookDao::totalCount(const QString &userId, int visible, DbError *error) const
{
    if (visible == -1)
        return count({kOwnerOrMember}, {userId, userId}, false, error);
    return count({kOwnerOrMember, QStringLiteral("visible=?")}, {userId, userId, visible}, false, error);
}
