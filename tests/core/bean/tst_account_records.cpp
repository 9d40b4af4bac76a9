/*
 * Checks the account records: reading them from JSON, writing them back as JSON or as a table row,
 * and the values computed from them. A record goes from single-quoted test text through
 * parseObject and fromJson, then out through toJson or toDbJson, and in several tests through a
 * SQLite table with throughTable. Most written records are compared as JSON text, so key order and
 * explicit nulls count as much as values. The base currency and the clock are global state, so a
 * test that depends on them sets them or relies on init().
 */
#include "core/bean/asset.h"
#include "core/bean/asset_diff_params.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/bean/card.h"
#include "core/config/user_api_configs.h"
#include "core/utils/clock.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

// Keys stand in the order the writer uses, because roundTrips compares the text as a whole; moving
// one makes that test fail. The id is above 2^53, so it would lose its last digits if it passed
// through a double on the way. A card has a credit part and an explicit null for its loan.
const char *const kCreditCard =
    "{'id':123456789012345678,'userid':'u1','name':'招行信用卡','icon':'c.png','color':'#f00','money':-1200.5,"
    "'incount':1,'type':2,'stype':21,'loan':null,"
    "'credit':{'statedate':5,'paydate':23,'limit':50000,'statein':1},'createtime':1700000000,'status':0,"
    "'extra':{'initmoney':-404,'bank':'招商银行'},'sort':3,'lastpaytime':1699000000,'currency':'CNY'}";

// The counterpart of the card: the loan part is filled and credit is null. It also carries nulls
// at both levels (color, and enddate inside loan), which have to come back as written nulls and
// not as dropped keys.
const char *const kLoan =
    "{'id':2,'userid':'u1','name':'张三','icon':'p.png','color':null,'money':500,'incount':0,'type':5,"
    "'stype':52,'loan':{'accountId':11,'startdate':'2025-03-07','enddate':null,'remark':'借款','money':800,"
    "'totalpay':300},'credit':null,'createtime':1700000000,'status':1,'extra':{'initmoney':0},'sort':0,"
    "'lastpaytime':-1,'currency':'USD'}";

// An installment with just the four values that decide whether and how much it counts; the other
// members keep their defaults.
Installment plan(double money, double fee, int inCount, int status)
{
    Installment i;
    i.money = money;
    i.fee = fee;
    i.inCount = inCount;
    i.status = status;
    return i;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and again around each data row, so
// nothing stored by one row reaches the next. A slot ending in _data fills the table for the slot
// of the same name.
class TstAccountRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // The base currency is set again here because visibilityAndKinds switches it to USD, which
    // would otherwise leak into the tests that expect CNY.
    void init()
    {
        env = std::make_unique<TestEnv>();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    void cleanup() { env.reset(); }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("credit card") << jq(kCreditCard);
        QTest::newRow("loan") << jq(kLoan);
    }
    // Takes the record along both ways out: the JSON text must equal the input exactly, and the
    // table row must lead back to that same text after a write and a read.
    void roundTrips()
    {
        QFETCH(QString, json);
        ReadError error;
        const auto asset = Asset::fromJson(parseObject(json), &error);
        QVERIFY2(asset, qPrintable(error.message()));
        QCOMPARE(asset->toJson().toJsonText(), json);

        const JsonMap row = asset->toDbJson();
        // A row has the same keys in the same order as the JSON, but its three nested parts are
        // text. That holds for an absent part too: the card's loan is a string in the row, not a
        // null value.
        QCOMPARE(row.keys(), asset->toJson().keys());
        for (const char *nested : {"loan", "credit", "extra"})
            QCOMPARE(row.value(QLatin1String(nested)).metaType().id(), QMetaType::QString);
        const auto stored = throughTable(QStringLiteral("user_asset"), *asset, &error);
        QVERIFY2(stored, qPrintable(error.message()));
        QCOMPARE(stored->toDbJson().toJsonText(), row.toJsonText());
        QCOMPARE(stored->toJson().toJsonText(), json);
    }

    // Nested parts arrive here as the text "null", the form a table row gives them, and must be
    // read as absent. A null incount becomes 1, and the missing sort and lastpaytime become 0 and
    // -1.
    void tableRowWithoutNestedParts()
    {
        const auto asset = Asset::fromJson(
            parseObject("{'id':3,'userid':'u1','name':'现金','icon':'i','money':12,'incount':null,'type':1,"
                        "'stype':11,'loan':'null','credit':'null','extra':'null'}"));
        QVERIFY(asset);
        QVERIFY(!asset->loanInfo && !asset->creditInfo && !asset->extra);
        QCOMPARE(asset->incount, 1);
        QCOMPARE(asset->sort, std::optional<int>(0));
        QCOMPARE(asset->lastPayTime, std::optional<qint64>(-1));
        // No currency of its own: written with the base currency in effect.
        const JsonMap row = asset->toDbJson();
        QCOMPARE(row.value(QStringLiteral("currency")).toString(), QStringLiteral("CNY"));
        QCOMPARE(row.value(QStringLiteral("loan")).toString(), QStringLiteral("null"));
        const auto stored = throughTable(QStringLiteral("user_asset"), *asset);
        QCOMPARE(stored->money, std::optional<double>(12.0));
        QCOMPARE(stored->toDbJson().toJsonText(), row.toJsonText());
    }

    // "none" stands for no record and no error, "error" for no record with an error set. Other
    // expectations name just the keys to compare; pick() takes the whole value of such a key, so
    // an extra member inside credit or extra fails the row.
    void odd_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // written keys, "none" or "error"
        const QString base = QStringLiteral("'id':1,'userid':'u','name':'n','icon':'i','money':1,'incount':1");
        QTest::newRow("empty") << "{}"
                               << "none";
        QTest::newRow("required keys missing") << "{'id':1,'name':'n'}"
                                               << "error";
        QTest::newRow("no incount key") << "{'id':1,'userid':'u','name':'n','icon':'i','money':1}"
                                        << "error";
        QTest::newRow("money null") << "{'id':1,'userid':'u','name':'n','icon':'i','money':null,'incount':1}"
                                    << "error";
        QTest::newRow("money as text") << "{'id':1,'userid':'u','name':'n','icon':'i','money':'5','incount':1}"
                                       << "error";
        // A required key has to be present, yet its value may be null, except for money, which the
        // rows above reject both as null and as text. The null incount is written as 1, whereas
        // leaving the key out is an error.
        QTest::newRow("required values may be null")
            << "{'id':null,'userid':null,'name':null,'icon':null,'money':1,'incount':null}"
            << "{'id':null,'name':null,'incount':1}";
        // The doubled backslash leaves \' in the string, which jq() turns into \", so credit is
        // JSON text inside JSON. Only paydate is given; the other three members show the defaults
        // the reader fills in.
        QTest::newRow("credit as text") << "{" + base + ",'credit':'{\\'paydate\\':9}'}"
                                        << "{'credit':{'statedate':-1,'paydate':9,'limit':-1,'statein':0}}";
        QTest::newRow("credit as invalid text") << "{" + base + ",'credit':'{'}"
                                                << "error";
        QTest::newRow("credit limit as text") << "{" + base + ",'credit':{'limit':'5'}}"
                                              << "error";
        // An absent bank must stay absent in the output: a written 'bank':null would make the two
        // texts differ.
        QTest::newRow("extra without bank") << "{" + base + ",'extra':{'initmoney':-404}}"
                                            << "{'extra':{'initmoney':-404}}";
        QTest::newRow("status and sort null") << "{" + base + ",'status':null,'sort':null,'lastpaytime':null}"
                                              << "{'status':0,'sort':0,'lastpaytime':-1}";
        // One unreadable installment fails the whole account instead of being skipped.
        QTest::newRow("installs of wrong kind") << "{" + base + ",'installs':[{'money':'x'}]}"
                                                << "error";
    }
    // An empty object is no record but also no failure, so error.isSet() is what tells "none" from
    // "error"; both return before the record is used.
    void odd()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        ReadError error;
        const auto asset = Asset::fromJson(parseObject(json), &error);
        if (expected == QLatin1String("none") || expected == QLatin1String("error")) {
            QVERIFY(!asset);
            QCOMPARE(error.isSet(), expected == QLatin1String("error"));
            return;
        }
        QVERIFY2(asset, qPrintable(error.message()));
        QCOMPARE(pick(asset->toJson(), expected), canonical(expected));
    }

    // Three required keys are left out, and the message has to list them all in one go, in this
    // order, rather than stop at the first.
    void missingKeysAreNamed()
    {
        ReadError error;
        QVERIFY(!Asset::fromJson(parseObject("{'id':1,'name':'n','money':1}"), &error));
        QVERIFY2(error.message().contains(QLatin1String("userid, icon, incount")), qPrintable(error.message()));
    }

    // The list has three states: no key leaves it unset, null gives an empty list, and an array
    // gives its items. Installment money may come as text ('100' with fee 5 counts as 105), unlike
    // the account's own money. toJson() leaves the installments out even when they are loaded.
    void installments()
    {
        const QString base = QStringLiteral("{'id':1,'userid':'u','name':'n','icon':'i','money':-1000,'incount':1");
        auto a = Asset::fromJson(parseObject(base + "}"));
        QVERIFY(!a->installmentList);
        a = Asset::fromJson(parseObject(base + ",'installs':null}"));
        QVERIFY(a->installmentList && a->installmentList->isEmpty());
        QCOMPARE(a->getMoneyWithInstalment(), -1000.0);
        a = Asset::fromJson(parseObject(base + ",'installs':[{'id':7,'money':'100','fee':5,'incount':1}]}"));
        QCOMPARE(a->installmentList->size(), 1);
        QCOMPARE(a->getInstallMoney(), 105.0);
        QVERIFY(!a->toJson().contains(QStringLiteral("installs")));

        // Only the first plan counts: the second has inCount 0 and the third status -1. That
        // leaves 100 + 5 = 105, which is taken off the balance: -1000 - 105 = -1105.
        a->installmentList = QList<Installment>{plan(100, 5, 1, 1), plan(50, 0, 0, 1), plan(30, 1, 1, -1)};
        QCOMPARE(a->getInstallMoney(), 105.0);
        QCOMPARE(a->getMoneyWithInstalment(), -1105.0);
    }

    void computedValues_data()
    {
        QTest::addColumn<int>("stype");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("debtLoan");
        QTest::newRow("debt with positive balance") << 51 << 20.0 << 0.0;
        QTest::newRow("debt") << 51 << -20.0 << -20.0;
        QTest::newRow("loan") << 52 << 30.0 << 30.0;
        QTest::newRow("loan at 0 or below") << 52 << -5.0 << 0.0;
        QTest::newRow("other") << 11 << 30.0 << 0.0;
    }
    // The sign decides: stype 51 passes on a negative balance and stype 52 a positive one, and the
    // wrong sign gives 0. With 51, -20 stays -20 while 20 becomes 0. Any other stype tested gives
    // 0.
    void computedValues()
    {
        QFETCH(int, stype);
        QFETCH(double, money);
        QFETCH(double, debtLoan);
        Asset a;
        a.stype = stype;
        a.money = money;
        QCOMPARE(a.getDebtLoanMoney(), debtLoan);
    }

    // toggleVisible() switches status between 0 and 2 for types 1 and 2, and leaves an account of
    // type 5 with status 1 alone.
    void visibilityAndKinds()
    {
        Asset a;
        a.type = 1;
        a.status = 2;
        a.toggleVisible();
        QCOMPARE(a.status, 0);
        a.type = 2;
        a.toggleVisible();
        QCOMPARE(a.status, 2);
        a.type = 5;
        a.status = 1;
        a.toggleVisible();
        QCOMPARE(a.status, 1);
        QVERIFY(!a.isCommon());
        for (int t : {1, 3, 4}) {
            a.type = t;
            QVERIFY(a.isCommon());
        }

        // An account without a currency of its own follows the base currency at the time of the
        // call. When the base changes to USD, fresh reports USD without being touched, and the
        // account set to USD starts to count as base currency. Its sort is unset here, while a
        // record read from JSON without the key gets 0.
        const Asset fresh;
        QCOMPARE(fresh.incount, 1);
        QCOMPARE(fresh.status, 0);
        QVERIFY(!fresh.sort);
        QVERIFY(fresh.isBaseCurrency());
        Asset usd;
        usd.setCurrency(QStringLiteral("USD"));
        QVERIFY(!usd.isBaseCurrency());
        UserApiConfigs::updateBaseCurrency(QStringLiteral("USD"));
        QVERIFY(usd.isBaseCurrency());
        QCOMPARE(fresh.currency(), QStringLiteral("USD"));
    }

    // The cycle counts as repaid only for a repayment in that month of that year.
    void isHasPay_data()
    {
        QTest::addColumn<int>("payDate");
        QTest::addColumn<QString>("paidOn"); // local date, or "" for no repayment
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("paid");
        QTest::newRow("this March, before the due day") << 10 << "2026-03-05" << 3 << true;
        QTest::newRow("on the due day") << 10 << "2026-03-10" << 3 << true;
        QTest::newRow("after the due day") << 4 << "2026-03-05" << 3 << false;
        QTest::newRow("March of last year") << 10 << "2025-03-05" << 3 << false;
        QTest::newRow("another month") << 10 << "2026-02-05" << 3 << false;
        QTest::newRow("none") << 10 << "" << 3 << false;
    }
    // The year is left out in the first check and comes from the clock, so the clock is fixed in
    // March 2026 to keep the rows valid on any day.
    void isHasPay()
    {
        QFETCH(int, payDate);
        QFETCH(QString, paidOn);
        QFETCH(int, month);
        QFETCH(bool, paid);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2026, 3, 20)) * 1000);
        // -1 means no repayment, as does an unset time below. The late hour makes the due-day row
        // meaningful: 23:30 on the 10th still counts for due day 10, so days are compared and not
        // the time against the start of the day.
        const std::optional<qint64> time =
            paidOn.isEmpty() ? std::optional<qint64>(-1)
                             : Clock::toSeconds(QDate::fromString(paidOn, Qt::ISODate), QTime(23, 30));
        QCOMPARE(Asset::isHasPay(payDate, time, month), paid);
        QVERIFY(!Asset::isHasPay(payDate, std::nullopt, month));
        // A cycle of another year can be asked for.
        if (!paidOn.isEmpty())
            QCOMPARE(Asset::isHasPay(payDate, time, month, QDate::fromString(paidOn, Qt::ISODate).year()),
                     paid || paidOn.startsWith(QLatin1String("2025")));
    }

    // Type 2 comes first, then the other types in ascending order. Within type 1 the lower sort
    // wins, so 5 stands before 1; the type 5 accounts have equal sort, and the newer one, 4
    // (created 200), stands before 3 (created 100).
    void sortByType()
    {
        auto asset = [](qint64 id, int type, std::optional<int> sort, qint64 created) {
            Asset a;
            a.assetId = id;
            a.type = type;
            a.sort = sort;
            a.stype = 11;
            a.createtime = created;
            return a;
        };
        QList<Asset> list{asset(1, 1, 2, 0),   asset(2, 2, 0, 0), asset(3, 5, 0, 100),
                          asset(4, 5, 0, 200), asset(5, 1, 1, 0), asset(6, 3, 0, 0)};
        Asset::sortAssetByType(list);
        QList<qint64> ids;
        for (const Asset &a : list)
            ids << *a.assetId;
        QCOMPARE(ids, QList<qint64>({2, 5, 1, 6, 4, 3}));
    }

    // The nested type is written as JSON text, and a heading without a type as the text "null",
    // which reads back as absent. Input may hold the type as text or as an object, and both must
    // lead to the same written text. Neither wrappers nor banks have an id, so getId() is invalid.
    void catalogueRecords()
    {
        const auto heading = AssetTypeWrapper::fromJson(parseObject("{'name':'资金'}"));
        QVERIFY(!heading->type);
        QCOMPARE(heading->toJson().toJsonText(), jq("{'name':'资金','type':'null'}"));
        QVERIFY(!heading->getId().isValid());
        QCOMPARE(AssetTypeWrapper::fromJson(heading->toJson().toJsonObject())->toJson(), heading->toJson());

        const QString entry = jq("{'name':'银行卡','type':'{\\'icon\\':\\'b.png\\',\\'name\\':\\'储蓄卡\\',"
                                 "\\'type\\':1,\\'stype\\':12,\\'c\\':\\'#00f\\'}'}");
        const auto wrapper = AssetTypeWrapper::fromJson(parseObject(entry));
        QVERIFY(wrapper->type->needBank());
        QCOMPARE(wrapper->toJson().toJsonText(), entry);
        QCOMPARE(throughTable(QStringLiteral("asset_type"), *wrapper)->toJson().toJsonText(), entry);
        // The server sends the type as an object.
        QCOMPARE(AssetTypeWrapper::fromJson(
                     parseObject("{'name':'银行卡','type':{'icon':'b.png','name':'储蓄卡','type':1,'stype':12,"
                                 "'c':'#00f'}}"))
                     ->toJson()
                     .toJsonText(),
                 entry);
        for (int stype : {11, 12, 21, 22}) {
            AssetType t;
            t.stype = stype;
            QCOMPARE(t.needBank(), stype == 12 || stype == 21);
        }

        const QString bankJson = jq("{'icon':'z.png','name':'招商银行','c':'#c00','name2':'招行','name3':null}");
        const auto bank = Bank::fromJson(parseObject(bankJson));
        QCOMPARE(throughTable(QStringLiteral("bank"), *bank)->toJson().toJsonText(), bankJson);
        QVERIFY(!bank->getId().isValid());
    }

    // The id may come as numeric text, '42' giving 42, while text that is no number is an error.
    // Keys missing from the input are written as nulls, so the output has the full set of keys.
    void cards()
    {
        const auto fromServer = Card::fromJson(parseObject("{'id':'42','type':1,'cardno':'6222 0000'}"));
        QCOMPARE(fromServer->id, std::optional<qint64>(42));
        QCOMPARE(fromServer->toJson().toJsonText(),
                 jq("{'id':42,'userid':null,'type':1,'cardno':'6222 0000','bank':null,'owner':null,'remark':null,"
                    "'createtime':null,'sort':null}"));
        QCOMPARE(Card().toJson().value(QStringLiteral("sort")).toInt(), 0);
        ReadError error;
        QVERIFY(!Card::fromJson(parseObject("{'id':'x'}"), &error));
        QVERIFY(error);

        const QString json = jq("{'id':123456789012345678,'userid':'u1','type':0,'cardno':'6222','bank':'工行',"
                                "'owner':'李四','remark':null,'createtime':1700000000,'sort':2}");
        const auto card = Card::fromJson(parseObject(json));
        QCOMPARE(throughTable(QStringLiteral("user_card"), *card)->toJson().toJsonText(), json);
    }

    // The remark key is left out both when the remark was never set and when it is a null QString;
    // it appears once there is text.
    void balanceAdjustment()
    {
        AssetDiffParams p;
        p.cateid = 5;
        p.billflag = 1;
        QCOMPARE(p.toJson().toJsonText(), jq("{'cateid':5,'billflag':1}"));
        p.remark = QString();
        QCOMPARE(p.toJson().toJsonText(), jq("{'cateid':5,'billflag':1}"));
        p.remark = QStringLiteral("校正");
        QCOMPARE(p.toJson().toJsonText(), jq("{'cateid':5,'billflag':1,'remark':'校正'}"));
    }

    // The record has to survive being wrapped in a QVariant and taken out again with its nested
    // credit and extra parts intact.
    void travelsInAVariant()
    {
        const auto asset = Asset::fromJson(parseObject(kCreditCard));
        QCOMPARE(QVariant::fromValue(*asset).value<Asset>().toJson(), asset->toJson());
    }
};

// Runs on a core application without a GUI. The class with Q_OBJECT is defined in this source
// file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TstAccountRecords)
#include "tst_account_records.moc"
