// Every record reader on any JSON. The input is the reader's name on the first line and the
// JSON text after it (see corpus/records). Properties:
//   - a read gives a record or a read error, never both;
//   - a record written in its server form and its table form reads back to the same form, and
//     no number it writes is infinite or not a number;
//   - a list reader keeps exactly the items that the record reader reads alone;
//   - a bill's table row ("BillRow": a JSON list of the column values) reads the same through
//     the row reader's direct path and through the JSON reader, and writes the row it read.

#include "core/bean/asset.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/book.h"
#include "core/bean/book_config.h"
#include "core/bean/book_type.h"
#include "core/bean/budget/user_budget.h"
#include "core/bean/card.h"
#include "core/bean/category.h"
#include "core/bean/category_icon.h"
#include "core/bean/currency.h"
#include "core/bean/delete_category_check_result.h"
#include "core/bean/import_pack.h"
#include "core/bean/installment.h"
#include "core/bean/key_value.h"
#include "core/bean/login_record.h"
#include "core/bean/repeat_task.h"
#include "core/bean/statistics/time_range_statistics.h"
#include "core/bean/sync_data.h"
#include "core/bean/user.h"
#include "fuzz_support.h"
#include "record_round_trip.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace RecordRoundTrip;

namespace {

using Reader = std::function<void(const QJsonValue &)>;

// A reader whose record has a full written form: the round trip and the list reader are checked.
template <typename T> void roundTrip(const QJsonValue &input)
{
    if (input.isObject()) {
        const Outcome o = readWith<T>(input.toObject());
        FUZZ_CHECK(!(o.record && o.error), QStringLiteral("a record and an error"));
        FUZZ_CHECK(o.problem.isEmpty(), o.problem);
        return;
    }
    ReadError error;
    const auto list = readRecordList<T>(input, &error);
    FUZZ_CHECK(!(list && error), QStringLiteral("a list and an error"));
    if (!list)
        return;
    qsizetype kept = 0;
    for (const QJsonValue &item : input.toArray()) {
        // The item as the list reads it: null, undefined and the text "null" hold no record, an
        // object or its JSON text is read.
        ReadError itemError;
        const auto map = string_to_map(item, &itemError);
        if (!map)
            continue;
        const Outcome o = readWith<T>(*map);
        FUZZ_CHECK(!o.error, QStringLiteral("an item fails alone but not in the list"));
        FUZZ_CHECK(o.problem.isEmpty(), o.problem);
        kept += o.record ? 1 : 0;
    }
    FUZZ_CHECK(kept == list->size(),
               QStringLiteral("the list keeps %1 items, alone %2 read").arg(list->size()).arg(kept));
}

// A reader whose record writes no full form (statistics, month lists, import previews).
template <typename T> void readOnly(const QJsonValue &input)
{
    ReadError error;
    const auto record = T::fromJson(input.toObject(), &error);
    FUZZ_CHECK(!(record && error), QStringLiteral("a record and an error"));
}

void bookConfig(const QJsonValue &input)
{
    bool ok = true;
    const auto config = BookConfig::fromJson(input.toObject(), &ok);
    FUZZ_CHECK(!(config && !ok), QStringLiteral("a config and an error"));
    if (!config)
        return;
    FUZZ_CHECK(config->startDay() == -1 || (config->startDay() >= 1 && config->startDay() <= 28),
               QStringLiteral("start day %1").arg(config->startDay()));
    FUZZ_CHECK(config->isCustomMonth() == (config->startDay() >= 2), QStringLiteral("custom month and start day"));
    const auto back = BookConfig::fromJson(config->toJson().toObject());
    FUZZ_CHECK(back ? *back == *config : config->range().isEmpty(), QStringLiteral("written setting reads back"));
}

// A value as the database hands it back: integers as 64-bit integers, other numbers as doubles,
// texts as texts; lists and objects stand for anything else (a blob).
QVariant columnValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(qint64(value.toBool()));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const qint64 whole = value.toInteger(0);
        return (whole != 0 || d == 0) && double(whole) == d ? QVariant(whole) : QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    default:
        return QVariant(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    }
}

// The row as the JSON object that the table access reads when the direct path gives up.
QJsonObject rowObject(const QVariantList &row)
{
    QJsonObject map;
    const QStringList &columns = Bill::dbColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant &v = row.at(i);
        if (v.isNull())
            map.insert(columns.at(i), QJsonValue::Null);
        else if (v.typeId() == QMetaType::QByteArray)
            map.insert(columns.at(i), QString::fromUtf8(v.toByteArray()));
        else
            map.insert(columns.at(i), JsonMap::toJsonValue(v));
    }
    return map;
}

void billRow(const QJsonValue &input)
{
    QVariantList row;
    for (const QJsonValue &value : input.toArray())
        row << columnValue(value);
    const qsizetype columns = Bill::dbColumns().size();
    while (row.size() < columns)
        row << QVariant();
    row = row.mid(0, columns);

    ReadError rowError;
    const auto bill = Bill::fromDbRow(row, &rowError);
    FUZZ_CHECK(!(bill && rowError), QStringLiteral("a bill and an error"));
    ReadError jsonError;
    const auto viaJson = Bill::fromJson(rowObject(row), &jsonError);
    FUZZ_CHECK(bool(bill) == bool(viaJson), QStringLiteral("the row reader and the JSON reader disagree"));
    if (!bill)
        return;
    const QString written = bill->toDbJson().toJsonText();
    FUZZ_CHECK(viaJson->toDbJson().toJsonText() == written,
               QStringLiteral("%1 read through JSON as %2").arg(written, viaJson->toDbJson().toJsonText()));
    FUZZ_CHECK(nonFiniteNumber(bill->toDbJson()).isEmpty(), QStringLiteral("an amount that is not finite"));
    const auto back = Bill::fromDbRow(bill->toDbRow());
    FUZZ_CHECK(back && back->toDbJson().toJsonText() == written, QStringLiteral("the written row %1").arg(written));
}

const QHash<QByteArray, Reader> &readers()
{
    static const QHash<QByteArray, Reader> all = {
        {"Asset", roundTrip<Asset>},
        {"AssetTypeWrapper", roundTrip<AssetTypeWrapper>},
        {"Bank", roundTrip<Bank>},
        {"Bill", roundTrip<Bill>},
        {"BillRow", billRow},
        {"Book", roundTrip<Book>},
        {"BookConfig", bookConfig},
        {"BookMember", roundTrip<BookMember>},
        {"BookType", roundTrip<BookType>},
        {"Card", roundTrip<Card>},
        {"Category", roundTrip<Category>},
        {"CategoryIcon", roundTrip<CategoryIcon>},
        {"Currency", roundTrip<Currency>},
        {"DeleteCategoryCheckResult", roundTrip<DeleteCategoryCheckResult>},
        {"ImportBill", readOnly<ImportBill>},
        {"ImportPack", roundTrip<ImportPack>},
        {"ImportPlatform", roundTrip<ImportPlatform>},
        {"Installment", roundTrip<Installment>},
        {"KeyValue", roundTrip<KeyValue>},
        {"LoginRecord", roundTrip<LoginRecord>},
        {"MonthBillList", readOnly<MonthBillList>},
        {"RepeatTask", roundTrip<RepeatTask>},
        {"SyncDataAll", roundTrip<SyncDataAll>},
        {"TimeRangeStatistics", readOnly<TimeRangeStatistics>},
        {"User", roundTrip<User>},
        {"UserBudget", roundTrip<UserBudget>},
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [name, json] = Fuzz::splitName(data, size);
    const auto reader = readers().constFind(name);
    if (reader == readers().cend())
        return -1; // not an input of this target: libFuzzer drops it
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return 0;
    (*reader)(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    return 0;
}
