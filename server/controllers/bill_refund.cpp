// bill/refund2: a new refund of one of the user's spendings, or a change of one of its refunds.
// The refund is a bill of type 20 in the spending's book with its category, linked both ways:
// its extra names the spending ("refundsid"), the spending's extra lists each refund's amount
// ("refund", refund id → amount). The refund's account receives the amount. The reply lists
// the spending with its new link, then the refund.

#include "base/api_call.h"
#include "base/ids.h"
#include "controllers/balances.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/controllers.h"
#include "controllers/objects.h"

#include <QJsonDocument>

#include <cmath>

namespace {
// Turns one call into two linked bill rows and a balance change. The handler first loads the
// spending and checks ownership, type, book, amount, time, remark, account and images, throwing an
// ApiError at the first failure. It then either rewrites an existing refund or inserts a new one.
// Both branches leave only the refund id behind, and the shared tail uses it to book the balance,
// write the link into the spending and build the reply. The order matters: an old refund's balance
// effect is taken back before its row changes, and the new effect is booked from the row as
// stored.
constexpr int kSpend = 0;
constexpr int kRefund = 20;
constexpr int kMaxImages = 9;
constexpr int kMaxRemark = 2000;
constexpr double kMaxMoney = 1e12;

// Gives an empty object for NULL, malformed JSON or JSON that is not an object, so a bill without
// "extra" can be handled like one that has it.
QJsonObject objectOf(const QJsonValue &text)
{
    return text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).object() : QJsonObject();
}

// The conversion values of the refund ("ss", "sv", "ts", "tv", "bs", "bv"), checked.
QJsonObject currencyOf(const QJsonObject &given)
{
    // Only the six known keys are copied, so anything else the client sends is dropped. A null or
    // absent key is left out and is no error.
    QJsonObject out;
    for (const char *key : {"ss", "ts", "bs"}) {
        const QJsonValue v = given.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            continue;
        if (!v.isString() || v.toString().size() > 16)
            throw ApiError::badInput(QStringLiteral("参数 v 的币种无效"));
        out.insert(QLatin1String(key), v);
    }
    for (const char *key : {"sv", "tv", "bv"}) {
        const QJsonValue v = given.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined())
            continue;
        // The bound is on the absolute value, so zero and negative numbers pass here, unlike the
        // refund's own amount.
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > kMaxMoney)
            throw ApiError::badInput(QStringLiteral("参数 v 的币种金额无效"));
        out.insert(QLatin1String(key), v);
    }
    return out;
}

// Gives the text for the "images" column. An absent member and an empty array both become NULL; a
// value that is no array, or has more than nine entries, is bad input.
QVariant imagesOf(ApiCall &call, const JsonIn &v)
{
    if (!v.has(QStringLiteral("images")))
        return QVariant();
    const std::optional<QJsonArray> images = v.array(QStringLiteral("images"));
    if (!images || images->size() > kMaxImages)
        throw ApiError::badInput(QStringLiteral("参数 v 的图片无效"));
    Objects::requireImageKeys(call, *images, QStringLiteral("参数 v 的图片无效"));
    return images->isEmpty() ? QVariant() : QVariant(Json::compact(*images));
}

// The spending's refunds with the refund's amount set: a single link becomes the list.
QString linkedSourceExtra(const QJsonValue &extraText, qint64 refundId, double money)
{
    QJsonObject extra = objectOf(extraText);
    QJsonObject refunds = extra.value(QStringLiteral("refund")).toObject();
    const qint64 single = extra.value(QStringLiteral("refundid")).toInteger(-1);
    const double singleValue = extra.value(QStringLiteral("refundv")).toDouble();
    // The old single link goes in before the current refund, so the current amount wins when both
    // have the same id. With refundid 7 and refundv 5, adding refund 9 of 3 gives {"7":5,"9":3},
    // while changing refund 7 to 3 gives {"7":3}.
    if (single > 0 && singleValue > 0)
        refunds.insert(QString::number(single), singleValue);
    extra.remove(QStringLiteral("refundid"));
    extra.remove(QStringLiteral("refundv"));
    refunds.insert(QString::number(refundId), money);
    extra.insert(QStringLiteral("refund"), refunds);
    return Json::compact(extra);
}
} // namespace

ApiReply BillController::refund(ApiCall &call)
{
    const qint64 sourceId = call.requireInt(QStringLiteral("did"));
    const JsonIn v = call.requireObject(QStringLiteral("v"));

    // A deleted spending is not found here, so it can take no refund.
    const std::optional<QJsonObject> source =
        call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=? AND deleted=0"), {sourceId});
    if (!source)
        throw ApiError::notFound(QStringLiteral("原账单不存在"));
    // Ownership is by the bill's user, so in a shared book another member's spending is refused
    // too.
    if (source->value(QStringLiteral("userid")).toString() != call.userId())
        throw ApiError::forbidden();
    if (source->value(QStringLiteral("type")).toInt() != kSpend)
        throw ApiError::badInput(QStringLiteral("不支持此类型账单进行退款操作"));
    const qint64 bookId = source->value(QStringLiteral("bookid")).toInteger();
    Books::require(call, bookId);

    const std::optional<double> money = v.number(QStringLiteral("money"));
    // The finiteness test is needed because NaN would pass both comparisons.
    if (!money || !std::isfinite(*money) || *money <= 0 || *money > kMaxMoney)
        throw ApiError::badInput(QStringLiteral("退款金额无效"));
    const std::optional<qint64> time = v.integer(QStringLiteral("time"));
    if (!time || *time <= 0)
        throw ApiError::badInput(QStringLiteral("退款时间无效"));
    // Trimmed before it is measured; a remark of blanks ends up empty and is stored as NULL.
    const QString remark = v.text(QStringLiteral("remark"), QString()).trimmed();
    if (remark.size() > kMaxRemark)
        throw ApiError::badInput(QStringLiteral("备注过长"));
    // Zero or any negative id means no account and is stored as -1, with a NULL "descinfo".
    // Otherwise the account must be the user's own, and its present name is copied into the bill.
    const qint64 assetId = v.integer(QStringLiteral("assetid"), -1);
    QVariant descinfo;
    if (assetId > 0) {
        const std::optional<QJsonObject> asset =
            call.db().row(QStringLiteral("SELECT name FROM assets WHERE id=? AND userid=?"), {assetId, call.userId()});
        if (!asset)
            throw ApiError::notFound(QStringLiteral("账户不存在"));
        descinfo = asset->value(QStringLiteral("name")).toString();
    }
    const QVariant images = imagesOf(call, v);
    const std::optional<QJsonObject> currency = v.object(QStringLiteral("currency"));

    const qint64 now = call.nowSec();
    const qint64 nowMs = call.nowMs();
    qint64 refundId = 0;
    // The presence of "billid" decides, not its value: a 0 is looked up as a refund to change and
    // does not create one.
    if (v.has(QStringLiteral("billid"))) {
        refundId = v.integer(QStringLiteral("billid"), 0);
        const std::optional<QJsonObject> old =
            call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=? AND deleted=0"), {refundId});
        if (!old || old->value(QStringLiteral("type")).toInt() != kRefund)
            throw ApiError::notFound(QStringLiteral("退款记录不存在"));
        if (old->value(QStringLiteral("userid")).toString() != call.userId())
            throw ApiError::forbidden();
        QJsonObject extra = objectOf(old->value(QStringLiteral("extra")));
        // A refund stays with its spending; naming another one in "did" is refused.
        if (extra.value(QStringLiteral("refundsid")).toInteger() != sourceId)
            throw ApiError::badInput(QStringLiteral("退款记录不属于此账单"));
        // The rest of the refund's "extra" is kept, but leaving out "currency" removes the earlier
        // conversion.
        if (currency)
            extra.insert(QStringLiteral("curr"), currencyOf(*currency));
        else
            extra.remove(QStringLiteral("curr"));
        // Uses the row read before the update, since the amount and account may both change. Going
        // from 50 on account A to 30 on account B takes 50 back from A here, and the later call
        // gives 30 to B.
        Balances::apply(call, *old, -1);
        call.db().exec(QStringLiteral("UPDATE bills SET money=?, time=?, remark=?, assetid=?, descinfo=?, extra=?, "
                                      "images=?, updatetime=?, changed_ms=? WHERE id=?"),
                       {*money, *time, remark.isEmpty() ? QVariant() : QVariant(remark), assetId > 0 ? assetId : -1,
                        descinfo, Json::compact(extra), images, now, nowMs, refundId});
    } else {
        refundId = Ids::newRecordId(call.db(), "bills", "id", nowMs);
        QJsonObject extra{{QStringLiteral("refundsid"), sourceId}};
        if (currency)
            extra.insert(QStringLiteral("curr"), currencyOf(*currency));
        call.db().exec(QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, "
                                      "createtime, updatetime, assetid, descinfo, extra, images, changed_ms) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {refundId, call.userId(), bookId, kRefund, remark.isEmpty() ? QVariant() : QVariant(remark),
                        *money, source->value(QStringLiteral("cateid")).toInteger(), *time, now, now,
                        assetId > 0 ? assetId : -1, descinfo, Json::compact(extra), images, nowMs});
    }
    // Read again after the write, so both branches book what is actually stored.
    Balances::apply(call, *call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {refundId}), +1);
    // The new "updatetime" also matters to BillSync::apply: an uploaded copy of the spending with
    // an older time does not replace this row, so the link survives it.
    call.db().exec(QStringLiteral("UPDATE bills SET extra=?, updatetime=?, changed_ms=? WHERE id=?"),
                   {linkedSourceExtra(source->value(QStringLiteral("extra")), refundId, *money), now, nowMs, sourceId});

    QJsonArray list;
    // Read after both writes, so the spending already carries its new link.
    for (qint64 id : {sourceId, refundId})
        list.append(Bills::list(call, QStringLiteral("b.id=?"), {id}).first());
    return ApiReply::ok({{QStringLiteral("list"), list}});
}
