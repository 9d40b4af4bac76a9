/*
 * Builds and posts the requests about bills, and packs pending changes and deletions into the JSON
 * texts that two of them upload. list and syncAll do the packing and pass the texts to listPacked
 * and syncAllPacked, which also take texts made ahead, so packing and sending can happen apart.
 * Lists scoped by filters gather these into "flts" and end in postBillList, which adds the time
 * zone and the list parser. The two byte counts repeat the upload's encoding for one bill, so a
 * change to the packed form has to be made there as well.
 */
#include "core/network/api/bill_api.h"

#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/form_encoder.h"
#include "core/network/parser/bill_parsers.h"
#include "core/network/parser/value_parsers.h"

#include <algorithm>

namespace {
const QString kFlts = QStringLiteral("flts");
const QString kRange = QStringLiteral("range");

const QString kCtrl = QStringLiteral("bill");
// Shared by both uploads, so that bill/list and bill/syncall name the field alike.
const QString kDeleteTimes = QStringLiteral("deltimes");
// A time of seconds with as many digits as today's, for reckoning sizes.
constexpr qint64 kTimeDigits = 1000000000;

// A deletion's member of "deltimes".
JsonMap deleteTimeEntry(qint64 deltime, const std::optional<qint64> &updatetime)
{
    // A bill without an update time gives an entry with "deltime" alone; the member is left out,
    // not sent as null.
    JsonMap entry{{QStringLiteral("deltime"), deltime}};
    if (updatetime)
        entry.insert(QStringLiteral("updatetime"), *updatetime);
    return entry;
}

// Bills without an id are skipped, so the result can be shorter than the list given. The order of
// the others is kept.
QList<qint64> idsOf(const QList<Bill> &bills)
{
    QList<qint64> ids;
    ids.reserve(bills.size());
    for (const Bill &bill : bills) {
        if (bill.id)
            ids.append(*bill.id);
    }
    return ids;
}

// The period setting the chosen books share, as "range"; none leaves the parameter out.
std::optional<QString> commonRange(const BookFilter *books)
{
    // No book filter and a filter without a shared setting end the same way, as none.
    const std::optional<BookConfig> config = books ? books->getBookConfig() : std::nullopt;
    return config ? std::optional<QString>(config->range()) : std::nullopt;
}

// A UTC offset can differ between months where clocks change, so it is taken for the filter's
// month, not for today. Without a date filter the request passes through unchanged.
CommonRequest &withTimeZone(CommonRequest &request, const DateFilter *date)
{
    return date ? request.timeZone(date->year(), date->month()) : request;
}

// A date-scoped bill list: "uid", then the caller's parameters, then "flts" of the filters.
QCoro::Task<APIResult> postBillList(CommonRequest &request, const DateFilter *date)
{
    // This is no coroutine: it hands on the task that post returns. The request is a local of the
    // calling method and ends when that method returns, so the task must not rely on it
    // afterwards.
    return withTimeZone(request, date).dataParser(std::make_shared<BillListParser>()).post();
}

// The two category lists differ only in their action. They have no book filter to read a period
// setting from, so the caller passes the range itself.
QCoro::Task<APIResult> listByCategoryAction(const QString &act, const QString &uid, qint64 categoryId,
                                            const DateFilter &date, const std::optional<QString> &range)
{
    CommonRequest request = ApiParams::request(kCtrl, act);
    request.userId(uid)
        .param(QStringLiteral("cateid"), categoryId)
        .param(kFlts, BaseFilter::buildFilterParams({&date}))
        .param(kRange, range);
    return postBillList(request, &date);
}
} // namespace

QCoro::Task<APIResult> BillAPI::list(const QString &uid, qint64 bookId, int year, int month,
                                     const std::optional<QString> &range, const QList<Bill> &changes,
                                     const QList<Bill> &deletions, bool withBudget,
                                     const QHash<qint64, qint64> &deleteTimes)
{
    // Without changes the text has to be empty, because listPacked tests just that. Packing an
    // empty list would give "[]", which is not empty and would be sent.
    return listPacked(uid, bookId, year, month, range, changes.isEmpty() ? QString() : listChanges(changes), deletions,
                      withBudget, deleteTimesText(deletions, deleteTimes));
}

QString BillAPI::listChanges(const QList<Bill> &changes)
{
    return ApiParams::recordArray(changes);
}

QCoro::Task<APIResult> BillAPI::listPacked(const QString &uid, qint64 bookId, int year, int month,
                                           const std::optional<QString> &range, const QString &changeList,
                                           const QList<Bill> &deletions, bool withBudget, const QString &deleteTimes)
{
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("list"));
    request.userId(uid).bookId(bookId).param(QStringLiteral("year"), year).param(QStringLiteral("month"), month);
    if (!changeList.isEmpty())
        request.param(QStringLiteral("changelist"), changeList);
    if (!deletions.isEmpty())
        request.param(QStringLiteral("dellist"), idsOf(deletions));
    // Times go only along with deleted ids: a text passed with an empty deletion list is dropped.
    if (!deletions.isEmpty() && !deleteTimes.isEmpty())
        request.param(kDeleteTimes, deleteTimes);
    // There is no date filter here, so the time zone comes from the year and month asked for.
    request.timeZone(year, month).dataParser(std::make_shared<MonthBillListParser>());
    if (withBudget)
        request.param(QStringLiteral("withbudget"), true);
    // Both none and an empty text leave the parameter out.
    if (range && !range->isEmpty())
        request.param(kRange, *range);
    return request.post();
}

QCoro::Task<APIResult> BillAPI::syncAll(const QString &uid, const QList<Bill> &changes, const QList<Bill> &deletions,
                                        const QHash<qint64, qint64> &deleteTimes, AbsRequest::FailureCallback onFailure)
{
    return syncAllPacked(uid, syncAllValue(changes, deletions), deleteTimesText(deletions, deleteTimes),
                         std::move(onFailure));
}

QString BillAPI::deleteTimesText(const QList<Bill> &deletions, const QHash<qint64, qint64> &times)
{
    if (times.isEmpty())
        return QString();
    JsonMap out;
    for (const Bill &bill : deletions) {
        // A bill without an id gets the end iterator, just like an id that has no time, so one
        // test drops both. Past that test the id is known to be set and can be read. With
        // deletions 11 and 12 and the times {11: 1000}, only "11" gets a member, whose "deltime"
        // is 1000.
        const auto time = bill.id ? times.constFind(*bill.id) : times.constEnd();
        if (time == times.constEnd())
            continue;
        out.insert(QString::number(*bill.id), QVariant::fromValue(deleteTimeEntry(*time, bill.updatetime)));
    }
    // When no deletion had a time the result is an empty text, not an empty object, since the
    // senders leave the field out only for an empty text.
    return out.isEmpty() ? QString() : out.toJsonText();
}

QString BillAPI::syncAllValue(const QList<Bill> &changes, const QList<Bill> &deletions)
{
    // The two lists are nested differently: "changelist" is a string that itself holds JSON, so
    // its quotes are escaped once more, while "dellist" is a real array of numbers.
    // syncAllChangeBytes counts on that second quoting.
    JsonMap bills;
    if (!changes.isEmpty())
        bills.insert(QStringLiteral("changelist"), ApiParams::recordArray(changes));
    if (!deletions.isEmpty()) {
        QVariantList ids;
        for (qint64 id : idsOf(deletions))
            ids.append(id);
        bills.insert(QStringLiteral("dellist"), ids);
    }
    // The "bills" member is present even when both lists are empty.
    const JsonMap v{{QStringLiteral("bills"), QVariant::fromValue(bills)}};
    return v.toJsonText();
}

QCoro::Task<APIResult> BillAPI::syncAllPacked(const QString &uid, const QString &value, const QString &deleteTimes,
                                              AbsRequest::FailureCallback onFailure)
{
    // The value is sent as it comes, without a test for emptiness. The times form a field of their
    // own beside it, not a member inside it.
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("syncall"));
    request.userId(uid).value(value);
    if (!deleteTimes.isEmpty())
        request.param(kDeleteTimes, deleteTimes);
    return request.dataParser(std::make_shared<SyncResultParser>()).onDeviceFailure(std::move(onFailure)).post();
}

qsizetype BillAPI::syncAllChangeBytes(const Bill &bill)
{
    // The bill's text as it stands inside the quoted text of "changelist" (its two quotes
    // stand for the separator), as the form encodes it.
    const QString text = JsonMap::valueToJsonText(QVariant::fromValue(bill.toJson()));
    // The text is quoted a second time before it is encoded, as the upload does. A quote in the
    // bill's JSON becomes a backslash and a quote, then %5C%22, which is six bytes for one
    // character. The two outer quotes also take six bytes, against three for the comma that parts
    // two bills.
    return FormEncoder::encodeComponent(JsonMap::valueToJsonText(text)).size();
}

qsizetype BillAPI::syncAllDeletionBytes(const Bill &bill)
{
    // The id and the encoded comma after it, and its member of "deltimes" with a time of as
    // many digits as today's (counted with the braces around it, a little more than it adds).
    const QString id = QString::number(bill.id.value_or(0));
    // Only the number of digits matters, so a fixed ten-digit time stands in for the real one. It
    // is counted even for a deletion whose time is unknown, which keeps the count on the high
    // side.
    const QString time = JsonMap{{id, QVariant::fromValue(deleteTimeEntry(kTimeDigits, bill.updatetime))}}.toJsonText();
    // The 3 is the length of an encoded comma, %2C: id 1234 counts 4 + 3 = 7 bytes before its time
    // is added. A bill without an id is counted as id 0, although idsOf leaves it out of the
    // upload.
    return id.size() + 3 + FormEncoder::encodeComponent(time).size();
}

QCoro::Task<APIResult> BillAPI::listbyFee(const QString &uid, const DateFilter *date, const BookFilter *books, bool fee)
{
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("listbyfee"));
    // The "coupon" flag is the reverse of fee: true sends 0 and false sends 1.
    request.userId(uid)
        .param(kFlts, BaseFilter::buildFilterParams({date, books}))
        .param(QStringLiteral("coupon"), fee ? 0 : 1)
        .param(kRange, commonRange(books));
    return postBillList(request, date);
}

QCoro::Task<APIResult> BillAPI::listbyType(const QString &uid, const DateFilter *date, const BookFilter &books,
                                           int type)
{
    // The type travels as a filter inside "flts" beside the date and the books, so the single
    // value is wrapped in a filter of its own.
    TypesFilter types;
    types.add(type);
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("listbytype"));
    request.userId(uid)
        .param(kFlts, BaseFilter::buildFilterParams({date, &books, &types}))
        .param(kRange, commonRange(&books));
    return postBillList(request, date);
}

QCoro::Task<APIResult> BillAPI::listByCategory(const QString &uid, qint64 categoryId, const DateFilter &date,
                                               const std::optional<QString> &range)
{
    return listByCategoryAction(QStringLiteral("listbycate"), uid, categoryId, date, range);
}

QCoro::Task<APIResult> BillAPI::listByParentCategory(const QString &uid, qint64 categoryId, const DateFilter &date,
                                                     const std::optional<QString> &range)
{
    return listByCategoryAction(QStringLiteral("listbyparentcate"), uid, categoryId, date, range);
}

QCoro::Task<APIResult> BillAPI::listByDay(const QString &uid, const DateFilter &date, const BookFilter *books)
{
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("listbydayv2"));
    request.userId(uid).param(kFlts, BaseFilter::buildFilterParams({&date, books})).param(kRange, commonRange(books));
    return postBillList(request, &date);
}

QCoro::Task<APIResult> BillAPI::listByMember(const QString &uid, const QString &memberId, const BookFilter &books,
                                             const DateFilter &date)
{
    // The member is a parameter of its own, not one of the filters in "flts".
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("listbymember"));
    request.userId(uid)
        .param(QStringLiteral("memberid"), memberId)
        .param(kFlts, BaseFilter::buildFilterParams({&date, &books}))
        .param(kRange, commonRange(&books));
    return postBillList(request, &date);
}

QCoro::Task<APIResult> BillAPI::listBaoXiao(const QString &uid, qint64 bookId, bool done, qint64 mark)
{
    // A reimbursed list is asked for with type 1, an open one with 0. With no date filter to take
    // a time zone from, this call and the two paged lists after it post directly instead of
    // through postBillList.
    return ApiParams::request(kCtrl, QStringLiteral("listbaox3"))
        .userId(uid)
        .bookId(bookId)
        .type(done ? 1 : 0)
        .param(QStringLiteral("mt"), mark)
        .dataParser(std::make_shared<BillListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::listByAsset(const QString &uid, qint64 assetId, int page)
{
    return ApiParams::request(kCtrl, QStringLiteral("listbyasset"))
        .userId(uid)
        .dataId(assetId)
        .pageIndex(page)
        .dataParser(std::make_shared<BillListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::listByPack(const QString &uid, qint64 packId, int page, PackKind kind)
{
    // Every kind other than Installment goes as "repeattask", so a new PackKind needs its own case
    // here.
    return ApiParams::request(kCtrl, QStringLiteral("listbypack"))
        .userId(uid)
        .dataId(packId)
        .type(kind == PackKind::Installment ? QStringLiteral("installment") : QStringLiteral("repeattask"))
        .pageIndex(page)
        .dataParser(std::make_shared<BillListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::search(const QString &uid, qint64 mark, const QString &keyword, const DateFilter *date,
                                       const MoneyFilter *money, const TypesFilter *types, const BookFilter *books)
{
    // A money filter counts only with a maximum of at least 0 that is not below its minimum. 10 to
    // 50 is sent; 50 to 10, or a maximum of -1, is treated as if no filter had been given.
    const bool moneyUsable = money && money->max >= 0 && money->max >= money->min;
    // A types filter narrows the search only when it is a single choice and does not stand for all
    // types; otherwise it is passed on as null.
    const bool typeUsable = types && types->single && !types->isAll();
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("listbysearchv2"));
    request.userId(uid)
        .param(QStringLiteral("keyword"), keyword)
        .param(kFlts, BaseFilter::buildFilterParams(
                          {date, moneyUsable ? money : nullptr, typeUsable ? types : nullptr, books}))
        .param(QStringLiteral("mt"), mark);
    return postBillList(request, date);
}

QCoro::Task<APIResult> BillAPI::baoxiaoV3(const QString &uid, qint64 assetId, const QHash<QString, double> &amounts,
                                          const std::optional<QDateTime> &date)
{
    // A QHash has no fixed order, so the ids are sorted to insert the members in the same order
    // each time. They are compared as text, which puts "10" before "9".
    QStringList ids = amounts.keys();
    std::sort(ids.begin(), ids.end());
    JsonMap v;
    for (const QString &id : ids)
        v.insert(id, amounts.value(id));
    // An account id of 0 or below leaves the data id out, and a missing date leaves "bxtime" out.
    // The date goes as whole seconds since the epoch.
    return ApiParams::request(kCtrl, QStringLiteral("baoxiaov3"))
        .userId(uid)
        .value(v.toJsonText())
        .dataId(ApiParams::positive(assetId))
        .param(QStringLiteral("bxtime"), date ? std::optional<qint64>(date->toSecsSinceEpoch()) : std::nullopt)
        .dataParser(std::make_shared<IntListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::unBaoXiao(const QString &uid, const QList<qint64> &billIds)
{
    return ApiParams::request(kCtrl, QStringLiteral("unbaoxiao"))
        .userId(uid)
        .value(ApiParams::idArray(billIds))
        .dataParser(std::make_shared<IntListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::refund(const QString &uid, qint64 billId, const JsonMap &refund)
{
    // The object is sent as the caller built it, with no check of its members here.
    return ApiParams::request(kCtrl, QStringLiteral("refund2"))
        .userId(uid)
        .dataId(billId)
        .value(refund.toJsonText())
        .dataParser(std::make_shared<BillListParser>())
        .post();
}

QCoro::Task<APIResult> BillAPI::fetchList(const QString &uid, qint64 bookId, const QList<const BaseFilter *> &filters,
                                          int page)
{
    // The object is built here member by member, so that a filter without a value still appears
    // under its key.
    JsonMap flts;
    const DateFilter *date = nullptr;
    for (const BaseFilter *filter : filters) {
        if (!filter)
            continue;
        // A null text is turned into an empty QVariant, which stands for JSON null; a text that is
        // merely empty stays a text.
        flts.insert(filter->getKey(), filter->getValue().isNull() ? QVariant() : QVariant(filter->getValue()));
        // The date filter is picked out by its type, as only it has the year and month for the
        // time zone. If the list holds several, the last one counts.
        if (const auto *asDate = dynamic_cast<const DateFilter *>(filter))
            date = asDate;
    }
    // This action belongs to the "export" controller, so the shared controller name is not used.
    CommonRequest request = ApiParams::request(QStringLiteral("export"), QStringLiteral("fetchlist"));
    request.userId(uid).pageIndex(page).bookId(bookId);
    if (!flts.isEmpty())
        request.param(kFlts, flts.toJsonText());
    // The server reads the date filter's days in the device's time zone.
    return postBillList(request, date);
}
