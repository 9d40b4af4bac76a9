#pragma once

#include "core/bean/bill.h"
#include "core/bean/json_map.h"
#include "core/network/abs_request.h"
#include "core/network/api_result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class BaseFilter;
class BookFilter;
class DateFilter;
class MoneyFilter;
class TypesFilter;

// Calls about bills: the month list with the upload of pending changes, the bulk upload of
// pending changes, the bill lists behind statistics, search, account, reimbursement,
// installment and repeat-task pages, reimbursement and refund changes, and the pages of the
// export.
//
// Pending bills travel in two forms. bill/list carries "changelist", the JSON text of the
// changed bills, and "dellist", the deleted bills' ids as "[11, 12]"; bill/syncall carries
// them inside "v" = {"bills": {"changelist": that JSON text, "dellist": [11,12]}}. Either
// list is left out when it is empty. Both calls carry besides "deltimes", when a deletion
// has its time: {"11": {"deltime": when the user deleted it, "updatetime": the update time of
// the version deleted}} (seconds), by which the server weighs a deletion against the changes
// of other devices.
//
// Calls scoped by a date filter carry the time-zone header of the filter's year and month.
class BillAPI
{
public:
    // What a pack of bills was made by.
    enum class PackKind { Installment, RepeatTask };

    // bill/list: one month of a book, uploading the pending changes and deletions; with
    // withBudget the month's budgets come too; range is the book's period setting (sent only
    // when not empty). Data MonthBillList, which carries the sync result.
    // deleteTimes: when the deletions were made, by id (BillDao::deleteTimes).
    static QCoro::Task<APIResult> list(const QString &uid, qint64 bookId, int year, int month,
                                       const std::optional<QString> &range, const QList<Bill> &changes,
                                       const QList<Bill> &deletions, bool withBudget,
                                       const QHash<qint64, qint64> &deleteTimes = {});
    // list with the "changelist" and "deltimes" texts made beforehand (listChanges of the
    // changes, deleteTimesText of the deletions; empty when there are none).
    static QCoro::Task<APIResult> listPacked(const QString &uid, qint64 bookId, int year, int month,
                                             const std::optional<QString> &range, const QString &changeList,
                                             const QList<Bill> &deletions, bool withBudget,
                                             const QString &deleteTimes = QString());
    // The "changelist" text of bill/list for the changes: the JSON array of their server forms.
    // It reads nothing but the bills, so any thread may make it.
    static QString listChanges(const QList<Bill> &changes);
    // bill/syncall: uploads the pending changes and deletions; data std::optional<SyncDataAll>.
    // onFailure may claim a failure on the device (see AbsRequest::onDeviceFailure).
    static QCoro::Task<APIResult> syncAll(const QString &uid, const QList<Bill> &changes, const QList<Bill> &deletions,
                                          const QHash<qint64, qint64> &deleteTimes = {},
                                          AbsRequest::FailureCallback onFailure = {});
    // The "value" field of bill/syncall for the changes and deletions: what syncAll sends. It
    // reads nothing but the bills, so any thread may make it.
    static QString syncAllValue(const QList<Bill> &changes, const QList<Bill> &deletions);
    // The "deltimes" field of either call: the deletions that have a time in times (by id);
    // empty when none has. It reads nothing but its arguments, so any thread may make it.
    static QString deleteTimesText(const QList<Bill> &deletions, const QHash<qint64, qint64> &times);
    // bill/syncall with a value that syncAllValue made and the deleteTimesText of its deletions.
    static QCoro::Task<APIResult> syncAllPacked(const QString &uid, const QString &value,
                                                const QString &deleteTimes = QString(),
                                                AbsRequest::FailureCallback onFailure = {});
    // The bytes a changed bill adds to the body of bill/syncall (its JSON inside the text of
    // "changelist", form-encoded, with a separator), and those a deleted bill adds (its id,
    // and its time in "deltimes").
    static qsizetype syncAllChangeBytes(const Bill &bill);
    static qsizetype syncAllDeletionBytes(const Bill &bill);

    // bill/listbyfee: the bills with a fee (fee true) or with a coupon (false). Bill lists
    // give QList<Bill> as data.
    static QCoro::Task<APIResult> listbyFee(const QString &uid, const DateFilter *date, const BookFilter *books,
                                            bool fee);
    // bill/listbytype: the bills of one type.
    static QCoro::Task<APIResult> listbyType(const QString &uid, const DateFilter *date, const BookFilter &books,
                                             int type);
    // bill/listbycate: the bills of one category; range none leaves the parameter out.
    static QCoro::Task<APIResult> listByCategory(const QString &uid, qint64 categoryId, const DateFilter &date,
                                                 const std::optional<QString> &range);
    // bill/listbyparentcate: the bills of a parent category and its children.
    static QCoro::Task<APIResult> listByParentCategory(const QString &uid, qint64 categoryId, const DateFilter &date,
                                                       const std::optional<QString> &range);
    // bill/listbydayv2: the bills of the filter's period (a day).
    static QCoro::Task<APIResult> listByDay(const QString &uid, const DateFilter &date, const BookFilter *books);
    // bill/listbymember: the bills of one member of the books.
    static QCoro::Task<APIResult> listByMember(const QString &uid, const QString &memberId, const BookFilter &books,
                                               const DateFilter &date);
    // bill/listbaox3: reimbursed (done) or still to reimburse, one page after the mark.
    static QCoro::Task<APIResult> listBaoXiao(const QString &uid, qint64 bookId, bool done, qint64 mark);
    // bill/listbyasset: one page of an account's bills.
    static QCoro::Task<APIResult> listByAsset(const QString &uid, qint64 assetId, int page);
    // bill/listbypack: one page of the bills an installment plan or a repeat task made.
    static QCoro::Task<APIResult> listByPack(const QString &uid, qint64 packId, int page, PackKind kind);
    // bill/listbysearchv2: one page of the keyword's bills after the mark, narrowed by the
    // filters that are given; hasMore tells whether more pages follow.
    static QCoro::Task<APIResult> search(const QString &uid, qint64 mark, const QString &keyword,
                                         const DateFilter *date, const MoneyFilter *money, const TypesFilter *types,
                                         const BookFilter *books);
    // bill/baoxiaov3: reimburses the bills named by id text with their amounts, into the
    // account (when its id is above 0) at the date (when given); data QList<qint64>.
    static QCoro::Task<APIResult> baoxiaoV3(const QString &uid, qint64 assetId, const QHash<QString, double> &amounts,
                                            const std::optional<QDateTime> &date);
    // bill/unbaoxiao; data QList<qint64>.
    static QCoro::Task<APIResult> unBaoXiao(const QString &uid, const QList<qint64> &billIds);
    // bill/refund2 of a bill with the refund page's object; data the bills the refund made
    // or changed.
    static QCoro::Task<APIResult> refund(const QString &uid, qint64 billId, const JsonMap &refund);
    // export/fetchlist: one page of a book's bills for the export; every filter of the list
    // is one member of "flts" (null when it has no value). With a date filter the request
    // carries the device's UTC offset of the filter's month.
    static QCoro::Task<APIResult> fetchList(const QString &uid, qint64 bookId, const QList<const BaseFilter *> &filters,
                                            int page);
};
