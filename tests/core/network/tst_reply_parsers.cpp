/*
 * Feeds small pieces of JSON, regular and odd, to the reply parsers and compares a short text made
 * from each result. The table in parsers() pairs each parser with a function that turns its
 * type-erased result into that text. A data row names the parser, the JSON and the expected text;
 * parsesOddReplies looks the parser up, runs it, and checks the ReadError before it touches the
 * result. A second test calls the list helper parseList directly with a function of its own.
 */
#include "core/network/parser/account_parsers.h"
#include "core/network/parser/asset_parsers.h"
#include "core/network/parser/bill_parsers.h"
#include "core/network/parser/book_parsers.h"
#include "core/network/parser/category_parsers.h"
#include "core/network/parser/import_parsers.h"
#include "core/network/parser/installment_parsers.h"
#include "core/network/parser/stat_parsers.h"
#include "core/network/parser/value_parsers.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <map>

namespace {

// For results where only the presence of a part matters, not its content.
template <typename T> QString present(const std::optional<T> &v)
{
    return v ? QStringLiteral("yes") : QStringLiteral("none");
}

// An empty list gives an empty text, so callers that must tell "no list" from "empty list" write
// "none" themselves.
QString joined(const QStringList &items)
{
    return items.join(u',');
}

// A missing list gives "none", an empty one an empty text, and the ids 1 and 2 give "1,2".
template <typename T> QString idsOf(const std::optional<QList<T>> &ids)
{
    if (!ids)
        return QStringLiteral("none");
    QStringList out;
    for (const auto &id : *ids)
        out << QString::number(id);
    return joined(out);
}

// Keeps three cases apart: no list at all is "none", an empty list is "[]", and an element without
// a bill is "empty". A bill that has no id would show as 0.
QString billsOf(const SubmittedBills &bills)
{
    if (!bills)
        return QStringLiteral("none");
    QStringList out;
    for (const auto &b : *bills)
        out << (b ? QString::number(b->id.value_or(0)) : QStringLiteral("empty"));
    return u'[' + joined(out) + u']';
}

// Each parser's result in a few words, so one table covers them all.
using Summary = std::function<QString(const std::any &)>;

// The cast names the parser's own Result type, because any_cast throws unless the type matches
// exactly. Only the number of records is compared, so rows for these parsers show what was kept or
// dropped but not the fields.
template <typename P> std::pair<std::shared_ptr<AbsParserBase>, Summary> listCount()
{
    return {std::make_shared<P>(),
            [](const std::any &a) -> QString { return QString::number(std::any_cast<typename P::Result>(a).size()); }};
}

// Built on the first call and kept for the whole run, so one parser object serves many rows.
// Returning a reference matters: find() and end() in the test must come from the same map.
const std::map<QString, std::pair<std::shared_ptr<AbsParserBase>, Summary>> &parsers()
{
    static const std::map<QString, std::pair<std::shared_ptr<AbsParserBase>, Summary>> table = {
        {"BillList", listCount<BillListParser>()},
        {"CateList", listCount<CateListParser>()},
        {"BookTypeList", listCount<BookTypeListParser>()},
        {"ImportPlatformList", listCount<ImportPlatformListParser>()},
        {"LoginRecordList", listCount<LoginRecordListParser>()},
        {"IntList",
         {std::make_shared<IntListParser>(),
          [](const std::any &a) -> QString {
              QStringList out;
              for (qint64 v : std::any_cast<QList<qint64>>(a))
                  out << QString::number(v);
              return joined(out);
          }}},
        {"StringList",
         {std::make_shared<StringListParser>(),
          [](const std::any &a) -> QString { return joined(std::any_cast<QList<QString>>(a)); }}},
        {"StringValue",
         {std::make_shared<StringValueParser>(),
          [](const std::any &a) -> QString {
              // A missing text and the literal text "none" would look the same here, so no row
              // should use that word as its value.
              return std::any_cast<std::optional<QString>>(a).value_or(QStringLiteral("none"));
          }}},
        {"Book",
         {std::make_shared<BookParser>(),
          [](const std::any &a) -> QString {
              const auto book = std::any_cast<std::optional<Book>>(a);
              // "none" means that no record came out, while 0 would mean a record without its id.
              return book ? QString::number(book->bookid.value_or(0)) : QStringLiteral("none");
          }}},
        {"Category",
         {std::make_shared<CategoryParser>(),
          [](const std::any &a) -> QString {
              const auto cate = std::any_cast<std::optional<Category>>(a);
              return cate ? QString::number(cate->id.value_or(0)) : QStringLiteral("none");
          }}},
        {"DeleteCheck",
         {std::make_shared<DeleteCategoryCheckResultParser>(),
          [](const std::any &a) -> QString {
              const auto r = std::any_cast<std::optional<DeleteCategoryCheckResult>>(a);
              return r ? QStringLiteral("%1/%2").arg(r->count).arg(r->other) : QStringLiteral("none");
          }}},
        {"SyncResult",
         {std::make_shared<SyncResultParser>(),
          [](const std::any &a) -> QString {
              const auto r = std::any_cast<std::optional<SyncDataAll>>(a);
              // "none" stands for a result without a bill section; if only the new ids were
              // missing, the text would be "new=none".
              return r && r->bill ? QStringLiteral("new=") + idsOf(r->bill->newIds) : QStringLiteral("none");
          }}},
        {"LoginData",
         {std::make_shared<LoginDataParser>(),
          [](const std::any &a) -> QString {
              // The result is a plain struct with two independent parts, so the text always shows
              // both, the user's id before the slash and the token after it.
              const auto d = std::any_cast<LoginData>(a);
              return (d.user ? d.user->id.value_or(QString()) : QStringLiteral("none")) + u'/' +
                     d.token.value_or(QStringLiteral("none"));
          }}},
        {"User",
         {std::make_shared<UserParser>(QStringLiteral("user")),
          [](const std::any &a) -> QString {
              const auto u = std::any_cast<std::optional<User>>(a);
              return u ? u->id.value_or(QString()) : QStringLiteral("none");
          }}},
        {"SubmitAsset",
         {std::make_shared<SubmitAssetParser>(),
          [](const std::any &a) -> QString {
              // The asset and the bill bound to it are reported separately, since a reply may
              // carry the one without the other.
              const auto w = std::any_cast<SubmitAssetWrapper>(a);
              return present(w.asset) + u'/' + present(w.bindBill);
          }}},
        {"InstallmentSubmit",
         {std::make_shared<InstallmentSubmitParser>(),
          [](const std::any &a) -> QString {
              const auto b = std::any_cast<InstallmentSubmitBean>(a);
              return present(b.install) + u'/' + billsOf(b.bills);
          }}},
        {"RepeatTaskSubmit",
         {std::make_shared<RepeatTaskSubmitParser>(),
          [](const std::any &a) -> QString {
              const auto b = std::any_cast<RepeatTaskSubmitBean>(a);
              return present(b.task) + u'/' + billsOf(b.bills);
          }}},
        {"ImportPack",
         {std::make_shared<ImportPackParser>(),
          [](const std::any &a) -> QString { return present(std::any_cast<std::optional<ImportPack>>(a)); }}},
        {"ImportResult",
         {std::make_shared<ImportResultParser>(),
          [](const std::any &a) -> QString { return QString::number(std::any_cast<ImportResult>(a).cates.size()); }}},
        {"MonthBillList",
         {std::make_shared<MonthBillListParser>(),
          [](const std::any &a) -> QString {
              // This result is held through a shared pointer, so a null pointer has to be ruled
              // out before the fields are read.
              const auto list = std::any_cast<std::shared_ptr<MonthBillList>>(a);
              if (!list)
                  return QStringLiteral("none");
              // A missing year or month shows as 0; the spending is computed by the list itself
              // from its bills.
              return QStringLiteral("%1/%2 spend=%3")
                  .arg(list->year.value_or(0))
                  .arg(list->month.value_or(0))
                  .arg(list->totalSpend());
          }}},
        {"TimeRangeStat",
         {std::make_shared<TimeRangeStatParser>(),
          [](const std::any &a) -> QString {
              const auto stat = std::any_cast<std::optional<TimeRangeStatistics>>(a);
              return stat ? QString::number(stat->totalincome.value_or(0)) : QStringLiteral("none");
          }}},
        {"BudgetStat",
         {std::make_shared<BudgetStatParser>(),
          [](const std::any &a) -> QString {
              const auto stat = std::any_cast<BudgetStat>(a);
              // The number of budgets, then the number of bills.
              return QStringLiteral("%1/%2").arg(stat.list.size()).arg(stat.bills.size());
          }}},
        {"Empty",
         {std::make_shared<EmptyParser>(),
          [](const std::any &a) -> QString {
              // This parser is expected to leave the std::any empty. Casting an empty one would
              // throw, so only its presence is asked for.
              return a.has_value() ? QStringLiteral("value") : QStringLiteral("nothing");
          }}},
    };
    return table;
}

// "absent" stands for a reply without the value; anything else is JSON text.
QJsonValue inputOf(const QByteArray &json)
{
    // Undefined is what Qt gives for a member that doesn't exist. It differs from a JSON null,
    // which a row writes as "null".
    if (json == "absent")
        return QJsonValue(QJsonValue::Undefined);
    // A JSON document is read here as an array, so the value is wrapped in brackets and taken out
    // again: 5 becomes [5]. Malformed text would also come out as Undefined, so a row's input must
    // be valid JSON or it silently tests the "absent" case.
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

} // namespace

class TstReplyParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesOddReplies_data();
    void parsesOddReplies()
    {
        QFETCH(QString, parser);
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        // A mistyped parser name in a row fails at the check below instead of dereferencing end().
        const auto it = parsers().find(parser);
        QVERIFY(it != parsers().end());
        ReadError error;
        const std::any result = it->second.first->parseValue(inputOf(input), &error);
        // For a failed parse only the error counts; the result is not looked at, as its content is
        // not part of what is tested.
        if (expected == u"error") {
            QVERIFY(error.isSet());
            return;
        }
        // This has to pass before the summary runs, because the summary casts the result to the
        // type of a successful parse. The message is printed to show which field was refused.
        QVERIFY2(!error.isSet(), qPrintable(error.message()));
        QCOMPARE(it->second.second(result), expected);
    }

    void parseListCollectsWhatTheFunctionGives()
    {
        // Gives no value for odd numbers but sets no error, which is how a parse function asks for
        // an element to be left out.
        const auto evenOnly = [](const QJsonObject &o, ReadError *) -> std::optional<int> {
            const int v = o.value(QStringLiteral("v")).toInt();
            return v % 2 == 0 ? std::optional<int>(v) : std::nullopt;
        };
        ReadError error;
        // A null value gives no list and no error: a missing list is not a fault at this level.
        QVERIFY(!AbsParser<int>::parseList<int>(QJsonValue(), evenOnly, &error));
        QVERIFY(!error.isSet());
        const auto list = AbsParser<int>::parseList<int>(
            QJsonArray{QJsonObject{{"v", 2}}, QJsonObject{{"v", 3}}, QJsonObject{{"v", 4}}}, evenOnly, &error);
        QVERIFY(list);
        // 3 is dropped without an error and the order of the rest is kept. The extra brackets stop
        // the macro from splitting the list at its comma.
        QCOMPARE(*list, (QList<int>{2, 4}));
        // An element that is not an object spoils the whole list: there is no result, and the
        // error is set.
        QVERIFY(!AbsParser<int>::parseList<int>(QJsonArray{1}, evenOnly, &error));
        QVERIFY(error.isSet());
    }
};

void TstReplyParsers::parsesOddReplies_data()
{
    QTest::addColumn<QString>("parser");
    // The inputs are wrapped in QByteArray explicitly, since Qt Test stores a bare literal as a
    // QString, which would not fit this column.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected"); // "error": the parse fails as a whole

    // List parsers: a missing or null "list" is empty; anything but a list fails.
    QTest::newRow("list: no list") << "BillList" << QByteArray("{}") << "0";
    QTest::newRow("list: empty") << "BillList" << QByteArray(R"({"list":[]})") << "0";
    QTest::newRow("list: null") << "BillList" << QByteArray(R"({"list":null})") << "0";
    QTest::newRow("list: object") << "BillList" << QByteArray(R"({"list":{}})") << "error";
    // A list written as JSON text is refused, whereas the "v" of a book is accepted in that form
    // further down.
    QTest::newRow("list: text") << "BillList" << QByteArray(R"({"list":"[]"})") << "error";
    // The null is left out without an error, so two of three elements remain.
    QTest::newRow("list: null element dropped")
        << "BillList" << QByteArray(R"({"list":[{"id":1},null,{"id":2}]})") << "2";
    QTest::newRow("list: number element") << "BillList" << QByteArray(R"({"list":[5]})") << "error";
    // The first record is fine, but the list is not cut down to it: a field of the wrong type
    // fails the whole reply.
    QTest::newRow("list: bad field fails all")
        << "BillList" << QByteArray(R"({"list":[{"id":1},{"id":[]}]})") << "error";
    // No data at all is a failure, unlike an empty object, which gives an empty list.
    QTest::newRow("list: no data object") << "BillList" << QByteArray("absent") << "error";
    QTest::newRow("list: data is a list") << "BillList" << QByteArray("[]") << "error";
    // A book type is identified by "type"; the record that has only a name is dropped, not
    // reported.
    QTest::newRow("list: record without key dropped")
        << "BookTypeList" << QByteArray(R"({"list":[{"type":1},{"name":"x"}]})") << "1";
    QTest::newRow("list: empty record dropped") << "CateList" << QByteArray(R"({"list":[{},{"id":3}]})") << "1";
    QTest::newRow("platforms") << "ImportPlatformList"
                               << QByteArray(R"({"list":[{"name":"支付宝","icon":"a.png","id":3}]})") << "1";
    // The id must be a number here, although IntList below accepts "2" as text.
    QTest::newRow("platforms: id as text") << "ImportPlatformList" << QByteArray(R"({"list":[{"id":"3"}]})") << "error";
    QTest::newRow("login records") << "LoginRecordList"
                                   << QByteArray(R"({"list":[{"id":5,"iscurrent":2,"deviceid":"d"}]})") << "1";

    // Text holding a number and 3.0 are read as integers, and null is skipped. The last number
    // lies above 2^53, so a detour through a double could change its digits.
    QTest::newRow("ints") << "IntList" << QByteArray(R"({"list":[1,"2",3.0,null,123456789012345678]})")
                          << "1,2,3,123456789012345678";
    QTest::newRow("ints: word") << "IntList" << QByteArray(R"({"list":["x"]})") << "error";
    QTest::newRow("ints: boolean") << "IntList" << QByteArray(R"({"list":[true]})") << "error";
    // A fraction is refused and not cut to 1.
    QTest::newRow("ints: fraction") << "IntList" << QByteArray(R"({"list":[1.5]})") << "error";
    // Numbers are turned into text here, whereas StringValue below refuses them.
    QTest::newRow("texts") << "StringList" << QByteArray(R"({"list":["a.png",1,2.5,null]})") << "a.png,1,2.5";
    QTest::newRow("texts: object") << "StringList" << QByteArray(R"({"list":[{}]})") << "error";

    QTest::newRow("v") << "StringValue" << QByteArray(R"({"v":"t0k"})") << "t0k";
    QTest::newRow("v: absent") << "StringValue" << QByteArray("{}") << "none";
    QTest::newRow("v: null") << "StringValue" << QByteArray(R"({"v":null})") << "none";
    QTest::newRow("v: number") << "StringValue" << QByteArray(R"({"v":5})") << "error";
    // "none" is reserved for an object without a value; a reply with no object fails.
    QTest::newRow("v: no data object") << "StringValue" << QByteArray("absent") << "error";

    QTest::newRow("book") << "Book" << QByteArray(R"({"v":{"bookid":5,"name":"家"}})") << "5";
    // The "v" is itself a JSON text that has to be parsed a second time to reach the id 6.
    QTest::newRow("book: as JSON text") << "Book" << QByteArray(R"({"v":"{\"bookid\":6}"})") << "6";
    QTest::newRow("book: no v") << "Book" << QByteArray("{}") << "none";
    // A record without its key counts as no book, which is not an error; an id of the wrong type
    // is one.
    QTest::newRow("book: v without key") << "Book" << QByteArray(R"({"v":{}})") << "none";
    QTest::newRow("book: v a list") << "Book" << QByteArray(R"({"v":[]})") << "error";
    QTest::newRow("book: id a word") << "Book" << QByteArray(R"({"v":{"bookid":"five"}})") << "error";

    // The data object is the category itself, without a "v" around it.
    QTest::newRow("category") << "Category" << QByteArray(R"({"id":7,"name":"餐饮"})") << "7";
    QTest::newRow("category: empty") << "Category" << QByteArray("{}") << "none";
    QTest::newRow("delete check: empty") << "DeleteCheck" << QByteArray("{}") << "0/0";
    // A null count reads as 0, the same as a missing one, and leaves the other count alone.
    QTest::newRow("delete check: null count") << "DeleteCheck" << QByteArray(R"({"count":null,"other":2})") << "0/2";

    QTest::newRow("sync: wrapped") << "SyncResult" << QByteArray(R"({"sync_result":{"new_ids":[1,2]}})") << "new=1,2";
    // The same content without the wrapper gives the same result, so both shapes have to stay
    // readable.
    QTest::newRow("sync: bare") << "SyncResult" << QByteArray(R"({"new_ids":[1,2]})") << "new=1,2";
    // A null wrapper counts as missing, so the parser falls back to the outer object and finds 3
    // there.
    QTest::newRow("sync: null wrapper") << "SyncResult" << QByteArray(R"({"sync_result":null,"new_ids":[3]})")
                                        << "new=3";
    // The fallback doesn't cover a wrapper of the wrong type; that fails.
    QTest::newRow("sync: wrapper a number") << "SyncResult" << QByteArray(R"({"sync_result":5})") << "error";

    QTest::newRow("login") << "LoginData" << QByteArray(R"({"user":{"id":"u1"},"token":"t"})") << "u1/t";
    QTest::newRow("login: no token") << "LoginData" << QByteArray(R"({"user":{"id":"u1"}})") << "u1/none";
    QTest::newRow("login: no user") << "LoginData" << QByteArray(R"({"token":"t"})") << "none/t";
    QTest::newRow("login: nulls") << "LoginData" << QByteArray(R"({"user":null,"token":null})") << "none/none";
    // Only the user is dropped for lack of an id; the token next to it is kept.
    QTest::newRow("login: user without id")
        << "LoginData" << QByteArray(R"({"user":{"name":"A"},"token":"t"})") << "none/t";
    QTest::newRow("login: user a number") << "LoginData" << QByteArray(R"({"user":1})") << "error";
    QTest::newRow("login: token a number") << "LoginData" << QByteArray(R"({"token":5})") << "error";

    // UserParser is handed the member named by its subKey.
    QTest::newRow("user") << "User" << QByteArray(R"({"id":"u9","name":"B"})") << "u9";
    // Unlike the list parsers, this one takes a missing value as "no user" and not as a failure.
    QTest::newRow("user: member absent") << "User" << QByteArray("absent") << "none";
    QTest::newRow("user: member null") << "User" << QByteArray("null") << "none";
    QTest::newRow("user: id a list") << "User" << QByteArray(R"({"id":[]})") << "error";

    QTest::newRow("asset")
        << "SubmitAsset"
        << QByteArray(R"({"asset":{"id":3,"userid":"u1","name":"现金","icon":"i","money":1.5,"incount":1}})")
        << "yes/none";
    QTest::newRow("asset with bill")
        << "SubmitAsset"
        << QByteArray(
               R"({"asset":{"id":3,"userid":"u1","name":"现金","icon":"i","money":1.5,"incount":1},"bill":{"id":4}})")
        << "yes/yes";
    QTest::newRow("asset: empty") << "SubmitAsset" << QByteArray("{}") << "none/none";
    QTest::newRow("asset: bill a number") << "SubmitAsset" << QByteArray(R"({"bill":7})") << "error";

    // The null bill stays in the list as an empty element, so the positions match the reply. The
    // ordinary lists above drop nulls instead.
    QTest::newRow("installment") << "InstallmentSubmit" << QByteArray(R"({"install":{"id":1},"bills":[{"id":2},null]})")
                                 << "yes/[2,empty]";
    // Missing bills give "none", while the empty list in the repeat task row below gives "[]"; the
    // two must not be merged.
    QTest::newRow("installment: empty") << "InstallmentSubmit" << QByteArray("{}") << "none/none";
    QTest::newRow("installment: bills an object") << "InstallmentSubmit" << QByteArray(R"({"bills":{}})") << "error";
    QTest::newRow("installment: bill a number") << "InstallmentSubmit" << QByteArray(R"({"bills":[3]})") << "error";
    QTest::newRow("repeat task") << "RepeatTaskSubmit" << QByteArray(R"({"task":{"id":1},"bills":[]})") << "yes/[]";
    QTest::newRow("repeat task: no bills") << "RepeatTaskSubmit" << QByteArray(R"({"task":null})") << "none/none";

    QTest::newRow("import pack") << "ImportPack" << QByteArray(R"({"pack":{"id":9,"billlist":[]}})") << "yes";
    QTest::newRow("import pack: absent") << "ImportPack" << QByteArray("{}") << "none";
    // Of the three elements only the one with an id counts; the empty object and the null are
    // dropped.
    QTest::newRow("import result") << "ImportResult" << QByteArray(R"({"cates":[{"id":1},{},null]})") << "1";
    QTest::newRow("import result: no cates") << "ImportResult" << QByteArray("{}") << "0";
    QTest::newRow("import result: cates a text") << "ImportResult" << QByteArray(R"({"cates":"x"})") << "error";

    // The single bill has type 0 and counts as spending, so the total is its 12.5.
    QTest::newRow("month list")
        << "MonthBillList"
        << QByteArray(R"({"year":2024,"month":5,"list":[{"id":1,"money":12.5,"type":0,"time":1715000000}]})")
        << "2024/5 spend=12.5";
    // An empty object still gives a list object, with year, month and spending at 0, and not a
    // null pointer.
    QTest::newRow("month list: empty") << "MonthBillList" << QByteArray("{}") << "0/0 spend=0";
    QTest::newRow("month list: year a word") << "MonthBillList" << QByteArray(R"({"year":"x"})") << "error";
    QTest::newRow("month list: no data object") << "MonthBillList" << QByteArray("absent") << "error";
    QTest::newRow("statistics") << "TimeRangeStat" << QByteArray(R"({"totalincome":8.5})") << "8.5";
    QTest::newRow("statistics: income a list") << "TimeRangeStat" << QByteArray(R"({"totalincome":[]})") << "error";
    QTest::newRow("budgets") << "BudgetStat"
                             << QByteArray(
                                    R"({"list":[{"budgetid":1,"money":100,"type":1,"flag":1}],"bills":[{"id":2}]})")
                             << "1/1";
    QTest::newRow("budgets: none") << "BudgetStat" << QByteArray("{}") << "0/0";
    // The budget has money but no "budgetid", so it is left out without an error.
    QTest::newRow("budgets: budget without id dropped")
        << "BudgetStat" << QByteArray(R"({"list":[{"money":1}]})") << "0/0";
    QTest::newRow("budgets: element a number") << "BudgetStat" << QByteArray(R"({"list":[1]})") << "error";
    QTest::newRow("budgets: bills an object") << "BudgetStat" << QByteArray(R"({"bills":{}})") << "error";

    QTest::newRow("empty parser") << "Empty" << QByteArray("absent") << "nothing";
    // A "list" of 5 would fail the list parsers; this one ignores the data and reports no error.
    QTest::newRow("empty parser: any data") << "Empty" << QByteArray(R"({"list":5})") << "nothing";
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TstReplyParsers)
#include "tst_reply_parsers.moc"
