#pragma once

#include "core/bean/book.h"
#include "core/db/base_dao.h"

#include <QDate>
#include <QString>

#include <optional>

// The rules of clearing a book's bills between two days and of taking a book off the device.
namespace BookClear {
// The seconds sent and deleted for a clearing: from local 00:00:00 of the start day to local
// 23:59:59 of the end day, both included (a day of a clock change has 23 or 25 hours).
struct Period
{
    qint64 start = 0;
    qint64 end = 0;
};
Period period(const QDate &start, const QDate &end);

// Whether a picked start day is taken: not when an end is set and lies before it. The days
// are compared, not the moments, so that a start and an end on the same day always pass.
bool acceptsStart(const QDate &picked, const std::optional<QDate> &end);
// Whether a picked end day is taken: not when a start is set and lies after it.
bool acceptsEnd(const std::optional<QDate> &start, const QDate &picked);

// The toast that refuses a clearing, checked in this order: no book, a book of another user,
// a day missing; a null text when the clearing may go ahead.
QString refusal(const std::optional<Book> &book, const QString &userId, const std::optional<QDate> &start,
                const std::optional<QDate> &end);

// After the server confirmed that the user deleted or left the book: removes, in one
// transaction, the book's row, its synced bills (of every member), its members and its
// budgets. Bills waiting for upload (status 2 or 0) stay. False (and nothing removed) on a
// database error.
bool removeFromDevice(qint64 bookId, DbError *error = nullptr);
} // namespace BookClear
