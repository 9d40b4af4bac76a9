/*
 * Converts installment plans and their bill template between records and JSON. Both fromJson
 * functions collect errors in one JsonReader and decide in finish(), and record() lets the plan
 * read its template from an object or from text. Writing goes through toMap(), where the server
 * form and the table form differ only in how "data" is written. The keys written must match the
 * keys read, or a stored row would not come back whole.
 */
#include "core/bean/installment.h"

#include "core/bean/bill_extra.h"

std::optional<InstallmentData> InstallmentData::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "InstallmentData");
    InstallmentData d;
    d.cateid = r.int64(QStringLiteral("cateid"));
    d.remark = r.text(QStringLiteral("remark"));
    // Takes the whole map and is not handed the reader, so nothing about the images is noted in
    // r's error.
    d.images = BillExtra::parseJsonImages(map);
    d.feetype = r.text(QStringLiteral("feetype"));
    d.lefttype = r.text(QStringLiteral("lefttype"));
    // Accepts the category as an object or as JSON text, and so reads back what toJson() writes.
    d.category = r.record<Category>(QStringLiteral("category"));
    d.asset = r.text(QStringLiteral("asset"));
    d.billflag = r.int32(QStringLiteral("billflag")).value_or(0);
    return r.finish(std::move(d), error);
}

JsonMap InstallmentData::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("cateid"), cateid);
    m.insert(QStringLiteral("remark"), remark);
    m.insert(QStringLiteral("images"), images);
    m.insert(QStringLiteral("feetype"), feetype);
    m.insert(QStringLiteral("lefttype"), lefttype);
    // The category stays text even in the server form. In a table row, where "data" is text too,
    // it is JSON text inside JSON text, with its quotes escaped twice over at the row's level only
    // if the row itself is written as JSON.
    m.insert(QStringLiteral("category"), convert_to_json(category, true));
    m.insert(QStringLiteral("asset"), asset);
    m.insert(QStringLiteral("billflag"), billflag);
    return m;
}

std::optional<Installment> Installment::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "Installment");
    // Passes r's error along, so a bad amount makes finish() refuse the plan just like a bad field
    // read by r.
    auto amount = [&](const char *key) {
        return BillExtra::parseJsonAsDouble(map.value(QLatin1String(key)), r.error());
    };
    Installment i;
    i.dataId = r.int64(QStringLiteral("id"));
    i.name = r.text(QStringLiteral("name"));
    i.userid = r.text(QStringLiteral("userid"));
    i.assetid = r.int64(QStringLiteral("assetid"));
    // The reader's result replaces the member's default: a map without "type" leaves it empty, not
    // 1. The same holds for the times, counts and status.
    i.type = r.int32(QStringLiteral("type"));
    i.startInSec = r.int64(QStringLiteral("starttime"));
    i.createInSec = r.int64(QStringLiteral("createtime"));
    i.updateInSec = r.int64(QStringLiteral("updatetime"));
    i.totalCount = r.int32(QStringLiteral("totalcount"));
    i.count = r.int32(QStringLiteral("count"));
    i.totalMoney = amount("totalmoney");
    i.totalFee = amount("totalfee");
    i.money = amount("money");
    i.fee = amount("fee");
    i.status = r.int32(QStringLiteral("status"));
    i.packId = r.int64(QStringLiteral("packid"));
    i.data = r.record<InstallmentData>(QStringLiteral("data"));
    i.inCount = r.int32(QStringLiteral("incount"));
    return r.finish(std::move(i), error);
}

JsonMap Installment::toMap(bool dataAsText) const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), dataId);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("assetid"), assetid);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("starttime"), startInSec);
    m.insert(QStringLiteral("updatetime"), updateInSec);
    m.insert(QStringLiteral("createtime"), createInSec);
    m.insert(QStringLiteral("totalcount"), totalCount);
    m.insert(QStringLiteral("count"), count);
    m.insert(QStringLiteral("totalmoney"), totalMoney);
    m.insert(QStringLiteral("totalfee"), totalFee);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("fee"), fee);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("packid"), packId);
    m.insert(QStringLiteral("incount"), inCount);
    // Without a template the server form holds null, while the table form holds the text "null";
    // record() reads both as none.
    m.insert(QStringLiteral("data"), convert_to_json(data, dataAsText));
    return m;
}

JsonMap Installment::toJson() const
{
    return toMap(false);
}

JsonMap Installment::toDbJson() const
{
    return toMap(true);
}

Installment Installment::newInstance()
{
    // The id stays empty, so getId() is invalid, and the other fields keep their member defaults,
    // such as type 1, status 1 and zero amounts.
    Installment i;
    InstallmentData d;
    d.feetype = QStringLiteral("ave");
    d.lefttype = QStringLiteral("first");
    i.data = d;
    return i;
}
