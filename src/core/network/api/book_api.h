#pragma once

#include "core/bean/json_map.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// What the book form saves.
struct BookForm
{
    QString name;
    QString cover;
    std::optional<int> type;      // the chosen book type, when one was chosen
    std::optional<qint64> bookid; // the edited book; none for a new book
    // The day the book's month starts on: 1 the calendar month, 2 to 28 a custom month, -1 a
    // yearly book, which keeps its yearly setting.
    qint64 startDay = 1;

    // "name", "cover", then "type", "bookid" and "range" each only when set: "range" is "y" for
    // a yearly book, else BookConfig::buildRangeValue; a book that counts calendar months sends
    // no "range".
    JsonMap toJson() const;
};

// Calls about books: the user's books, the book type and cover catalogues, saving, copying,
// hiding and deleting a book, clearing its bills over a period, its members and sharing by
// invitation code.
class BookAPI
{
public:
    // book/list of one kind (-1 all, 1 shown, 0 hidden); data QList<Book>.
    static QCoro::Task<APIResult> list(const QString &uid, int kind);
    // book/typeList; data QList<BookType>.
    static QCoro::Task<APIResult> typeList();
    // settings/headimages; data QList<QString>, the cover images.
    static QCoro::Task<APIResult> coverList();
    // book/submit; data the saved book (std::optional<Book>).
    static QCoro::Task<APIResult> submit(const QString &uid, const BookForm &form);
    // book/copy; data the new book.
    static QCoro::Task<APIResult> copy(const QString &uid, qint64 bookId);
    // book/visible: switches the book between shown and hidden.
    static QCoro::Task<APIResult> changeVisible(const QString &uid, qint64 bookId);
    // book/delete.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 bookId);
    // data/clearbook: the book's bills from the first to the last second, both included.
    static QCoro::Task<APIResult> clearBook(const QString &uid, qint64 bookId, qint64 startSec, qint64 endSec);
    // book/members; data QList<BookMember>.
    static QCoro::Task<APIResult> members(const QString &uid, qint64 bookId);
    // book/quit: removes the member (the user's own id leaves the book).
    static QCoro::Task<APIResult> removeMember(const QString &uid, qint64 bookId, const QString &memberUserId);
    // book/invitecode; data the invitation code (std::optional<QString>).
    static QCoro::Task<APIResult> getInviteCode(const QString &uid, qint64 bookId);
    // book/infobycode; data the book the code opens.
    static QCoro::Task<APIResult> getBookInfoByCode(const QString &uid, const QString &code);
    // book/addbycode; data the joined book.
    static QCoro::Task<APIResult> joinBookByCode(const QString &uid, const QString &code);
};
