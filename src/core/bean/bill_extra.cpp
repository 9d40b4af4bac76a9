/*
 * Reads and writes the JSON of a bill's extra data and its currency conversion, and answers
 * questions about a spending's refunds. Reading is lenient about kinds, since numbers may arrive
 * as text, and the loose readers report into the same error object as the JsonReader around them.
 * Refunds exist in two forms, a single id and amount or a map of several. One private test decides
 * whether the single form counts, and the writer and the refund queries share it, so they agree.
 * Equality compares the written JSON, so whatever the writers normalise or leave out also decides
 * which objects are equal.
 */
#include "core/bean/bill_extra.h"

#include <QJsonDocument>

// ---- CurrencyExtra ----------------------------------------------------------------------------

double CurrencyExtra::parseDouble(const QJsonObject &map, const QString &key, ReadError &error)
{
    const QJsonValue v = map.value(key);
    if (v.isString()) {
        if (auto d = JsonValues::parseDoubleText(v.toString()))
            return *d;
        error.set(QStringLiteral("CurrencyExtra \"%1\" holds the text \"%2\", not a number").arg(key, v.toString()));
        return 0.0;
    }
    return v.isDouble() ? v.toDouble() : 0.0;
}

std::optional<CurrencyExtra> CurrencyExtra::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "CurrencyExtra");
    CurrencyExtra c;
    c.ss = r.text(QStringLiteral("ss"));
    // The amounts bypass the reader's own getters, so they are handed r.error(); otherwise a bad
    // text would go unnoticed when finish is called.
    c.sv = parseDouble(map, QStringLiteral("sv"), r.error());
    c.ts = r.text(QStringLiteral("ts"));
    c.tv = parseDouble(map, QStringLiteral("tv"), r.error());
    c.bs = r.text(QStringLiteral("bs"));
    c.bv = parseDouble(map, QStringLiteral("bv"), r.error());
    return r.finish(std::move(c), error);
}

JsonMap CurrencyExtra::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("ss"), ss);
    m.insert(QStringLiteral("sv"), sv);
    m.insert(QStringLiteral("ts"), ts);
    m.insert(QStringLiteral("tv"), tv);
    m.insert(QStringLiteral("bs"), bs);
    m.insert(QStringLiteral("bv"), bv);
    return m;
}

// ---- BillExtra: loose readers -----------------------------------------------------------------

std::optional<qint64> BillExtra::parseJsonAsInt(const QJsonValue &value, ReadError &error)
{
    return JsonValues::toInt64(value, true, QStringLiteral("BillExtra value"), error);
}

double BillExtra::parseJsonAsDouble(const QJsonValue &value, ReadError &error)
{
    return JsonValues::toDouble(value, true, QStringLiteral("BillExtra amount"), error).value_or(0.0);
}

std::optional<QStringList> BillExtra::parseJsonImages(const QJsonObject &map)
{
    // A missing key gives none, while a key holding null goes on and ends as an empty list, so
    // callers can tell the two apart.
    if (!map.contains(QLatin1String("images")))
        return std::nullopt;
    const QJsonValue v = map.value(QLatin1String("images"));
    QJsonArray list;
    if (v.isArray())
        list = v.toArray();
    else if (v.isString())
        list = QJsonDocument::fromJson(v.toString().toUtf8()).array(); // not a JSON list: no keys
    QStringList out;
    out.reserve(list.size());
    for (const QJsonValue &item : std::as_const(list)) {
        // Null elements are dropped, and other non-text elements are kept as their JSON text:
        // ["a", null, 12] gives "a" and "12".
        if (item.isString())
            out << item.toString();
        else if (!item.isNull() && !item.isUndefined())
            out << JsonMap::valueToJsonText(QVariant::fromValue(item));
    }
    return out;
}

// ---- BillExtra --------------------------------------------------------------------------------

std::optional<BillExtra> BillExtra::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "BillExtra");
    BillExtra e;
    e.baoxiaoed = r.int32(QStringLiteral("baoxiaoed"));
    e.baoxiaotime = r.int64(QStringLiteral("baoxiaotime"));
    // An absent amount becomes -1, not 0, because 0 is a valid reimbursed amount.
    e.baoxiaov = r.amount(QStringLiteral("baoxiaov"), JsonReader::Text::Accept).value_or(-1.0);
    e.transfee = r.amount(QStringLiteral("transfee"), JsonReader::Text::Accept).value_or(0.0);
    // The single form takes precedence: once refundid is present, the refund map is not looked at.
    if (r.has(QStringLiteral("refundid"))) {
        e.refundid = parseJsonAsInt(map.value(QLatin1String("refundid")), r.error());
        e.refundv = r.amount(QStringLiteral("refundv"), JsonReader::Text::Accept);
    } else if (!r.isNone(QStringLiteral("refund"))) {
        const QJsonValue refund = map.value(QLatin1String("refund"));
        if (!refund.isObject()) {
            r.fail(QStringLiteral("refund"),
                   QStringLiteral("must be an object, not %1").arg(JsonValues::kindName(refund)));
        } else if (const QJsonObject entries = refund.toObject(); !entries.isEmpty()) {
            RefundMap out;
            // QJsonObject iterates in key order, not in document order, so "10" comes before "9"
            // in the resulting list.
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                const auto id = parseJsonAsInt(it.key(), r.error());
                const double amount = parseJsonAsDouble(it.value(), r.error());
                if (!id)
                    continue;
                // Different key texts can parse to the same id; the first one met keeps its amount
                // and later ones are ignored, so ids in the list stay unique.
                const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const auto &p) { return p.first == *id; });
                if (!seen)
                    out.append({*id, amount});
            }
            e.refund = out;
        }
    }
    e.curr = r.record<CurrencyExtra>(QStringLiteral("curr"));
    if (r.has(QStringLiteral("refundsid")))
        e.refundsid = parseJsonAsInt(map.value(QLatin1String("refundsid")), r.error());
    if (r.has(QStringLiteral("flag")))
        e.flag = int(parseJsonAsInt(map.value(QLatin1String("flag")), r.error()).value_or(0));
    return r.finish(std::move(e), error);
}

JsonMap BillExtra::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("baoxiaoed"), baoxiaoed);
    m.insert(QStringLiteral("baoxiaotime"), baoxiaotime);
    // None and every negative amount are written as -1, so extras differing only in that compare
    // equal.
    m.insert(QStringLiteral("baoxiaov"), baoxiaov && *baoxiaov >= 0 ? *baoxiaov : -1.0);
    m.insert(QStringLiteral("transfee"), transfee);
    if (curr)
        m.insert(QStringLiteral("curr"), curr->toJson());
    if (refund && !refund->isEmpty()) {
        JsonMap entries;
        // Ids become decimal text because JSON keys are text; fromJson parses them back.
        for (const auto &[id, amount] : *refund)
            entries.insert(QString::number(id), amount);
        m.insert(QStringLiteral("refund"), entries);
    }
    // The defaults -1 and 0.0 fail this test, so a bill without a single refund writes neither
    // key.
    if (hasRefundPair()) {
        m.insert(QStringLiteral("refundid"), *refundid);
        m.insert(QStringLiteral("refundv"), *refundv);
    }
    if (refundsid && *refundsid > 0)
        m.insert(QStringLiteral("refundsid"), *refundsid);
    // Zero is left out, and fromJson leaves flag at 0 when the key is absent, so the value
    // survives a round trip.
    if (flag != 0)
        m.insert(QStringLiteral("flag"), flag);
    return m;
}

// True also guarantees that both optionals hold a value, which callers rely on when they
// dereference them without a check.
bool BillExtra::hasRefundPair() const
{
    return refundid.value_or(0) > 0 && refundv.value_or(0.0) > 0;
}

double BillExtra::getTotalRefundMoney() const
{
    // The pair replaces the map and is not added to it. With the pair (42, 5.0) and map entries of
    // 3.0 and 4.0 the total is 5.0; without the pair it is 7.0.
    if (hasRefundPair())
        return *refundv;
    double total = 0.0;
    if (refund) {
        for (const auto &entry : *refund)
            total += entry.second;
    }
    return total;
}

// Goes by the presence of entries, not by the total, so a map entry with amount 0 still counts as
// a refund.
bool BillExtra::hasRefunded() const
{
    return hasRefundPair() || (refund && !refund->isEmpty());
}

QList<qint64> BillExtra::getRefundBillIds() const
{
    if (hasRefundPair())
        return {*refundid};
    QList<qint64> ids;
    if (refund) {
        for (const auto &entry : *refund)
            ids << entry.first;
    }
    return ids;
}

// Follows the same precedence as getRefundBillIds, so the count equals the length of that list.
int BillExtra::getRefundCount() const
{
    if (hasRefundPair())
        return 1;
    return refund ? int(refund->size()) : 0;
}
