/*
 * Reads and writes the row kept for a bill that a sync replaced, with the bill itself nested under
 * "data". The table form is built from the JSON form by swapping that one value.
 */
#include "core/bean/replaced_bill.h"

std::optional<ReplacedBill> ReplacedBill::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "ReplacedBill");
    const std::optional<qint64> billId = r.int64(QStringLiteral("billid"));
    // An id that failed to read must not pass for a missing one, so after a failure the code goes
    // on to finish.
    if (!billId && !r.failed())
        return std::nullopt;
    ReplacedBill out;
    out.billId = billId.value_or(0);
    out.userId = r.text(QStringLiteral("userid")).value_or(QString());
    out.bookId = r.int64(QStringLiteral("bookid")).value_or(-1);
    out.reason = r.int32(QStringLiteral("reason")).value_or(EditedElsewhere);
    out.replacedAt = r.int64(QStringLiteral("replacedat")).value_or(0);
    // An absent bill is reported only when no earlier read has failed.
    if (std::optional<Bill> bill = r.record<Bill>(QStringLiteral("data")))
        out.bill = std::move(*bill);
    else if (!r.failed())
        r.fail(QStringLiteral("data"), QStringLiteral("holds no bill"));
    return r.finish(std::move(out), error);
}

JsonMap ReplacedBill::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("billid"), billId);
    m.insert(QStringLiteral("userid"), userId);
    m.insert(QStringLiteral("bookid"), bookId);
    m.insert(QStringLiteral("reason"), reason);
    m.insert(QStringLiteral("replacedat"), replacedAt);
    m.insert(QStringLiteral("data"), convert_to_json(std::optional<Bill>(bill), false));
    return m;
}

JsonMap ReplacedBill::toDbJson() const
{
    JsonMap m = toJson();
    // insert keeps the place of an existing key, so "data" stays last.
    m.insert(QStringLiteral("data"), convert_to_json(std::optional<Bill>(bill), true));
    return m;
}
