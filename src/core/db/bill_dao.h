#pragma once

#include "core/bean/bill.h"
#include "core/bean/book_config.h"
#include "core/bean/replaced_bill.h"
#include "core/bean/sync_data.h"
#include "core/db/base_dao.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>

class ReadStop;

class Asset;
class Book;
class BookFilter;
class BookMemberFilter;
class DateFilter;
class MoneyFilter;
class TypesFilter;

// Which columns a listing reads: every one, or those a list's rows show (Bill::rowColumns; the
// bills are lean, see Bill::lean).
enum class BillColumns { Whole, Row };

// How BillDao::listByTime reads each book's rows.
struct BillTimeListOptions
{
    // A test on each bill; the bills it refuses are left out.
    std::function<bool(const Bill &)> filter;
    bool loadCategory = true;
    // Only this member's bills of a shared book (not used for the default book).
    QString memberId;
    bool oldestFirst = false;
    // Only bills of this type, as a condition of the query.
    std::optional<int> type;
    // Only bills that have an extra, as a condition of the query: rows whose extra is null or
    // the text "null" (a bill without one) are not read at all. For a filter that refuses every
    // bill without an extra; most bills have none, and a year's list reads only the few it can show.
    bool withExtraOnly = false;
    BillColumns columns = BillColumns::Whole;
};

// The bills of every book (table user_bill).
//
// Status decides what an operation touches: the listings and the search leave out deleted
// bills (status 0); the pending list is every bill not in step with the server (status other
// than 1). A list from the server never overwrites nor deletes a bill that waits for upload
// (status 2 or 0): the replacing and clearing operations delete synced rows only, and the
// bulk save leaves pending rows as they are.
//
// Rows of the default book (-1) belong to a user and are matched by user id and book id; rows
// of any other book are matched by the book id alone (the bills of all its members).
// Periods are whole seconds, the last second included. A listing reads the categories of its
// bills in one query.
class BillDao : public BaseDao<Bill>
{
public:
    using Columns = BillColumns;
    QString getTableName() const override { return QStringLiteral("user_bill"); }

    // ---- listings: newest first unless told otherwise, never a deleted bill

    // The bills of the chosen books in the period of the filter (by the given period
    // setting), book after book in the order of choice, each book's newest first.
    QList<Bill> listByTime(const QString &userId, const BookFilter &books, const DateFilter &date,
                           const std::optional<BookConfig> &config, const BillTimeListOptions &options = {},
                           DbError *error = nullptr) const;
    // The bills of the chosen books from start to end (both seconds included), as listByTime
    // reads them; the statistics read a long period in such slices.
    QList<Bill> listByPeriod(const QString &userId, const BookFilter &books, const TimeRangeInSec &range,
                             const BillTimeListOptions &options = {}, DbError *error = nullptr) const;
    // The times of the oldest and the newest bill of the chosen books within the range; none
    // without such bills.
    std::optional<TimeRangeInSec> timeBounds(const QString &userId, const BookFilter &books,
                                             const TimeRangeInSec &range, DbError *error = nullptr) const;
    // listByTime by calendar periods.
    QList<Bill> listByDay(const QString &userId, const DateFilter &date, const BookFilter &books,
                          bool loadCategory = true, DbError *error = nullptr) const;
    // One book's bills of the period of the filter, by the book's own period setting.
    QList<Bill> listByMonth(const QString &userId, const Book &book, const DateFilter &date, bool loadCategory = true,
                            DbError *error = nullptr, Columns columns = Columns::Whole) const;
    // One member's bills of the chosen shared books (calendar periods).
    QList<Bill> listByMember(const QString &userId, const QString &memberUserId, const DateFilter &date,
                             const BookFilter &books, DbError *error = nullptr) const;
    // A category's bills of a book and period, then with includeSub those of each of its
    // second-level categories in turn. The default book's bills are the user's of any book;
    // without a login, those recorded without one (see categoryFamily for the sub-categories).
    QList<Bill> listByCategory(const QString &userId, qint64 bookId, qint64 categoryId, const DateFilter &date,
                               const std::optional<BookConfig> &config, bool includeSub,
                               DbError *error = nullptr) const;
    // The categories listByCategory reads: the category, then with includeSub its second-level
    // categories (without a login those kept under CategoryDao::kLogoutUserId).
    QList<qint64> categoryFamily(const QString &userId, qint64 categoryId, bool includeSub,
                                 DbError *error = nullptr) const;
    // The bills of each category in turn from start to end (both seconds included), each
    // category's newest first, as listByCategory reads them; a long period is read in such slices.
    QList<Bill> listByCategories(const QString &userId, qint64 bookId, const QList<qint64> &categoryIds,
                                 const TimeRangeInSec &range, DbError *error = nullptr) const;
    // The number of stored rows of the categories within the range whatever their user, book
    // or status, counted in the category index alone: never fewer than listByCategories lists.
    qsizetype categoryRowsAtMost(const QList<qint64> &categoryIds, const TimeRangeInSec &range,
                                 DbError *error = nullptr) const;
    // The times of the oldest and the newest bill of the categories within the range; none
    // without such bills.
    std::optional<TimeRangeInSec> categoryTimeBounds(const QString &userId, qint64 bookId,
                                                     const QList<qint64> &categoryIds, const TimeRangeInSec &range,
                                                     DbError *error = nullptr) const;
    // The bills naming the account as account, source or target.
    QList<Bill> listByAsset(const QString &userId, qint64 assetId, DbError *error = nullptr) const;
    // Where a page of an account's bills ended: the last bill's time and id.
    struct AssetPageMark
    {
        qint64 time = 0;
        qint64 id = 0;
    };
    // One page of listByAsset: at most limit bills, newest first (by time, then id), after the
    // mark (from the newest without one). An account with many bills is shown page by page.
    QList<Bill> listByAssetPage(const QString &userId, qint64 assetId, int limit,
                                const std::optional<AssetPageMark> &after, DbError *error = nullptr,
                                Columns columns = Columns::Whole) const;
    // The bills of one import pack.
    QList<Bill> listByPackId(const QString &userId, qint64 packId, DbError *error = nullptr) const;
    // The synced reimbursement bills (type 5) of a book, the user's and those recorded without
    // a login, that are reimbursed (baoxiaoed true) or not yet reimbursed.
    QList<Bill> loadBaoxiao(const QString &userId, qint64 bookId, bool baoxiaoed, DbError *error = nullptr) const;
    // The bills waiting for upload (status other than 1) of the user and of no user, without
    // categories.
    QList<Bill> listUnSync(const QString &userId, DbError *error = nullptr) const;
    // One page of the bills listUnSync gives, in the order of their ids from the highest (the
    // newest made first): at most limit bills with an id below beforeId (from the highest
    // without one). A backlog of any size is read page by page.
    QList<Bill> listUnSyncPage(const QString &userId, int limit, std::optional<qint64> beforeId,
                               DbError *error = nullptr) const;
    // Whether any bill of the user or of no user waits for upload.
    bool hasUnSync(const QString &userId, DbError *error = nullptr) const;
    // Notes when the user deleted a bill (seconds, this device's clock), for its upload; the
    // row keeps the version that was deleted.
    bool setDeleteTime(qint64 id, qint64 seconds, DbError *error = nullptr) const;
    // The deletion times of those deleted bills (status 0) that have one, by id: a bill deleted
    // by an older version of the program has none.
    QHash<qint64, qint64> deleteTimes(const QList<Bill> &deletions, DbError *error = nullptr) const;
    // How many bills listUnSync gives: the user's and those of no user waiting for upload.
    int countUnSync(const QString &userId, DbError *error = nullptr) const;
    // The bills of the first chosen book whose remark holds the keyword as it is typed (a
    // percent sign or an apostrophe is matched literally), whose amount is the number the
    // keyword reads as, or whose category's name holds it; narrowed by the date range (unless
    // all dates), a single chosen type and a money range (when its maximum is at least 0 and
    // at least its minimum). An empty keyword finds nothing. Newest first, of one second the
    // highest id first.
    //
    // A keyword of three characters or more that reads as no amount is first looked up in the
    // remark index, which narrows the bills whose remarks are then compared; Scan compares
    // every remark of the book instead (same result, for comparisons). Shorter keywords are
    // compared in the book-and-time index, which holds the remarks: only the bills found are
    // read from the table.
    enum class RemarkLookup { Indexed, Scan };
    // Brings the bills noted since the last time into the remark index, in one run by id. The
    // search finds the same with or without it, only faster after it.
    bool foldRemarkIndex(DbError *error = nullptr) const;
    // The same for at most `most` of the noted bills, those of the lowest ids (all with a
    // negative number); more tells whether bills stay noted.
    bool foldRemarkIndex(int most, bool *more, DbError *error = nullptr) const;
    QList<Bill> search(const QString &userId, const QString &keyword, const DateFilter &date, const MoneyFilter &money,
                       const TypesFilter &types, const BookFilter &books, DbError *error = nullptr,
                       RemarkLookup lookup = RemarkLookup::Indexed) const;
    // What search looks for, as plain values that a reading thread can take.
    struct SearchTerms
    {
        QString userId;
        QString keyword;
        qint64 bookId = -1;
        std::optional<TimeRangeInSec> period; // none: all dates
        std::optional<int> type;
        std::optional<std::pair<double, double>> money; // from, to (both included)

        // The terms of search's arguments; none where search finds nothing (an empty keyword,
        // no book).
        static std::optional<SearchTerms> of(const QString &userId, const QString &keyword, const DateFilter &date,
                                             const MoneyFilter &money, const TypesFilter &types,
                                             const BookFilter &books);
    };
    // From this many bills named by the remark index, the newest few of a search over all dates
    // are found by walking the book's bills by time rather than by looking each named one up.
    static constexpr qint64 kWalkForNewestFrom = 5000;
    // search by its terms; with a limit, only the newest so many bills (those search lists first).
    // A search whose stop is told ends at its next found bill and gives none.
    QList<Bill> search(const SearchTerms &terms, DbError *error = nullptr, RemarkLookup lookup = RemarkLookup::Indexed,
                       int limit = -1, const ReadStop *stop = nullptr, Columns columns = Columns::Whole) const;

    // The stored bills of the ids that are not deleted, with their categories, newest first.
    QList<Bill> listByIds(const QList<qint64> &ids, DbError *error = nullptr) const;

    // ---- sums

    // Bills that the statistics and the budgets add up as a whole: those of one type,
    // category, member and member's name, with amounts above 0 or not, among the bills that
    // read plainly (no extra; amount, type, category and names of their usual kinds). Every
    // other bill (a fee, a refund, a currency, a reimbursement state, a flag, an odd value)
    // stands alone under its id, to be read whole (readWhole) and split as before.
    struct SumGroup
    {
        qint64 wholeBillId = 0; // above 0: this bill alone, read it whole
        std::optional<int> type;
        std::optional<qint64> cateid;
        std::optional<QString> userid;
        std::optional<QString> userName;
        bool positive = false; // every amount above 0 (else none is)
        double money = 0;      // the sum of the amounts, in the order the table gives them
        int count = 0;
        qint64 newest = 0; // the newest bill's time
        qint64 oldest = 0; // the oldest bill's time
    };
    // The groups of one book's bills from start to end (both seconds included), as
    // listByPeriod reads them (not deleted; the default book's of the user), only of the given
    // members when any are given. With wholeBills, each bill that stands alone is also read
    // there from the same rows of the index, as a record of what the sums need (id, book,
    // type, amount, category id, time, member and name, extra; no category, and none of the
    // texts a list shows), in the order of its group; the read leaves a bill out or fails as
    // readWhole would (a bill whose amount or type is a text stands alone and is left out).
    QList<SumGroup> sumGroups(const QString &userId, qint64 bookId, const TimeRangeInSec &range,
                              const QStringList &memberIds = {}, DbError *error = nullptr,
                              QList<Bill> *wholeBills = nullptr) const;
    // The bills of the ids, with their categories, in no particular order; a deleted bill too.
    QList<Bill> readWhole(const QList<qint64> &ids, DbError *error = nullptr) const;
    // The bill as stored, with its category, when it was read lean for a list's row; the bill
    // itself when it is whole already, or when its row can no longer be read (gone, or failed:
    // logged and the error set), so that acting on it then fails where it is stored.
    Bill whole(const Bill &bill, DbError *error = nullptr) const;
    // Gives each bill with a category id (other than 0) its stored category, none when it is
    // not stored; every category is read once, in one query per batch of ids, those of moreIds
    // with them. read, when given, gets every category read, by id. False, with the error and
    // the bills as they were, when the categories cannot be read.
    bool attachCategories(QList<Bill> &bills, DbError *error = nullptr, QSet<qint64> moreIds = {},
                          QHash<qint64, Category> *read = nullptr) const;

    // ---- single bills

    using BaseDao<Bill>::findById;
    // With withCategory, a found bill with a category id above 0 gets its category.
    std::optional<Bill> findById(const QVariant &key, bool withCategory, DbError *error = nullptr) const;
    // The account of the user's newest synced bill of the category up to now; -1 when none.
    qint64 findLastBillByCategory(const QString &userId, const Category &category, DbError *error = nullptr) const;
    // The newest synced bill of the current book in the local calendar day that starts at
    // dayStartSec: up to the same local time a day later (a day with a clock change has 23 or
    // 25 hours).
    std::optional<Bill> findLastBillOfDay(const QString &userId, qint64 dayStartSec, DbError *error = nullptr) const;

    // ---- writes

    // Stores bills from a server list and the categories they carry, in one transaction: each
    // bill is inserted, or updated by id, except where its stored row waits for upload
    // (status 2 or 0); such a row stays as it is and goes up with the next sync. A bill of a
    // server list is in step with the server, so it is stored as synced (status 1) whatever
    // status the list gives it; a bill without id or time is left out (logged).
    // Of several bills with categories of one id, the first one's category is saved.
    bool saveAll(const QList<Bill> &bills, DbError *error = nullptr) const override;
    // Keeps stored rows that wait for upload (see saveAll).
    QString overwriteStoredRowWhen() const override;
    // A lean bill (read for a list's row) is never stored: a write given one fails, the table
    // as it was. Read it whole first.
    bool refusesToStore(const Bill &bill, DbError *error) const override;

    // Replaces the synced bills of a book's period (by the period setting) with the server's
    // list, in one transaction, for the user and book the list was asked for. Bills waiting
    // for upload stay as they are.
    bool saveMonthBillList(const QString &userId, qint64 bookId, const QList<Bill> &bills, const DateFilter &date,
                           const std::optional<BookConfig> &config, DbError *error = nullptr) const;
    // Deletes the synced bills of a book's period (by the period setting).
    bool clearMonthBillList(const QString &userId, qint64 bookId, const DateFilter &date,
                            const std::optional<BookConfig> &config, DbError *error = nullptr) const;
    // Deletes the synced bills of each chosen book in the range of the date filter (a month
    // filter under the period setting when one is given, else calendar periods), only the
    // chosen members' when any are chosen. A book that fails is logged and the next one
    // follows; false (with the first error) when any failed.
    bool clear(const QString &userId, const DateFilter &date, const BookFilter &books, const BookMemberFilter &members,
               DbError *error = nullptr, const std::optional<BookConfig> &config = std::nullopt) const;
    // The statistics' bills of a period: clear (with the period setting), then saveAll of the
    // server's bills and their categories, in one transaction. Bills waiting for upload stay
    // as they are.
    bool replaceStatBills(const QString &userId, const DateFilter &date, const BookFilter &books,
                          const BookMemberFilter &members, const std::optional<BookConfig> &config,
                          const QList<Bill> &bills, DbError *error = nullptr) const;

    // Applies the server's answer to an upload (of bill/syncall, or the one that comes with
    // the month list). sent is what the upload carried. A row named as new or changed is
    // marked synced only when it went up as a change (status 2), a row named as deleted is
    // removed only when it went up as a deletion (status 0), and either only while the row is
    // still the version that was sent (the same row, column for column); a row edited or
    // deleted since, even within the same second, stays pending and goes up with the next
    // sync. Any other id of the answer (one not sent, or sent in the other list, such as a
    // deletion named as an update) is logged and its row left as it is; an id without a row
    // is passed over.
    //
    // A change that the answer names as kept back (another device's later change, or its
    // deletion, stands), and a deletion it names with the bill as it stands (an edit made
    // after it elsewhere overrules it), are replaced: while the row is still the version
    // sent, that version goes to the table of replaced versions (ReplacedBillDao) and the row
    // takes the standing bill as synced, or is removed when the bill was deleted elsewhere. A
    // row changed since stays pending. The versions the answer says this device lost besides
    // (SyncDataSet::replacedElsewhere) are kept too; the row of a bill deleted elsewhere goes
    // while it is in step with the server. replaced gets every version kept.
    bool saveSyncResult(const std::optional<SyncDataSet> &result, const SyncSet<Bill> &sent, DbError *error = nullptr,
                        QList<ReplacedBill> *replaced = nullptr) const;

    // Marks the reimbursement bills as reimbursed into the account (with the amount found in
    // amounts under the bill's id, at bxDate) or as not reimbursed, then saves them.
    bool markBaoxiao(bool mark, const Asset *asset, QList<Bill> &bills, const QHash<QString, double> &amounts,
                     const std::optional<QDateTime> &bxDate = std::nullopt, DbError *error = nullptr) const;
    // Replaces the synced reimbursement bills of one state (reimbursed or not) of the user's
    // book by the server's list, in one transaction.
    bool refreshBxList(const QString &userId, qint64 bookId, const QList<Bill> &bills, bool baoxiaoed,
                       DbError *error = nullptr) const;
    // Deletes the user's bills of the book from start to end (both seconds included),
    // whatever their status; the number deleted.
    int clearBook(const QString &userId, qint64 bookId, qint64 start, qint64 end, DbError *error = nullptr) const;
    // Deletes the user's bills of an import pack (above 0), whatever their status.
    bool deleteImportList(const QString &userId, qint64 packId, DbError *error = nullptr) const;
    // Takes a deleted account (above 0) out of the user's bills that are not marked deleted,
    // in one transaction: the bills that exist only through it go (debt bills whose debt it
    // is, interest bills whose debt it is, transfers and repayments from or to it); every
    // other bill that names it keeps its row, with -1 in each of "assetid", "fromid" and
    // "targetid" that named it, and its status. Nothing is queued for upload.
    bool removeAsset(const QString &userId, qint64 assetId, DbError *error = nullptr) const;
    // Moves the bills of a deleted category of fromBookId to its receiving category (above 0):
    // within the same book every bill of the book in that category (of the default book -1,
    // only the user's); to another book only the user's own bills, which take the receiving
    // category and toBookId, other members' bills staying as they are. Every moved bill keeps
    // its status, so one waiting for upload goes up with the new category. The number moved.
    int moveCategoryBills(const QString &userId, qint64 fromBookId, qint64 fromCategoryId, qint64 toCategoryId,
                          qint64 toBookId, DbError *error = nullptr) const;

private:
    // How a table row read into a bill: as a bill, as none (the row gives no bill: its amount
    // or type is a text, logged), or failed (a value cannot be read: logged, and the error set).
    enum class RowRead { Read, Empty, Failed };
    RowRead readRow(const QVariantList &row, Bill &bill, DbError *error) const;
    QList<Bill> listByTimeRange(const QString &userId, const QList<qint64> &bookIds, const TimeRangeInSec &range,
                                const BillTimeListOptions &options, DbError *error) const;
    QList<Bill> listByOneCategory(const QString &userId, qint64 bookId, qint64 categoryId, const TimeRangeInSec &range,
                                  DbError *error) const;
    // The first and last time of the bills that meet any of the conditions (each its parts,
    // joined by AND, and their values); none when no bill does.
    std::optional<TimeRangeInSec> timeBoundsOf(const QList<std::pair<QStringList, QVariantList>> &conditions,
                                               DbError *error) const;

protected:
    // Reads the rows of a listing: bills the filter refuses are left out and, with
    // loadCategory, every bill with a category id gets its category (one query for all of
    // them). A row whose amount or type is a text is left out (logged), as the sums leave it;
    // any other row or a category that cannot be read fails the whole listing. A listing whose
    // stop is told ends at its next row and gives none (no error).
    QList<Bill> _listFromDB(const QStringList &wheres, const QVariantList &args, const ListOptions &options,
                            bool loadCategory, const std::function<bool(const Bill &)> &filter, DbError *error,
                            const ReadStop *stop = nullptr, Columns columns = Columns::Whole) const;
    // readWhole with the chosen columns.
    QList<Bill> readByIds(const QList<qint64> &ids, Columns columns, DbError *error) const;
};
