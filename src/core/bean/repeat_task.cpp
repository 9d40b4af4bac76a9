/*
 * Reads and writes a repeat task as nested records: the task holds its data, and the data holds
 * the repeat rule, the end and the category. Each level reads its own object with its own
 * JsonReader and hands the filled record to finish as the last step. Writing goes down the same
 * nesting through convert_to_json. The JSON and the table form of a task share one private method,
 * so they have the same keys in the same order and differ only in how "data" is written.
 */
#include "core/bean/repeat_task.h"

#include "core/bean/bill_extra.h"

std::optional<RepeatConfig> RepeatConfig::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "RepeatConfig");
    RepeatConfig c;
    c.type = r.text(QStringLiteral("type"));
    c.value = r.list(QStringLiteral("value"));
    return r.finish(std::move(c), error);
}

JsonMap RepeatConfig::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("type"), type);
    // An absent list is written as null, an empty one as an empty list, so the two stay distinct.
    m.insert(QStringLiteral("value"), value ? QVariant(*value) : QVariant());
    return m;
}

std::optional<RepeatEnd> RepeatEnd::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "RepeatEnd");
    RepeatEnd e;
    e.date = r.text(QStringLiteral("date"));
    // An absent count becomes 0 and is written back as 0, while an absent date is written back as
    // null.
    e.count = r.int32(QStringLiteral("count")).value_or(0);
    return r.finish(std::move(e), error);
}

JsonMap RepeatEnd::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("date"), date);
    m.insert(QStringLiteral("count"), count);
    return m;
}

std::optional<RepeatTaskData> RepeatTaskData::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "RepeatTaskData");
    RepeatTaskData d;
    d.start = r.text(QStringLiteral("start"));
    d.end = r.record<RepeatEnd>(QStringLiteral("end"));
    d.repeat = r.record<RepeatConfig>(QStringLiteral("repeat"));
    d.cateid = r.int64(QStringLiteral("cateid"));
    d.fromid = r.int64(QStringLiteral("fromid"));
    d.targetid = r.int64(QStringLiteral("targetid"));
    d.remark = r.text(QStringLiteral("remark"));
    d.images = BillExtra::parseJsonImages(map);
    d.bookid = r.int64(QStringLiteral("bookid"));
    // The amounts are parsed outside the reader, so the reader's error is handed over with them,
    // and this has to happen before finish. An absent key reaches the parser as an undefined
    // QJsonValue.
    d.money = BillExtra::parseJsonAsDouble(map.value(QLatin1String("money")), r.error());
    d.fee = BillExtra::parseJsonAsDouble(map.value(QLatin1String("fee")), r.error());
    d.time = r.text(QStringLiteral("time"));
    d.category = r.record<Category>(QStringLiteral("category"));
    d.billflag = r.int32(QStringLiteral("billflag")).value_or(0);
    return r.finish(std::move(d), error);
}

JsonMap RepeatTaskData::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("start"), start);
    // The nested records are passed with false even when the task is written for the table: there
    // "data" as a whole becomes the text.
    m.insert(QStringLiteral("end"), convert_to_json(end, false));
    m.insert(QStringLiteral("repeat"), convert_to_json(repeat, false));
    m.insert(QStringLiteral("cateid"), cateid);
    m.insert(QStringLiteral("fromid"), fromid);
    m.insert(QStringLiteral("targetid"), targetid);
    m.insert(QStringLiteral("remark"), remark);
    m.insert(QStringLiteral("images"), images);
    m.insert(QStringLiteral("bookid"), bookid);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("fee"), fee);
    m.insert(QStringLiteral("time"), time);
    m.insert(QStringLiteral("category"), convert_to_json(category, false));
    m.insert(QStringLiteral("billflag"), billflag);
    return m;
}

std::optional<RepeatTask> RepeatTask::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "RepeatTask");
    RepeatTask t;
    // Some keys differ from the field names, such as "id" for taskId and "createtime" for
    // createInSec. toMap must use the same keys, or a stored task would not read back.
    t.taskId = r.int64(QStringLiteral("id"));
    t.userId = r.text(QStringLiteral("userid"));
    t.createInSec = r.int64(QStringLiteral("createtime"));
    t.updateInSec = r.int64(QStringLiteral("updatetime"));
    t.type = r.int32(QStringLiteral("type"));
    t.count = r.int32(QStringLiteral("count"));
    t.status = r.int32(QStringLiteral("status"));
    t.packId = r.int64(QStringLiteral("packid"));
    t.data = r.record<RepeatTaskData>(QStringLiteral("data"));
    return r.finish(std::move(t), error);
}

JsonMap RepeatTask::toMap(bool dataAsText) const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), taskId);
    m.insert(QStringLiteral("userid"), userId);
    m.insert(QStringLiteral("createtime"), createInSec);
    m.insert(QStringLiteral("updatetime"), updateInSec);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("count"), count);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("packid"), packId);
    m.insert(QStringLiteral("data"), convert_to_json(data, dataAsText));
    return m;
}

JsonMap RepeatTask::toJson() const
{
    return toMap(false);
}

JsonMap RepeatTask::toDbJson() const
{
    // A table form may hold no nested object, so "data" becomes one text that can be bound to a
    // statement.
    return toMap(true);
}
