#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

class ApiCall;

// Books and who may use them. Every user has a default book with the id -1 (made with the user),
// which is theirs alone; other books have server-made ids and members (the owner among them).
// A user reads and changes only what belongs to their default book and to the books they are a
// member of.
namespace Books {
inline constexpr qint64 kDefaultBookId = -1;

struct Access
{
    qint64 bookid = kDefaultBookId;
    QString ownerId;
    bool isOwner = false;
    bool isDefault() const { return bookid == kDefaultBookId; }
};

// The calling user's access to the book: the user's own default book for -1; otherwise a book
// the user is a member of. Not found → ec 404, not a member → ec 403.
Access require(ApiCall &call, qint64 bookid);
// The same, and the user must own the book.
Access requireOwner(ApiCall &call, qint64 bookid);

// Makes the user's default book (and its categories) when it does not exist yet.
void ensureDefault(ApiCall &call, const QString &userId);

// The rows of a table that belong to a book: the default book's rows are the user's own.
// `where` is an SQL condition on the columns "bookid" and "userid" of the table.
struct Scope
{
    QString where;
    QVariantList values;
};
Scope scope(const Access &book, const QString &userId);

// The client's `Book` form of the book as the calling user sees it (with "memberid" when
// another user owns it, and the members of a shared book).
QJsonObject toJson(ApiCall &call, qint64 bookid, const QString &ownerId);
// The stored row of a book: for -1 the calling user's default book.
QJsonObject row(ApiCall &call, qint64 bookid, const QString &ownerId);
// The member list of a book, owner first: {"bookid", "id", "name", "avatar"} each.
QJsonArray members(ApiCall &call, qint64 bookid, const QString &ownerId);
} // namespace Books
