// bill/*: the month list with the upload of pending changes, the bulk upload ("syncall"), and the
// bill lists behind statistics, search, accounts, plans and reimbursement.

#include "controllers/bill_queries.h"
#include "controllers/bill_sync.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/budgets.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/periods.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace BillQueries {

// The bills of the books: the user's own rows of the default book, every row of a shared book.
void addBooks(Query &query, const QList<Books::Access> &books, const QString &userId)
{
    // Each book adds one alternative and its value in the same step, so the placeholders and the
    // bound values stay in the same order. The default book has id -1 for everyone, which is why
    // it also needs the user id. For the default book and book 7 the condition is ((b.bookid=-1
    // AND b.userid=?) OR b.bookid=?) with the values user, 7.
    QStringList any;
    for (const Books::Access &book : books) {
        if (book.isDefault()) {
            any << QStringLiteral("(b.bookid=-1 AND b.userid=?)");
            query.values << userId;
        } else {
            any << QStringLiteral("b.bookid=?");
            query.values << book.bookid;
        }
    }
    // With no books the condition is the constant 0, which matches nothing; leaving the part out
    // would drop the limit on books altogether. The outer parentheses keep the ORs together as one
    // condition beside the query's other parts.
    query.parts << (any.isEmpty() ? QStringLiteral("0") : u'(' + any.join(QStringLiteral(" OR ")) + u')');
}

// The books of a filter's "books" member; without one every book the user may use.
QList<Books::Access> booksOf(ApiCall &call, const JsonIn &flts)
{
    QList<Books::Access> out;
    if (const std::optional<QString> books = flts.text(QStringLiteral("books"))) {
        for (const QString &part : books->split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 id = part.trimmed().toLongLong(&ok);
            if (!ok)
                throw ApiError::badInput(QStringLiteral("参数 flts 的账本无效"));
            out << Books::require(call, id);
        }
        // A text with no ids in it, such as "" or ",", ends up here with an empty list and is
        // treated like a missing member: the code goes on to collect all of the user's books.
        if (!out.isEmpty())
            return out;
    }
    // The default book is added by hand, and the rows of book_members supply the others. Each one
    // goes through Books::require, as the ids named in a filter do, so both paths give the same
    // kind of Access.
    out << Books::require(call, Books::kDefaultBookId);
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT bookid FROM book_members WHERE userid=?"), {call.userId()}))
        out << Books::require(call, row.value(QStringLiteral("bookid")).toInteger());
    return out;
}

JsonIn filtersOf(ApiCall &call)
{
    // A missing or blank "flts" becomes an empty object, so the helpers that read it find no
    // members and add no condition. Other text has to parse as an object.
    const QString text = call.text(QStringLiteral("flts"));
    return JsonIn(text.trimmed().isEmpty() ? QJsonObject() : Json::parseObject(text, QStringLiteral("flts")));
}

// The date member of the filter, as a range on "time".
void addDate(ApiCall &call, Query &query, const JsonIn &flts)
{
    if (const std::optional<Periods::DateFilter> date = Periods::dateFilter(flts)) {
        // Both ends of the range belong to it, as the >= and <= below show, so its end must be the
        // last second wanted and not the first one after it.
        const Periods::Range range =
            Periods::range(*date, call.text(QStringLiteral("range")), Periods::utcOffset(call));
        query.add(QStringLiteral("b.time>=? AND b.time<=?"), {range.start, range.end});
    }
}

void addTypes(Query &query, const JsonIn &flts)
{
    // "types" comes first, and "type" is read only when "types" is missing or empty. Both may hold
    // a comma-separated list.
    QString text = flts.text(QStringLiteral("types"), QString());
    if (text.isEmpty())
        text = flts.text(QStringLiteral("type"), QString());
    QStringList marks;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int type = part.trimmed().toInt(&ok);
        if (!ok)
            throw ApiError::badInput(QStringLiteral("参数 flts 的类型无效"));
        if (type < 0) // all types
            return;
        marks << QStringLiteral("?");
        query.values << type;
    }
    // An empty list adds no condition, so a filter without types lets bills of every type through.
    if (!marks.isEmpty())
        query.parts << QStringLiteral("b.type IN (") + marks.join(u',') + u')';
}

QJsonObject listReply(const QJsonArray &bills, bool hasMore)
{
    // "hasmore" is sent as the number 1 or 0, not as a JSON boolean.
    return {{QStringLiteral("list"), bills}, {QStringLiteral("hasmore"), hasMore ? 1 : 0}};
}

QJsonObject page(ApiCall &call, const Query &query, qint64 pageIndex, int pageSize)
{
    if (pageIndex < 0)
        throw ApiError::badInput(QStringLiteral("参数 page 无效"));
    // One row more than the page is asked for, to learn whether another page follows without a
    // counting query. Page 2 of size 50 gives LIMIT 51 OFFSET 100. The id breaks ties between
    // bills of the same second; without it their order could differ between two requests, and a
    // bill could show up on two pages or on none.
    const QString order =
        QStringLiteral("b.time DESC, b.id DESC LIMIT %1 OFFSET %2").arg(pageSize + 1).arg(pageIndex * pageSize);
    QJsonArray bills = Bills::list(call, query.where(), query.values, order);
    // A 51st row for a page of 50 only proves that there is more. It is removed here because it is
    // the first row of the next page.
    const bool more = bills.size() > pageSize;
    if (more)
        bills.removeLast();
    return listReply(bills, more);
}

} // namespace BillQueries

namespace {
using namespace BillQueries;
constexpr int kPageSize = 50;
// The bills of one plan or task come in pages of this size.
constexpr int kPackPageSize = 500;

// The newest bills of the query, about size of them: the page ends with every bill of the
// second its last bill has, so the next page, asked for the bills older than that second,
// misses none and repeats none.
constexpr int kSearchPageSize = 30;
QJsonObject pageOfWholeSeconds(ApiCall &call, Query query, int size)
{
    const QString order = QStringLiteral("b.time DESC, b.id DESC");
    // The first read takes size + 1 bills. If no more than size come back, they are the whole
    // result and the two further reads are not needed.
    QJsonArray bills = Bills::list(call, query.where(), query.values, order, size + 1);
    if (bills.size() <= size)
        return listReply(bills, false);
    // This is the time of the last bill that fits the page, the 30th for a size of 30. The second
    // read has no limit and takes everything from that second on: if the 30th bill has time 1000
    // and two further bills share it, the reply holds 32 bills.
    const qint64 last = bills.at(size - 1).toObject().value(QStringLiteral("time")).toInteger();
    Query whole = query;
    whole.add(QStringLiteral("b.time>=?"), {last});
    bills = Bills::list(call, whole.where(), whole.values, order);
    // The extra bill of the first read can't answer whether more follows, since it may belong to
    // the same second and already be in the reply. So one bill older than that second is looked
    // for, starting from the original query without the lower bound.
    Query older = query;
    older.add(QStringLiteral("b.time<?"), {last});
    const bool more = !Bills::list(call, older.where(), older.values, order, 1).isEmpty();
    return listReply(bills, more);
}

// Marks of "mt" from this value on are milliseconds.
constexpr qint64 kMillisecondMarks = 1000000000000LL;
constexpr int kBaoxiaoPageSize = 30;

// Text that is missing, is not valid JSON or holds something other than an object gives an empty
// object. Callers then read the defaults, so a bill without usable extra data counts as not
// reimbursed.
QJsonObject objectOfText(const QJsonValue &text)
{
    return text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).object() : QJsonObject();
}

QString textOf(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The stored row of one of the caller's own live reimbursement bills in the asked state
// (reimbursed or not); any other bill refuses the whole call, so nothing of it is stored.
QJsonObject requireOwnBaoxiao(ApiCall &call, qint64 id, bool reimbursed)
{
    // A deleted bill is reported as not found, like an id that doesn't exist. The row comes
    // straight from the table, so "extra" is still JSON text here and has to be parsed.
    const std::optional<QJsonObject> bill =
        call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=? AND deleted=0"), {id});
    if (!bill)
        throw ApiError::notFound(QStringLiteral("账单不存在"));
    if (bill->value(QStringLiteral("userid")).toString() != call.userId())
        throw ApiError::forbidden();
    if (bill->value(QStringLiteral("type")).toInt() != 5)
        throw ApiError::badInput(QStringLiteral("只有报销账单可以报销"));
    const bool isReimbursed =
        objectOfText(bill->value(QStringLiteral("extra"))).value(QStringLiteral("baoxiaoed")).toInt() == 1;
    // This check keeps an amount from being booked twice. baoxiao asks for a bill not yet
    // reimbursed and unBaoxiao for a reimbursed one, so repeating either request ends in a
    // conflict before any balance changes.
    if (isReimbursed != reimbursed)
        throw ApiError::conflict(reimbursed ? QStringLiteral("账单还未报销") : QStringLiteral("账单已经报销"));
    return *bill;
}

// Goes one level down only: the category itself and the rows that name it as parent, not their own
// children.
QList<qint64> categoryAndChildren(ApiCall &call, qint64 id, bool withChildren)
{
    QList<qint64> out{id};
    if (withChildren) {
        for (const QJsonObject &row :
             call.db().rows(QStringLiteral("SELECT id FROM categories WHERE parentid=?"), {id}))
            out << row.value(QStringLiteral("id")).toInteger();
    }
    return out;
}

ApiReply listByCategory(ApiCall &call, bool withChildren)
{
    // The book comes from the category, so a "books" member in the filter has no effect here; only
    // its date is used.
    const Categories::Found category = Categories::require(call, call.requireInt(QStringLiteral("cateid")));
    Query query;
    addBooks(query, {category.book}, call.userId());
    QStringList marks;
    QVariantList ids;
    for (qint64 id : categoryAndChildren(call, category.row.value(QStringLiteral("id")).toInteger(), withChildren)) {
        marks << QStringLiteral("?");
        ids << id;
    }
    // The list holds at least the category itself, so the IN list is not empty.
    query.add(QStringLiteral("b.cateid IN (") + marks.join(u',') + u')', ids);
    addDate(call, query, filtersOf(call));
    return ApiReply::ok(listReply(Bills::list(call, query.where(), query.values)));
}
} // namespace

ApiReply BillController::list(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    const qint64 year = call.requireInt(QStringLiteral("year"));
    const qint64 month = call.requireInt(QStringLiteral("month"));
    if (year < 1900 || year > 9999 || month < 1 || month > 12)
        throw ApiError::badInput(QStringLiteral("年份或月份无效"));
    // Both lists are optional, and a call without them just reads the month. Book, year, month and
    // ids are checked before the upload is applied, so a malformed request is refused first.
    const QJsonArray changes =
        call.has(QStringLiteral("changelist")) ? call.requireArray(QStringLiteral("changelist")) : QJsonArray();
    const QList<qint64> deletions =
        call.has(QStringLiteral("dellist"))
            ? BillSync::parseIds(call.text(QStringLiteral("dellist")), QStringLiteral("dellist"))
            : QList<qint64>();
    // The upload has to be applied before the list is read below, so that the reply already shows
    // the changes and deletions sent with this call.
    const BillSync::Result synced = BillSync::apply(call, changes, deletions, BillSync::parseDeleteTimes(call));

    // The same period limits the bill list and is passed on to the budget figures, so both cover
    // the same span of time.
    const Budgets::Period period = Budgets::monthPeriod(call, int(year), int(month), Budgets::bookRange(call, book));
    Query query;
    addBooks(query, {book}, call.userId());
    query.add(QStringLiteral("b.time>=? AND b.time<=?"), {period.range.start, period.range.end});
    QJsonObject data{{QStringLiteral("year"), year},
                     {QStringLiteral("month"), month},
                     {QStringLiteral("list"), Bills::list(call, query.where(), query.values)},
                     {QStringLiteral("sync_result"), synced.toJson()}};
    if (call.text(QStringLiteral("withbudget")) == u"true")
        data.insert(QStringLiteral("budgets"), Budgets::stat(call, book, period).value(QStringLiteral("list")));
    return ApiReply::ok(data);
}

ApiReply BillController::syncAll(ApiCall &call)
{
    const JsonIn v = call.requireObject(QStringLiteral("v"));
    const std::optional<QJsonObject> bills = v.object(QStringLiteral("bills"));
    if (!bills)
        throw ApiError::badInput(QStringLiteral("参数 v 缺少 bills"));
    const JsonIn set(*bills);
    // Either list may be missing and then counts as empty, but "bills" itself is required. The ids
    // to delete are all converted before BillSync::apply runs, so one bad id refuses the call
    // before any change is applied.
    const QJsonArray changes = set.array(QStringLiteral("changelist")).value_or(QJsonArray());
    QList<qint64> deletions;
    for (const QJsonValue &id : set.array(QStringLiteral("dellist")).value_or(QJsonArray())) {
        const std::optional<qint64> value = Json::toInteger(id);
        if (!value)
            throw ApiError::badInput(QStringLiteral("参数 dellist 无效"));
        deletions << *value;
    }
    return ApiReply::ok({{QStringLiteral("sync_result"),
                          BillSync::apply(call, changes, deletions, BillSync::parseDeleteTimes(call)).toJson()}});
}

ApiReply BillController::listByFee(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    const qint64 coupon = call.requireInt(QStringLiteral("coupon"));
    Query query;
    addBooks(query, booksOf(call, flts), call.userId());
    addDate(call, query, flts);
    QJsonArray out;
    // The fee or coupon lives in the bill's extra: a fee is positive, a coupon negative.
    for (const QJsonValue &bill : Bills::list(call, query.where(), query.values)) {
        // Bills::list hands out "extra" as an object, unlike the raw rows read elsewhere in this
        // file, so it needs no parsing. The choice is made here, after the query. With coupon 0 a
        // bill with transfee 2.5 is listed, with any other value one with -3; a bill without a
        // fee, or with 0, is in neither list.
        const double fee =
            bill.toObject().value(QStringLiteral("extra")).toObject().value(QStringLiteral("transfee")).toDouble();
        if (coupon == 0 ? fee > 0 : fee < 0)
            out.append(bill);
    }
    return ApiReply::ok(listReply(out));
}

ApiReply BillController::listByType(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    Query query;
    addBooks(query, booksOf(call, flts), call.userId());
    addDate(call, query, flts);
    addTypes(query, flts);
    return ApiReply::ok(listReply(Bills::list(call, query.where(), query.values)));
}

ApiReply BillController::listByCate(ApiCall &call)
{
    return listByCategory(call, false);
}

ApiReply BillController::listByParentCate(ApiCall &call)
{
    return listByCategory(call, true);
}

ApiReply BillController::listByDay(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    Query query;
    addBooks(query, booksOf(call, flts), call.userId());
    addDate(call, query, flts);
    return ApiReply::ok(listReply(Bills::list(call, query.where(), query.values)));
}

ApiReply BillController::listByMember(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    Query query;
    addBooks(query, booksOf(call, flts), call.userId());
    addDate(call, query, flts);
    // This narrows the books' condition further. In the default book only the caller's own rows
    // pass, so another member's id finds bills in shared books only.
    query.add(QStringLiteral("b.userid=?"), {call.requireText(QStringLiteral("memberid"))});
    return ApiReply::ok(listReply(Bills::list(call, query.where(), query.values)));
}

ApiReply BillController::listByAsset(ApiCall &call)
{
    const qint64 assetId = call.requireInt(QStringLiteral("did"));
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM assets WHERE id=? AND userid=?"), {assetId, call.userId()}))
        throw ApiError::notFound(QStringLiteral("账户不存在"));
    Query query;
    // An account can stand in any of three columns: a spending bill has it in assetid, a transfer
    // in fromid or targetid. One OR condition returns a bill once even if several columns match.
    // There is no book condition, so the caller's bills of all books are included.
    query.add(QStringLiteral("b.userid=? AND (b.assetid=? OR b.fromid=? OR b.targetid=?)"),
              {call.userId(), assetId, assetId, assetId});
    return ApiReply::ok(page(call, query, call.intOr(QStringLiteral("page"), 0), kPageSize));
}

ApiReply BillController::listByPack(ApiCall &call)
{
    // The bills a plan or a task booked carry its pack id; the ids come from one sequence, so the
    // pack alone names them. Page 0 holds all of a pack's bills up to kPackPageSize.
    const qint64 packId = call.requireInt(QStringLiteral("did"));
    const QString kind = call.requireText(QStringLiteral("t"));
    if (kind != u"installment" && kind != u"repeattask")
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    if (packId <= 0)
        throw ApiError::badInput(QStringLiteral("参数 did 无效"));
    Query query;
    query.add(QStringLiteral("b.userid=? AND b.packid=?"), {call.userId(), packId});
    return ApiReply::ok(page(call, query, call.intOr(QStringLiteral("page"), 0), kPackPageSize));
}

ApiReply BillController::listBaoXiao(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    const qint64 done = call.requireInt(QStringLiteral("t"));
    if (done != 0 && done != 1)
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    Query query;
    addBooks(query, {book}, call.userId());
    query.add(QStringLiteral("b.type=5"));
    // The mark is the time of the oldest bill of the page before (seconds), or, for a first
    // page, the moment of the request in milliseconds (13 digits).
    const qint64 mark = call.intOr(QStringLiteral("mt"), 0);
    // The bill's time is scaled up to milliseconds instead of the mark being cut down to seconds.
    // With the mark 1700000000500 a bill of second 1700000000 still passes, since 1700000000000 is
    // smaller; with a mark cut to seconds it would be left out.
    if (mark >= kMillisecondMarks)
        query.add(QStringLiteral("b.time*1000<?"), {mark});
    else if (mark > 0)
        query.add(QStringLiteral("b.time<?"), {mark});
    // A page holds 30 bills, and then every further bill of the second of its last one: the next
    // page starts below that second, so the bills of one second never part.
    QJsonArray out;
    bool more = false;
    qint64 lastTime = 0;
    // Whether a bill is reimbursed is known only from its extra data, so the page is cut while
    // looping and not by a LIMIT. Bills of the other state are skipped before the size check, so
    // "more" is set only by a bill that would really be on the next page.
    for (const QJsonValue &value : Bills::list(call, query.where(), query.values)) {
        const QJsonObject bill = value.toObject();
        const int reimbursed = bill.value(QStringLiteral("extra")).toObject().value(QStringLiteral("baoxiaoed")).toInt();
        if ((reimbursed == 1) != (done == 1))
            continue;
        const qint64 time = bill.value(QStringLiteral("time")).toInteger();
        // With 30 bills collected and the last one at time 1000, a further bill at 1000 is still
        // added, while one at 990 ends the page. This needs the bills to arrive in order of time.
        if (out.size() >= kBaoxiaoPageSize && time != lastTime) {
            more = true;
            break;
        }
        out.append(bill);
        lastTime = time;
    }
    return ApiReply::ok(listReply(out, more));
}

ApiReply BillController::baoxiao(ApiCall &call)
{
    const JsonIn amounts = call.requireObject(QStringLiteral("v"));
    if (amounts.object().isEmpty())
        throw ApiError::badInput(QStringLiteral("参数 v 无效"));
    // Without an account the id stays -1: the bills are still marked as reimbursed, but no balance
    // changes.
    const qint64 assetId = call.intOr(QStringLiteral("did"), -1);
    std::optional<QJsonObject> asset;
    if (assetId > 0) {
        asset = call.db().row(QStringLiteral("SELECT id, userid, name FROM assets WHERE id=?"), {assetId});
        if (!asset)
            throw ApiError::notFound(QStringLiteral("账户不存在"));
        if (asset->value(QStringLiteral("userid")).toString() != call.userId())
            throw ApiError::forbidden();
    }
    const std::optional<qint64> bxTime = call.optInt(QStringLiteral("bxtime"));
    const qint64 at = bxTime && *bxTime > 0 ? *bxTime : call.nowSec();
    // The total is kept in whole cents so that adding many amounts gathers no binary rounding
    // error: 0.10 and 0.20 become 10 + 20 = 30, which is credited as 0.30.
    qint64 totalCents = 0;
    QJsonArray ids;
    // "v" maps bill ids to amounts. Each bill is read again in its turn, so if the keys "7" and
    // "07" name the same bill, the second one finds it already reimbursed and is refused.
    for (const QString &key : amounts.object().keys()) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        const std::optional<double> amount = amounts.number(key);
        // NaN would pass both comparisons, so it needs the separate finiteness check. The upper
        // limit keeps one amount at 1e14 cents at most, which fits a qint64 and is still exact as
        // a double.
        if (!ok || !amount || !std::isfinite(*amount) || *amount < 0 || *amount > 1e12)
            throw ApiError::badInput(QStringLiteral("参数 v 无效"));
        QJsonObject bill = requireOwnBaoxiao(call, id, false);
        QJsonObject extra = objectOfText(bill.value(QStringLiteral("extra")));
        // The bill stores the rounded amount, the same one that goes into the total: 12.346
        // becomes 1235 cents and is kept as 12.35. Together with targetid it tells unBaoxiao, and
        // Balances when the bill is applied or taken back, how much was credited and where.
        const qint64 cents = std::llround(*amount * 100.0);
        extra.insert(QStringLiteral("baoxiaoed"), 1);
        extra.insert(QStringLiteral("baoxiaov"), double(cents) / 100.0);
        extra.insert(QStringLiteral("baoxiaotime"), at);
        call.db().exec(QStringLiteral("UPDATE bills SET extra=?, targetid=?, targetact=?, updatetime=?, changed_ms=? "
                                      "WHERE id=?"),
                       {textOf(extra), asset ? assetId : qint64(-1),
                        asset ? asset->value(QStringLiteral("name")).toVariant() : QVariant(), call.nowSec(),
                        call.nowMs(), id});
        totalCents += cents;
        ids.append(id);
    }
    // The account gets one credit for all bills together. Its owner was checked above, so the id
    // is enough here. Amounts of 0 mark their bills as reimbursed but leave the balance alone.
    if (asset && totalCents != 0)
        call.db().exec(QStringLiteral("UPDATE assets SET money=%1 WHERE id=?")
                           .arg(call.db().dialect().roundToCents(QStringLiteral("money+?"))),
                       {double(totalCents) / 100.0, assetId});
    return ApiReply::ok(listReply(ids));
}

ApiReply BillController::unBaoxiao(ApiCall &call)
{
    QList<qint64> ids;
    for (const QJsonValue &value : call.requireArray(QStringLiteral("v"))) {
        const std::optional<qint64> id = Json::toInteger(value);
        if (!id)
            throw ApiError::badInput(QStringLiteral("参数 v 无效"));
        // A repeated id is dropped, because its second turn would find the bill no longer
        // reimbursed and refuse the whole call.
        if (!ids.contains(*id))
            ids << *id;
    }
    if (ids.isEmpty())
        throw ApiError::badInput(QStringLiteral("参数 v 无效"));
    QJsonArray out;
    for (const qint64 id : ids) {
        const QJsonObject bill = requireOwnBaoxiao(call, id, true);
        QJsonObject extra = objectOfText(bill.value(QStringLiteral("extra")));
        // What was credited for this bill goes back from the account that received it.
        const double money = bill.value(QStringLiteral("money")).toDouble();
        // The -1 tells a missing amount from a stored 0. A bill of 80 reimbursed with 0 gives back
        // 0, while one with no stored amount gives back the full 80.
        const double credited = extra.value(QStringLiteral("baoxiaov")).toDouble(-1.0);
        const double back = credited >= 0 ? credited : money;
        const qint64 targetId = bill.value(QStringLiteral("targetid")).toInteger(-1);
        // A bill reimbursed without an account has targetid -1, so only its marks are cleared.
        // Balances are corrected bill by bill, since the bills may have been credited to different
        // accounts.
        if (targetId > 0 && back != 0)
            call.db().exec(QStringLiteral("UPDATE assets SET money=%1 WHERE id=? AND userid=?")
                               .arg(call.db().dialect().roundToCents(QStringLiteral("money-?"))),
                           {std::abs(back), targetId, call.userId()});
        // The rest of the extra data is kept. With the flag at 0 Balances no longer counts a
        // credit for this bill, so deleting it later takes back only the original charge.
        extra.insert(QStringLiteral("baoxiaoed"), 0);
        extra.remove(QStringLiteral("baoxiaov"));
        extra.remove(QStringLiteral("baoxiaotime"));
        call.db().exec(QStringLiteral("UPDATE bills SET extra=?, targetid=-1, targetact=NULL, updatetime=?, "
                                      "changed_ms=? WHERE id=?"),
                       {textOf(extra), call.nowSec(), call.nowMs(), id});
        out.append(id);
    }
    return ApiReply::ok(listReply(out));
}

ApiReply BillController::search(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    const QString keyword = call.requireText(QStringLiteral("keyword"));
    const QList<Books::Access> books = booksOf(call, flts);
    Query query;
    addBooks(query, books, call.userId());
    addDate(call, query, flts);
    addTypes(query, flts);
    if (const std::optional<QString> range = flts.text(QStringLiteral("moneyrange"))) {
        bool minOk = false;
        bool maxOk = false;
        // Both limits are required and belong to the range: "10,50" finds amounts from 10 to 50,
        // while "10," is refused because its second part is not a number.
        const double min = range->section(u',', 0, 0).toDouble(&minOk);
        const double max = range->section(u',', 1, 1).toDouble(&maxOk);
        if (!minOk || !maxOk)
            throw ApiError::badInput(QStringLiteral("参数 flts 的金额无效"));
        query.add(QStringLiteral("b.money>=? AND b.money<=?"), {min, max});
    }
    // The keyword matches the remark, the category's name or, as a number, the amount.
    QString escaped = keyword;
    // Makes % and _ in the keyword match themselves instead of acting as wildcards. The slash has
    // to be doubled first, or the slashes put before % and _ would be doubled as well: "5%/"
    // becomes "5/%//".
    escaped.replace(u'/', QStringLiteral("//")).replace(u'%', QStringLiteral("/%")).replace(u'_', QStringLiteral("/_"));
    const QString pattern = u'%' + escaped + u'%';
    bool isNumber = false;
    const double amount = keyword.trimmed().toDouble(&isNumber);
    const bool byAmount = isNumber && std::isfinite(amount) && amount > 0;
    const QString like = call.db().dialect().likeIgnoringCase();
    // The amount test is switched by a bound 1 or 0, so the statement and its number of values are
    // the same for each keyword. The keyword "12.5" finds bills of exactly 12.5 as well as remarks
    // and category names containing that text.
    query.add(QStringLiteral("(b.remark %1 ? ESCAPE '/' OR c.name %1 ? ESCAPE '/' OR (?=1 AND b.money=?))").arg(like),
              {pattern, pattern, byAmount ? 1 : 0, byAmount ? amount : 0.0});
    // The mark: milliseconds for a first page (13 digits), the oldest shown bill's second after.
    qint64 mark = call.intOr(QStringLiteral("mt"), 0);
    if (mark >= 1000000000000LL)
        mark /= 1000;
    // Strictly older fits pageOfWholeSeconds, which ends a page with every bill of its last
    // second, so that second must not be shown again.
    if (mark > 0)
        query.add(QStringLiteral("b.time<?"), {mark});
    return ApiReply::ok(pageOfWholeSeconds(call, query, kSearchPageSize));
}
