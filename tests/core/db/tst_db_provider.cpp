/*
 * Tests how the database file is created, upgraded, refused and shared between connections, and
 * that the queries on bills use the intended indexes. DBProvider keeps its connection and its last
 * failure for the whole process, so resetForTests() followed by database() plays the next start of
 * the program. Between the two, runOnFile() changes the closed file through a connection of its
 * own to give it an older, newer or damaged state. Upgraded files are compared with a file made
 * new in the same run, as maps from schemaOf(). Failures are observed through a listener, logged
 * warnings through WarningLog, and query plans as the text SQLite gives for them.
 */
#include "core/db/base_dao.h"
#include "core/db/db_provider.h"
#include "core/utils/app_paths.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <unistd.h>

namespace {

// One column as PRAGMA table_info describes it: "name TYPE [NOT NULL] [DEFAULT x] [PK]".
// A declared "DEFAULT NULL" is the same as no default.
QString describeColumn(const QSqlQuery &q)
{
    QString text = q.value(1).toString() + u' ' + q.value(2).toString();
    if (q.value(3).toInt())
        text += QStringLiteral(" NOT NULL");
    // The default arrives as the SQL text of the declaration, so a declared NULL is the text
    // "NULL" and not a null value. Without treating both alike, a column added by an upgrade with
    // DEFAULT NULL would differ from the same column in a new file.
    const QVariant def = q.value(4);
    if (!def.isNull() && def.toString().compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
        text += QStringLiteral(" DEFAULT ") + def.toString();
    // The value is the column's place in the primary key, counted from 1, and 0 for a column
    // outside it.
    if (q.value(5).toInt())
        text += QStringLiteral(" PK");
    return text;
}

// The rowid of sqlite_master follows the order of creation in a new file, so the list shows that
// order too. Names that begin with sqlite_ are SQLite's own, such as the sqlite_sequence it keeps
// for AUTOINCREMENT.
QStringList userTables(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList cols;
    while (q.next())
        cols << describeColumn(q);
    return cols;
}

// Every table with its columns in order and every trigger ("trigger <name>" with its table),
// as one comparable map.
QMap<QString, QStringList> schemaOf(const QSqlDatabase &db)
{
    // As a map it ignores the order of the tables, which can differ between a new and an upgraded
    // file. The order of the columns within a table still counts. Indexes are not part of it; the
    // tests further down look at those separately.
    QMap<QString, QStringList> schema;
    for (const QString &t : userTables(db))
        schema.insert(t, columnsOf(db, t));
    QSqlQuery q(db);
    // A trigger is compared by its name and table, not by its body.
    q.exec(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type='trigger'"));
    while (q.next())
        schema.insert(QStringLiteral("trigger ") + q.value(0).toString(), {q.value(1).toString()});
    return schema;
}

int userVersion(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : -1;
}

// Runs statements on a file through a connection of its own, as another program would.
void runOnFile(const QString &path, const QStringList &statements)
{
    const QString name = QStringLiteral("fixture");
    {
        // The inner block ends the life of the query and of the connection object before
        // removeDatabase() runs. Qt would otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A failed QVERIFY leaves this function but not the test that called it. That is why
        // callers ask QTest::currentTestFailed() before they rely on the file.
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Collects the warnings logged while it lives (and still hands them on to the test's log).
class WarningLog
{
public:
    WarningLog()
    {
        // Set before the handler is installed, so that handle() finds its log from the first
        // message on. The destructor goes the other way round: first the handler, then the
        // pointer.
        current() = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList messages;

private:
    // qInstallMessageHandler() takes a plain function, so handle() has no object and finds it
    // through this pointer. One log may live at a time: a second would take the pointer over and
    // clear it at its end.
    static WarningLog *&current()
    {
        static WarningLog *log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        WarningLog *log = current();
        // Critical and fatal messages are collected like warnings; just debug and info messages
        // are left out.
        if (log && type != QtDebugMsg && type != QtInfoMsg)
            log->messages << message;
        if (log && log->m_previous)
            log->m_previous(type, context, message);
    }
    QtMessageHandler m_previous = nullptr;
};

// A file that is missing or cannot be read gives an empty array. Comparing before and after then
// still shows whether content has appeared where there was none.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file made by the program, closed, with the statements run on it afterwards.
void makeFile(const QStringList &statements = {})
{
    // The first call creates the file with the current tables and version. The reset closes it, so
    // that the statements run without another connection on it.
    DBProvider::database();
    DBProvider::resetForTests();
    runOnFile(DBProvider::filePath(), statements);
}

QMap<QString, QStringList> newFileSchema(const QString &dir)
{
    // The provider holds on to its open connection, so it has to be reset before a new directory
    // takes effect. Afterwards the directory stays set and holds a current, closed file, which one
    // caller goes on to cut back.
    DBProvider::resetForTests();
    AppPaths::setDataDir(dir);
    const auto schema = schemaOf(DBProvider::database());
    DBProvider::resetForTests();
    return schema;
}

} // namespace

class TstDbProvider : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // The sixteen tables and the remark index of the search (a virtual table over five of its own).
    void newFileHasItsTablesAndVersion()
    {
        QSqlDatabase db = DBProvider::database();
        QVERIFY(db.isOpen());
        QVERIFY(QFile::exists(QDir(env->dataDir()).filePath(QStringLiteral("pennoraapp.db"))));
        // The comparison includes the order, so moving a table in the creation code fails here as
        // well. The five tables behind the remark index stand right after it because FTS5 makes
        // them together with it.
        QCOMPARE(userTables(db), QStringList({"user_bill",
                                              "category",
                                              "category_icon",
                                              "asset_type",
                                              "user_asset",
                                              "bank",
                                              "user_card",
                                              "user_book2",
                                              "book_type",
                                              "key_value",
                                              "user_budget",
                                              "user_installment",
                                              "user_repeattask",
                                              "book_member",
                                              "currency3",
                                              "replaced_bill",
                                              "bill_remark_fts",
                                              "bill_remark_fts_data",
                                              "bill_remark_fts_idx",
                                              "bill_remark_fts_content",
                                              "bill_remark_fts_docsize",
                                              "bill_remark_fts_config",
                                              "bill_remark_pending"}));
        // The current version stands as a number here and in the other tests of this class that
        // open a file successfully, so a new schema version means changing them together.
        QCOMPARE(userVersion(db), 319);
    }

    void newFileColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // The entries are what describeColumn() gives, in the order of the declaration. NOT NULL
        // shows up where it is declared: a plain INTEGER PRIMARY KEY reads "INTEGER PK", while the
        // id of category_icon declares both and reads "INTEGER NOT NULL PK".
        QTest::newRow("user_bill") << "user_bill"
                                   << QStringList{"id INTEGER PK",
                                                  "userid TEXT",
                                                  "type INTEGER DEFAULT 0",
                                                  "remark TEXT",
                                                  "money NUMBER NOT NULL",
                                                  "status INTEGER",
                                                  "cateid INTEGER",
                                                  "time INTEGER",
                                                  "createtime INTEGER",
                                                  "updatetime INTEGER",
                                                  "assetid INTEGER",
                                                  "fromid INTEGER",
                                                  "targetid INTEGER",
                                                  "descinfo TEXT",
                                                  "extra TEXT",
                                                  "fromact TEXT",
                                                  "targetact TEXT",
                                                  "packid INTEGER DEFAULT -1",
                                                  "bookid INTEGER DEFAULT -1",
                                                  "images TEXT",
                                                  "platform INTEGER DEFAULT 0",
                                                  "username TEXT",
                                                  "bookname TEXT",
                                                  "deletetime INTEGER"};
        QTest::newRow("category") << "category"
                                  << QStringList{"id INTEGER PK",
                                                 "name TEXT",
                                                 "type INTEGER DEFAULT 0",
                                                 "sort INTEGER DEFAULT 0",
                                                 "icon TEXT",
                                                 "userid TEXT",
                                                 "parentid INTEGER DEFAULT -1",
                                                 "level INTEGER DEFAULT 1",
                                                 "editable INTEGER DEFAULT 1",
                                                 "bookid INTEGER DEFAULT -1"};
        QTest::newRow("category_icon") << "category_icon"
                                       << QStringList{"id INTEGER NOT NULL PK", "groupname TEXT", "name TEXT",
                                                      "icon TEXT"};
        QTest::newRow("asset_type") << "asset_type" << QStringList{"name TEXT", "type TEXT"};
        QTest::newRow("user_asset") << "user_asset"
                                    << QStringList{"id INTEGER NOT NULL PK",
                                                   "userid TEXT NOT NULL",
                                                   "name TEXT NOT NULL",
                                                   "icon TEXT NOT NULL",
                                                   "color TEXT",
                                                   "money NUMBER NOT NULL",
                                                   "incount INTEGER DEFAULT 1",
                                                   "type INTEGER NOT NULL",
                                                   "stype INTEGER NOT NULL",
                                                   "credit TEXT",
                                                   "createtime INTEGER",
                                                   "status INTEGER DEFAULT 0",
                                                   "extra TEXT",
                                                   "loan TEXT",
                                                   "sort INTEGER DEFAULT 0",
                                                   "lastpaytime INTEGER DEFAULT -1",
                                                   "currency TEXT"};
        QTest::newRow("bank") << "bank" << QStringList{"name TEXT", "icon TEXT", "c TEXT", "name2 TEXT", "name3 TEXT"};
        QTest::newRow("user_card") << "user_card"
                                   << QStringList{"id INTEGER PK", "userid TEXT",        "type INTEGER DEFAULT 0",
                                                  "cardno TEXT",   "bank TEXT",          "owner TEXT",
                                                  "remark TEXT",   "createtime INTEGER", "sort INTEGER DEFAULT 0"};
        QTest::newRow("user_book2") << "user_book2"
                                    << QStringList{"bookid INTEGER PK",
                                                   "userid TEXT",
                                                   "name TEXT",
                                                   "cover TEXT",
                                                   "createtime INTEGER DEFAULT 0",
                                                   "status INTEGER DEFAULT 0",
                                                   "sort INTEGER DEFAULT 0",
                                                   "type INTEGER DEFAULT 0",
                                                   "visible INTEGER DEFAULT 1",
                                                   "membercount INTEGER DEFAULT 1",
                                                   "typename TEXT",
                                                   "memberid TEXT",
                                                   "config TEXT"};
        QTest::newRow("book_type") << "book_type" << QStringList{"type INTEGER PK", "name TEXT", "desc TEXT"};
        QTest::newRow("key_value") << "key_value" << QStringList{"key TEXT", "value TEXT"};
        QTest::newRow("user_budget")
            << "user_budget"
            << QStringList{"budgetid INTEGER PK",   "userid TEXT NOT NULL",   "bookid INTEGER NOT NULL",
                           "type INTEGER NOT NULL", "typeinfo TEXT NOT NULL", "flag INTEGER NOT NULL",
                           "cateid INTEGER",        "money NUMBER NOT NULL",  "createtime INTEGER DEFAULT 0",
                           "sort INTEGER DEFAULT 0"};
        QTest::newRow("user_installment") << "user_installment"
                                          << QStringList{"id INTEGER PK",
                                                         "name TEXT",
                                                         "userid TEXT",
                                                         "assetid INTEGER",
                                                         "type INTEGER",
                                                         "starttime INTEGER",
                                                         "updatetime INTEGER",
                                                         "createtime INTEGER",
                                                         "totalcount INTEGER",
                                                         "count INTEGER",
                                                         "totalmoney NUMBER NOT NULL",
                                                         "totalfee NUMBER NOT NULL",
                                                         "money NUMBER NOT NULL",
                                                         "fee NUMBER NOT NULL",
                                                         "status INTEGER",
                                                         "packid INTEGER",
                                                         "incount INTEGER",
                                                         "data TEXT NOT NULL"};
        QTest::newRow("user_repeattask") << "user_repeattask"
                                         << QStringList{"id INTEGER PK",      "userid TEXT",    "updatetime INTEGER",
                                                        "createtime INTEGER", "type INTEGER",   "count INTEGER",
                                                        "status INTEGER",     "packid INTEGER", "data TEXT NOT NULL"};
        QTest::newRow("replaced_bill") << "replaced_bill"
                                       << QStringList{"billid INTEGER PK",           "userid TEXT",
                                                      "bookid INTEGER DEFAULT -1",   "reason INTEGER NOT NULL",
                                                      "replacedat INTEGER NOT NULL", "data TEXT NOT NULL"};
        QTest::newRow("book_member") << "book_member"
                                     << QStringList{"pkey TEXT PK", "id TEXT", "name TEXT", "avatar TEXT",
                                                    "bookid INTEGER"};
        // Four columns beside the key refuse NULL, but iscommon alone has a default. An entry
        // without a type or a time therefore needs a value from the code that saves it.
        QTest::newRow("currency3") << "currency3"
                                   << QStringList{"symbol TEXT NOT NULL PK",
                                                  "name TEXT",
                                                  "sign TEXT",
                                                  "iscommon INTEGER NOT NULL DEFAULT 0",
                                                  "type INTEGER NOT NULL",
                                                  "baseprice REAL NOT NULL",
                                                  "pricetime INTEGER NOT NULL",
                                                  "logo TEXT"};
    }
    void newFileColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QCOMPARE(columnsOf(DBProvider::database(), table), columns);
    }

    // The oldest file the upgrade steps start from: only the bill, category and icon tables,
    // before any column was added to them.
    void oldestFileUpgradesToTheNewSchema()
    {
        // The expected schema is read from a new file and not written out. This holds the upgrade
        // steps and the creation code to each other: a column added to one of them alone fails the
        // comparison.
        const auto expected = newFileSchema(env->path(QStringLiteral("fresh")));

        const QString oldDir = env->path(QStringLiteral("old"));
        // SQLite creates a missing file, but not a missing folder.
        QDir().mkpath(oldDir);
        // The version set by the last statement decides which upgrade steps run. The two rows are
        // there to show that data stored before the upgrade survives it.
        runOnFile(QDir(oldDir).filePath(QStringLiteral("pennoraapp.db")),
                  {"CREATE TABLE user_bill (id INTEGER PRIMARY KEY, userid TEXT, type INTEGER DEFAULT 0, remark TEXT, "
                   "money NUMBER NOT NULL, status INTEGER, cateid INTEGER, time INTEGER, createtime INTEGER, "
                   "updatetime INTEGER, assetid INTEGER, fromid INTEGER, targetid INTEGER, descinfo TEXT, extra TEXT)",
                   "CREATE TABLE category (id INTEGER PRIMARY KEY, name TEXT, type INTEGER DEFAULT 0, "
                   "sort INTEGER DEFAULT 0, icon TEXT, userid TEXT)",
                   "CREATE TABLE category_icon (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, groupname TEXT, "
                   "name TEXT, icon TEXT)",
                   "INSERT INTO user_bill (id, userid, money, status, time) VALUES (123456789012345678, 'u1', 12.5, 1, "
                   "1700000000)",
                   "INSERT INTO category (id, name, userid) VALUES (7, '餐饮', 'u1')", "PRAGMA user_version = 12"});
        QVERIFY(!QTest::currentTestFailed());

        AppPaths::setDataDir(oldDir);
        // Made just before the opening, so that the messages counted are those of the upgrade.
        WarningLog log;
        QSqlDatabase db = DBProvider::database();
        QVERIFY(db.isOpen());
        // Columns that a table made by an earlier step already has are not added again: not
        // one statement fails.
        QCOMPARE(log.messages, QStringList());
        QCOMPARE(userVersion(db), 319);
        // Equal maps mean that the added columns also stand in the same places as in a new file,
        // since the lists are compared in order.
        QCOMPARE(schemaOf(db), expected);

        // The rows of the old file are kept; added columns hold their defaults.
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT id, money, packid, bookid, platform, fromact FROM user_bill")));
        QVERIFY(q.next());
        // The id needs more than 53 bits, so an upgrade that carried it through a floating-point
        // value would change it.
        QCOMPARE(q.value(0).toLongLong(), 123456789012345678LL);
        QCOMPARE(q.value(1).toDouble(), 12.5);
        QCOMPARE(q.value(2).toInt(), -1);
        QCOMPARE(q.value(3).toInt(), -1);
        QCOMPARE(q.value(4).toInt(), 0);
        QVERIFY(q.value(5).isNull());
        QVERIFY(q.exec(QStringLiteral("SELECT parentid, level, editable, bookid FROM category WHERE id = 7")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), -1);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), -1);
    }

    // A current file is cut back (columns and tables dropped) and stamped with an older
    // version; the steps whose bound exceeds that version bring back what they add.
    void upgradeStepsFollowTheStoredVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("cut");     // statements run on a new file
        QTest::addColumn<QStringList>("missing"); // "table" or "table.column" still missing afterwards
        // The four dropped columns are the last ones of user_asset. Added again at the end in
        // their old order, they give the same list as in a new file; in another order the
        // comparison would fail.
        QTest::newRow("20: account columns added after it come back in order")
            << 20
            << QStringList{"ALTER TABLE user_asset DROP COLUMN loan", "ALTER TABLE user_asset DROP COLUMN sort",
                           "ALTER TABLE user_asset DROP COLUMN lastpaytime",
                           "ALTER TABLE user_asset DROP COLUMN currency"}
            << QStringList{};
        QTest::newRow("311: currency table, account currency and bank names")
            << 311
            << QStringList{"DROP TABLE currency3", "ALTER TABLE user_asset DROP COLUMN currency",
                           "ALTER TABLE bank DROP COLUMN name2", "ALTER TABLE bank DROP COLUMN name3"}
            << QStringList{};
        // A file at 314 counts as having the currency table, so the step that makes it is skipped
        // and the table stays away. At 311, in the row above, the same cut is repaired. The two
        // columns of user_bill belong to later steps and come back, bookname before deletetime.
        QTest::newRow("314: only the later steps run")
            << 314
            << QStringList{"ALTER TABLE user_bill DROP COLUMN deletetime", "ALTER TABLE user_bill DROP COLUMN bookname",
                           "DROP TABLE currency3"}
            << QStringList{"currency3"};
        // The table of pending bills and the three triggers belong together, so the rows below
        // that need a file from before them drop all four.
        const QStringList dropPending{"DROP TABLE bill_remark_pending", "DROP TRIGGER bill_remark_pending_insert",
                                      "DROP TRIGGER bill_remark_pending_update",
                                      "DROP TRIGGER bill_remark_pending_delete"};
        QTest::newRow("315: the remark index is added")
            << 315 << QStringList{"DROP TABLE bill_remark_fts"} + dropPending << QStringList{};
        // The cut also adds a trigger here. A new file has none of that name, or creating it would
        // fail, so the schemas match afterwards only if the upgrade has removed it.
        QTest::newRow("316: the index's triggers give way to noting the bills")
            << 316
            << dropPending + QStringList{"CREATE TRIGGER bill_remark_fts_delete AFTER DELETE ON user_bill BEGIN "
                                         "DELETE FROM bill_remark_fts WHERE rowid=old.id; END"}
            << QStringList{};
        QTest::newRow("317: the table of replaced versions is added")
            << 317 << QStringList{"DROP TABLE replaced_bill"} << QStringList{};
        // deletetime is the last column of user_bill, so adding it at the end restores the order
        // of a new file.
        QTest::newRow("318: the deletion time is added")
            << 318 << QStringList{"ALTER TABLE user_bill DROP COLUMN deletetime"} << QStringList{};
        // The version alone decides: a file that already says 319 is not compared with the schema,
        // and its missing column stays missing.
        QTest::newRow("319: nothing runs")
            << 319 << QStringList{"ALTER TABLE user_bill DROP COLUMN bookname"} << QStringList{"user_bill.bookname"};
    }
    void upgradeStepsFollowTheStoredVersion()
    {
        QFETCH(int, version);
        QFETCH(QStringList, cut);
        QFETCH(QStringList, missing);

        // This call also leaves the new file in the data directory; the cut further down is made
        // on that file.
        auto expected = newFileSchema(env->dataDir());
        for (const QString &m : missing) {
            // "currency3" gives one part and means the whole table; "user_bill.bookname" gives two
            // and means one column of it.
            const QStringList parts = m.split(u'.');
            if (parts.size() == 1) {
                expected.remove(m);
                continue;
            }
            QStringList &cols = expected[parts[0]];
            // An entry holds the whole description of a column, so the name is taken as its first
            // word: "bookname TEXT" gives "bookname". The reference edits the list inside the map.
            cols.erase(std::remove_if(cols.begin(), cols.end(),
                                      [&](const QString &c) { return c.section(u' ', 0, 0) == parts[1]; }),
                       cols.end());
        }

        cut << QStringLiteral("PRAGMA user_version = %1").arg(version);
        runOnFile(DBProvider::filePath(), cut);
        QVERIFY(!QTest::currentTestFailed());

        WarningLog log;
        QSqlDatabase db = DBProvider::database();
        QVERIFY(db.isOpen());
        QCOMPARE(log.messages, QStringList());
        QCOMPARE(schemaOf(db), expected);
        QCOMPARE(userVersion(db), 319);
    }

    // A file written by a newer build is not opened and not changed, and the user is told.
    void aFileOfANewerVersionIsLeftUntouched()
    {
        // The file differs from the current schema in both directions, with a column less and a
        // table more. An attempt to bring it into line would show in its bytes.
        makeFile({QStringLiteral("ALTER TABLE user_bill DROP COLUMN bookname"),
                  QStringLiteral("CREATE TABLE later (x)"), QStringLiteral("PRAGMA user_version = 400")});
        QVERIFY(!QTest::currentTestFailed());
        const QByteArray before = bytesOf(DBProvider::filePath());
        QList<DbOpenFailure> told;
        DBProvider::setOpenFailureListener([&told](const DbOpenFailure &f) { told << f; });

        // Two starts, each of which must report the failure once: the list holds one entry after
        // the first and two after the second.
        for (int start = 0; start < 2; ++start) {
            DBProvider::resetForTests(); // the next start refuses it again
            QVERIFY(!DBProvider::database().isOpen());
            QVERIFY(!DBProvider::isOpen());
            QCOMPARE(told.size(), start + 1);
            QCOMPARE(told.last().kind, DbOpenFailure::Kind::NewerVersion);
            QCOMPARE(told.last().storedVersion, 400);
            QCOMPARE(told.last().path, DBProvider::filePath());
            QVERIFY(told.last().message().startsWith(QStringLiteral(
                "这个数据文件由更新版本的 Pennora 写入（数据版本 400，本程序支持到 319），本程序无法打开。")));
            // The failure can also be asked for later, by code that did not hear the listener.
            QCOMPARE(DBProvider::openFailure()->kind, DbOpenFailure::Kind::NewerVersion);
            // The bytes are compared and not just the tables, because even a setting can change
            // the file: switching to WAL mode, for instance, is written into its header.
            QCOMPARE(bytesOf(DBProvider::filePath()), before);
        }
        // The listener refers to the local list. Left in place, it would write to a list that no
        // longer exists when a later test fails to open its file.
        DBProvider::setOpenFailureListener(nullptr);
    }

    void theConnectionIsOpenedOnce()
    {
        QSqlDatabase first = DBProvider::database();
        QSqlQuery q(first);
        // A temporary table lives in its connection only.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE probe (x)")));
        // The probe is found only if this call returns the connection of the first one.
        QSqlQuery again(DBProvider::database());
        QVERIFY(again.exec(QStringLiteral("SELECT count(*) FROM probe")));
    }

    // A file that cannot be opened is never deleted, recreated or changed: the user is told
    // why, the run goes on without storage and does not try again, the next start does.
    void aFileThatCannotBeOpenedIsKeptAndTold_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<DbOpenFailure::Kind>("kind");
        QTest::newRow("foreign file") << "foreign" << DbOpenFailure::Kind::NotADatabase;
        QTest::newRow("truncated file") << "truncated" << DbOpenFailure::Kind::NotADatabase;
        QTest::newRow("truncated inside its header") << "header" << DbOpenFailure::Kind::NotADatabase;
        QTest::newRow("held by another program") << "lock" << DbOpenFailure::Kind::Locked;
        QTest::newRow("read-only folder") << "read-only" << DbOpenFailure::Kind::NoAccess;
    }
    void aFileThatCannotBeOpenedIsKeptAndTold()
    {
        QFETCH(QString, cause);
        QFETCH(DbOpenFailure::Kind, kind);
        const QString path = DBProvider::filePath();
        QSqlDatabase other;
        const QString otherName = QStringLiteral("other program");
        if (cause == "foreign") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Filled with 4096 bytes because an empty file would not do: SQLite takes it for a new
            // database. These bytes lack the text an SQLite file has to begin with.
            file.write(QByteArray(4096, 'x'));
        } else if (cause == "truncated" || cause == "header") {
            makeFile({QStringLiteral("INSERT INTO category (id, name) VALUES (1, 'x')")});
            // 4096 bytes keep the whole header, which then speaks of more pages than the file
            // still has. 50 bytes end inside the header itself, which is 100 bytes long.
            QVERIFY(QFile::resize(path, cause == "truncated" ? 4096 : 50));
        } else if (cause == "lock") {
            makeFile();
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery hold(other);
            // The transaction belongs to the connection and not to the query, so it outlives hold
            // and keeps the lock until the ROLLBACK below.
            QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(hold.exec(QStringLiteral("INSERT INTO category (id, name) VALUES (1, 'x')")));
        } else {
            if (geteuid() == 0)
                QSKIP("permissions do not hold for root");
            // The folder can still be read and entered, but no file can be created in it, neither
            // the database nor a journal beside it. The right to write comes back before the next
            // start.
            QVERIFY(QFile::setPermissions(env->dataDir(), QFile::ReadOwner | QFile::ExeOwner));
        }
        // Read after the cause has been set up: the damaged or locked state is what has to stay
        // unchanged.
        const QByteArray before = bytesOf(path);
        QList<DbOpenFailure> told;
        DBProvider::setOpenFailureListener([&told](const DbOpenFailure &f) { told << f; });

        QVERIFY(!DBProvider::database().isOpen());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().kind, kind);
        QVERIFY2(!told.first().detail.isEmpty(), qPrintable(told.first().message()));
        // The path has to stand on a line of its own within the message, with text before and
        // after it.
        QVERIFY(told.first().message().contains(QStringLiteral("\n文件：") + path + u'\n'));
        QCOMPARE(bytesOf(path), before);

        // The cause goes away; this run still does without storage and touches nothing.
        if (cause == "lock") {
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        } else if (cause == "read-only") {
            QFile::setPermissions(env->dataDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            QVERIFY(QFile::remove(path)); // the user moves the file away
        }
        QVERIFY(!DBProvider::database().isOpen());
        QCOMPARE(told.size(), 1);

        DBProvider::resetForTests(); // the next start
        // A new start with the cause gone must succeed. Where the file was removed, this creates a
        // new one; the released or readable one is opened as usual.
        QVERIFY(DBProvider::database().isOpen());
        QCOMPARE(userVersion(DBProvider::database()), 319);
        QCOMPARE(told.size(), 1);
        DBProvider::setOpenFailureListener(nullptr);
        // The variable still refers to the connection, so it is emptied first; removeDatabase()
        // must not find it in use. For the causes other than the lock the name was never added,
        // and the call does nothing.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(otherName);
    }

    // Another program's lock holds a statement on the window's thread back for a second at most.
    void waitsForALockAreShort()
    {
        QSqlQuery q(DBProvider::database());
        // The timeout is a setting of the connection and is not stored in the file, so it has to
        // be read through the provider's own connection. The last check limits the constant
        // itself: raising it above a second fails here.
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
        QCOMPARE(q.value(0).toInt(), DBProvider::BUSY_TIMEOUT_MS);
        QVERIFY(DBProvider::BUSY_TIMEOUT_MS <= 1000);
    }

    // The window's thread and the background writer take turns at the file: a transaction
    // that reads first and writes later holds the write lock from its start, so another
    // connection's commit in between cannot leave it unable to write; the other connection
    // waits instead (here it does not wait at all, and is told the file is busy).
    void aTransactionThatReadsFirstStillWrites()
    {
        QSqlDatabase db = DBProvider::database();
        QSqlQuery setUp(db);
        QVERIFY(setUp.exec(QStringLiteral("INSERT INTO user_bill (id, time, money) VALUES (1, 10, 1)")));
        const QString otherName = QStringLiteral("other_writer");
        {
            // The block ends the life of this variable, while the connection stays open under its
            // name and is fetched by that name inside the transaction. No handle is then left when
            // the guard below removes it.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
            other.setDatabaseName(DBProvider::filePath());
            // Both connections are used on this one thread. A wait for the lock could not end
            // early, since the transaction that holds it goes on only after the attempt has
            // returned.
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(other.open());
        }
        // A guard, so that the connection is also removed when one of the checks below leaves the
        // test early.
        const auto removeOther = qScopeGuard([&] { QSqlDatabase::removeDatabase(otherName); });
        bool otherWrote = true;
        DbError error;
        const bool ok = TableAccess::runInTransaction(
            [&] {
                QSqlQuery read(DBProvider::database());
                if (!read.exec(QStringLiteral("SELECT COUNT(*) FROM user_bill")) || !read.next())
                    return false;
                const qint64 count = read.value(0).toLongLong();
                // Ends the SELECT, so that what keeps the other connection out from here on is the
                // transaction's own lock and not an open read.
                read.finish();
                {
                    QSqlQuery other(QSqlDatabase::database(otherName));
                    // This must fail, because the transaction already holds the write lock
                    // although it has only read so far.
                    otherWrote =
                        other.exec(QStringLiteral("INSERT INTO user_bill (id, time, money) VALUES (3, 30, 1)"));
                }
                QSqlQuery write(DBProvider::database());
                write.prepare(QStringLiteral("INSERT INTO user_bill (id, time, money) VALUES (2, ?, 1)"));
                // The count read at the start is stored as the time: just bill 1 exists, so bill 2
                // gets time 1 and reads "2:1" at the end. A bill 3 in that list would mean that
                // the other connection got in between.
                write.addBindValue(count);
                return write.exec();
            },
            &error);
        QVERIFY2(ok, qPrintable(error.message()));
        QVERIFY(!otherWrote);
        QSqlQuery after(db);
        QVERIFY(after.exec(QStringLiteral("SELECT id, time FROM user_bill ORDER BY id")));
        QStringList rows;
        while (after.next())
            rows << QStringLiteral("%1:%2").arg(after.value(0).toLongLong()).arg(after.value(1).toLongLong());
        QCOMPARE(rows, QStringList({QStringLiteral("1:10"), QStringLiteral("2:1")}));
    }

    // The background writer writes on a thread and connection of its own, in transactions
    // of its own; resetForTests (as reopen) tells long work to end and waits for it.
    void theBackgroundWriterWritesBesideTheWindow()
    {
        (void)DBProvider::database();
        QThread *window = QThread::currentThread();
        std::atomic<bool> otherThread = false;
        DbError error;
        // The work runs on another thread and refers to locals of this function. They may be read
        // only after waitForBackgroundWrites() has returned, and must not go out of scope before
        // that.
        QVERIFY(DBProvider::startBackgroundWrite([&] {
            otherThread = QThread::currentThread() != window && DBProvider::isBackgroundWriterThread();
            TableAccess::runInTransaction(
                [] {
                    // The connection is asked for here and not captured from outside, because a Qt
                    // connection belongs to the thread that opened it. On the writer's thread
                    // database() gives the writer's own.
                    QSqlQuery q(DBProvider::database());
                    return q.exec(QStringLiteral("INSERT INTO user_bill (id, time, money) VALUES (7, 70, 1)"));
                },
                &error);
        }));
        DBProvider::waitForBackgroundWrites();
        QVERIFY2(!error, qPrintable(error.message()));
        QVERIFY(otherThread);
        QVERIFY(!DBProvider::isBackgroundWriterThread());
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE id=7")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // Ends the read before the reset further down closes the connection it came from.
        q.finish();

        QSemaphore started;
        std::atomic<bool> toldToEnd = false;
        // A writer that runs until it is told to end.
        const auto untilToldToEnd = [&] {
            // Tells the test that the work is running. Without this signal the reset could come
            // before the writer has begun, and the test would show nothing about ending it.
            started.release();
            // Nothing interrupts the work from outside: a long writer has to ask this itself,
            // again and again. One that did not would keep the reset waiting for good.
            while (!DBProvider::backgroundWriteStopped())
                QThread::msleep(1);
            toldToEnd = true;
        };
        QVERIFY(DBProvider::startBackgroundWrite(untilToldToEnd));
        // Ten seconds at most, so that a writer that never starts fails the test instead of
        // hanging it.
        QVERIFY(started.tryAcquire(1, 10000));
        DBProvider::resetForTests();
        // Read directly after the reset, with no wait between them: it can be relied on to be true
        // only because the reset itself waits for the writer.
        QVERIFY(toldToEnd);
        // The request to stop must be withdrawn once the writer has ended, or the next writer
        // would end as soon as it asked.
        QVERIFY(!DBProvider::backgroundWriteStopped());

        // The application ending tells it too (it waits for the writer as it goes).
        (void)DBProvider::database();
        // Set back because the same function is used for the second round; the old value would
        // make the last check pass by itself.
        toldToEnd = false;
        QVERIFY(DBProvider::startBackgroundWrite(untilToldToEnd));
        QVERIFY(started.tryAcquire(1, 10000));
        // The timer delivers quit() from inside the event loop. Called directly before exec(), it
        // would have no effect, and the loop would go on running.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // Waits here, so that the flag is read after the writer has seen the request and returned.
        DBProvider::waitForBackgroundWrites();
        QVERIFY(toldToEnd);
        DBProvider::resetForTests();
        QVERIFY(!DBProvider::backgroundWriteStopped());
    }

    // A statement of an upgrade that fails rolls the whole upgrade back: the file keeps its
    // version and its tables, and the next start tries again.
    void aFailingUpgradeKeepsTheOldVersion()
    {
        // Version 46 without the book table that step 12 adds a column to; step 11 (creating
        // the budget table) runs before it.
        makeFile({QStringLiteral("DROP TABLE user_book2"), QStringLiteral("DROP TABLE user_budget"),
                  QStringLiteral("PRAGMA user_version = 46")});
        QVERIFY(!QTest::currentTestFailed());
        QList<DbOpenFailure> told;
        DBProvider::setOpenFailureListener([&told](const DbOpenFailure &f) { told << f; });

        QVERIFY(!DBProvider::database().isOpen());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().kind, DbOpenFailure::Kind::UpgradeFailed);
        // The detail has to carry SQLite's own words, which say what the step stumbled over, and
        // not just that the upgrade failed.
        QVERIFY2(told.first().detail.contains(QStringLiteral("no such table")), qPrintable(told.first().detail));
        DBProvider::resetForTests();
        // Looked at through a connection outside DBProvider, since database() would start the
        // upgrade again.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        file.setDatabaseName(DBProvider::filePath());
        QVERIFY(file.open());
        QCOMPARE(userVersion(file), 46);
        // Step 11 had already created this table when step 12 failed. Its absence shows that the
        // rollback reaches back over steps that had succeeded, not just the failing one.
        QVERIFY(!userTables(file).contains(QStringLiteral("user_budget")));
        file.close();
        file = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("look"));

        // With the book table back, step 12 finds what it needs. The version is still 46, so the
        // next opening runs the steps again from there, and the budget table appears this time.
        runOnFile(DBProvider::filePath(), {DBProvider::_createBookSql()});
        QVERIFY(DBProvider::database().isOpen());
        QCOMPARE(userVersion(DBProvider::database()), 319);
        QVERIFY(userTables(DBProvider::database()).contains(QStringLiteral("user_budget")));
        QCOMPARE(told.size(), 1);
        DBProvider::setOpenFailureListener(nullptr);
    }

    void appendColumnStatement_data()
    {
        QTest::addColumn<QVariant>("def");
        QTest::addColumn<QString>("expected");
        // An empty QVariant is written out as DEFAULT NULL and not left away. The statement then
        // has the same form for both kinds of default.
        QTest::newRow("null default") << QVariant() << "ALTER TABLE user_bill ADD COLUMN x TEXT DEFAULT NULL;";
        QTest::newRow("integer default") << QVariant(-1) << "ALTER TABLE user_bill ADD COLUMN x TEXT DEFAULT -1;";
    }
    void appendColumnStatement()
    {
        QFETCH(QVariant, def);
        QFETCH(QString, expected);
        QCOMPARE(DBProvider::_buildAppendColumn(QStringLiteral("user_bill"), QStringLiteral("x"),
                                                QStringLiteral("TEXT"), def),
                 expected);
    }

    // The listings of bills must not scan the whole table.
    // A file from an earlier build loses the full indexes of source, target, pack and status,
    // which the partial ones replace, and the indexes of source and target without the time.
    void fullIndexesOfRareColumnsGiveWayToPartialOnes()
    {
        DBProvider::database();
        DBProvider::resetForTests();
        // The old indexes are put on a file of the current version, and the version is left alone.
        // They must therefore go at the opening itself, where no upgrade step runs.
        runOnFile(DBProvider::filePath(),
                  {QStringLiteral("CREATE INDEX idx_user_bill_from ON user_bill (fromid)"),
                   QStringLiteral("CREATE INDEX idx_user_bill_pack ON user_bill (packid)"),
                   QStringLiteral("CREATE INDEX idx_user_bill_user_status ON user_bill (userid, status)"),
                   QStringLiteral("CREATE INDEX idx_user_bill_target_set ON user_bill (targetid) WHERE targetid > 0")});
        QSqlQuery q(DBProvider::database());
        // The patterns match the old names as well as the new ones, so an old index that stayed
        // would show up as an extra name. Sorting by name makes the list comparable.
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='user_bill' "
                                      "AND (name LIKE 'idx_user_bill_from%' OR name LIKE 'idx_user_bill_target%' "
                                      "OR name LIKE 'idx_user_bill_pack%' OR name LIKE 'idx_user_bill_user%' "
                                      "OR name LIKE 'idx_user_bill_pending%') ORDER BY name")));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        QCOMPARE(names,
                 QStringList({QStringLiteral("idx_user_bill_from_time"), QStringLiteral("idx_user_bill_pack_set"),
                              QStringLiteral("idx_user_bill_pending_id"), QStringLiteral("idx_user_bill_target_time")}));
    }

    void billListingsUseAnIndex_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("index"); // the index the plan must use; empty: any
        // Whether the rows must come in the index's order, without sorting them again (a
        // backlog of pending bills is read page by page, an account's bills too).
        QTest::addColumn<bool>("inOrder");
        QTest::newRow("month of a book") << "bookid=? AND time>=? AND time<=? AND status!=? ORDER BY time DESC"
                                         << "" << false;
        QTest::newRow("month of the default book")
            << "userid=? AND bookid=? AND time>=? AND time<=? AND status!=? ORDER BY time DESC"
            << "" << false;
        QTest::newRow("category") << "bookid=? AND cateid=? AND time>=? AND time<=? AND status!=? ORDER BY time DESC"
                                  << "" << false;
        QTest::newRow("pending") << "(userid=? OR userid='') AND status!=1 ORDER BY time DESC"
                                 << "" << false;
        // A page asks for ids below the last one of the page before. With the rows already in id
        // order, reading can stop after 500 of them, however many are pending.
        QTest::newRow("a page of the pending")
            << "userid=? AND status!=1 AND id<? ORDER BY id DESC LIMIT 500"
            << "idx_user_bill_pending_id" << true;
        // SQLite can search the sides of an OR through different indexes, but only if each side
        // has one it can use.
        QTest::newRow("transfers of an account")
            << "userid=? AND (assetid=? OR (fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?)) AND status!=?"
            << "" << false;
        // packid>0 looks needless beside packid=?, but it has to stay. SQLite uses a partial index
        // only where the query's own terms imply the index's condition, and a comparison with a
        // bound value does not.
        QTest::newRow("pack") << "userid=? AND packid>0 AND packid=? AND status!=? ORDER BY time DESC"
                              << "idx_user_bill_pack_set" << false;
        // A page of an account's bills walks each column's index newest first and stops after
        // the page.
        const QString page = QStringLiteral(" AND status!=? AND time<=? AND (time<? OR id<?) ORDER BY time DESC, id DESC "
                                            "LIMIT 300");
        // Time and id together mark where the last page ended. After a page ending at time 100
        // with id 7, a bill of time 100 and id 5 still comes, one with id 9 does not, and one of
        // time 99 comes whatever its id. The plain time<=? is there for the index, which can start
        // reading at that point.
        QTest::newRow("account page, as account")
            << "userid=? AND assetid=?" + page << "idx_user_bill_asset_time" << true;
        QTest::newRow("account page, as source")
            << "userid=? AND fromid>0 AND fromid=?" + page << "idx_user_bill_from_time" << true;
        QTest::newRow("account page, as target")
            << "userid=? AND targetid>0 AND targetid=?" + page << "idx_user_bill_target_time" << true;
    }
    void billListingsUseAnIndex()
    {
        QFETCH(QString, where);
        QSqlQuery q(DBProvider::database());
        // EXPLAIN QUERY PLAN describes how the rows would be fetched without fetching them, so the
        // empty table of a new file is enough.
        QVERIFY(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM user_bill WHERE ") + where));
        // One value for each question mark. The 1 has no meaning of its own; it just fills the
        // place.
        for (qsizetype i = 0, n = where.count(u'?'); i < n; ++i)
            q.addBindValue(1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList plan;
        // Column 3 holds the text of the step; the ones before it are numbers that link the steps.
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY(!plan.isEmpty());
        // SEARCH means a lookup of some rows, SCAN a pass over all of them. A pass over a whole
        // index also begins with "SCAN user_bill" and is refused too.
        for (const QString &step : plan)
            QVERIFY2(!step.startsWith(QLatin1String("SCAN user_bill")), qPrintable(plan.join(u'\n')));
        // A task's or plan's bills, also among a million others of the user, come by their pack.
        QFETCH(QString, index);
        if (!index.isEmpty())
            QVERIFY2(plan.join(u'\n').contains(QStringLiteral("USING INDEX ") + index), qPrintable(plan.join(u'\n')));
        // SQLite reports a temporary B-tree when it has to collect the rows and sort them. The
        // LIMIT could then no longer end the reading early, and each page would cost as much as
        // the whole list.
        QFETCH(bool, inOrder);
        if (inOrder)
            QVERIFY2(!plan.join(u'\n').contains(QLatin1String("TEMP B-TREE")), qPrintable(plan.join(u'\n')));
    }

    // The sums of the statistics and the budgets (the statement of BillDao::sumGroups) read a
    // book's period from the index that holds every column they use, never the bills' rows:
    // for the default book, a shared book, chosen members and without a login.
    void statisticsSumsReadOnlyTheirIndex_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("default book") << "userid=? AND bookid=?";
        QTest::newRow("shared book") << "bookid=?";
        QTest::newRow("chosen members") << "bookid=? AND userid IN (?,?)";
        QTest::newRow("logged out") << "(userid IS NULL OR userid='') AND bookid=?";
    }
    void statisticsSumsReadOnlyTheirIndex()
    {
        QFETCH(QString, owner);
        // Bills that can be summed together get the group value 0 in "whole"; others get their own
        // id and so form a group of one. Two plain bills alike in type, category, user and sign
        // give one row with a count of 2, while a bill with text in extra gives a row of its own.
        const QString sql = QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT CASE WHEN (extra IS NULL OR extra='null') AND typeof(money) IN "
            "('integer','real') AND typeof(type) IN ('integer','null') THEN 0 ELSE id END AS whole, type, cateid, "
            "userid, username, money>0 AS positive, SUM(money), COUNT(*), MAX(time), MIN(time), money, extra FROM user_bill "
            "WHERE ") +
                            owner +
                            QStringLiteral(" AND time>=? AND time<? AND status!=? GROUP BY whole, type, cateid, "
                                           "userid, username, positive");
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.prepare(sql));
        // The number of places depends on the owner's condition, from four for a shared book to
        // six for chosen members, so it is counted from the text.
        for (qsizetype i = 0, n = sql.count(u'?'); i < n; ++i)
            q.addBindValue(1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        // COVERING means that the bills' rows are not read at all. The text in brackets also fixes
        // how the index is entered: the book by equality, then the period as a range. SQLite
        // writes time>? for >= as well.
        QVERIFY2(plan.join(u'\n').contains(QLatin1String("USING COVERING INDEX idx_user_bill_stat (bookid=? AND time>? "
                                                             "AND time<?)")),
                 qPrintable(plan.join(u'\n')));
    }

    // A file of an earlier build, without the index of the sums, gains it at its next opening
    // and keeps its bills and version.
    void aFileOfAnEarlierBuildGainsTheIndexOfTheSums()
    {
        QSqlQuery write(DBProvider::database());
        QVERIFY(write.exec(QStringLiteral("INSERT INTO user_bill (id, userid, type, money, status, cateid, time, bookid) "
                                          "VALUES (7, 'u1', 0, 12.5, 1, 3, 1700000000, -1)")));
        // The statement is finished before the reset closes its connection.
        write.finish();
        DBProvider::resetForTests();
        // The file keeps its version 319, so no upgrade step can bring the index back; it has to
        // be made at the opening itself.
        runOnFile(DBProvider::filePath(), {QStringLiteral("DROP INDEX idx_user_bill_stat")});
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND name='idx_user_bill_stat'")));
        QVERIFY(q.next());
        // The order of the columns matters. The book comes first because it is compared by
        // equality, the time next because it is a range, and the rest are there so that the sums
        // find their values in the index. The id needs no mention, since as the rowid it is part
        // of each index entry.
        QCOMPARE(q.value(0).toString(),
                 QStringLiteral("CREATE INDEX idx_user_bill_stat ON user_bill (bookid, time, status, userid, type, "
                                "cateid, username, money, extra)"));
        // INDEXED BY makes the statement fail if this index cannot be used, so the sum is sure to
        // come from it. The bill was stored before the index was made again, and must be in it.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(money) FROM user_bill INDEXED BY idx_user_bill_stat "
                                      "WHERE bookid=-1 AND time>=0")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toDouble(), 12.5);
        QCOMPARE(userVersion(DBProvider::database()), 319);
    }

    // The reimbursement tabs read a book's type-5 bills through the index that holds only them.
    void reimbursementBillsUseTheirIndex()
    {
        QSqlQuery q(DBProvider::database());
        // The type is written as a plain 5 and not bound: the index holds just that type, and
        // SQLite has to see the value in the text to know that the index is enough for the query.
        QVERIFY(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM user_bill WHERE (userid=? OR userid='') "
                                         "AND bookid=? AND type=5 AND status=? ORDER BY time DESC")));
        // Three places: the user, the book and the status.
        for (int i = 0; i < 3; ++i)
            q.addBindValue(1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(plan.join(u'\n').contains(QLatin1String("idx_user_bill_baoxiao")), qPrintable(plan.join(u'\n')));
    }
};

// Makes a main() with a QCoreApplication and without a GUI. The test of the background writer
// needs that application, since it runs and quits its event loop.
QTEST_GUILESS_MAIN(TstDbProvider)
#include "tst_db_provider.moc"
