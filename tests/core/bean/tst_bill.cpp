/*
 * Checks that a Bill keeps its values on each way in and out: server JSON, the bound values of a
 * table row, a growing list and a QVariant. It also pins the rules worked out from those values,
 * such as titles, statistic amounts, reimbursement marks, debt account slots, sort order and image
 * addresses. Most inputs are short JSON texts that go through billOf, and results are mostly
 * compared as JSON text, so key order and nulls count too. The tests share a fresh TestEnv and a
 * base currency of CNY, both set up again before each run, while some tests also change the clock,
 * the base currency or the current user themselves.
 */
#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

// A spending in USD on a CNY account with a coupon, two refunds, a category and two images.
const char *const kFullBill =
    "{'id':123456789012345678,'userid':'u1','bookid':7,'type':0,'remark':'午饭','money':98.5,'status':1,"
    "'cateid':3,'time':1700000000,'createtime':1700000001,'updatetime':1700000002,'assetid':11,"
    "'fromid':null,'targetid':null,'descinfo':'现金',"
    "'category':{'id':3,'name':'餐饮','type':0,'sort':1,'icon':'i.png','userid':'u1','parentid':-1,"
    "'editable':1,'level':1,'bookid':7},"
    "'extra':{'baoxiaoed':null,'baoxiaotime':0,'baoxiaov':-1,'transfee':-2,"
    "'curr':{'ss':'USD','sv':15,'ts':'CNY','tv':98.5,'bs':'CNY','bv':100.5},'refund':{'5':1.5,'6':2}},"
    "'fromact':null,'targetact':null,'packid':-1,'platform':0,'username':'Ann','bookname':'家',"
    "'images':['a.jpg','http://x/b.jpg']}";

// The result is empty when the reader refuses the JSON. A caller that wants the reason passes an
// error object; callers that pass none dereference the result at once and so must give readable
// text.
std::optional<Bill> billOf(const QString &json, ReadError *error = nullptr)
{
    return Bill::fromJson(parseObject(json), error);
}

// The values a bulk save binds are the table row's, of the same kinds, in its column order.
void expectRowValuesOfTheTableRow(const Bill &bill)
{
    // The checks in here return from this helper only, so after a failure the calling test is
    // marked failed but still runs its remaining lines.
    const JsonMap row = bill.toDbJson();
    const QVariantList values = bill.toDbRow();
    // The values carry no column names, so this check is what allows them to be paired with the
    // row by position below. The size check after it keeps values.at() within range.
    QCOMPARE(row.keys(), Bill::dbColumns());
    QCOMPARE(values.size(), row.size());
    qsizetype i = 0;
    for (const auto &[column, value] : row) {
        const QVariant &v = values.at(i++);
        // Kinds are compared apart from values because QVariant treats numbers of different kinds
        // as equal: an integer 12 equals a double 12.0, and a change of bound kind would otherwise
        // go unnoticed.
        QVERIFY2(v.metaType() == value.metaType(), qPrintable(column));
        QVERIFY2(v == value, qPrintable(column));
        QCOMPARE(v.isNull(), value.isNull());
    }
}

// Each bill made here has id 1, which the identity test relies on. An empty text leaves the extra
// unset, so tests can start from a bill that has none.
Bill billWithExtra(const QString &extraJson, double money = 98)
{
    Bill b;
    b.id = 1;
    b.type = Bill::SPEND;
    b.money = money;
    if (!extraJson.isEmpty())
        b.extra = BillExtra::fromJson(parseObject(extraJson));
    return b;
}

// Only the id and the name are filled, since those are what the tests look for in a bill after
// handing it an account.
Asset account(qint64 id, const QString &name)
{
    Asset a;
    a.assetId = id;
    a.name = name;
    return a;
}

} // namespace

// QTest runs each private slot as a test, apart from init, cleanup and the slots ending in _data.
// A _data slot fills the table for the slot it is named after, which then runs once per row.
class TstBill : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Runs before each test and each data row. The base currency has to be set again here because
    // one test switches it to USD, while the statistic amounts are worked out for CNY.
    void init()
    {
        env = std::make_unique<TestEnv>();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    // Destroying the environment here means the old one is gone before the next is built. The
    // assignment in init alone would construct the new one first and only then delete the old.
    void cleanup() { env.reset(); }

    // Server JSON → bill → server JSON gives the same text, and the bill → its table row →
    // the bill gives the same row.
    void roundTrips_data()
    {
        // The output is compared as text, so each row must spell out the keys in the order they
        // are written, nulls included.
        QTest::addColumn<QString>("json");
        QTest::newRow("extra, refunds, currency, category, images") << QString::fromUtf8(kFullBill);
        QTest::newRow("transfer without extra or images")
            << "{'id':5,'userid':'','bookid':-1,'type':2,'remark':null,'money':20,'status':2,'cateid':0,"
               "'time':1,'createtime':2,'updatetime':3,'assetid':-1,'fromid':11,'targetid':12,"
               "'descinfo':'现金->银行卡','category':null,'extra':null,'fromact':'现金','targetact':'银行卡',"
               "'packid':88,'platform':121,'username':null,'bookname':null,'images':null}";
        // An extra writes its first four keys even when they are null, but flag, curr, refund and
        // the refund pair only when present. That is why the extras in these rows differ in
        // length.
        QTest::newRow("reimbursed with own amount and flags")
            << "{'id':6,'userid':'u1','bookid':3,'type':5,'remark':'差旅','money':300,'status':1,'cateid':4,"
               "'time':1,'createtime':2,'updatetime':3,'assetid':11,'fromid':null,'targetid':12,"
               "'descinfo':'现金','category':null,"
               "'extra':{'baoxiaoed':1,'baoxiaotime':1700000000,'baoxiaov':280.25,'transfee':2,'flag':3},"
               "'fromact':null,'targetact':'银行卡','packid':-1,'platform':0,'username':null,"
               "'bookname':null,'images':null}";
        // The 18-digit refundsid catches a detour through a double: near this size doubles are 16
        // apart, so 123456789012345678 would come back as 123456789012345680.
        QTest::newRow("refund bill and a single refund pair")
            << "{'id':7,'userid':'u1','bookid':-1,'type':20,'remark':null,'money':3.5,'status':1,'cateid':3,"
               "'time':1,'createtime':2,'updatetime':3,'assetid':11,'fromid':null,'targetid':null,"
               "'descinfo':null,'category':null,"
               "'extra':{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':0,'refundid':12,"
               "'refundv':3.5,'refundsid':123456789012345678},"
               "'fromact':null,'targetact':null,'packid':-1,'platform':0,'username':null,'bookname':null,"
               "'images':['k']}";
    }
    void roundTrips()
    {
        QFETCH(QString, json);
        ReadError error;
        const auto bill = billOf(json, &error);
        QVERIFY2(bill, qPrintable(error.message()));
        QCOMPARE(bill->toJson().toJsonText(), jq(json));

        const JsonMap row = bill->toDbJson();
        // The category is not a column of the bill table. For that reason the stored bill is
        // compared by its table row and not by its server JSON, which would lack the category.
        QVERIFY(!row.contains(QStringLiteral("category")));
        // The extra goes into the table as one JSON text, not as a nested map, and this holds for
        // bills without an extra too.
        QCOMPARE(row.value(QStringLiteral("extra")).metaType().id(), QMetaType::QString);
        const auto stored = throughTable(QStringLiteral("user_bill"), *bill, &error);
        QVERIFY2(stored, qPrintable(error.message()));
        QCOMPARE(stored->toDbJson().toJsonText(), row.toJsonText());
        QVERIFY(!stored->category);
        expectRowValuesOfTheTableRow(*bill);
        // The bill read back is checked as well, since values that came out of the table must bind
        // again with the same kinds as the ones first written.
        expectRowValuesOfTheTableRow(*stored);
    }

    void tableRowForms()
    {
        const auto bill = billOf(QString::fromUtf8(kFullBill));
        const JsonMap row = bill->toDbJson();
        // The order is written out in full because a bulk save binds by position. Adding or moving
        // a column means changing toDbJson, toDbRow, dbColumns and this list together.
        QCOMPARE(row.keys(), QStringList({"id",     "userid",   "bookid",   "type",       "remark",     "money",
                                          "status", "cateid",   "time",     "createtime", "updatetime", "assetid",
                                          "fromid", "targetid", "descinfo", "extra",      "fromact",    "targetact",
                                          "packid", "platform", "username", "bookname",   "images"}));
        QCOMPARE(row.value(QStringLiteral("images")).toString(), QStringLiteral("[\"a.jpg\",\"http://x/b.jpg\"]"));

        // With neither extra nor images set, the two columns differ: a missing extra is stored as
        // the text "null", missing images as a real NULL. Reading the text "null" back gives no
        // extra again.
        Bill plain;
        plain.id = 2;
        plain.money = 12;
        QCOMPARE(plain.toDbJson().value(QStringLiteral("extra")).toString(), QStringLiteral("null"));
        QVERIFY(!plain.toDbJson().value(QStringLiteral("images")).isValid());
        // A whole amount comes back from the table as an integer and reads as the amount.
        const auto stored = throughTable(QStringLiteral("user_bill"), plain);
        QCOMPARE(stored->money, std::optional<double>(12.0));
        QVERIFY(!stored->extra);
        expectRowValuesOfTheTableRow(plain);
        // A bill with nothing set, not even an id, must still give a full row with matching kinds.
        expectRowValuesOfTheTableRow(Bill());

        // Texts that hold a null QString are written as empty texts, never as NULL.
        Bill nullTexts = plain;
        nullTexts.userid = QString();
        nullTexts.remark = QString();
        nullTexts.images = QStringList();
        // Index 1 is userid. This comparison alone would also pass for a null QString, because Qt
        // treats null and empty strings as equal; the check on isNull() below tells them apart.
        QCOMPARE(nullTexts.toDbRow().at(1), QVariant(QString(QLatin1String(""))));
        QVERIFY(!nullTexts.toDbRow().at(1).toString().isNull());
        expectRowValuesOfTheTableRow(nullTexts);
    }

    // A table row read directly gives what the JSON reader gives for the same row, for rows of
    // the usual kinds and for odd ones (which take the JSON reader's way).
    void tableRowsReadDirectly_data()
    {
        // A row starts from the bill in json and puts value into the one named column. An empty
        // column name matches no key, so the row stays as the bill wrote it. The flag tells
        // whether both readers must accept the result.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readable");
        const QString full = QString::fromUtf8(kFullBill);
        const QString bare = QStringLiteral("{'id':9,'money':1}");
        QTest::newRow("every field") << full << QString() << QVariant() << true;
        QTest::newRow("nulls") << bare << QString() << QVariant() << true;
        // An amount without a fraction can come out of the table as an integer, so the direct
        // reader has to accept that kind for money.
        QTest::newRow("whole amount") << bare << "money" << QVariant(qint64(12)) << true;
        QTest::newRow("images text") << bare << "images" << QVariant(QStringLiteral("[\"a\",3]")) << true;
        QTest::newRow("book id as text") << full << "bookid" << QVariant(QStringLiteral("12")) << true;
        QTest::newRow("whole double status") << full << "status" << QVariant(1.0) << true;
        QTest::newRow("remark as blob") << full << "remark" << QVariant(QByteArray("午")) << true;
        QTest::newRow("type as text") << full << "type" << QVariant(QStringLiteral("x")) << false;
        // 1 << 40 does not fit a 32-bit int. Cutting it down would leave 0, the type of a
        // spending, so the row has to be refused instead.
        QTest::newRow("type out of range") << full << "type" << QVariant(qint64(1) << 40) << false;
        QTest::newRow("money as text") << full << "money" << QVariant(QStringLiteral("12")) << false;
        QTest::newRow("broken extra") << full << "extra" << QVariant(QStringLiteral("{")) << false;
        QTest::newRow("extra of a wrong kind") << full << "extra" << QVariant(qint64(3)) << false;
    }
    void tableRowsReadDirectly()
    {
        QFETCH(QString, json);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, readable);
        // The unchanged bill must be readable, as it is dereferenced without a check; the odd
        // value enters only at the cell level below.
        const JsonMap row = billOf(json)->toDbJson();
        QCOMPARE(row.keys(), Bill::dbColumns());
        QVariantList values;
        QJsonObject asJson; // as the table access reads the row
        for (const auto &[key, v] : row) {
            const QVariant cell = key == column ? value : v;
            values << cell;
            // Invalid and null cells both become JSON null, and a blob is taken as UTF-8 text. The
            // "remark as blob" row therefore compares the direct reader with a JSON string, not
            // with bytes.
            asJson.insert(key, !cell.isValid() || cell.isNull() ? QJsonValue(QJsonValue::Null)
                               : cell.typeId() == QMetaType::QByteArray
                                   ? QJsonValue(QString::fromUtf8(cell.toByteArray()))
                                   : JsonMap::toJsonValue(cell));
        }
        ReadError directError;
        ReadError jsonError;
        const auto direct = Bill::fromDbRow(values, &directError);
        const auto viaJson = Bill::fromJson(asJson, &jsonError);
        QCOMPARE(bool(direct), readable);
        // Messages are compared for accepted rows too, so neither reader may leave a message that
        // the other does not. For refused rows the direct way must report the same reason as the
        // JSON way.
        QCOMPARE(directError.message(), jsonError.message());
        if (readable)
            QCOMPARE(direct->toJson().toJsonText(), viaJson->toJson().toJsonText());
        // Read in place into a new bill (as a listing reads its rows): the same bill.
        Bill inPlace;
        // This read has an error object of its own, so its message cannot be left over from the
        // reads above.
        ReadError inPlaceError;
        QCOMPARE(Bill::fromDbRow(values, inPlace, &inPlaceError), readable);
        QCOMPARE(inPlaceError.message(), jsonError.message());
        if (readable)
            QCOMPARE(inPlace.toJson().toJsonText(), viaJson->toJson().toJsonText());

        // One value short, 22 instead of 23, must be refused. The rows marked readable give this
        // check its weight, since the others are refused anyway.
        values.removeLast();
        QVERIFY(!Bill::fromDbRow(values, &directError));
    }

    // A list of bills moves them in memory as it grows and as bills are put in or taken out;
    // every bill keeps all it holds (texts, extra, category, images) through that.
    void listsKeepTheirBillsThroughMoves()
    {
        const Bill full = *billOf(QString::fromUtf8(kFullBill));
        // The bills differ in which parts they hold: multiples of 3 have no extra and multiples of
        // 4 have a category name of their own. Parts swapped between neighbours or lost in a move
        // therefore show up in the text.
        const auto numbered = [&](int i) {
            Bill b = full;
            b.id = i;
            b.remark = QStringLiteral("午饭 %1").arg(i);
            if (i % 3 == 0)
                b.extra.reset();
            if (i % 4 == 0)
                b.category->name = QStringLiteral("分类 %1").arg(i);
            b.images = QStringList{QStringLiteral("%1.jpg").arg(i)};
            return b;
        };
        QList<Bill> list;
        QStringList expected;
        // 1500 appends make the list outgrow its storage several times. The expected texts are
        // taken from separately built bills, so they do not depend on what the list does to its
        // own.
        for (int i = 0; i < 1500; ++i) {
            list.emplaceBack() = numbered(i);
            expected << numbered(i).toJson().toJsonText();
        }
        list.insert(0, numbered(-1));
        expected.insert(0, numbered(-1).toJson().toJsonText());
        list.insert(700, numbered(-2));
        expected.insert(700, numbered(-2).toJson().toJsonText());
        // The same steps are applied to both lists. After the insert at the front, index 3 holds
        // bill 2. Taking out one bill and then a block of 50 makes the later bills close the gap.
        list.removeAt(3);
        expected.removeAt(3);
        list.remove(100, 50);
        expected.remove(100, 50);
        // QList shares its storage until one side changes, so removeLast() below forces the bills
        // to be copied. The shared list is checked first, while expected still describes the state
        // before those changes.
        const QList<Bill> shared = list; // a copy, then each changed apart from the other
        list.removeLast();
        list.prepend(numbered(-3));
        QCOMPARE(shared.size(), expected.size());
        for (qsizetype i = 0; i < shared.size(); ++i)
            QCOMPARE(shared.at(i).toJson().toJsonText(), expected.at(i));
        expected.removeLast();
        expected.prepend(numbered(-3).toJson().toJsonText());
        QCOMPARE(list.size(), expected.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i).toJson().toJsonText(), expected.at(i));
    }

    // Odd values: each row gives the values a few written keys must have, or "error".
    void lenientReaders_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // Missing keys do not all read alike: bookid and packid become -1 and platform becomes 0,
        // while money, assetid and the nested parts stay null. The next row shows that an explicit
        // null gives the same defaults.
        QTest::newRow("defaults") << "{'id':1}"
                                  << "{'bookid':-1,'packid':-1,'platform':0,'assetid':null,'images':null,"
                                     "'extra':null,'category':null,'money':null}";
        QTest::newRow("nulls") << "{'id':1,'bookid':null,'packid':null,'platform':null,'images':null}"
                               << "{'bookid':-1,'packid':-1,'platform':0,'images':null}";
        // Numeric text is accepted for bookid but not for id or money, as the rows below show. A
        // reader shared by all number fields would break one side or the other.
        QTest::newRow("book id as text") << "{'id':1,'bookid':'12'}"
                                         << "{'bookid':12}";
        QTest::newRow("book id as word") << "{'id':1,'bookid':'abc'}"
                                         << "error";
        QTest::newRow("book id as bool") << "{'id':1,'bookid':true}"
                                         << "error";
        // Guards against reading ids through a double, which would round this one up to
        // 1000000000000000000.
        QTest::newRow("18-digit id") << "{'id':999999999999999999}"
                                     << "{'id':999999999999999999}";
        QTest::newRow("id as text") << "{'id':'5'}"
                                    << "error";
        QTest::newRow("id with fraction") << "{'id':5.5}"
                                          << "error";
        // A number with a decimal point is fine as an id when its fraction is zero: 5.0 reads as
        // 5, while 5.5 above is an error.
        QTest::newRow("whole double id") << "{'id':5.0}"
                                         << "{'id':5}";
        QTest::newRow("money as text") << "{'id':1,'money':'12'}"
                                       << "error";
        QTest::newRow("money as bool") << "{'id':1,'money':true}"
                                       << "error";
        QTest::newRow("type as bool") << "{'id':1,'type':false}"
                                      << "error";
        QTest::newRow("remark as number") << "{'id':1,'remark':12}"
                                          << "error";
        // The table keeps the extra as text and the server sends an object, so both forms must
        // give the same result. Keys that are left out come back as null, or as -1 for baoxiaov.
        QTest::newRow("extra as text")
            << "{'id':1,'extra':'{\\'transfee\\':2,\\'flag\\':1}'}"
            << "{'extra':{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':2,'flag':1}}";
        QTest::newRow("extra as object")
            << "{'id':1,'extra':{'transfee':2,'flag':1}}"
            << "{'extra':{'baoxiaoed':null,'baoxiaotime':null,'baoxiaov':-1,'transfee':2,'flag':1}}";
        QTest::newRow("extra as text null") << "{'id':1,'extra':'null'}"
                                            << "{'extra':null}";
        QTest::newRow("extra as invalid text") << "{'id':1,'extra':'{'}"
                                               << "error";
        QTest::newRow("extra as list text") << "{'id':1,'extra':'[1]'}"
                                            << "error";
        QTest::newRow("extra as number") << "{'id':1,'extra':5}"
                                         << "error";
        QTest::newRow("extra flag as text") << "{'id':1,'extra':{'flag':'2'}}"
                                            << "{'extra':{'baoxiaoed':null,'baoxiaotime':null,"
                                               "'baoxiaov':-1,'transfee':0,'flag':2}}";
        QTest::newRow("extra flag as word") << "{'id':1,'extra':{'flag':'x'}}"
                                            << "error";
        QTest::newRow("extra refund not a map") << "{'id':1,'extra':{'refund':[1]}}"
                                                << "error";
        // Images are read more leniently than the extra. A value that is no list or no valid JSON
        // gives null and the bill is still read, whereas a broken extra fails the whole bill.
        QTest::newRow("images as text of a list") << "{'id':1,'images':'[\\'k1\\']'}"
                                                  << "{'images':['k1']}";
        QTest::newRow("images as number") << "{'id':1,'images':5}"
                                          << "{'images':null}";
        QTest::newRow("images as invalid text") << "{'id':1,'images':'[k'}"
                                                << "{'images':null}";
        // The bill's own cateid stays null although the category has id 3: the reader does not
        // copy one into the other. A category without an id, as in the next row, is dropped
        // without an error.
        QTest::newRow("category as text") << "{'id':1,'category':'{\\'id\\':3}'}"
                                          << "{'cateid':null,'category':{'id':3,'name':null,'type':null,"
                                             "'sort':null,'icon':null,'userid':null,'parentid':-1,"
                                             "'editable':1,'level':1,'bookid':-1}}";
        QTest::newRow("category without id") << "{'id':1,'category':{}}"
                                             << "{'category':null}";
        QTest::newRow("category of wrong kinds") << "{'id':1,'category':{'id':'x'}}"
                                                 << "error";
    }
    void lenientReaders()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        ReadError error;
        const auto bill = billOf(json, &error);
        if (expected == QLatin1String("error")) {
            QVERIFY(!bill);
            // A refused bill must also come with an error, because an empty result alone would not
            // tell the caller why.
            QVERIFY(error);
            return;
        }
        QVERIFY2(bill, qPrintable(error.message()));
        // Only the keys named in the expected text are picked from the bill's JSON, so a row need
        // not list the other fields.
        QCOMPARE(pick(bill->toJson(), expected), canonical(expected));
    }

    void titles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<QString>("category"); // JSON of the category, empty for none
        QTest::addColumn<QString>("title");
        const QString food = QStringLiteral("{'id':3,'name':'餐饮'}");
        const QString nameless = QStringLiteral("{'id':3}");
        QTest::newRow("spending with category") << 0 << true << food << "餐饮";
        QTest::newRow("spending without category") << 0 << true << ""
                                                   << "支出";
        // The category is present here but the flag is false, so the title falls back to the
        // general word for a spending.
        QTest::newRow("spending, category left out") << 0 << false << food << "支出";
        QTest::newRow("income") << 1 << true << ""
                                << "收入";
        QTest::newRow("transfer ignores category") << 2 << true << food << "转账";
        QTest::newRow("repayment") << 3 << true << food << "还款";
        QTest::newRow("collect") << 4 << true << ""
                                 << "债务-收款";
        QTest::newRow("borrow") << 6 << true << ""
                                << "债务-借入";
        QTest::newRow("lend") << 7 << true << ""
                              << "债务-借出";
        QTest::newRow("repay") << 9 << true << ""
                               << "债务-还款";
        // Debt interest has a fixed title: unlike a spending, it does not take the category's name
        // even when one is given.
        QTest::newRow("interest expense") << 10 << true << food << "债务-利息支出";
        QTest::newRow("interest income") << 11 << true << ""
                                         << "债务-利息收入";
        QTest::newRow("reimbursement") << 5 << true << food << "报销-餐饮";
        // The dash is written only when there is a name to follow it. A category without a name
        // leaves the bare prefix.
        QTest::newRow("reimbursement, nameless category") << 5 << true << nameless << "报销";
        QTest::newRow("refund") << 20 << true << food << "退款-餐饮";
        // A refund has no bare prefix of its own in this case and gets the same title as an
        // unknown type.
        QTest::newRow("refund without category") << 20 << false << ""
                                                 << "其它";
        QTest::newRow("unknown type") << 8 << false << ""
                                      << "其它";
    }
    void titles()
    {
        QFETCH(int, type);
        QFETCH(bool, withCategory);
        QFETCH(QString, category);
        QFETCH(QString, title);
        const auto cate = category.isEmpty() ? std::nullopt : Category::fromJson(parseObject(category));
        // The static form takes a pointer, null for no category, and the member form uses the
        // bill's own category. Both must give the same title for the same input.
        QCOMPARE(Bill::getBillTitle(type, withCategory, cate ? &*cate : nullptr), title);
        Bill b;
        b.type = type;
        b.category = cate;
        QCOMPARE(b.getTitle(withCategory), title);
    }

    // Statistic amounts of a 98-yuan bill (base currency CNY) by its extra data.
    void statAmounts_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<double>("inBase");
        QTest::addColumn<double>("feeForStat");
        QTest::addColumn<double>("refundForStat");
        QTest::addColumn<double>("total");
        QTest::newRow("no extra") << "" << 98.0 << 0.0 << 0.0 << 98.0;
        // The total adds the size of the fee whatever its sign: a fee of 2 and a coupon of -2 both
        // turn 98 into 100, while the statistic keeps the sign.
        QTest::newRow("fee") << "{'transfee':2}" << 98.0 << 2.0 << 0.0 << 100.0;
        QTest::newRow("coupon") << "{'transfee':-2}" << 98.0 << -2.0 << 0.0 << 100.0;
        // Fees are converted at the bill's own rate, base amount over source amount: 2 * 70 / 10 =
        // 14. The total is then the source amount 10, without the fee.
        QTest::newRow("fee in another currency")
            << "{'transfee':2,'curr':{'ss':'USD','sv':10,'ts':'CNY','tv':98,'bs':'CNY','bv':70}}" << 70.0 << 14.0 << 0.0
            << 10.0;
        QTest::newRow("coupon in another currency")
            << "{'transfee':-1,'curr':{'ss':'USD','sv':10,'bs':'CNY','bv':70}}" << 70.0 << -7.0 << 0.0 << 10.0;
        // The stored base amount counts only if its currency is the current base currency. Here it
        // is USD against CNY, so the bill's money of 98 is used.
        QTest::newRow("base part of another base currency")
            << "{'curr':{'ss':'USD','sv':10,'bs':'USD','bv':10}}" << 98.0 << 0.0 << 0.0 << 10.0;
        // Without a base amount there is no rate, so the fee counts as 0 and not as an unconverted
        // 2.
        QTest::newRow("fee without base amount")
            << "{'transfee':2,'curr':{'ss':'USD','sv':10}}" << 98.0 << 0.0 << 0.0 << 10.0;
        // A source amount of 0 would mean dividing by zero, so the fee is taken as it stands, 2.
        // The refunds row with source amount 0 follows the same rule and keeps 1.5.
        QTest::newRow("fee with source amount 0")
            << "{'transfee':2,'curr':{'ss':'USD','sv':0,'bs':'CNY','bv':70}}" << 70.0 << 2.0 << 0.0 << 0.0;
        QTest::newRow("refund map") << "{'refund':{'5':1.5,'6':2}}" << 98.0 << 0.0 << 3.5 << 98.0;
        // The refunds are summed first and then converted: (1.5 + 2) * 70 / 10 = 24.5.
        QTest::newRow("refunds in another currency")
            << "{'refund':{'5':1.5,'6':2},'curr':{'ss':'USD','sv':10,'bs':'CNY','bv':70}}" << 70.0 << 0.0 << 24.5
            << 10.0;
        QTest::newRow("refunds with source amount 0")
            << "{'refund':{'5':1.5},'curr':{'ss':'USD','sv':0,'bs':'CNY','bv':70}}" << 70.0 << 0.0 << 1.5 << 0.0;
        // The amounts are not added together: 3 from the pair is the result, not 4.5.
        QTest::newRow("single refund pair wins over the map")
            << "{'refundid':12,'refundv':3,'refund':{'5':1.5}}" << 98.0 << 0.0 << 3.0 << 98.0;
        QTest::newRow("refund pair without amount") << "{'refundid':12,'refundv':0}" << 98.0 << 0.0 << 0.0 << 98.0;
    }
    void statAmounts()
    {
        QFETCH(QString, extra);
        QFETCH(double, inBase);
        QFETCH(double, feeForStat);
        QFETCH(double, refundForStat);
        QFETCH(double, total);
        const Bill b = billWithExtra(extra);
        QCOMPARE(b.getMoneyInBase(), inBase);
        QCOMPARE(b.getTransFeeForStat(), feeForStat);
        QCOMPARE(b.getTotalRefundMoneyForStat(), refundForStat);
        QCOMPARE(b.getBillTotalMoney(), total);
    }

    void baseCurrencyIsReadAtEachCall()
    {
        const Bill b = billWithExtra(QStringLiteral("{'curr':{'ss':'CNY','sv':98,'bs':'USD','bv':14}}"));
        // The base part is in USD while the base currency is CNY, so it is passed over and the
        // result is 98. After the switch the same unchanged bill gives 14, which would fail if the
        // result were kept from the first call.
        QCOMPARE(b.getMoneyInBase(), 98.0);
        UserApiConfigs::updateBaseCurrency(QStringLiteral("USD"));
        QCOMPARE(b.getMoneyInBase(), 14.0);
    }

    void reimbursementMarks()
    {
        const Asset bank = account(12, QStringLiteral("银行卡"));
        Clock::setNowMs(1700000000000);

        // This bill is a plain spending, not of the reimbursement type, so marking it must change
        // nothing, not even create an extra.
        Bill spend = billWithExtra(QString());
        spend.markBaoxiao(&bank, std::nullopt, 50);
        QVERIFY(!spend.extra);
        QCOMPARE(spend.targetid, std::nullopt);

        Bill b = billWithExtra(QString(), 100);
        b.type = Bill::BAOXIAO;
        // No time is given, so the fixed clock supplies it: 1700000000000 ms is stored as
        // 1700000000 s. The amount 80 differs from the bill's 100 and therefore counts as an own
        // amount.
        b.markBaoxiao(&bank, std::nullopt, 80);
        QVERIFY(b.hasBaoxiaoed());
        QVERIFY(b.hasCustomeBaoxiaoMoney());
        QCOMPARE(b.getBaoXiaoedMoney(), 80.0);
        QCOMPARE(b.getBaoxiaoAssetId(), 12);
        QCOMPARE(b.targetact, std::optional<QString>(QStringLiteral("银行卡")));
        QCOMPARE(b.extra->baoxiaotime, std::optional<qint64>(1700000000));

        // A negative amount keeps the one given before; an explicit time is kept in seconds.
        b.markBaoxiao(&bank, QDateTime::fromSecsSinceEpoch(1600000000), -1);
        QCOMPARE(b.getBaoXiaoedMoney(), 80.0);
        QCOMPARE(b.extra->baoxiaotime, std::optional<qint64>(1600000000));

        // The whole amount reimbursed is no own amount.
        b.markBaoxiao(&bank, std::nullopt, 100);
        QVERIFY(!b.hasCustomeBaoxiaoMoney());

        // Undoing the mark sets the target account id to -1 but leaves the account name in place,
        // so code must go by the id and not by targetact.
        b.markUnBaoxiao();
        QVERIFY(!b.hasBaoxiaoed());
        QCOMPARE(b.getBaoxiaoAssetId(), -1);
        QCOMPARE(b.targetid, std::optional<qint64>(-1));
        QCOMPARE(b.targetact, std::optional<QString>(QStringLiteral("银行卡")));
        // The transfee is null because this extra was made by marking and no fee was ever set. An
        // extra read from JSON without that key has 0 there.
        QCOMPARE(b.extra->toJson().toJsonText(),
                 jq("{'baoxiaoed':0,'baoxiaotime':null,'baoxiaov':-1,'transfee':null}"));

        // With no extra there is no mark to undo, so the target account 9 has to stay untouched.
        Bill noExtra = billWithExtra(QString());
        noExtra.type = Bill::BAOXIAO;
        noExtra.targetid = 9;
        noExtra.markUnBaoxiao();
        QCOMPARE(noExtra.targetid, std::optional<qint64>(9));
    }

    void debtSlots_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("current"); // field holding the own account
        QTest::addColumn<QString>("about");   // field holding the debt or loan account
        QTest::newRow("collect") << 4 << "assetid"
                                 << "targetid";
        QTest::newRow("borrow") << 6 << "assetid"
                                << "targetid";
        QTest::newRow("lend") << 7 << "assetid"
                              << "fromid";
        QTest::newRow("repay") << 9 << "assetid"
                               << "fromid";
        // The interest types turn the slots around: the own account sits in fromid and the debt or
        // loan account in assetid, the field that holds the own account for the four types above.
        QTest::newRow("interest expense") << 10 << "fromid"
                                          << "assetid";
        QTest::newRow("interest income") << 11 << "fromid"
                                         << "assetid";
        QTest::newRow("spending") << 0 << ""
                                  << "";
    }
    void debtSlots()
    {
        QFETCH(int, type);
        QFETCH(QString, current);
        QFETCH(QString, about);
        Bill b;
        b.type = type;
        // Three different ids make a wrong slot visible. For type 7 the own account must read 1
        // and the debt account 2; for type 10 it is the other way round.
        b.assetid = 1;
        b.fromid = 2;
        b.targetid = 3;
        auto idOf = [&](const QString &field) -> qint64 {
            return field.isEmpty() ? -1 : b.toJson().value(field).toLongLong();
        };
        QCOMPARE(b.getDebtCurrentAssetId(), idOf(current));
        QCOMPARE(b.getDebtAboutAssetId(), idOf(about));

        const Asset own = account(21, QStringLiteral("现金"));
        const Asset debt = account(22, QStringLiteral("张三"));
        // Both accounts are set before either is read, so two setters writing to the same field
        // would show up as a wrong id.
        b.setDebtCurrentAsset(&own);
        b.setDebtAboutAsset(&debt);
        QCOMPARE(b.getDebtCurrentAssetId(), current.isEmpty() ? -1 : 21);
        QCOMPARE(b.getDebtAboutAssetId(), about.isEmpty() ? -1 : 22);
        // A type without debt slots must ignore the setters, which leaves the spending's assetid
        // at 1.
        if (current.isEmpty())
            QCOMPARE(b.toJson().toJsonObject().value(QStringLiteral("assetid")).toInteger(), 1);
        // A null account clears the slot to -1, the same answer that a type without such a slot
        // gives.
        b.setDebtCurrentAsset(nullptr);
        QCOMPARE(b.getDebtCurrentAssetId(), -1);
    }

    void settersMakeTheExtra()
    {
        Bill b = billWithExtra(QString());
        b.setCurrencyExtra(std::nullopt);
        QVERIFY(!b.extra); // removing makes nothing
        // The bill has no extra at this point, so setting a fee has to create one. The flag set
        // next must go into that same extra and keep the fee, which is checked at the end.
        b.setFeeOrCoupon(-2);
        b.setFlag(BillExtra::FLAG_NOT_BUDGET);
        QVERIFY(b.isNotBudget());
        QVERIFY(!b.isNotCount());
        CurrencyExtra c;
        c.ss = QStringLiteral("USD");
        b.setCurrencyExtra(c);
        QCOMPARE(b.extra->curr, c);
        b.setCurrencyExtra(std::nullopt);
        QVERIFY(!b.extra->curr);
        // Taking the currency out leaves the extra itself in place, with the coupon set earlier.
        QCOMPARE(b.extra->transfee, std::optional<double>(-2));

        const Asset cash = account(11, QStringLiteral("现金"));
        const Asset card = account(12, QStringLiteral("银行卡"));
        b.setAsset(&cash);
        QCOMPARE(b.assetid, std::optional<qint64>(11));
        QCOMPARE(b.descinfo, std::optional<QString>(QStringLiteral("现金")));
        // Clearing the account writes -1 into assetid, not null, and drops the name kept in
        // descinfo.
        b.setAsset(nullptr);
        QCOMPARE(b.assetid, std::optional<qint64>(-1));
        QVERIFY(!b.descinfo);
        // A transfer uses fromid and targetid for its two accounts, and descinfo holds both names
        // joined by an arrow.
        b.setTransfer(cash, card);
        QCOMPARE(b.descinfo, std::optional<QString>(QStringLiteral("现金->银行卡")));
        QCOMPARE(b.fromid, std::optional<qint64>(11));
        QCOMPARE(b.targetid, std::optional<qint64>(12));
    }

    void sorting()
    {
        auto bill = [](qint64 id, std::optional<double> money, qint64 time) {
            Bill b;
            b.id = id;
            b.money = money;
            b.time = time;
            return b;
        };
        QList<Bill> list{bill(1, 5, 100), bill(2, 9, 50), bill(3, 5, 200), bill(4, std::nullopt, 10)};
        auto ids = [&] {
            QList<qint64> out;
            for (const Bill &b : list)
                out << *b.id;
            return out;
        };
        Bill::sortByMoney(list);
        // Larger amounts come first, and the bill without an amount goes before them all. Bills 1
        // and 3 both have 5, so the later time decides: 3 (200) before 1 (100), the reverse of
        // their order in the list.
        QCOMPARE(ids(), QList<qint64>({4, 2, 3, 1}));
        Bill::sortByTime(list);
        // Latest first: 200, 100, 50, 10. The amounts play no part here.
        QCOMPARE(ids(), QList<qint64>({3, 1, 2, 4}));
    }

    void identityAndOwnership()
    {
        Bill a = billWithExtra(QString(), 1);
        Bill b = billWithExtra(QString(), 2);
        // The amounts are 1 and 2, yet the bills are equal, because comparison goes by id. Tests
        // that need to compare contents use the JSON text instead.
        QVERIFY(a == b); // same id
        b.id = 2;
        QVERIFY(a != b);

        QString uid;
        CurrentUser::setProvider([&] { return uid; });
        a.userid = QStringLiteral("u2");
        QVERIFY(!Bill::isOtherUserBill(&a)); // nobody logged in
        uid = QStringLiteral("u1");
        // This is the one case that gives true: somebody is logged in and the bill names a
        // different user. A bill without a user id and a null pointer both count as not another
        // user's.
        QVERIFY(Bill::isOtherUserBill(&a));
        a.userid = QStringLiteral("u1");
        QVERIFY(!Bill::isOtherUserBill(&a));
        a.userid.reset();
        QVERIFY(!Bill::isOtherUserBill(&a));
        QVERIFY(!Bill::isOtherUserBill(nullptr));
    }

    void newInstance()
    {
        Clock::setNowMs(1700000000123);
        const Bill b =
            Bill::newInstance(QStringLiteral("u1"), Bill::DEBT_LEND, std::nullopt, 50, 1699990000, std::nullopt);
        // The id is the clock's milliseconds followed by five digits from 10000 to 19999:
        // 1700000000123 gives 170000000012310000 up to 170000000012319999. Only the range can be
        // checked, as the last digits are not fixed.
        QVERIFY(b.id && *b.id >= 170000000012310000 && *b.id <= 170000000012319999);
        QCOMPARE(b.status, std::optional<int>(Bill::STATUS_PENDING));
        // Times on the bill are in whole seconds, so the 123 ms that show up in the id are dropped
        // here.
        QCOMPARE(b.createtime, std::optional<qint64>(1700000000));
        QCOMPARE(b.updatetime, b.createtime);
        QCOMPARE(b.assetid, std::optional<qint64>(-1));
        QCOMPARE(b.packId, -1);
        QCOMPARE(b.bookId, -1);
    }

    void imageUrls()
    {
        QCOMPARE(Bill::getImageUrls(QStringLiteral("https://x/y.jpg"), true), QStringLiteral("https://x/y.jpg"));
        // The host part is obtained by building the address of an empty key and cutting off the
        // size suffix, so this test need not repeat the host itself.
        const QString host = Bill::getImageUrls(QString(), false).chopped(int(qstrlen("!webporigin")));
        QVERIFY(host.startsWith(QLatin1String("http")));
        QCOMPARE(Bill::getImageUrls(QStringLiteral("k1"), true), host + QStringLiteral("k1!webpsmall240"));
        QCOMPARE(Bill::getImageUrls(QStringLiteral("k1"), false), host + QStringLiteral("k1!webporigin"));
        // A missing key is treated like an empty one and still gives an address, not an empty
        // text. A full address, as in the first check, is returned without any suffix.
        QCOMPARE(Bill::getImageUrls(std::nullopt, false), host + QStringLiteral("!webporigin"));
    }

    void travelsInAVariant()
    {
        const auto bill = billOf(QString::fromUtf8(kFullBill));
        const QVariant v = QVariant::fromValue(*bill);
        // Compared with the full server JSON, so the category, which a table row would lose, has
        // to survive the variant too.
        QCOMPARE(v.value<Bill>().toJson().toJsonText(), jq(QString::fromUtf8(kFullBill)));
    }
};

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TstBill)
#include "tst_bill.moc"
