/*
 * Checks records that come from server answers: the user, login records, the result of a sync, and
 * import packs with their bills. Samples are parsed and handed to fromJson, and the outcome is
 * compared either field by field or as a short summary text in which "-" marks an absent value.
 * Two kinds of reading are set side by side: most fields are strict and one wrong kind fails the
 * whole record, while the kept and replaced bill versions of a sync skip what they cannot read.
 * Where a result depends on the time or the device id, the test sets these first through Clock and
 * KV.
 */
#include "core/bean/import_pack.h"
#include "core/bean/login_record.h"
#include "core/bean/sync_data.h"
#include "core/bean/user.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

// Keeps an absent list apart from an empty one: no list gives "-", an empty list gives "[]", and
// the ids 1 and 2 give "[1,2]".
QString idsText(const std::optional<QList<qint64>> &ids)
{
    if (!ids)
        return QStringLiteral("-");
    QStringList out;
    for (qint64 id : *ids)
        out << QString::number(id);
    return u'[' + out.join(u',') + u']';
}

} // namespace

class TstServerRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Called before each data row as well as each plain test, so stored values such as the device
    // id are set in a newly created environment.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void users()
    {
        // Without an id there is no user, whatever else is given; with an id alone there is one.
        QVERIFY(!User::fromJson(parseObject("{'name':'A'}")));
        const auto bare = User::fromJson(parseObject("{'id':'u1'}"));
        // Fields that were not given are still written, as null, and in a fixed order, since the
        // comparison is on the text.
        QCOMPARE(bare->toJson().toJsonText(),
                 jq("{'id':'u1','name':null,'avatar':null,'phone':null,'email':null,'headerimg':null,'time':null,"
                    "'platform':null,'weixinid':null}"));
        // The e-mail is an empty text on purpose: it has to come back as empty text and not as
        // null.
        const QString full = jq("{'id':'u1','name':'Ann','avatar':'a.png','phone':'13800000000','email':'',"
                                "'headerimg':'h.png','time':1600000000,'platform':6,'weixinid':'wx1'}");
        const auto user = User::fromJson(parseObject(full));
        QCOMPARE(user->toJson().toJsonText(), full);
        // The session keeps the JSON text and reads it back.
        QCOMPARE(User::fromJson(*string_to_map(user->toJson().toJsonText())), user);
        ReadError error;
        // A user id must be text. The number 5 is a read error and is not turned into "5".
        QVERIFY(!User::fromJson(parseObject("{'id':5}"), &error));
        QVERIFY(error);
    }

    // The count is the number of whole days since registration, held between 1 and the largest
    // int. With the smallest 64-bit time, the plain difference from now would not fit in 64 bits,
    // so the limit has to be applied without relying on that subtraction.
    void dayCount_data()
    {
        // The same moment as the 1700000000000 milliseconds the test gives to the clock; change
        // both together.
        constexpr qint64 now = 1700000000;
        QTest::addColumn<std::optional<qint64>>("registered");
        QTest::addColumn<int>("days");
        QTest::newRow("ten days") << std::optional<qint64>(now - 10 * 86400) << 10;
        // One second short of ten days is 863999 seconds, and dividing by 86400 rounds down to 9.
        QTest::newRow("ten days less a second") << std::optional<qint64>(now - 10 * 86400 + 1) << 9;
        // Three hours are 0 whole days, which is raised to 1. A time in the future would give a
        // negative count and ends at 1 as well.
        QTest::newRow("three hours") << std::optional<qint64>(now - 3 * 3600) << 1;
        QTest::newRow("in the future") << std::optional<qint64>(now + 86400) << 1;
        QTest::newRow("none") << std::optional<qint64>() << 1;
        // The server's number may be anything: the count stops at the largest int.
        QTest::newRow("the smallest time")
            << std::optional<qint64>(std::numeric_limits<qint64>::min()) << std::numeric_limits<int>::max();
        QTest::newRow("the largest time") << std::optional<qint64>(std::numeric_limits<qint64>::max()) << 1;
    }
    void dayCount()
    {
        QFETCH(std::optional<qint64>, registered);
        QFETCH(int, days);
        Clock::setNowMs(1700000000000);
        User u;
        u.id = QStringLiteral("u1");
        u.time = registered;
        QCOMPARE(u.dayCount(), days);
        if (!registered) {
            // Asking for the count fills in a missing registration time with the current one, so
            // dayCount() changes the user.
            QCOMPARE(u.time, std::optional<qint64>(1700000000));
            // Two days later the count is 2 because it starts from the time stored by the first
            // call. If that call had not stored it, the user would count as new again and the
            // answer would still be 1.
            Clock::advanceMs(2 * 86400 * 1000);
            QCOMPARE(u.dayCount(), 2);
        }
    }

    // The platform number alone decides which label is shown. Each row has the same phone number
    // set, so the rows other than the first also show that it does not leak into their label.
    void account_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("label");
        QTest::newRow("phone") << 2 << ""
                               << "13800000000";
        QTest::newRow("weibo") << 3 << ""
                               << "微博";
        QTest::newRow("qq") << 5 << ""
                            << "QQ";
        QTest::newRow("e-mail") << 6 << "a@b.c"
                                << "a@b.c";
        // An empty e-mail gives the placeholder and does not fall back to the phone number.
        QTest::newRow("empty e-mail") << 6 << ""
                                      << "--";
        QTest::newRow("wechat") << 7 << ""
                                << "微信";
        QTest::newRow("apple") << 10 << ""
                               << "AppleID";
        QTest::newRow("other") << 1 << ""
                               << "--";
    }
    void account()
    {
        QFETCH(int, platform);
        QFETCH(QString, email);
        QFETCH(QString, label);
        User u;
        u.platform = platform;
        u.phone = QStringLiteral("13800000000");
        u.email = email;
        QCOMPARE(u.getAccount(), label);
    }

    // A login counts as the current one for either of two reasons: the server marked it, or its
    // device id equals the local one.
    void loginRecords()
    {
        const auto marked = LoginRecord::fromJson(parseObject("{'id':5,'iscurrent':1,'deviceid':'d1'}"));
        // The mark is enough by itself, as no local device id has been stored at this point.
        QVERIFY(marked->isCurrentLogin());
        // The value 2 is a valid number but not a mark, so it reads as not current, without an
        // error.
        const auto other = LoginRecord::fromJson(parseObject("{'id':5,'iscurrent':2,'deviceid':'d1'}"));
        QVERIFY(!other->iscurrent);
        QVERIFY(!other->isCurrentLogin()); // this run has no device id yet

        // Stored only now, since the checks above need a run without a device id. The next line
        // makes sure Configs sees the new value before the records are compared with it.
        KV::saveSysString(QStringLiteral("local_device_id"), QStringLiteral("dev-1"));
        QCOMPARE(Configs::getDeviceID(), QStringLiteral("dev-1"));
        // Now there is a local id to compare with, but d1 differs from dev-1.
        QVERIFY(!other->isCurrentLogin());
        const auto here = LoginRecord::fromJson(parseObject("{'id':6,'deviceid':'dev-1','name':'PC'}"));
        QVERIFY(!here->iscurrent);
        QVERIFY(here->isCurrentLogin());

        ReadError error;
        // The mark must be a number; the text '1' is a read error and not a mark.
        QVERIFY(!LoginRecord::fromJson(parseObject("{'id':5,'iscurrent':'1'}"), &error));
        QVERIFY(error);
    }

    // The id lists may stand at the top level or under bill, and both forms must give the same
    // result. Inside these lists an id has to be a number: text or null makes the whole answer an
    // error.
    void syncResult_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("ids"); // new / update / deleted; "no bill part"; "error"
        QTest::newRow("flat") << "{'new_ids':[1],'update_ids':[],'del_ids':[2]}"
                              << "[1] [] [2]";
        QTest::newRow("under bill") << "{'bill':{'new_ids':[1],'update_ids':[],'del_ids':[2]}}"
                                    << "[1] [] [2]";
        // A bill key that is null means there is no bill part, which is not an error. The flat
        // {'has_failed':null} below does give a bill part, one with three absent lists.
        QTest::newRow("bill null") << "{'bill':null}"
                                   << "no bill part";
        // Lists that were not sent are shown as "-", while an empty list that was sent, as in the
        // first row, is shown as "[]".
        QTest::newRow("no deletions") << "{'new_ids':[123456789012345678],'has_failed':false}"
                                      << "[123456789012345678] - -";
        QTest::newRow("has_failed null") << "{'has_failed':null}"
                                         << "- - -";
        QTest::newRow("bill not an object") << "{'bill':[1]}"
                                            << "error";
        QTest::newRow("ids not a list") << "{'update_ids':'1'}"
                                        << "error";
        QTest::newRow("id as text") << "{'new_ids':['1']}"
                                    << "error";
        QTest::newRow("null id") << "{'del_ids':[null]}"
                                 << "error";
        QTest::newRow("has_failed not a bool") << "{'has_failed':1}"
                                               << "error";
        QTest::newRow("bad bill part") << "{'bill':{'del_ids':5}}"
                                       << "error";
    }
    void syncResult()
    {
        QFETCH(QString, json);
        QFETCH(QString, ids);
        ReadError error;
        const auto all = SyncDataAll::fromJson(parseObject(json), &error);
        if (ids == QLatin1String("error")) {
            QVERIFY(!all);
            QVERIFY(error);
            return;
        }
        QVERIFY2(all, qPrintable(error.message()));
        // Without a bill part there are no lists to look at, so the row must have asked for
        // exactly this case.
        if (!all->bill) {
            QCOMPARE(QStringLiteral("no bill part"), ids);
            return;
        }
        QCOMPARE(idsText(all->bill->newIds) + u' ' + idsText(all->bill->updateIds) + u' ' + idsText(all->bill->delIds),
                 ids);
    }

    // The versions that stand over uploaded changes are read leniently: what cannot be read is
    // left out, never failing the answer that confirms the rest.
    void syncResultKeptVersions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("kept"); // "id:remark,… | id,… | reason:id:remark,…"
        // A replaced version is written as reason, bill id, remark, user id and book id. The
        // second one has just a bill id, so remark and user id are empty and the book is -1,
        // giving "1:9:::-1".
        QTest::newRow("all") << "{'bill':{'update_ids':[1,2],'kept_list':[{'id':1,'remark':'x','time':5}],"
                                "'kept_del_ids':[2],'replaced_list':[{'reason':2,'bill':{'id':8,'remark':'y',"
                                "'userid':'u1','bookid':3}},{'reason':1,'bill':{'id':9}}]}}"
                             << "1:x | 2 | 2:8:y:u1:3,1:9:::-1";
        QTest::newRow("none") << "{'update_ids':[1]}"
                              << " |  | ";
        // Of the kept bills only id 3 remains: the others lack an id, are no object or have a
        // money value that is text. Of the deleted ids only the number 7 remains. Of the replaced
        // versions the last one remains; the others lack a reason or a usable bill, or have reason
        // 3 or a reason given as text.
        QTest::newRow("unreadable items left out")
            << "{'kept_list':[{'remark':'no id'},5,{'id':3},{'id':4,'money':'x'}],'kept_del_ids':[null,'4',7],"
               "'replaced_list':[5,{'bill':{'id':1}},{'reason':3,'bill':{'id':1}},{'reason':2},"
               "{'reason':2,'bill':{'remark':'no id'}},{'reason':2,'bill':{'id':4,'money':'x'}},"
               "{'reason':'2','bill':{'id':5}},{'reason':1,'bill':{'id':6}}]}"
            << "3: | 7 | 1:6:::-1";
        // A value of the wrong kind in place of a list reads as an empty list, unlike update_ids
        // in the strict test, where it fails the answer.
        QTest::newRow("not lists") << "{'kept_list':{'id':1},'kept_del_ids':'2','replaced_list':{'reason':1}}"
                                   << " |  | ";
    }
    void syncResultKeptVersions()
    {
        QFETCH(QString, json);
        QFETCH(QString, kept);
        ReadError error;
        const auto all = SyncDataAll::fromJson(parseObject(json), &error);
        QVERIFY2(all && all->bill, qPrintable(error.message()));
        QStringList bills;
        // The id is dereferenced without a check, which relies on the reader leaving out bills
        // that have none.
        for (const Bill &bill : all->bill->keptBills)
            bills << QStringLiteral("%1:%2").arg(*bill.id).arg(bill.remark.value_or(QString()));
        QStringList ids;
        for (qint64 id : all->bill->keptDelIds)
            ids << QString::number(id);
        // Used for the first read and for the one after writing back, so both are compared in the
        // same form.
        auto replaced = [](const QList<ReplacedBill> &versions) {
            QStringList out;
            // The remark and the user id go into one arg() call, which fills %3 and %4 in a single
            // pass; a "%4" inside the remark is therefore not taken for the place of the user id.
            for (const ReplacedBill &version : versions)
                out << QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(version.reason)
                           .arg(version.billId)
                           .arg(version.bill.remark.value_or(QString()), version.userId)
                           .arg(version.bookId);
            return out.join(u',');
        };
        QCOMPARE(bills.join(u',') + QStringLiteral(" | ") + ids.join(u',') + QStringLiteral(" | ") +
                     replaced(all->bill->replacedElsewhere),
                 kept);
        // Written back, they read the same.
        const auto again = SyncDataSet::fromJson(all->bill->toJson().toJsonObject());
        // SyncDataSet reads the flat form that its own toJson() writes, without the bill level
        // around it.
        QVERIFY(again);
        QCOMPARE(again->keptBills.size(), all->bill->keptBills.size());
        QCOMPARE(again->keptDelIds, all->bill->keptDelIds);
        QCOMPARE(replaced(again->replacedElsewhere), replaced(all->bill->replacedElsewhere));
    }

    // A set is empty only if both of its lists are; an item in either one is enough to make it
    // count.
    void syncSet()
    {
        QVERIFY(SyncSet<int>({}, {}).isEmpty());
        QVERIFY(!SyncSet<int>({}, {7}).isEmpty());
        QVERIFY(!SyncSet<int>({7}, {}).isEmpty());
    }

    void importPacks_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("summary"); // id|count|bills|accounts|info, or "error"
        // The pack id may be a number given as text, but count and baoxiao_count may not, as the
        // error rows show.
        QTest::newRow("id as text, nothing else") << "{'id':'88'}"
                                                  << "88|-|0||-";
        // The count is taken as sent and is not checked against the list: 500 bills are announced
        // while two are included.
        QTest::newRow("count and preview bills")
            << "{'id':1,'count':500,'billlist':[{'id':1,'money':12},{'id':2,'money':3.5}]}"
            << "1|500|2||-";
        // Names are read leniently: null is dropped, 5 becomes the text "5", and a null list reads
        // as an empty one. The next row goes further and keeps objects, lists and bools as their
        // JSON text.
        QTest::newRow("names of odd kinds") << "{'id':1,'new_accounts':[null,'Cash',5],'new_spend_cates':null}"
                                            << "1|-|0|Cash,5|-";
        QTest::newRow("names that are objects and lists") << "{'id':1,'new_accounts':[{'n':1},[2],true]}"
                                                          << "1|-|0|{\"n\":1},[2],true|-";
        QTest::newRow("file info") << "{'id':1,'info':{'name':'bills.csv'},'baoxiao_count':2}"
                                   << "1|-|0||bills.csv";
        QTest::newRow("id as word") << "{'id':'x'}"
                                    << "error";
        QTest::newRow("count as text") << "{'count':'5'}"
                                       << "error";
        QTest::newRow("reimbursement count as text") << "{'baoxiao_count':'1'}"
                                                     << "error";
        // A single unreadable bill fails the whole pack, in contrast to the kept bills of a sync,
        // which are skipped one by one.
        QTest::newRow("bill that is no object") << "{'billlist':[5]}"
                                                << "error";
        QTest::newRow("bill of wrong kinds") << "{'billlist':[{'money':'x'}]}"
                                             << "error";
        QTest::newRow("info not an object") << "{'info':'bills.csv'}"
                                            << "error";
    }
    void importPacks()
    {
        QFETCH(QString, json);
        QFETCH(QString, summary);
        ReadError error;
        const auto pack = ImportPack::fromJson(parseObject(json), &error);
        if (summary == QLatin1String("error")) {
            QVERIFY(!pack);
            QVERIFY(error);
            return;
        }
        QVERIFY2(pack, qPrintable(error.message()));
        // Absent values show as "-". An info object without a name would show as empty text
        // instead, so the last part tells these two cases apart.
        const QString got = (pack->id ? QString::number(*pack->id) : QStringLiteral("-")) + u'|' +
                            (pack->count ? QString::number(*pack->count) : QStringLiteral("-")) + u'|' +
                            QString::number(pack->billList.size()) + u'|' + pack->newAccounts.join(u',') + u'|' +
                            (pack->info ? pack->info->name.value_or(QString()) : QStringLiteral("-"));
        QCOMPARE(got, summary);
    }

    void importBills()
    {
        // The bookid 9 and assetid 4 are there to be ignored: the checks below expect -1 for both.
        // The remark is a number here and has to arrive as the text "12".
        const auto bill = ImportBill::fromJson(
            parseObject("{'id':3,'type':0,'money':12,'remark':12,'catename':'餐饮','bookid':9,'assetid':4}"));
        QCOMPARE(bill->remark, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(bill->catename, std::optional<QString>(QStringLiteral("餐饮")));
        QCOMPARE(bill->money, std::optional<double>(12.0));
        // Keys outside the import form keep the values of a bill made on the device.
        QCOMPARE(bill->bookId, -1);
        QCOMPARE(bill->assetid, std::optional<qint64>(-1));
        QVERIFY(!ImportBill::fromJson(parseObject("{'id':3}"))->remark);
        // An object as remark is kept as compact JSON text. A null or missing remark stays absent
        // and does not become the text "null".
        QCOMPARE(ImportBill::fromJson(parseObject("{'id':3,'remark':{'a':[1,2.5]}}"))->remark,
                 std::optional<QString>(QStringLiteral("{\"a\":[1,2.5]}")));
        QVERIFY(!ImportBill::fromJson(parseObject("{'id':3,'remark':null}"))->remark);

        const auto platform = ImportPlatform::fromJson(parseObject("{'name':'支付宝','icon':'z.png','id':2}"));
        QCOMPARE(platform->id, std::optional<qint64>(2));
    }
};

QTEST_GUILESS_MAIN(TstServerRecords)
#include "tst_server_records.moc"
