/*
 * Reads the server's answers about file imports into plain records: the supported sources, and the
 * pack of bills found in an upload. ImportPack::fromJson drives the nested reads and lets its
 * bills write into its own reader's error, so one unreadable bill fails the whole pack. Reading
 * goes on after most errors, but finish() then returns no record. Lists of names and file
 * extensions are treated more leniently, with unusable items dropped or turned into text.
 */
#include "core/bean/import_pack.h"

#include <QRegularExpression>

namespace {

// Names of a list: null items are left out, other values kept in their text form.
QStringList readNames(JsonReader &r, const QString &key)
{
    // A value that is not a list gives no names and sets no error, since the raw map is read here
    // and not r.list().
    QStringList out;
    const QJsonValue v = r.map().value(key);
    if (!v.isArray())
        return out;
    for (const QJsonValue &item : v.toArray()) {
        // Strings are added directly because valueToJsonText would put quotes around them. Other
        // items go through it: the number 12 becomes "12", and an object becomes its compact JSON.
        if (item.isString())
            out << item.toString();
        else if (!item.isNull() && !item.isUndefined())
            out << JsonMap::valueToJsonText(QVariant::fromValue(item));
    }
    return out;
}

} // namespace

std::optional<ImportPlatform> ImportPlatform::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "ImportPlatform");
    ImportPlatform p;
    p.name = r.text(QStringLiteral("name"));
    p.icon = r.text(QStringLiteral("icon"));
    p.id = r.int64(QStringLiteral("id"));
    // A kind goes into a file dialog's name filter: only a plain extension is taken.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,10}$"));
    // A value that is present but not a list still fails the platform, whereas a bad item is only
    // skipped: toString() gives an empty text for a non-string, which the pattern refuses.
    for (const QJsonValue &value : r.list(QStringLiteral("extensions")).value_or(QJsonArray())) {
        const QString extension = value.toString().trimmed().toLower();
        // Trimming and lowering come first so that the duplicate test compares final forms: " CSV
        // " and "csv" give one entry, while ".csv" is dropped for its dot.
        if (plain.match(extension).hasMatch() && !p.extensions.contains(extension))
            p.extensions << extension;
    }
    return r.finish(std::move(p), error);
}

std::optional<ImportPackInfo> ImportPackInfo::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "ImportPackInfo");
    ImportPackInfo info;
    info.name = r.text(QStringLiteral("name"));
    return r.finish(std::move(info), error);
}

std::optional<ImportBill> ImportBill::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "ImportBill");
    ImportBill b;
    b.id = r.int64(QStringLiteral("id"));
    b.userid = r.text(QStringLiteral("userid"));
    b.type = r.int32(QStringLiteral("type"));
    // The key must be known to exist here. An absent one reads as Undefined, which isNull() does
    // not catch, and the last branch would store the text "null" as the remark.
    if (r.has(QStringLiteral("remark"))) {
        const QJsonValue remark = map.value(QLatin1String("remark"));
        if (remark.isString())
            b.remark = remark.toString();
        else if (!remark.isNull())
            b.remark = JsonMap::valueToJsonText(QVariant::fromValue(remark));
    }
    b.money = r.amount(QStringLiteral("money"));
    b.status = r.int32(QStringLiteral("status"));
    b.cateid = r.int64(QStringLiteral("cateid"));
    b.time = r.int64(QStringLiteral("time"));
    b.createtime = r.int64(QStringLiteral("createtime"));
    b.updatetime = r.int64(QStringLiteral("updatetime"));
    b.descinfo = r.text(QStringLiteral("descinfo"));
    b.fromact = r.text(QStringLiteral("fromact"));
    b.targetact = r.text(QStringLiteral("targetact"));
    b.catename = r.text(QStringLiteral("catename"));
    // Absent, null and 0 mean no duplicate and any other integer means one. A JSON boolean is a
    // read error and fails the bill.
    b.duplicate = r.int32(QStringLiteral("dup")).value_or(0) != 0;
    return r.finish(std::move(b), error);
}

std::optional<ImportPack> ImportPack::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "ImportPack");
    ImportPack p;
    if (const auto bills = r.list(QStringLiteral("billlist"))) {
        for (const QJsonValue &item : *bills) {
            // Stricter than readRecordList, which drops null items: here a null or any other
            // non-object fails the pack, and the loop stops at the first one.
            if (!item.isObject()) {
                r.fail(QStringLiteral("billlist"), QStringLiteral("holds %1").arg(JsonValues::kindName(item)));
                break;
            }
            // The bill reports straight into this reader's error, so its message starts with
            // ImportBill and its key, without "billlist".
            if (auto bill = ImportBill::fromJson(item.toObject(), &r.error()))
                p.billList << std::move(*bill);
        }
    }
    // The pack's id may also come as a text, so "42" and 42 both give 42.
    p.id = r.int64(QStringLiteral("id"), JsonReader::Text::Accept);
    p.name = r.text(QStringLiteral("name"));
    p.time = r.int64(QStringLiteral("time"));
    p.count = r.int32(QStringLiteral("count"));
    p.spendCount = r.int32(QStringLiteral("spend_count"));
    p.incomeCount = r.int32(QStringLiteral("income_count"));
    p.transferCount = r.int32(QStringLiteral("transfer_count"));
    r.int32(QStringLiteral("baoxiao_count")); // checked, not kept
    p.newAccounts = readNames(r, QStringLiteral("new_accounts"));
    p.newSpendCates = readNames(r, QStringLiteral("new_spend_cates"));
    p.newIncomeCates = readNames(r, QStringLiteral("new_income_cates"));
    p.dupCount = r.int32(QStringLiteral("dup_count"));
    p.openingCount = r.int32(QStringLiteral("opening_count"));
    p.investCount = r.int32(QStringLiteral("invest_count"));
    p.zeroCount = r.int32(QStringLiteral("zero_count"));
    if (const auto orders = r.list(QStringLiteral("date_orders"))) {
        for (const QJsonValue &item : *orders) {
            // A non-object item turns into an empty object, so it has no order and no bills and is
            // left out below.
            const QJsonObject object = item.toObject();
            ImportDateOrder order;
            order.order = object.value(QLatin1String("order")).toString();
            // The bills are read before the order is checked, so a bad field in one of them fails
            // the pack even if the entry itself would be dropped.
            for (const QJsonValue &bill : object.value(QLatin1String("billlist")).toArray())
                if (auto read = ImportBill::fromJson(bill.toObject(), &r.error()))
                    order.bills << std::move(*read);
            // Entries with any order other than these two are left out without an error.
            if (item.isObject() && (order.order == u"md" || order.order == u"dm"))
                p.dateOrders << std::move(order);
        }
    }
    // r.record() would also accept JSON text, so the kind is checked first to let only a real
    // object through. Null and an absent key leave info empty.
    if (const QJsonValue info = map.value(QLatin1String("info")); info.isObject())
        p.info = r.record<ImportPackInfo>(QStringLiteral("info"));
    else if (!info.isNull() && !info.isUndefined())
        r.fail(QStringLiteral("info"), QStringLiteral("must be an object, not %1").arg(JsonValues::kindName(info)));
    return r.finish(std::move(p), error);
}
