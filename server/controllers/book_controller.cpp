// book/*, settings/headimages and data/clearbook: the user's books, their members and invitation
// codes, the book types and cover pictures, clearing a period's bills and deleting a book.

#include "base/ids.h"
#include "controllers/books.h"
#include "controllers/catalogue.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/static_urls.h"

#include <QJsonArray>

namespace {
// 300000 ms. Both the lookup of a code and the clearing of old codes use it, so the two agree on
// when a code has ended.
constexpr qint64 kInviteLifetimeMs = 5 * 60 * 1000;
constexpr int kInviteCodeDigits = 16;

// Trims before measuring, so spaces at the ends don't count and a name of spaces only is refused.
// The size is in UTF-16 units, so an emoji usually counts as two or more.
QString checkedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badInput(QStringLiteral("请输入账本名称"));
    if (trimmed.size() > 30)
        throw ApiError::badInput(QStringLiteral("账本名称不能超过 30 个字"));
    return trimmed;
}

// The period setting text as the book form sends it: none, "m<d>" (d from 2 to 28) or "y".
QVariant checkedRange(const std::optional<QString> &range)
{
    // A null value is stored as SQL NULL, which means no period setting. Since an edit writes this
    // column too, leaving the range out clears an earlier setting.
    if (!range || range->isEmpty())
        return QVariant();
    if (*range == u"y")
        return QStringLiteral(R"({"range":"y"})");
    // "m15" gives day 15 and is stored as {"range":"m15"}. Without the leading "m", "ok" stays
    // false, so "15" is refused, as are "m1" and "m29". The stored text is rebuilt from the
    // number, so "m05" is kept as "m5".
    bool ok = false;
    const int day = range->startsWith(u'm') ? range->mid(1).toInt(&ok) : 0;
    if (!ok || day < 2 || day > 28)
        throw ApiError::badInput(QStringLiteral("账本周期设置无效"));
    return QStringLiteral(R"({"range":"m%1"})").arg(day);
}

// A missing type means the everyday book; a given one must be in the catalogue. An edit that wants
// to keep the present type must therefore not call this with an empty value.
int checkedBookType(std::optional<qint64> type)
{
    if (!type)
        return Catalogue::kEverydayBookType;
    for (const Catalogue::BookType &known : Catalogue::bookTypes()) {
        if (known.type == *type)
            return known.type;
    }
    throw ApiError::badInput(QStringLiteral("账本类型无效"));
}

// The live invitation code's book; 404 for an unknown or expired code. Wrong codes count as
// failed tries of the user and of the client's address.
qint64 bookOfCode(ApiCall &call)
{
    const QString code = call.requireText(QStringLiteral("v"));
    // Begun before the lookup, so the throw for a bad code leaves the attempt without its success
    // mark. Counting under two keys covers one account on many addresses as well as many accounts
    // on one address.
    GuessLimits::Try attempt =
        call.beginGuess({{QStringLiteral("invite:") + call.userId(), &GuessLimits::kAccount},
                         {QStringLiteral("address:") + call.clientAddress(), &GuessLimits::kAddress}});
    // The comparison is strict: a code made exactly five minutes ago no longer matches, the same
    // boundary at which inviteCode deletes it.
    const QVariant bookid =
        call.db().value(QStringLiteral("SELECT bookid FROM invite_codes WHERE code=? AND created_ms>?"),
                        {code, call.nowMs() - kInviteLifetimeMs});
    if (!bookid.isValid())
        throw ApiError::notFound(QStringLiteral("邀请码无效或已过期"));
    // The code itself is not used up. The same one serves for looking at the book and then joining
    // it, and for several people until it expires.
    attempt.succeeded();
    return bookid.toLongLong();
}

// Looks up by id alone, which is enough only for books with an id of their own. The id -1 is
// shared by the default books of all users; inviteCode refuses those, so no code leads here with
// it.
QString ownerOf(ApiCall &call, qint64 bookid)
{
    return call.db().value(QStringLiteral("SELECT userid FROM books WHERE bookid=?"), {bookid}).toString();
}
} // namespace

// The filter "t" is -1 for all books, 0 for hidden and 1 for visible ones.
ApiReply BookController::list(ApiCall &call)
{
    const qint64 filter = call.intOr(QStringLiteral("t"), -1);
    if (filter < -1 || filter > 1)
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    // Must come before the query, so that a user without a default book yet finds it in the very
    // first list.
    Books::ensureDefault(call, call.userId());
    // Default books have no row in book_members, so they are matched by their user; the others are
    // matched by membership, which includes books owned by somebody else.
    QString sql = QStringLiteral("SELECT bookid, userid FROM books WHERE ((bookid=-1 AND userid=?) OR bookid IN "
                                 "(SELECT bookid FROM book_members WHERE userid=?))");
    QVariantList values{call.userId(), call.userId()};
    if (filter >= 0) {
        sql += QStringLiteral(" AND visible=?");
        values << filter;
    }
    QJsonArray list;
    // "bookid<>-1" is 0 for the default book and 1 for the others, which puts the default first.
    // The owner is taken from the row because a book is looked up by id and owner together.
    for (const QJsonObject &row :
         call.db().rows(sql + QStringLiteral(" ORDER BY bookid<>-1, sort, createtime, bookid"), values))
        list.append(Books::toJson(call, row.value(QStringLiteral("bookid")).toInteger(),
                                  row.value(QStringLiteral("userid")).toString()));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply BookController::typeList(ApiCall &)
{
    QJsonArray list;
    for (const Catalogue::BookType &type : Catalogue::bookTypes())
        list.append(QJsonObject{{QStringLiteral("type"), type.type},
                                {QStringLiteral("name"), type.name},
                                {QStringLiteral("desc"), type.desc}});
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply BookController::coverList(ApiCall &call)
{
    QJsonArray list;
    for (const char *name : {"cover_sea", "cover_sunset", "cover_forest", "cover_night"})
        list.append(StaticUrls::expand(call, StaticUrls::coverPath(QLatin1String(name))));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

// Edits when the form names a "bookid" and creates otherwise. The name, cover, range and their
// errors are handled before that choice, so both ways keep the same rules for them.
ApiReply BookController::submit(ApiCall &call)
{
    const JsonIn form = call.requireObject(QStringLiteral("v"));
    const QString name = checkedName(form.text(QStringLiteral("name"), QString()));
    // The cover is converted to its stored form here and expanded again whenever the book is sent
    // out.
    const QString cover = StaticUrls::toStored(form.text(QStringLiteral("cover"), QString()), QStringLiteral("封面"));
    const QVariant config = checkedRange(form.text(QStringLiteral("range")));
    const std::optional<qint64> type = form.integer(QStringLiteral("type"));
    if (const std::optional<qint64> bookid = form.integer(QStringLiteral("bookid"))) {
        const Books::Access book = Books::requireOwner(call, *bookid);
        // The user must be part of the condition: an owner may edit the default book, and with
        // "bookid=-1" alone the change would hit every user's default book. A form without a type
        // keeps the stored one, while name, cover and range are overwritten in any case.
        call.db().exec(QStringLiteral("UPDATE books SET name=?, cover=?, config=?, type=? WHERE bookid=? AND userid=?"),
                       {name, cover, config,
                        type ? checkedBookType(type)
                             : Books::row(call, book.bookid, book.ownerId).value(QStringLiteral("type")).toInt(),
                        book.bookid, book.ownerId});
        return ApiReply::ok({{QStringLiteral("v"), Books::toJson(call, book.bookid, book.ownerId)}});
    }
    const int bookType = checkedBookType(type);
    const qint64 bookid = Ids::newRecordId(call.db(), "books", "bookid", call.nowMs());
    // The new book sorts after the user's others: with a highest "sort" of 4 it gets 5. MAX over
    // no rows is NULL, so COALESCE starts at 1.
    call.db().exec(
        QStringLiteral("INSERT INTO books (bookid, userid, name, cover, createtime, sort, type, config) "
                       "VALUES (?, ?, ?, ?, ?, (SELECT COALESCE(MAX(sort)+1, 1) FROM books WHERE userid=?), ?, ?)"),
        {bookid, call.userId(), name, cover, call.nowSec(), call.userId(), bookType, config});
    // The owner needs a membership row too. Access checks and the book list go by book_members, so
    // without it the creator could neither open nor see the new book.
    call.db().exec(QStringLiteral("INSERT INTO book_members (bookid, userid, jointime) VALUES (?, ?, ?)"),
                   {bookid, call.userId(), call.nowSec()});
    Categories::createDefaults(call, bookid, call.userId(), bookType);
    return ApiReply::ok({{QStringLiteral("v"), Books::toJson(call, bookid, call.userId())}});
}

// Being a member is enough to copy; the copy belongs to the caller. Name, cover, type, period
// setting and categories are taken over, but no bills and no other members.
ApiReply BookController::copy(ApiCall &call)
{
    const Books::Access source = Books::require(call, call.requireInt(QStringLiteral("v")));
    const QJsonObject row = Books::row(call, source.bookid, source.ownerId);
    const qint64 bookid = Ids::newRecordId(call.db(), "books", "bookid", call.nowMs());
    // The name is cut to 27 characters before the two-character suffix, so a full name of 30
    // becomes 29 and stays within the limit checkedName sets.
    call.db().exec(
        QStringLiteral("INSERT INTO books (bookid, userid, name, cover, createtime, sort, type, config) "
                       "VALUES (?, ?, ?, ?, ?, (SELECT COALESCE(MAX(sort)+1, 1) FROM books WHERE userid=?), ?, ?)"),
        {bookid, call.userId(), QString(row.value(QStringLiteral("name")).toString().left(27) + QStringLiteral("副本")),
         row.value(QStringLiteral("cover")).toString(), call.nowSec(), call.userId(),
         row.value(QStringLiteral("type")).toInt(), row.value(QStringLiteral("config")).toVariant()});
    call.db().exec(QStringLiteral("INSERT INTO book_members (bookid, userid, jointime) VALUES (?, ?, ?)"),
                   {bookid, call.userId(), call.nowSec()});
    // The scope picks the categories to read. For a default book it narrows them to the caller's
    // own, since the id -1 alone would match those of all users.
    Categories::copyTree(call, Books::scope(source, call.userId()), bookid, call.userId());
    return ApiReply::ok({{QStringLiteral("v"), Books::toJson(call, bookid, call.userId())}});
}

// Flips the present state instead of setting a given one, so sending the same request twice
// restores the first state.
ApiReply BookController::visible(ApiCall &call)
{
    const Books::Access book = Books::requireOwner(call, call.requireInt(QStringLiteral("bookid")));
    if (book.isDefault())
        throw ApiError::badInput(QStringLiteral("默认账本不支持隐藏"));
    call.db().exec(QStringLiteral("UPDATE books SET visible=CASE visible WHEN 1 THEN 0 ELSE 1 END WHERE bookid=?"),
                   {book.bookid});
    return ApiReply::ok();
}

ApiReply BookController::remove(ApiCall &call)
{
    const Books::Access book = Books::requireOwner(call, call.requireInt(QStringLiteral("bookid")));
    // This check also protects the statements below, which go by book id alone: with -1 they would
    // delete the default books, categories and bills of every user.
    if (book.isDefault())
        throw ApiError::badInput(QStringLiteral("暂不支持删除默认账本"));
    const qint64 id = book.bookid;
    // The bills of all members are marked, not removed, so a device that uploads one of them late
    // can't bring it back. The new "changed_ms" records the time of the change.
    call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE bookid=?"), {call.nowMs(), id});
    // A table name can't be a bound parameter, so it is put into the text; the names come from
    // this fixed list, never from the request.
    for (const char *table : {"categories", "budgets", "book_members", "invite_codes", "books"})
        call.db().exec(QStringLiteral("DELETE FROM %1 WHERE bookid=?").arg(QLatin1String(table)), {id});
    return ApiReply::ok();
}

ApiReply BookController::members(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    return ApiReply::ok({{QStringLiteral("list"), Books::members(call, book.bookid, book.ownerId)}});
}

// Serves both leaving a book and removing someone: "v" is the id of the member who goes. Only the
// membership row is deleted, so the bills that member recorded stay in the book.
ApiReply BookController::quit(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    const QString member = call.requireText(QStringLiteral("v"));
    if (book.isDefault())
        throw ApiError::badInput(QStringLiteral("默认账本没有其他成员"));
    // The owner's membership row has to stay, since require would otherwise turn the owner away
    // from the book.
    if (member == book.ownerId)
        throw ApiError::badInput(QStringLiteral("账本创建者不能退出自己的账本"));
    // The owner removes anyone; a member removes only themselves.
    if (!book.isOwner && member != call.userId())
        throw ApiError::forbidden();
    // Without this check, an unknown member or a repeated request would delete nothing and still
    // be answered as done.
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM book_members WHERE bookid=? AND userid=?"),
                          {book.bookid, member}))
        throw ApiError::notFound(QStringLiteral("此人不是账本成员"));
    call.db().exec(QStringLiteral("DELETE FROM book_members WHERE bookid=? AND userid=?"), {book.bookid, member});
    return ApiReply::ok();
}

ApiReply BookController::inviteCode(ApiCall &call)
{
    const Books::Access book = Books::requireOwner(call, call.requireInt(QStringLiteral("bookid")));
    if (book.isDefault())
        throw ApiError::badInput(QStringLiteral("默认账本属于私人所有，暂不支持共享"));
    // Expired codes of all books are cleared whenever someone makes a new one. Codes still alive
    // stay valid, also earlier ones of the same book.
    call.db().exec(QStringLiteral("DELETE FROM invite_codes WHERE created_ms<=?"), {call.nowMs() - kInviteLifetimeMs});
    // Sixteen digits: with a few thousand live codes, guessing one within its five minutes
    // stays hopeless even at thousands of tries a second (the join page takes any length from
    // eight digits on).
    QString code;
    // Draws again on a leading zero, so the code keeps its sixteen digits even when handled as a
    // number, and on a code already in the table, so that a code leads to one book.
    do {
        code = Ids::randomDigits(kInviteCodeDigits);
    } while (code.startsWith(u'0') ||
             call.db().exists(QStringLiteral("SELECT 1 FROM invite_codes WHERE code=?"), {code}));
    call.db().exec(QStringLiteral("INSERT INTO invite_codes (code, bookid, created_ms) VALUES (?, ?, ?)"),
                   {code, book.bookid, call.nowMs()});
    return ApiReply::ok({{QStringLiteral("v"), code}});
}

// Shows the book to someone who may not be a member yet, so the list with the members' names and
// avatars is taken out; "membercount" stays.
ApiReply BookController::infoByCode(ApiCall &call)
{
    const qint64 bookid = bookOfCode(call);
    QJsonObject book = Books::toJson(call, bookid, ownerOf(call, bookid));
    book.remove(QStringLiteral("members"));
    return ApiReply::ok({{QStringLiteral("v"), book}});
}

// The membership check also catches the owner, who has a row in book_members since the book was
// made. Without it a second use of the code would try to add the same member again.
ApiReply BookController::addByCode(ApiCall &call)
{
    const qint64 bookid = bookOfCode(call);
    if (call.db().exists(QStringLiteral("SELECT 1 FROM book_members WHERE bookid=? AND userid=?"),
                         {bookid, call.userId()}))
        throw ApiError::conflict(QStringLiteral("你已经是此账本的成员"));
    call.db().exec(QStringLiteral("INSERT INTO book_members (bookid, userid, jointime) VALUES (?, ?, ?)"),
                   {bookid, call.userId(), call.nowSec()});
    return ApiReply::ok({{QStringLiteral("v"), Books::toJson(call, bookid, ownerOf(call, bookid))}});
}

// Works on the default book too, where the condition on the user keeps the change away from other
// users' bills under the same id -1. Bills already deleted are passed over, so their marks keep
// their earlier "changed_ms".
ApiReply DataController::clearBook(ApiCall &call)
{
    const Books::Access book = Books::requireOwner(call, call.requireInt(QStringLiteral("bookid")));
    const qint64 start = call.requireInt(QStringLiteral("start"));
    const qint64 end = call.requireInt(QStringLiteral("end"));
    // Both ends belong to the period, so equal values are allowed and select the bills of that one
    // moment.
    if (end < start)
        throw ApiError::badInput(QStringLiteral("开始日期不能晚于截止日期"));
    // The owner's own bills of the period; other members' bills stay.
    call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE deleted=0 AND bookid=? AND userid=? "
                                  "AND time>=? AND time<=?"),
                   {call.nowMs(), book.bookid, call.userId(), start, end});
    return ApiReply::ok();
}
