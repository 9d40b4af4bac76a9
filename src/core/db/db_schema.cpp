// The tables of the database file, the creation step and the upgrade steps.

#include "core/db/db_provider.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

QString createTable(const char *table, std::initializer_list<const char *> columns)
{
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(table) + QStringLiteral(" (");
    bool first = true;
    for (const char *column : columns) {
        if (!first)
            sql += QStringLiteral(", ");
        sql += QLatin1String(column);
        first = false;
    }
    sql += u')';
    return sql;
}

// The three small catalogue tables have fixed statements.
QString createAssetTypeSql()
{
    return createTable("asset_type", {"name TEXT", "type TEXT"});
}

QString createBankSql()
{
    return createTable("bank",
                       {"name TEXT", "icon TEXT", "c TEXT", "name2 TEXT DEFAULT NULL", "name3 TEXT DEFAULT NULL"});
}

QString createKeyValueSql()
{
    return createTable("key_value", {"key TEXT", "value TEXT"});
}

// One statement of the creation or of an upgrade step: a create statement, or the addition
// of a column, which is left out when the table already has that column (a table that an
// earlier step created already has every column of its current definition).
struct SchemaChange
{
    SchemaChange(QString sql) : sql(std::move(sql)) {}
    SchemaChange(const char *table, const char *column, const char *type, const QVariant &def)
        : sql(DBProvider::_buildAppendColumn(QLatin1String(table), QLatin1String(column), QLatin1String(type), def)),
          table(QLatin1String(table)), column(QLatin1String(column))
    {}

    QString sql;
    QString table;  // with column: the table that gains it
    QString column; // empty for a create statement
};

SchemaChange addColumn(const char *table, const char *column, const char *type, const QVariant &def)
{
    return SchemaChange(table, column, type, def);
}

const QVariant kNull;

// The remark index of the search: the remarks of three characters or more, cut into runs of
// three characters (letters of either case alike), one row per bill keyed by its id. The
// search only narrows the bills with it and then compares their remarks as before, so it
// finds exactly what reading every remark finds. The triggers keep it in the same
// transactions as the bills: an insert (a REPLACE too, whose replaced row fires no trigger)
// and a change of a remark or an id replace the bill's row, a deletion removes it. The last
// two statements fill it from the stored bills.
std::vector<SchemaChange> remarkIndexChanges()
{
    return {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS bill_remark_fts USING fts5(remark, tokenize='trigram', "
                       "detail=none)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_fts_insert AFTER INSERT ON user_bill BEGIN "
                       "DELETE FROM bill_remark_fts WHERE rowid=new.id; "
                       "INSERT INTO bill_remark_fts (rowid, remark) SELECT new.id, new.remark "
                       "WHERE length(new.remark) >= 3; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_fts_update AFTER UPDATE OF id, remark ON user_bill "
                       "WHEN old.id IS NOT new.id OR old.remark IS NOT new.remark BEGIN "
                       "DELETE FROM bill_remark_fts WHERE rowid IN (old.id, new.id); "
                       "INSERT INTO bill_remark_fts (rowid, remark) SELECT new.id, new.remark "
                       "WHERE length(new.remark) >= 3; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_fts_delete AFTER DELETE ON user_bill BEGIN "
                       "DELETE FROM bill_remark_fts WHERE rowid=old.id; END"),
        QStringLiteral("DELETE FROM bill_remark_fts"),
        QStringLiteral("INSERT INTO bill_remark_fts (rowid, remark) SELECT id, remark FROM user_bill "
                       "WHERE length(remark) >= 3"),
    };
}

// The remark index keeps step with the bills later, in bulk: the index has to write out what
// it holds whenever a row reaches it out of id order, which the bills' random ids do at every
// row, and made every save and deletion of bills three times as slow. The triggers now only
// note the ids of the bills whose remarks were written, changed or deleted (in the same
// transactions as the bills); `BillDao::foldRemarkIndex` brings their rows into the index in id
// order in one run, and the search looks at the noted bills besides those the index names. (A
// trigger's own OR IGNORE gives way to the policy of the statement that fires it, an upsert's
// among them: an id already noted is passed over by the condition instead.)
std::vector<SchemaChange> remarkIndexPendingChanges()
{
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS bill_remark_fts_insert"),
        QStringLiteral("DROP TRIGGER IF EXISTS bill_remark_fts_update"),
        QStringLiteral("DROP TRIGGER IF EXISTS bill_remark_fts_delete"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS bill_remark_pending (id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_pending_insert AFTER INSERT ON user_bill BEGIN "
                       "INSERT INTO bill_remark_pending (id) SELECT new.id WHERE NOT EXISTS "
                       "(SELECT 1 FROM bill_remark_pending WHERE id=new.id); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_pending_update AFTER UPDATE OF id, remark ON "
                       "user_bill WHEN old.id IS NOT new.id OR old.remark IS NOT new.remark BEGIN "
                       "INSERT INTO bill_remark_pending (id) SELECT old.id WHERE NOT EXISTS "
                       "(SELECT 1 FROM bill_remark_pending WHERE id=old.id); "
                       "INSERT INTO bill_remark_pending (id) SELECT new.id WHERE NOT EXISTS "
                       "(SELECT 1 FROM bill_remark_pending WHERE id=new.id); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS bill_remark_pending_delete AFTER DELETE ON user_bill BEGIN "
                       "INSERT INTO bill_remark_pending (id) SELECT old.id WHERE NOT EXISTS "
                       "(SELECT 1 FROM bill_remark_pending WHERE id=old.id); END"),
    };
}

// One upgrade step: it runs for a stored version below `below`.
struct UpgradeStep
{
    int below;
    std::vector<SchemaChange> changes;
};

const std::vector<UpgradeStep> &upgradeSteps()
{
    static const std::vector<UpgradeStep> steps = {
        {13, {createAssetTypeSql(), DBProvider::_createAssetSQL(), createBankSql()}},
        {18, {addColumn("user_bill", "fromact", "TEXT", kNull), addColumn("user_bill", "targetact", "TEXT", kNull)}},
        {23, {addColumn("user_asset", "loan", "TEXT", kNull)}},
        {24, {DBProvider::_createCardSql()}},
        {26, {addColumn("category", "parentid", "INTEGER", -1), addColumn("category", "level", "INTEGER", 1)}},
        {38,
         {addColumn("category", "editable", "INTEGER", 1), addColumn("user_bill", "packid", "INTEGER", -1),
          addColumn("user_asset", "sort", "INTEGER", 0)}},
        {39, {addColumn("user_asset", "lastpaytime", "INTEGER", -1)}},
        {44, {DBProvider::_createBookTypeSql()}},
        {45, {createKeyValueSql()}},
        {46,
         {DBProvider::_createBookSql(), addColumn("user_bill", "bookid", "INTEGER", -1),
          addColumn("category", "bookid", "INTEGER", -1)}},
        {47, {DBProvider::_createBudgetSql()}},
        {48, {addColumn("user_book2", "memberid", "TEXT", kNull)}},
        {49, {addColumn("user_bill", "images", "TEXT", kNull)}},
        {50, {DBProvider::_createInstallmentSql()}},
        {51, {addColumn("user_bill", "platform", "INTEGER", 0)}},
        {54, {DBProvider::_createRepeatTaskSql()}},
        {55, {addColumn("user_bill", "username", "TEXT", kNull)}},
        {304, {addColumn("user_card", "sort", "INTEGER", 0)}},
        {305, {addColumn("user_book2", "config", "TEXT", kNull)}},
        {306, {DBProvider::_createBookMemberSql()}},
        {307, {addColumn("user_budget", "sort", "INTEGER", 0)}},
        {312, {addColumn("user_asset", "currency", "TEXT", kNull), DBProvider::_createCurrencySql()}},
        {313, {addColumn("bank", "name2", "TEXT", kNull), addColumn("bank", "name3", "TEXT", kNull)}},
        {315, {addColumn("user_bill", "bookname", "TEXT", kNull)}},
        {316, remarkIndexChanges()},
        {317, remarkIndexPendingChanges()},
        {318, {DBProvider::_createReplacedBillSql()}},
        {319, {addColumn("user_bill", "deletetime", "INTEGER", kNull)}},
    };
    return steps;
}

// Settings of the connection: write-ahead logging (a commit writes each changed page once and
// readers do not wait for a writer; with synchronous=NORMAL a power loss may lose the last
// commits, never the file), up to 32 MiB of pages in memory (a bulk save of thousands of bills
// keeps its changed pages until the commit), and temporary tables and the undo records of a
// statement in memory. The program works without any of them, more slowly: harmless to skip.
const char *const kConnectionSettings[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "PRAGMA cache_size=-32768",
    "PRAGMA temp_store=MEMORY",
};

// Indexes for the listings of the table access. Bills are read by book and time (month
// lists, clearing a period, the search), by book and id (the search over all dates, which
// looks up the bills that the remark index names), by category and time, by user and id among
// those waiting for upload (the pending list and its pages, newest first), by account and time
// (as account, source or target of a transfer: an account's page of bills walks each newest
// first), by import pack, and the reimbursement bills of a book by time. Most bills are in step with the
// server, have no source or target account and no pack, and are no reimbursement: those
// indexes hold only the rows that the listings ask for (not synced, a positive id, type 5),
// which keeps saving bills cheap. The old full indexes give way to them. The sums of the
// statistics and the budgets (BillDao::sumGroups) read a book's period from one index that
// holds every column they group, sum or test, so they never visit the bills' rows (whose
// remarks, images and account texts make them many times larger). The extra is a column of
// it whole: SQLite reads an indexed expression from an index only to find rows, never in
// place of the row. The book-and-time index holds, after the time and the id (so that it
// keeps their order: bills of one second by id), every column the search tests: its walk
// through a period compares the remarks, states, users, types, categories and amounts in the
// index and visits the rows of the matching bills only. A keyword of one or two characters,
// too short for the remark index, thus reads no bill it does not find, and a longer one checks
// the bills the remark index names without visiting them. A file of an earlier build gains
// them at its next opening (no version step: older builds keep opening the file). They change
// no table and no result, only the speed of the listings: harmless to skip.
const char *const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_user_bill_book_time_search ON user_bill (bookid, time, id, status, userid, type, "
    "cateid, money, remark)",
    "DROP INDEX IF EXISTS idx_user_bill_book_time",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_book_id ON user_bill (bookid, id)",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_cate_time ON user_bill (cateid, time)",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_stat ON user_bill (bookid, time, status, userid, type, cateid, username, "
    "money, extra)",
    "DROP INDEX IF EXISTS idx_user_bill_user_status",
    "DROP INDEX IF EXISTS idx_user_bill_pending",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_pending_id ON user_bill (userid, id) WHERE status != 1",
    "DROP INDEX IF EXISTS idx_user_bill_asset",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_asset_time ON user_bill (assetid, time)",
    "DROP INDEX IF EXISTS idx_user_bill_from",
    "DROP INDEX IF EXISTS idx_user_bill_target",
    "DROP INDEX IF EXISTS idx_user_bill_pack",
    "DROP INDEX IF EXISTS idx_user_bill_from_set",
    "DROP INDEX IF EXISTS idx_user_bill_target_set",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_from_time ON user_bill (fromid, time) WHERE fromid > 0",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_target_time ON user_bill (targetid, time) WHERE targetid > 0",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_pack_set ON user_bill (packid) WHERE packid > 0",
    "CREATE INDEX IF NOT EXISTS idx_user_bill_baoxiao ON user_bill (bookid, time) WHERE type = 5",
    "CREATE INDEX IF NOT EXISTS idx_category_book_type ON category (bookid, type)",
    "CREATE INDEX IF NOT EXISTS idx_category_parent ON category (parentid)",
    "CREATE INDEX IF NOT EXISTS idx_user_budget_period ON user_budget (bookid, type, typeinfo)",
    "CREATE INDEX IF NOT EXISTS idx_book_member_book ON book_member (bookid)",
    "CREATE INDEX IF NOT EXISTS idx_user_installment_asset ON user_installment (assetid)",
};

} // namespace

QString DBProvider::_buildAppendColumn(const QString &table, const QString &column, const QString &type,
                                       const QVariant &defaultValue)
{
    const QString def = defaultValue.isNull() ? QStringLiteral("NULL") : defaultValue.toString();
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + u' ' + type +
           QStringLiteral(" DEFAULT ") + def + u';';
}

QString DBProvider::_createBillSql()
{
    return createTable("user_bill", {"id INTEGER PRIMARY KEY", "userid TEXT", "type INTEGER DEFAULT 0", "remark TEXT",
                                     "money NUMBER NOT NULL", "status INTEGER", "cateid INTEGER", "time INTEGER",
                                     "createtime INTEGER", "updatetime INTEGER", "assetid INTEGER", "fromid INTEGER",
                                     "targetid INTEGER", "descinfo TEXT", "extra TEXT", "fromact TEXT",
                                     "targetact TEXT", "packid INTEGER DEFAULT -1", "bookid INTEGER DEFAULT -1",
                                     "images TEXT", "platform INTEGER DEFAULT 0", "username TEXT", "bookname TEXT",
                                     // When the user deleted the bill here (a row of status 0),
                                     // seconds: its upload says so. Not part of the bill.
                                     "deletetime INTEGER"});
}

QString DBProvider::_createCategorySql()
{
    return createTable("category",
                       {"id INTEGER PRIMARY KEY", "name TEXT", "type INTEGER DEFAULT 0", "sort INTEGER DEFAULT 0",
                        "icon TEXT", "userid TEXT", "parentid INTEGER DEFAULT -1", "level INTEGER DEFAULT 1",
                        "editable INTEGER DEFAULT 1", "bookid INTEGER DEFAULT -1"});
}

QString DBProvider::_createCategoryIconSql()
{
    return createTable("category_icon",
                       {"id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", "groupname TEXT", "name TEXT", "icon TEXT"});
}

QString DBProvider::_createAssetSQL()
{
    return createTable("user_asset",
                       {"id INTEGER NOT NULL PRIMARY KEY", "userid TEXT NOT NULL", "name TEXT NOT NULL",
                        "icon TEXT NOT NULL", "color TEXT", "money NUMBER NOT NULL", "incount INTEGER DEFAULT 1",
                        "type INTEGER NOT NULL", "stype INTEGER NOT NULL", "credit TEXT", "createtime INTEGER",
                        "status INTEGER DEFAULT 0", "extra TEXT DEFAULT NULL", "loan TEXT DEFAULT NULL",
                        "sort INTEGER DEFAULT 0", "lastpaytime INTEGER DEFAULT -1", "currency TEXT DEFAULT NULL"});
}

QString DBProvider::_createCardSql()
{
    return createTable("user_card",
                       {"id INTEGER PRIMARY KEY", "userid TEXT", "type INTEGER DEFAULT 0", "cardno TEXT", "bank TEXT",
                        "owner TEXT", "remark TEXT", "createtime INTEGER", "sort INTEGER DEFAULT 0"});
}

QString DBProvider::_createBookSql()
{
    return createTable("user_book2",
                       {"bookid INTEGER PRIMARY KEY", "userid TEXT", "name TEXT", "cover TEXT",
                        "createtime INTEGER DEFAULT 0", "status INTEGER DEFAULT 0", "sort INTEGER DEFAULT 0",
                        "type INTEGER DEFAULT 0", "visible INTEGER DEFAULT 1", "membercount INTEGER DEFAULT 1",
                        "typename TEXT", "memberid TEXT", "config TEXT"});
}

QString DBProvider::_createBookTypeSql()
{
    return createTable("book_type", {"type INTEGER PRIMARY KEY", "name TEXT", "desc TEXT"});
}

QString DBProvider::_createBudgetSql()
{
    return createTable("user_budget",
                       {"budgetid INTEGER PRIMARY KEY", "userid TEXT NOT NULL", "bookid INTEGER NOT NULL",
                        "type INTEGER NOT NULL", "typeinfo TEXT NOT NULL", "flag INTEGER NOT NULL", "cateid INTEGER",
                        "money NUMBER NOT NULL", "createtime INTEGER DEFAULT 0", "sort INTEGER DEFAULT 0"});
}

QString DBProvider::_createInstallmentSql()
{
    return createTable("user_installment",
                       {"id INTEGER PRIMARY KEY", "name TEXT", "userid TEXT", "assetid INTEGER", "type INTEGER",
                        "starttime INTEGER", "updatetime INTEGER", "createtime INTEGER", "totalcount INTEGER",
                        "count INTEGER", "totalmoney NUMBER NOT NULL", "totalfee NUMBER NOT NULL",
                        "money NUMBER NOT NULL", "fee NUMBER NOT NULL", "status INTEGER", "packid INTEGER",
                        "incount INTEGER", "data TEXT NOT NULL"});
}

QString DBProvider::_createRepeatTaskSql()
{
    return createTable("user_repeattask",
                       {"id INTEGER PRIMARY KEY", "userid TEXT", "updatetime INTEGER", "createtime INTEGER",
                        "type INTEGER", "count INTEGER", "status INTEGER", "packid INTEGER", "data TEXT NOT NULL"});
}

QString DBProvider::_createBookMemberSql()
{
    return createTable("book_member",
                       {"pkey TEXT PRIMARY KEY", "id TEXT", "name TEXT", "avatar TEXT", "bookid INTEGER"});
}

QString DBProvider::_createCurrencySql()
{
    return createTable("currency3", {"symbol TEXT NOT NULL PRIMARY KEY", "name TEXT", "sign TEXT",
                                     "iscommon INTEGER NOT NULL DEFAULT 0", "type INTEGER NOT NULL",
                                     "baseprice REAL NOT NULL", "pricetime INTEGER NOT NULL", "logo TEXT"});
}

// Versions of this device's bill changes that a sync replaced by another device's: one row per
// bill, the bill as JSON text; never uploaded.
QString DBProvider::_createReplacedBillSql()
{
    return createTable("replaced_bill",
                       {"billid INTEGER PRIMARY KEY", "userid TEXT", "bookid INTEGER DEFAULT -1",
                        "reason INTEGER NOT NULL", "replacedat INTEGER NOT NULL", "data TEXT NOT NULL"});
}

namespace {
// Whether the table has the column (false also when there is no such table).
bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column, QSqlError *error)
{
    QSqlQuery query(db);
    // The table name comes from the code's own steps.
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + u')')) {
        *error = query.lastError();
        return false;
    }
    while (query.next()) {
        if (query.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Logs and executes the changes in order; false with the error of the first one that fails.
bool applyChanges(QSqlDatabase &db, const std::vector<SchemaChange> &changes, QSqlError *error)
{
    for (const SchemaChange &change : changes) {
        if (!change.column.isEmpty()) {
            QSqlError lookup;
            if (hasColumn(db, change.table, change.column, &lookup)) {
                qDebug().noquote() << QStringLiteral("=======SQL 已有列========== ") + change.table + u'.' +
                                          change.column;
                continue;
            }
            if (lookup.isValid()) {
                *error = lookup;
                return false;
            }
        }
        qDebug().noquote() << QStringLiteral("=======SQL========== ") + change.sql;
        QSqlQuery query(db);
        if (!query.exec(change.sql)) {
            *error = query.lastError();
            qWarning().noquote() << QStringLiteral("=======SQL ERROR========== ") + error->text() +
                                        QStringLiteral(" [") + change.sql + u']';
            return false;
        }
    }
    return true;
}
} // namespace

bool DBProvider::_onCreate(QSqlDatabase &db, int version, QSqlError *error)
{
    qDebug().noquote() << QStringLiteral("创建数据库 version=%1").arg(version);
    std::vector<SchemaChange> statements = {
        _createBillSql(),       _createCategorySql(),   _createCategoryIconSql(), createAssetTypeSql(),
        _createAssetSQL(),      createBankSql(),        _createCardSql(),         _createBookSql(),
        _createBookTypeSql(),   createKeyValueSql(),    _createBudgetSql(),       _createInstallmentSql(),
        _createRepeatTaskSql(), _createBookMemberSql(), _createCurrencySql(),     _createReplacedBillSql()};
    for (SchemaChange &change : remarkIndexChanges())
        statements.push_back(std::move(change));
    for (SchemaChange &change : remarkIndexPendingChanges())
        statements.push_back(std::move(change));
    return applyChanges(db, statements, error);
}

bool DBProvider::_onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion, QSqlError *error)
{
    qDebug().noquote() << QStringLiteral("升级数据库 old=%1 new=%2").arg(oldVersion).arg(newVersion);
    for (const UpgradeStep &step : upgradeSteps()) {
        if (oldVersion < step.below && !applyChanges(db, step.changes, error))
            return false;
    }
    return true;
}

void DBProvider::_applyHarmless(QSqlDatabase &db)
{
    for (const char *sql : kConnectionSettings)
        _execute_sql(db, QLatin1String(sql));
    for (const char *sql : kIndexes)
        _execute_sql(db, QLatin1String(sql));
}
