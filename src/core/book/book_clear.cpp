/*
 * Turns picked days into a range of seconds, checks whether a clearing may go ahead, and deletes a
 * book with its dependent rows from the local database. The checks only read their arguments; the
 * removal alone touches tables, and its steps share one transaction.
 */
#include "core/book/book_clear.h"

#include "core/bean/bill.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"

BookClear::Period BookClear::period(const QDate &start, const QDate &end)
{
    // The same day as start and end gives a span of 86399 seconds when no clock change falls on
    // it.
    return {Clock::toSeconds(start, QTime(0, 0)), Clock::toSeconds(end, QTime(23, 59, 59))};
}

bool BookClear::acceptsStart(const QDate &picked, const std::optional<QDate> &end)
{
    // A missing end accepts any start, and acceptsEnd mirrors this, so either day can be picked
    // first.
    return !end || *end >= picked;
}

bool BookClear::acceptsEnd(const std::optional<QDate> &start, const QDate &picked)
{
    return !start || *start <= picked;
}

QString BookClear::refusal(const std::optional<Book> &book, const QString &userId, const std::optional<QDate> &start,
                           const std::optional<QDate> &end)
{
    if (!book)
        return S::error_choose_book_to_clear();
    if (!book->isBookOwner(userId))
        return S::error_only_book_owner_can_clear();
    if (!start || !end)
        return S::error_choose_date_range();
    return QString();
}

bool BookClear::removeFromDevice(qint64 bookId, DbError *error)
{
    return TableAccess::runInTransaction(
        [&] {
            // Collects each step's error even when the caller passes no error pointer, so a failed
            // delete still stops the sequence and returns false.
            DbError local;
            BillDao().deleteAll({QStringLiteral("bookid=?"), QStringLiteral("status=?")},
                                {bookId, int(Bill::STATUS_SYNCED)}, false, &local);
            if (local.passTo(error))
                return false;
            BookMemberDao().deleteAll({QStringLiteral("bookid")}, {bookId}, true, &local);
            if (local.passTo(error))
                return false;
            UserBudgetDao().deleteAll({QStringLiteral("bookid")}, {bookId}, true, &local);
            if (local.passTo(error))
                return false;
            BookDao().deleteById(bookId, &local);
            return !local.passTo(error);
        },
        error);
}
