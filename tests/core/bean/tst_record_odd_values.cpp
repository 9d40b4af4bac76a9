// Every record reader against odd values in every place of a well-formed sample: each key of
// the sample (nested objects and list items included) is replaced in turn by a value of another
// kind, or removed. A read must then give a record or a read error, never both and never a
// crash; and a record that was read must write a form that reads back to the same form, in the
// server form and in the table form alike. Objects and lists where a text is read leniently
// keep their JSON text.

#include "core/bean/asset.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/bean/bill.h"
#include "core/bean/book.h"
#include "core/bean/book_type.h"
#include "core/bean/card.h"
#include "core/bean/category_icon.h"
#include "core/bean/currency.h"
#include "core/bean/delete_category_check_result.h"
#include "core/bean/import_pack.h"
#include "core/bean/installment.h"
#include "core/bean/key_value.h"
#include "core/bean/login_record.h"
#include "core/bean/repeat_task.h"
#include "core/bean/sync_data.h"
#include "core/bean/user.h"
#include "core/config/user_api_configs.h"
#include "record_round_trip.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

#include <functional>

using namespace RecordRoundTrip;
using namespace RecordTest;

namespace {

using Reader = std::function<Outcome(const QJsonObject &)>;

// Every place in a JSON value: object keys and list positions, nested ones included.
void collectPaths(const QJsonValue &node, const QStringList &prefix, QList<QStringList> &out)
{
    // A container is listed before what it holds, so it is replaced as a whole and then entered.
    // For {"a":{"b":[5]}} the paths are a, a.b and a.b.0. Plain values end the walk, and so does
    // JSON kept as text, which is one place.
    if (node.isObject()) {
        const QJsonObject object = node.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            out << (prefix + QStringList{it.key()});
            collectPaths(it.value(), prefix + QStringList{it.key()}, out);
        }
    } else if (node.isArray()) {
        const QJsonArray array = node.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // List positions are stored as decimal text so that a path can mix them with object
            // keys in one QStringList; replaced() turns them back into numbers.
            out << (prefix + QStringList{QString::number(i)});
            collectPaths(array.at(i), prefix + QStringList{QString::number(i)}, out);
        }
    }
}

// The value with the place at `path` set to `value`, or removed without one.
QJsonValue replaced(const QJsonValue &node, const QStringList &path, qsizetype step,
                    const std::optional<QJsonValue> &value)
{
    // The path must not be empty, and step must lie inside it. The walk starts at step 0 and goes
    // one level deeper with each call.
    const QString &key = path.at(step);
    const bool last = step == path.size() - 1;
    if (node.isObject()) {
        // toObject() gives a copy, so each level changes its own copy and returns it to the level
        // above, which puts it in place. The sample passed in stays as it was and can be used for
        // the next replacement.
        QJsonObject object = node.toObject();
        if (!last)
            object.insert(key, replaced(object.value(key), path, step + 1, value));
        else if (value)
            object.insert(key, *value);
        else
            object.remove(key);
        return object;
    }
    // Whatever is not an object is treated as a list here. That holds as long as the path was
    // collected from this same value, since collectPaths enters nothing but objects and lists.
    QJsonArray array = node.toArray();
    // The step is one of the positions that collectPaths wrote as text. Taking an item out moves
    // the later ones down: [a,b] without position 0 is [b], not a list with a gap.
    const qsizetype i = key.toLongLong();
    if (!last)
        array.replace(i, replaced(array.at(i), path, step + 1, value));
    else if (value)
        array.replace(i, *value);
    else
        array.removeAt(i);
    return array;
}

// The values put in each place; none stands for removing the key.
QList<std::optional<QJsonValue>> oddValues()
{
    // An absent key and an explicit null are separate cases, because a reader may treat them
    // differently. The texts include ones that look like a number, a null, an object and a list,
    // to reach the readers that accept JSON text. Among the numbers, 123456789012345678 fits in 64
    // bits but not in 32, and is not exact as a double, while 1e30 fits in no 64-bit integer.
    return {std::nullopt,
            QJsonValue(QJsonValue::Null),
            QJsonValue(QStringLiteral("12")),
            QJsonValue(QStringLiteral("abc")),
            QJsonValue(QString()),
            QJsonValue(QStringLiteral("null")),
            QJsonValue(QStringLiteral("{}")),
            QJsonValue(QStringLiteral("[1]")),
            QJsonValue(true),
            QJsonValue(0),
            QJsonValue(-1),
            QJsonValue(1.5),
            QJsonValue(qint64(123456789012345678)),
            QJsonValue(1e30),
            QJsonValue(QJsonObject()),
            QJsonValue(QJsonObject{{QStringLiteral("id"), 1}}),
            QJsonValue(QJsonArray()),
            QJsonValue(QJsonArray{QJsonValue::Null, 1, QStringLiteral("a")})};
}

} // namespace

// Lets a Reader travel through the QVariant-based test table. The macro specialises a Qt template
// and so has to stand at global scope, after the unnamed namespace has been closed.
Q_DECLARE_METATYPE(Reader)

class TstRecordOddValues : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per run, so each record type starts with a
    // new environment. The _data function has already run by then, without an environment; it may
    // build readers and samples but should not read records.
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Set after the environment is created, and again for each row, so that one row cannot
        // pass its base currency on to the next.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    // Runs after a failed row as well, so the old environment is gone before init() builds the
    // next.
    void cleanup() { env.reset(); }

    // A row pairs the reader for one record type with a sample that fills its keys. Wrapping
    // readWith<T> in a std::function gives the different types one column type. Keys not in a
    // sample are not tried, so a new field of a record has to be added to its sample to be
    // covered.
    void everyPlaceOfEveryRecord_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QString>("sample");
        // The deepest sample: a category with its own sublist, and an extra part with currency and
        // refund objects. A path such as extra.curr.sv swaps one number and leaves the rest of the
        // bill well formed.
        QTest::newRow("Bill") << Reader(readWith<Bill>)
                              << "{'id':123456789012345678,'userid':'u1','bookid':'7','type':0,'remark':'r',"
                                 "'money':98.5,'status':1,'cateid':3,'time':1,'createtime':2,'updatetime':3,"
                                 "'assetid':11,'fromid':12,'targetid':13,'descinfo':'d',"
                                 "'category':{'id':3,'name':'n','parentid':-1,'level':1,'bookid':'7',"
                                 "'sublist':[{'id':4}]},"
                                 "'extra':{'baoxiaoed':1,'baoxiaotime':5,'baoxiaov':2,'transfee':-2,"
                                 "'curr':{'ss':'USD','sv':15,'ts':'CNY','tv':98.5,'bs':'CNY','bv':100.5},"
                                 "'refund':{'5':1.5,'6':2},'refundsid':9,'flag':3},"
                                 "'fromact':'f','targetact':'t','packid':8,'platform':121,'username':'u',"
                                 "'bookname':'b','images':['a.jpg','b.jpg']}";
        // In this form extra and images are JSON text inside the row. The walk does not enter
        // text, so there are four places, id, money, extra and images, and with 18 odd values each
        // that makes 72 reads.
        QTest::newRow("Bill, table row") << Reader(readWith<Bill>)
                                         << "{'id':5,'money':1,'extra':'{\\'refundid\\':12,\\'refundv\\':3}',"
                                            "'images':'[\\'k\\']'}";
        // The null enddate inside loan is a place like any other, so it is also replaced by values
        // of other kinds.
        QTest::newRow("Asset") << Reader(readWith<Asset>)
                               << "{'id':1,'userid':'u','name':'n','icon':'i','color':'c','money':-5,'incount':1,"
                                  "'type':2,'stype':21,'loan':{'accountId':3,'startdate':'2025-03-07',"
                                  "'enddate':null,'remark':'r','money':8,'totalpay':3},"
                                  "'credit':{'statedate':5,'paydate':23,'limit':500,'statein':1},"
                                  "'createtime':1,'status':0,'extra':{'initmoney':-404,'bank':'b'},'sort':3,"
                                  "'lastpaytime':1,'currency':'USD',"
                                  "'installs':[{'id':7,'money':'100','fee':5,'incount':1,'status':1}]}";
        QTest::newRow("AssetTypeWrapper")
            << Reader(readWith<AssetTypeWrapper>)
            << "{'name':'n','type':{'icon':'i','name':'n','type':1,'stype':12,'c':'#00f'}}";
        QTest::newRow("Bank") << Reader(readWith<Bank>) << "{'icon':'i','name':'n','c':'c','name2':'a','name3':'b'}";
        QTest::newRow("Card") << Reader(readWith<Card>)
                              << "{'id':'42','userid':'u','type':1,'cardno':'6222','bank':'b','owner':'o',"
                                 "'remark':'r','createtime':1,'sort':2}";
        QTest::newRow("Book") << Reader(readWith<Book>)
                              << "{'bookid':5,'userid':'u1','name':'n','cover':'--','createtime':1,'sort':2,"
                                 "'type':1,'visible':0,'membercount':3,'typename':'t','memberid':'u7',"
                                 "'config':{'range':'m10'},'members':[{'bookid':5,'id':'u7','name':'A',"
                                 "'avatar':'a'}]}";
        QTest::newRow("BookMember") << Reader(readWith<BookMember>)
                                    << "{'pkey':'x','bookid':12,'id':'u7','name':'A','avatar':'a'}";
        QTest::newRow("BookType") << Reader(readWith<BookType>) << "{'type':1,'name':'n','desc':'d'}";
        // The empty object in sublist adds the place sublist.1 but nothing below it, while
        // sublist.0 is followed by its three keys.
        QTest::newRow("Category") << Reader(readWith<Category>)
                                  << "{'id':3,'name':'n','type':0,'sort':1,'icon':'i','userid':'u','parentid':-1,"
                                     "'editable':1,'level':1,'bookid':'17','sublist':[{'id':4,'level':2,"
                                     "'parentid':3},{}]}";
        QTest::newRow("CategoryIcon") << Reader(readWith<CategoryIcon>)
                                      << "{'group':'g','groupname':'h','name':'n','icon':'i'}";
        QTest::newRow("Currency") << Reader(readWith<Currency>)
                                  << "{'symbol':'USD','name':'n','sign':'$','iscommon':1,'type':0,"
                                     "'baseprice':'7.1','pricetime':1,'logo':'l'}";
        QTest::newRow("KeyValue") << Reader(readWith<KeyValue>) << "{'key':'k','value':'v'}";
        // Here data.category is JSON text and is swapped as a whole. In the RepeatTask sample the
        // same key holds an object, so data.category.id is a place of its own; together they cover
        // both ways of giving a category.
        QTest::newRow("Installment")
            << Reader(readWith<Installment>)
            << "{'id':1,'name':'n','userid':'u','assetid':11,'type':1,'starttime':1,'updatetime':2,"
               "'createtime':3,'totalcount':12,'count':3,'totalmoney':'6000','totalfee':120.5,'money':4500,"
               "'fee':90,'status':1,'packid':77,'incount':1,'data':{'cateid':3,'remark':'r','images':['a'],"
               "'feetype':'ave','lefttype':'first','category':'{\\'id\\':3}','asset':'a','billflag':2}}";
        QTest::newRow("RepeatTask") << Reader(readWith<RepeatTask>)
                                    << "{'id':9,'userid':'u','createtime':1,'updatetime':2,'type':0,'count':4,"
                                       "'status':1,'packid':78,'data':{'start':'2025-03-07','end':{'date':null,"
                                       "'count':10},'repeat':{'type':'week','value':[1,3]},'cateid':3,"
                                       "'fromid':11,'targetid':null,'remark':'r','images':['r.jpg'],"
                                       "'bookid':-1,'money':'3000','fee':-1.5,'time':'09:30',"
                                       "'category':{'id':3},'billflag':1}}";
        QTest::newRow("User") << Reader(readWith<User>)
                              << "{'id':'u1','name':'n','avatar':'a','phone':'p','email':'e','headerimg':'h',"
                                 "'time':1,'platform':6,'weixinid':'w'}";
        QTest::newRow("LoginRecord") << Reader(readWith<LoginRecord>)
                                     << "{'id':5,'time':1,'deviceid':'d','iscurrent':1,'name':'n'}";
        // The sample already mixes kinds: the id is text, one account name is a number and a bill
        // remark is a number. The unchanged sample must still read without an error.
        QTest::newRow("ImportPack") << Reader(readWith<ImportPack>)
                                    << "{'id':'88','name':'n','time':1,'count':2,'spend_count':1,"
                                       "'income_count':1,'transfer_count':0,'baoxiao_count':0,"
                                       "'new_accounts':['a',5],'billlist':[{'id':1,'money':12,'remark':3,"
                                       "'catename':'c'}],'new_spend_cates':['s'],'new_income_cates':['i'],"
                                       "'info':{'name':'bills.csv'}}";
        QTest::newRow("ImportPlatform") << Reader(readWith<ImportPlatform>) << "{'name':'n','icon':'i','id':2}";
        // Eight places: bill itself, three lists with one item each, and has_failed. With 18
        // values that is 144 reads.
        QTest::newRow("SyncDataAll") << Reader(readWith<SyncDataAll>)
                                     << "{'bill':{'new_ids':[1],'update_ids':[2],'del_ids':[3],"
                                        "'has_failed':false}}";
        QTest::newRow("DeleteCategoryCheckResult")
            << Reader(readWith<DeleteCategoryCheckResult>) << "{'count':3,'other':1}";
    }
    // Tries one change at a time: each read starts from the unchanged sample with a single place
    // replaced, so a failure points to that place alone.
    void everyPlaceOfEveryRecord()
    {
        QFETCH(Reader, read);
        QFETCH(QString, sample);
        const QJsonObject whole = parseObject(sample);
        // A sample that failed to parse could come back empty. It would then have no paths, and
        // the loops below would pass without testing anything.
        QVERIFY(!whole.isEmpty());
        const Outcome plain = read(whole);
        // The unchanged sample has to read and round-trip first; otherwise an odd value could seem
        // to be rejected when the sample itself was at fault.
        QVERIFY2(plain.record && !plain.error && plain.problem.isEmpty(), qPrintable(plain.problem));

        QList<QStringList> paths;
        collectPaths(whole, {}, paths);
        for (const QStringList &path : std::as_const(paths)) {
            for (const auto &value : oddValues()) {
                // The result can be taken as an object because the outermost level of a sample is
                // one, and a change below it leaves it so.
                const QJsonObject map = replaced(whole, path, 0, value).toObject();
                const Outcome o = read(map);
                // Built for the failure message, for example "members.0.id = null". A removed key
                // shows as absent, which keeps it apart from a key set to null.
                const QString where =
                    path.join(u'.') + QStringLiteral(" = ") +
                    (value ? JsonMap::valueToJsonText(QVariant::fromValue(*value)) : QStringLiteral("absent"));
                // A read that gives neither a record nor an error passes too. KeyValue does so
                // when its key is removed: there is nothing to keep, but nothing unreadable
                // either.
                QVERIFY2(!(o.record && o.error), qPrintable(where + QStringLiteral(": a record and an error")));
                QVERIFY2(o.problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + o.problem));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstRecordOddValues)
#include "tst_record_odd_values.moc"
