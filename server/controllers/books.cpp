/*
 * Decides who may use a book and turns its row into the client's JSON. Default books all share the
 * id -1, so a book is identified by its id and its owner together. Callers first pass an id
 * through an access check, which creates a missing default book and returns id, owner and whether
 * the caller owns it; that result then feeds the row lookup, the member list and the SQL scope for
 * the book's contents. Other books are open to those listed in book_members, the owner included.
 */
#include "controllers/books.h"

#include "base/api_call.h"
#include "controllers/catalogue.h"
#include "controllers/categories.h"
#include "controllers/static_urls.h"

#include <QJsonArray>

namespace {
const QString kDefaultName = QStringLiteral("默认账本");
} // namespace

// Makes the default book when it is first needed; later calls stop at the check. No membership row
// is written, so other code has to treat the id -1 apart.
void Books::ensureDefault(ApiCall &call, const QString &userId)
{
    if (call.db().exists(QStringLiteral("SELECT 1 FROM books WHERE bookid=-1 AND userid=?"), {userId}))
        return;
    // A missing or zero user time reads as 0, and the book then gets the present time.
    const qint64 created = call.db().value(QStringLiteral("SELECT time FROM users WHERE id=?"), {userId}).toLongLong();
    call.db().exec(QStringLiteral("INSERT INTO books (bookid, userid, name, createtime, type) VALUES (-1, ?, ?, ?, ?)"),
                   {userId, kDefaultName, created ? created : call.nowSec(), Catalogue::kEverydayBookType});
    // Reached only when the book was just created, so categories the user changes or deletes later
    // are not filled in again.
    Categories::createDefaults(call, kDefaultBookId, userId, Catalogue::kEverydayBookType);
}

Books::Access Books::require(ApiCall &call, qint64 bookid)
{
    // The caller is always the owner here, so nobody can reach another user's default book through
    // this id.
    if (bookid == kDefaultBookId) {
        ensureDefault(call, call.userId());
        return {kDefaultBookId, call.userId(), true};
    }
    // The condition "bookid>0" makes 0 and other negative ids unknown books. An unknown book is
    // reported as not found before membership is looked at.
    const QVariant owner =
        call.db().value(QStringLiteral("SELECT userid FROM books WHERE bookid=? AND bookid>0"), {bookid});
    if (!owner.isValid())
        throw ApiError::notFound(QStringLiteral("账本不存在"));
    // Applies to the owner as well: owning the row in books is not enough without a row in
    // book_members.
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM book_members WHERE bookid=? AND userid=?"),
                          {bookid, call.userId()}))
        throw ApiError::forbidden();
    return {bookid, owner.toString(), owner.toString() == call.userId()};
}

Books::Access Books::requireOwner(ApiCall &call, qint64 bookid)
{
    const Access access = require(call, bookid);
    if (!access.isOwner)
        throw ApiError{ErrorCode::kForbidden, QStringLiteral("只有账本创建者才能这样做")};
    return access;
}

// The condition for a book's rows in a table that has "bookid" and, for default books, "userid".
// In other books the user is ignored, because the rows are shared by the members. The values must
// be bound in the order of the question marks.
Books::Scope Books::scope(const Access &book, const QString &userId)
{
    if (book.isDefault())
        return {QStringLiteral("bookid=-1 AND userid=?"), {userId}};
    return {QStringLiteral("bookid=?"), {book.bookid}};
}

QJsonObject Books::row(ApiCall &call, qint64 bookid, const QString &ownerId)
{
    const std::optional<QJsonObject> found =
        call.db().row(QStringLiteral("SELECT * FROM books WHERE bookid=? AND userid=?"), {bookid, ownerId});
    if (!found)
        throw ApiError::notFound(QStringLiteral("账本不存在"));
    return *found;
}

QJsonArray Books::members(ApiCall &call, qint64 bookid, const QString &ownerId)
{
    QJsonArray out;
    const auto add = [&](const QJsonObject &user) {
        out.append(QJsonObject{
            {QStringLiteral("bookid"), bookid},
            {QStringLiteral("id"), user.value(QStringLiteral("id"))},
            {QStringLiteral("name"), user.value(QStringLiteral("name"))},
            {QStringLiteral("avatar"), StaticUrls::expand(call, user.value(QStringLiteral("avatar")).toString())}});
    };
    // Default books have no rows in book_members, so their one member is read from the users
    // table.
    if (bookid == kDefaultBookId) {
        for (const QJsonObject &user :
             call.db().rows(QStringLiteral("SELECT id, name, avatar FROM users WHERE id=?"), {ownerId}))
            add(user);
        return out;
    }
    // "u.id<>?" is 0 for the owner, who therefore comes first; the others follow by the time they
    // joined. The inner join drops members without a user row.
    for (const QJsonObject &user : call.db().rows(
             QStringLiteral("SELECT u.id, u.name, u.avatar FROM book_members m JOIN users u ON u.id=m.userid "
                            "WHERE m.bookid=? ORDER BY u.id<>?, m.jointime, u.id"),
             {bookid, ownerId}))
        add(user);
    return out;
}

QJsonObject Books::toJson(ApiCall &call, qint64 bookid, const QString &ownerId)
{
    const QJsonObject book = row(call, bookid, ownerId);
    const int type = book.value(QStringLiteral("type")).toInt();
    const QJsonArray memberList = members(call, bookid, ownerId);
    const QJsonValue config = book.value(QStringLiteral("config"));
    // "membercount" is at least 1, even when the member query finds nobody. "memberid" is null for
    // the owner and the caller's id for anyone else, so the result depends on who asks. A missing
    // config is sent as the text "null", not as a JSON null.
    QJsonObject out{
        {QStringLiteral("bookid"), bookid},
        {QStringLiteral("userid"), ownerId},
        {QStringLiteral("name"), book.value(QStringLiteral("name"))},
        {QStringLiteral("cover"), StaticUrls::expand(call, book.value(QStringLiteral("cover")).toString())},
        {QStringLiteral("createtime"), book.value(QStringLiteral("createtime"))},
        {QStringLiteral("sort"), book.value(QStringLiteral("sort"))},
        {QStringLiteral("type"), type},
        {QStringLiteral("visible"), book.value(QStringLiteral("visible"))},
        {QStringLiteral("membercount"), qMax(1, int(memberList.size()))},
        {QStringLiteral("typename"), Catalogue::bookType(type).name},
        {QStringLiteral("memberid"),
         ownerId == call.userId() ? QJsonValue(QJsonValue::Null) : QJsonValue(call.userId())},
        {QStringLiteral("config"), config.isString() ? config : QJsonValue(QStringLiteral("null"))},
    };
    // The list is sent for shared books only; a book with a single member has no "members" key at
    // all.
    if (memberList.size() > 1)
        out.insert(QStringLiteral("members"), memberList);
    return out;
}
