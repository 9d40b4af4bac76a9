/*
 * Checks how category JSON is read into records, written back as JSON text and kept through a
 * table, and how a parent accepts children. Reading ends in one of three ways: a record, no record
 * without an error, or no record with the ReadError set. Data-driven tests come in pairs: the slot
 * ending in _data adds the rows, and the slot of the same base name runs once per row and fetches
 * the columns by name. A new TestEnv is built for each run.
 */
#include "core/bean/category.h"
#include "core/bean/category_icon.h"
#include "core/bean/delete_category_check_result.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

using namespace RecordTest;

namespace {

const char *const kParent = "{'id':3,'name':'餐饮','type':0,'sort':1,'icon':'f.png','userid':'u1','parentid':-1,"
                            "'editable':1,'level':1,'bookid':7}";
// Level 2, editable 0 and parentid 3 differ from the values a missing key would get (1, 1 and -1),
// so a reader that ignored these keys would fail the comparison.
const char *const kChild = "{'id':4,'name':'早餐','type':0,'sort':2,'icon':'b.png','userid':'u1','parentid':3,"
                           "'editable':0,'level':2,'bookid':7}";

} // namespace

class TstCategoryRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // A parent with its child from the server; each row is stored and read back alone.
    void twoLevels()
    {
        // chopped(1) takes off the closing brace of kParent so that a sublist can be appended. The
        // list holds kChild and an empty object; the latter has no id and is skipped without an
        // error, so the count below is 1, not 2.
        const QString tree = jq(QString::fromUtf8(kParent).chopped(1) + ",'sublist':[" + kChild + ",{}]}");
        ReadError error;
        const auto parent = Category::fromJson(parseObject(tree), &error);
        QVERIFY2(parent, qPrintable(error.message()));
        QVERIFY(parent->isParent());
        QCOMPARE(parent->getSubListCount(), 1);
        QCOMPARE(parent->toJson().toJsonText(), jq(kParent)); // "sublist" is never written
        const Category child = parent->subList->first();
        QVERIFY(!child.isParent());
        QCOMPARE(child.getSubListCount(), 0);
        QCOMPARE(child.toJson().toJsonText(), jq(kChild));
        // The braces copy both records. The parent goes in with a child in memory but comes out of
        // the table without a list, since its row holds nothing of the children.
        for (const Category &c : {*parent, child}) {
            const auto stored = throughTable(QStringLiteral("category"), c, &error);
            QVERIFY2(stored, qPrintable(error.message()));
            QCOMPARE(stored->toJson().toJsonText(), c.toJson().toJsonText());
            QVERIFY(!stored->subList);
        }
        QCOMPARE(child.toString(), QStringLiteral("id=4;name=早餐;level=2;parent_id=3;sort=2;bookid=7;type=0"));
    }

    // Only the keys named in the expected column are compared, so a row names just those it is
    // about. The rules differ by key: null acts like a missing key for bookid and editable, yet
    // stays null for parentid and level. Digits in text are accepted for bookid but are an error
    // for type.
    void readers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // written keys, "none" or "error"
        QTest::addColumn<int>("children");     // -1 for no list
        QTest::newRow("empty") << "{}"
                               << "none" << -1;
        QTest::newRow("no id") << "{'name':'x'}"
                               << "none" << -1;
        QTest::newRow("id and name") << "{'id':3,'name':'Food'}"
                                     << "{'parentid':-1,'level':1,'editable':1,'bookid':-1,'type':null,'sort':null}"
                                     << -1;
        QTest::newRow("book id as text") << "{'id':3,'bookid':'17'}"
                                         << "{'bookid':17}" << -1;
        QTest::newRow("book id null") << "{'id':3,'bookid':null}"
                                      << "{'bookid':-1}" << -1;
        QTest::newRow("parent id present as null") << "{'id':3,'parentid':null}"
                                                   << "{'parentid':null,'level':1}" << -1;
        QTest::newRow("level present as null") << "{'id':3,'level':null}"
                                               << "{'parentid':-1,'level':null}" << -1;
        QTest::newRow("editable null") << "{'id':3,'editable':null}"
                                       << "{'editable':1}" << -1;
        // An explicit null gives an empty list, size 0, while a missing key gives no list at all,
        // shown as -1.
        QTest::newRow("sublist null") << "{'id':3,'sublist':null}"
                                      << "{'id':3}" << 0;
        QTest::newRow("sublist with bad child") << "{'id':3,'sublist':[{'id':'x'}]}"
                                                << "error" << -1;
        QTest::newRow("sublist not a list") << "{'id':3,'sublist':{}}"
                                            << "error" << -1;
        // This id is above 2^53 (9007199254740992). A double would round it to 123456789012345680,
        // so the read must stay in 64-bit integers.
        QTest::newRow("18-digit id") << "{'id':123456789012345678}"
                                     << "{'id':123456789012345678}" << -1;
        QTest::newRow("type as text") << "{'id':3,'type':'0'}"
                                      << "error" << -1;
        QTest::newRow("name as number") << "{'id':3,'name':5}"
                                        << "error" << -1;
    }
    void readers()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QFETCH(int, children);
        ReadError error;
        const auto c = Category::fromJson(parseObject(json), &error);
        // Both words mean that no category came back; the error state tells an absent record from
        // a bad one. The return keeps the empty optional from being dereferenced below.
        if (expected == QLatin1String("none") || expected == QLatin1String("error")) {
            QVERIFY(!c);
            QCOMPARE(error.isSet(), expected == QLatin1String("error"));
            return;
        }
        QVERIFY2(c, qPrintable(error.message()));
        QCOMPARE(pick(c->toJson(), expected), canonical(expected));
        QCOMPARE(c->subList ? int(c->subList->size()) : -1, children);
    }

    // Categories have two levels: whatever a child holds under "sublist" is not read.
    void childrenHaveNoChildren_data()
    {
        QTest::addColumn<QString>("child");
        QTest::newRow("a grandchild") << "{'id':4,'level':2,'parentid':3,'sublist':[{'id':5,'level':3}]}";
        // On the parent, an object here is a read error. Inside a child it causes none, which
        // shows that the key is not even checked for its type.
        QTest::newRow("a list of another kind") << "{'id':4,'level':2,'parentid':3,'sublist':{'id':5}}";
        QTest::newRow("a text") << "{'id':4,'level':2,'parentid':3,'sublist':'[]'}";
        QTest::newRow("null") << "{'id':4,'level':2,'parentid':3,'sublist':null}";
    }
    void childrenHaveNoChildren()
    {
        QFETCH(QString, child);
        ReadError error;
        const auto parent = Category::fromJson(parseObject("{'id':3,'sublist':[" + child + "]}"), &error);
        QVERIFY2(parent, qPrintable(error.message()));
        QCOMPARE(parent->getSubListCount(), 1);
        QCOMPARE(parent->subList->first().id, qint64(4));
        QVERIFY(!parent->subList->first().subList);
    }

    // A reply of categories nested some thousand levels deep (each layer of 400 the JSON text
    // of the one above) reads as a parent and its child, also with a stack of 1 MB.
    void deepNestingReadsTwoLevels()
    {
        const QByteArray tree = deepNesting("\"id\":3", "sublist", 400, 3);
        QJsonParseError parseError;
        const QJsonObject map = QJsonDocument::fromJson(tree, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        std::optional<Category> parent;
        ReadError error;
        // Parsing is done before, so the small stack carries only the conversion. parent and error
        // are captured by reference and used right after, so the call must be over when
        // onSmallStack returns.
        onSmallStack([&] { parent = Category::fromJson(map, &error); });
        QVERIFY2(parent, qPrintable(error.message()));
        QCOMPARE(parent->getSubListCount(), 1);
        QVERIFY(!parent->subList->first().subList);
    }

    void addingChildren()
    {
        Category parent;
        parent.id = 3;
        QVERIFY(parent.isParent()); // made on the device: parent id -1, level 1
        QVERIFY(!parent.editable);

        Category child;
        child.id = 4;
        child.level = 2;
        child.parentid = 0;
        // The child points to parent 0, not 3, and is refused; the refusal creates no empty list
        // either. With parentid 3 and level 2 it is taken, and with level 1 it is refused again
        // although the parent id matches.
        QVERIFY(!parent.addSubCategory(child));
        QVERIFY(!parent.subList);
        child.parentid = 3;
        QVERIFY(parent.addSubCategory(child));
        QCOMPARE(parent.getSubListCount(), 1);
        child.level = 1;
        QVERIFY(!parent.addSubCategory(child));
        // A second-level category takes no children.
        Category second = parent.subList->first();
        QVERIFY(!second.addSubCategory(parent.subList->first()));
    }

    // Reading accepts group or groupname and writing uses groupname, so one expected text serves
    // for the server form and the table form. A null group falls back to groupname. An icon is a
    // group only with a non-empty group name.
    void icons_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("isGroup");
        QTest::newRow("group from the server") << "{'group':'Food'}"
                                               << "{'icon':null,'groupname':'Food'}" << true;
        QTest::newRow("group from the table") << "{'groupname':'Food'}"
                                              << "{'icon':null,'groupname':'Food'}" << true;
        QTest::newRow("group null") << "{'group':null,'groupname':'Food'}"
                                    << "{'icon':null,'groupname':'Food'}" << true;
        QTest::newRow("icon entry") << "{'name':'Tea','icon':'t.png'}"
                                    << "{'icon':'t.png','name':'Tea'}" << false;
        QTest::newRow("empty group name") << "{'group':'','icon':'t.png'}"
                                          << "{'icon':'t.png','groupname':''}" << false;
    }
    void icons()
    {
        QFETCH(QString, json);
        QFETCH(QString, written);
        QFETCH(bool, isGroup);
        const auto icon = CategoryIcon::fromJson(parseObject(json));
        QCOMPARE(icon->toJson().toJsonText(), jq(written));
        QCOMPARE(icon->isGroup(), isGroup);
        QVERIFY(!icon->getId().isValid());
        QCOMPARE(throughTable(QStringLiteral("category_icon"), *icon)->toJson().toJsonText(), jq(written));
    }

    void deleteCheck_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("counts"); // "count,other" or "error"
        QTest::newRow("both") << "{'count':3,'other':1}"
                              << "3,1";
        QTest::newRow("absent and null") << "{'other':null}"
                                         << "0,0";
        QTest::newRow("text") << "{'count':'3'}"
                              << "error";
    }
    void deleteCheck()
    {
        QFETCH(QString, json);
        QFETCH(QString, counts);
        ReadError error;
        const auto r = DeleteCategoryCheckResult::fromJson(parseObject(json), &error);
        QCOMPARE(r ? QString::number(r->count) + u',' + QString::number(r->other) : QStringLiteral("error"), counts);
    }
};

// Makes a main() around a QCoreApplication, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstCategoryRecords)
#include "tst_category_records.moc"
