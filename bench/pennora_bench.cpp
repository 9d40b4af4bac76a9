// The benchmark of the bill tables at scale, the sync, the month list's painting and the
// start-up. Every operation runs through our code and beside it as the same work done plainly
// (prepared statements on the same connection, a bare list view); one table of both times and
// their ratio closes the run.
//
//   pennora_bench [--bills=N] [--db-cache=DIR] [--repetitions=N] [--min-time=SECONDS]
//                 [--pennora=PATH] [--sync-backlog=N] [--benchmark_filter=REGEX ...]
//
// --db-cache (or PENNORA_BENCH_DB) keeps each generated database in DIR, so that a later run of
// the same size copies it instead of filling it again.

#include "bench_data_generator.h"
#include "bench_options.h"
#include "bench_table_reporter.h"

#include "core/asset/asset_data_helper.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/book/book_clear.h"
#include "core/currency/currency_helper.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/db/read_lane.h"
#include "core/db/user_budget_dao.h"
#include "core/export/exporter.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/stat/category_stat_presenter.h"
#include "core/stat/local_stat_helper.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#ifdef PENNORA_BENCH_SYNC
#include "e2e_helpers.h"
#include "local_server_process.h"
#include "test_keys.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/network/api/bill_api.h"
#include "core/network/http_client.h"
#include "core/sync/data_syncer.h"
#include "core/sync/sync_batch.h"
#endif
#include "ui/asset/detail/abs_asset_detail_state.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_row_painter.h"
#include "ui/catstat/category_stat_data.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/home_page/main_dash_board.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <iostream>
#include <limits>
#include <memory>
#include <vector>

using BenchText::number;

namespace {

// main() fills one of these from the command line before anything else is prepared, and a flag
// that is not given leaves its initial value standing. operations() copies what its benchmarks
// need out of it, since they run after that function has returned.
struct Options
{
    // The size asked for when the database is prepared. Later sizes, id ranges and the "at
    // 1,000,000 bills" verdicts use Data::bills instead, which loadData() counts in the table
    // itself.
    qint64 bills = 100000;
    // The environment variable is read when the struct is constructed, so --db-cache, parsed
    // afterwards, takes precedence over it.
    QString cacheDir = qEnvironmentVariable("PENNORA_BENCH_DB");
    int repetitions = 5;
    // Seconds, handed to MinTime() for each repetition: a fast operation is iterated until it has
    // run about this long, so 0.5 with five repetitions costs at least 2.5 s for either side.
    double minTime = 0.5;
    // The macro has to expand to a string literal, because QStringLiteral builds the string at
    // compile time.
    QString pennora = QStringLiteral(PENNORA_EXECUTABLE);
    // The pending bills of the sync's backlog.
    int syncBacklog = 50000;
};

// Remark keywords: two characters (every remark of the book is read) and three (the remark
// index narrows the bills).
const QString kKeyword = QStringLiteral("咖啡");
// Exactly three characters matter here: operations() attaches the 100 ms goal by keyword.size() >=
// 3, so a shorter word in this place would silently lose its verdict.
const QString kLongKeyword = QStringLiteral("星巴克");
// Also the numerator of the bulk save's rate: 10,000 bills within 80 ms make 125,000 bills per
// second.
constexpr int kBulkBills = 10000;
// The bills of one export file.
constexpr int kExportBills = 100000;
// An upper bound. loadData() takes the smaller of this and half the table, so a database of 100
// bills yields 50 ids.
constexpr int kSyncIds = 1000;
constexpr int kGroupedBills = 3000;
// The account that the account deletion takes out of the bills ("余额宝" of the data set).
constexpr qint64 kDeletedAsset = 8;
// The account whose detail page is read.
constexpr qint64 kDetailAsset = 1;

// "target <what>: met" or "NOT met"; without a verdict (none), where to look instead.
QString verdict(const QString &target, std::optional<bool> met, const QString &otherwise = QString())
{
    // The optional carries three answers: true gives "met", false gives "NOT met", and an empty
    // one prints the fallback text. With the target "< 500 ms" and false the result is "target <
    // 500 ms: NOT met".
    QString text = QStringLiteral("target ") + target + QStringLiteral(": ");
    // Tests whether there is a verdict at all, not what it says; a present false has to fall
    // through to the last line.
    if (!met)
        return text + otherwise;
    return text + (*met ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

// The search's goal: a keyword's results within 100 ms at 1,000,000 bills.
std::function<QString(double, double)> searchVerdict(bool atScale)
{
    // The flag is captured by value because the returned function is called long after this one
    // has ended. The bound is strict: 99.9 ms is met, 100 ms is not, and below 1,000,000 bills no
    // time is judged.
    return [atScale](double ms, double) {
        return verdict(QStringLiteral("< 100 ms at 1,000,000 bills"),
                       atScale ? std::optional<bool>(ms < 100) : std::nullopt, QStringLiteral("see the 1,000,000 run"));
    };
}

// The process's peak resident memory so far ("VmHWM"), as "123 MB".
QString peakMemoryText()
{
    // This file exists on Linux; where it cannot be opened the note says "unknown" and the
    // benchmark itself goes on. The peak covers the whole process up to the moment of the call, so
    // operations that ran earlier count in it too.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // Files under /proc report a size of 0, so the text is read in one go and split, instead of
    // being walked until the end that the size suggests.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The value is in kilobytes. From "VmHWM:  123456 kB" the first six characters are cut,
        // the blanks trimmed and the first word taken: 123456 / 1024 gives "120 MB", rounded down
        // by the integer division.
        if (line.startsWith("VmHWM:"))
            return QString::number(line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024) +
                   QStringLiteral(" MB");
    }
    return QStringLiteral("unknown");
}

// Returns false with a text in error when the arguments cannot be used; main() prints that text
// and ends with code 2. It has to see the arguments after benchmark::Initialize() has taken its
// own flags out of them.
bool parseOptions(const QStringList &args, Options &options, QString *error)
{
    // The fields are handed over by address, so parsing writes straight into options. A new option
    // needs a field with a default in Options and one line here.
    return BenchOptions()
        .number(QStringLiteral("--bills"), &options.bills, 100)
        .text(QStringLiteral("--db-cache"), &options.cacheDir)
        .number(QStringLiteral("--repetitions"), &options.repetitions, 1)
        .decimal(QStringLiteral("--min-time"), &options.minTime)
        .text(QStringLiteral("--pennora"), &options.pennora)
        .number(QStringLiteral("--sync-backlog"), &options.syncBacklog, 1)
        .parse(args, error);
}

// ---- plain statements ---------------------------------------------------------------------------

bool fail(benchmark::State &state, const QString &what)
{
    // SkipWithError() marks the run as failed but does not leave the benchmark function, so each
    // caller has to break out of its loop or return by itself. The constant false lets a bool
    // helper write "return fail(...)" and pass the failure upwards.
    state.SkipWithError(what.toStdString().c_str());
    return false;
}

// Replaces whatever the caller's query held by a new one on the program's connection, so a
// default-constructed QSqlQuery is enough at the call. The benchmarks call it before their timed
// loop: the plain side pays for preparing a statement once, outside the measurement.
bool prepare(benchmark::State &state, QSqlQuery &query, const QString &sql)
{
    query = QSqlQuery(DBProvider::database());
    // Has to be set before the statement runs. Without it the SQLite driver keeps the rows already
    // read for moving backwards, and the plain side would pay for a cache that nobody uses.
    query.setForwardOnly(true);
    if (query.prepare(sql))
        return true;
    // The SQL goes into the message in brackets, since the error text of the database alone does
    // not tell which of a benchmark's statements was refused.
    return fail(state, query.lastError().text() + QStringLiteral(" [") + sql + u']');
}

// Runs a prepared statement with the values bound at that moment and can be repeated with new
// ones. On failure the run is already marked, so callers only have to stop.
bool exec(benchmark::State &state, QSqlQuery &query)
{
    if (query.exec())
        return true;
    return fail(state, query.lastError().text() + QStringLiteral(" [") + query.lastQuery() + u']');
}

// Reads every value of every row: the work a listing cannot avoid. Returns the number of rows.
int readAll(QSqlQuery &query, const std::function<void(const QVariantList &)> &row = {})
{
    // The column count comes from the executed statement, so exec() must have succeeded before.
    // One list is reused for all rows; the callback gets a reference to it and has to take its
    // values out before it returns, because the next row overwrites them.
    const int columns = query.record().count();
    QVariantList values(columns);
    int rows = 0;
    // A forward-only result can be walked once. After this loop it is used up, and a second
    // readAll() needs another exec().
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            values[c] = query.value(c);
        // An empty std::function tests as false, so callers that only want the reading cost pass
        // nothing.
        if (row)
            row(values);
        ++rows;
    }
    return rows;
}

// The order of Bill::dbColumns() is shared by three places: this list, the marks and assignments
// of upsertBillSql(), and the positions in bindBill(). They have to change together.
QString billColumnList()
{
    return Bill::dbColumns().join(QStringLiteral(", "));
}

// The insert of a bill row that keeps rows waiting for upload, as the server lists are stored.
QString upsertBillSql()
{
    // Each column adds one mark and one assignment, so the counts cannot drift apart. For two
    // columns id and money the result reads "VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET
    // id=excluded.id, money=excluded.money".
    QStringList marks;
    QStringList sets;
    for (const QString &column : Bill::dbColumns()) {
        marks << QStringLiteral("?");
        sets << column + QStringLiteral("=excluded.") + column;
    }
    // IS NOT is used because it also answers for NULL: a stored row without a status is
    // overwritten, whereas "status != 0" would yield NULL and skip it. A stored row with status 0
    // or 2 stays untouched, and the statement still succeeds.
    return QStringLiteral("INSERT INTO user_bill (") + billColumnList() + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT(id) DO UPDATE SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE status IS NOT 0 AND status IS NOT 2");
}

// An empty optional becomes an invalid QVariant, which the driver binds as SQL NULL. Without this,
// a missing value would have to be told from 0 or an empty text at every bind.
template <typename T> QVariant opt(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Binds a bill's values by hand in the order of its columns.
void bindBill(QSqlQuery &q, const Bill &b)
{
    // The running index has to follow Bill::dbColumns() exactly. SQLite accepts nearly any value
    // in any column, so two swapped lines would store wrong data without an error; a new column
    // needs its bind at the matching place here.
    int i = 0;
    q.bindValue(i++, opt(b.id));
    q.bindValue(i++, opt(b.userid));
    q.bindValue(i++, b.bookId);
    q.bindValue(i++, opt(b.type));
    q.bindValue(i++, opt(b.remark));
    q.bindValue(i++, opt(b.money));
    q.bindValue(i++, opt(b.status));
    q.bindValue(i++, opt(b.cateid));
    q.bindValue(i++, opt(b.time));
    q.bindValue(i++, opt(b.createtime));
    q.bindValue(i++, opt(b.updatetime));
    q.bindValue(i++, opt(b.assetid));
    q.bindValue(i++, opt(b.fromid));
    q.bindValue(i++, opt(b.targetid));
    q.bindValue(i++, opt(b.descinfo));
    // A bill without an extra stores the JSON text "null", not SQL NULL. The plain fee query still
    // works on it, because json_extract() finds no transfee in that text and yields NULL.
    q.bindValue(i++, b.extra ? b.extra->toJson().toJsonText() : QStringLiteral("null"));
    q.bindValue(i++, opt(b.fromact));
    q.bindValue(i++, opt(b.targetact));
    q.bindValue(i++, b.packId);
    q.bindValue(i++, b.platform);
    q.bindValue(i++, opt(b.userName));
    q.bindValue(i++, opt(b.bookName));
    // Unlike the extra, missing images become SQL NULL; the list is turned into JSON text only
    // when the bill has some.
    q.bindValue(i++, b.hasImages() ? QVariant(JsonMap::valueToJsonText(*b.images)) : QVariant());
}

// The statements that store a bill and a category.
bool prepareBillSaves(benchmark::State &state, QSqlQuery &upsert, QSqlQuery &category)
{
    // The second statement is prepared only if the first was accepted, so a failure is reported
    // for the statement that caused it. The ten category marks are bound by plainSaveBills() in
    // the order of the column names here.
    return prepare(state, upsert, upsertBillSql()) &&
           prepare(state, category,
                   QStringLiteral("INSERT OR REPLACE INTO category (id, name, type, sort, icon, userid, parentid, "
                                  "level, editable, bookid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
}

// Stores bills and their categories with plain statements (in the caller's transaction).
bool plainSaveBills(benchmark::State &state, QSqlQuery &upsert, QSqlQuery &category, const QList<Bill> &bills)
{
    // Remembers the categories written during this call, so that bills sharing a category do not
    // write it again: 3,000 bills of five categories run 3,000 bill statements and five category
    // statements. The next call starts with an empty set and writes them anew.
    QSet<qint64> categoryIds;
    for (const Bill &bill : bills) {
        bindBill(upsert, bill);
        if (!exec(state, upsert))
            return false;
        // A bill without a category, or with one that has no id, is stored on its own; there would
        // be no key to write the category under.
        if (bill.category && bill.category->id && !categoryIds.contains(*bill.category->id)) {
            const Category &c = *bill.category;
            categoryIds.insert(*c.id);
            int i = 0;
            for (const QVariant &v : {opt(c.id), opt(c.name), opt(c.type), opt(c.sort), opt(c.icon), opt(c.userid),
                                      opt(c.parentid), opt(c.level), opt(c.editable), opt(c.bookId)})
                category.bindValue(i++, v);
            // A false return ends the save at the first failing row. Undoing the rows before it is
            // the job of the surrounding inTransaction(), which rolls back.
            if (!exec(state, category))
                return false;
        }
    }
    return true;
}

// ---- the benchmarks -----------------------------------------------------------------------------

// What the benchmarks share: the month they read, the bills they store.
struct Data
{
    // Replaced in loadData() by the number of rows counted. The benchmarks capture this struct by
    // reference, so it has to stay in place and unchanged until the last one has run; main() keeps
    // it in its own frame for that.
    qint64 bills = 0;
    Book book = BenchDataGenerator::defaultBook();
    DateFilter month = BenchDataGenerator::middleMonth();
    // Both ends are in seconds and the end belongs to the range, so the half-open queries bind end
    // + 1. It is computed by loadData() from the month and the book's own configuration, not from
    // calendar dates alone.
    TimeRangeInSec range;
    QList<Bill> monthBills;   // the month as the server would send it
    // Kept in the order in which they were generated, unlike the two lists below that are sorted
    // by time: deleteBulkBills() takes the first and the last element as the bounds of an id
    // range.
    QList<Bill> bulkBills;    // new bills
    QList<Bill> groupedBills; // newest first
    QList<Bill> exportBills;  // as the export's server pages return them
    // Runs parallel to syncSent: the same index names the same bill in both lists.
    QList<qint64> syncIds;
    // The bills as they looked when sent, with the pending status set. Storing the answer compares
    // the row with this state, so makeSyncPending() has to bring the table back to it before each
    // run.
    QList<Bill> syncSent;
    qint64 assetBills = 0; // the bills naming kDeletedAsset
    qint64 detailBills = 0; // the bills naming kDetailAsset
    QString dataDir;
    // A folder of this run only, made by loadData(). The export files are written here, and the
    // started program gets it as its runtime folder.
    QString runtimeDir;
    QString settingsFile;
};

QString monthListSql()
{
    // The LEFT JOIN keeps bills whose category is missing, with NULL in the category's columns.
    // The bill's columns come first, which readBudgetUse() relies on to find the right one of two
    // equally named columns.
    return QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                          "WHERE b.userid=? AND b.bookid=? AND b.time>=? AND b.time<? AND b.status!=? "
                          "ORDER BY b.time DESC");
}

// Fills the five marks of monthListSql() in their order. The statement that clears a stored month
// starts with the same five positions and uses this too, replacing the last value afterwards.
void bindMonth(QSqlQuery &q, const Data &d)
{
    q.bindValue(0, BenchDataGenerator::userId());
    q.bindValue(1, Book::DEFAULT_BOOK_ID);
    q.bindValue(2, d.range.start);
    // The statement asks for time < ?, while the range includes its end. A range from 1000 to 1999
    // is bound as 1000 and 2000, so a bill in the last second is still read.
    q.bindValue(3, d.range.end + 1);
    q.bindValue(4, Bill::STATUS_DELETED);
}

// What the spending bills among full bill rows (the bill's columns first, then its category's)
// use of budgets: by category, a second-level category's use counted for its parent too.
// Returns the whole-book sum.
double readBudgetUse(QSqlQuery &bills, QHash<qint64, double> &used)
{
    // The first column of a name is the bill's.
    const QSqlRecord record = bills.record();
    // indexOf() returns the first match, and b.* precedes c.* in the statements passed here. Both
    // tables have a type column; with the joins swapped this would pick the category's.
    const int type = record.indexOf(QStringLiteral("type"));
    const int money = record.indexOf(QStringLiteral("money"));
    const int cateid = record.indexOf(QStringLiteral("cateid"));
    // Among these columns only the category has a parentid. For a bill without a category it is
    // NULL, which converts to 0 and counts for no parent.
    const int parent = record.indexOf(QStringLiteral("parentid"));
    double total = 0;
    readAll(bills, [&](const QVariantList &row) {
        const int t = row.at(type).toInt();
        // Only these three types use up a budget; a bill of another type adds neither to a
        // category nor to the total.
        if (t != Bill::SPEND && t != Bill::INTEREST_EXPENSE && t != Bill::BAOXIAO)
            return;
        const double m = row.at(money).toDouble();
        // A bill of 20 in category 12 with parent 3 adds 20 to used[12] and 20 to used[3], but
        // only once to the total. Adding up the values of the hash would therefore count
        // second-level bills twice.
        used[row.at(cateid).toLongLong()] += m;
        if (const qint64 p = row.at(parent).toLongLong(); p > 0)
            used[p] += m;
        total += m;
    });
    return total;
}

// The default book's budgets of a year, as the data set has them for every month: the whole
// book and the first five categories. Stored once per run, under ids of their own.
bool storeYearBudgets(benchmark::State &state, const DateFilter &year)
{
    // Both sides of the yearly benchmark call this, in an order that interleaving leaves open, and
    // the first call does the work. The flag does not record which year was stored; that holds
    // because both sides pass the same one.
    static bool stored = false;
    if (stored)
        return true;
    QList<UserBudget> list;
    // k = 0 is the budget of the whole book and k = 1 to 5 are the categories with those ids, six
    // rows together. Our side of the benchmark checks for exactly six, so the two numbers have to
    // change together.
    for (int k = 0; k <= 5; ++k) {
        UserBudget budget(Book::DEFAULT_BOOK_ID, k == 0 ? UserBudget::FLAG_FULL : UserBudget::FLAG_CATEGORY,
                          k == 0 ? 96000.0 : 12000.0, UserBudget::TYPE_YEAR, UserBudget::buildTypeInfo(year),
                          BenchDataGenerator::userId());
        // Ten ids are reserved for each year: 2025 gives 900020250 to 900020255. As k stays below
        // 10, two years cannot share an id.
        budget.budgetId = 900000000 + year.year() * 10 + k;
        if (k > 0)
            budget.cateid = k;
        list << budget;
    }
    DbError error;
    if (!UserBudgetDao().saveBudgetList(BenchDataGenerator::userId(), Book::DEFAULT_BOOK_ID, year, list, &error))
        return fail(state, QStringLiteral("year budgets: ") + error.message());
    // Set only after the save went through, so a failed attempt is repeated by the next caller
    // instead of leaving it without budgets.
    stored = true;
    return true;
}

// How many of the user's bills (not deleted) lie in the range, of the default book or, with
// categories, of those categories in any book.
qint64 countBills(const TimeRangeInSec &range, const QList<qint64> &categories = {})
{
    // One mark for each category id. With no categories the list stays empty and the condition
    // below falls back to the default book.
    QStringList marks;
    for (qsizetype i = 0; i < categories.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(DBProvider::database());
    // The two cases count different sets on purpose: without ids the book is fixed, with ids the
    // book is left out, as a parent category's budget usage is read from the user's bills in any
    // book.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE userid=? AND time>=? AND time<? AND status!=? AND ") +
              (categories.isEmpty() ? QStringLiteral("bookid=-1")
                                    : QStringLiteral("cateid IN (") + marks.join(u',') + u')'));
    q.addBindValue(BenchDataGenerator::userId());
    q.addBindValue(range.start);
    // The same half-open bound as in bindMonth(), so the number in the size column matches the
    // rows that the benchmark reads.
    q.addBindValue(range.end + 1);
    q.addBindValue(int(Bill::STATUS_DELETED));
    for (const qint64 id : categories)
        q.addBindValue(id);
    // A query that fails counts as 0. The result serves the size column and the choice of the
    // largest category family, not a measurement.
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// The bills of the sync result waiting for upload again, as before the upload.
bool makeSyncPending(benchmark::State &state, const Data &d)
{
    // Builds one statement with a mark for each id, so the reset is a single UPDATE. Both sides
    // run it with the clock paused before every iteration, because applying the sync result takes
    // the bills out of this state.
    QStringList marks;
    QVariantList ids;
    for (const qint64 id : d.syncIds) {
        marks << QStringLiteral("?");
        ids << id;
    }
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("UPDATE user_bill SET status=2 WHERE id IN (") + marks.join(u',') + u')');
    for (int i = 0; i < ids.size(); ++i)
        q.bindValue(i, ids.at(i));
    // Only the status is written back. The update time stays as it was, which the plain statement
    // needs: it marks a row only when updatetime still equals the value that was sent.
    return exec(state, q);
}

// Removes the bulk bills by the id range from the first to the last element of d.bulkBills. That
// requires the list to be in ascending id order and the range to hold no bill of the data set,
// which loadData() ensures by starting it at twice the number of bills.
bool deleteBulkBills(benchmark::State &state, const Data &d)
{
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("DELETE FROM user_bill WHERE id>=? AND id<=?"));
    q.bindValue(0, *d.bulkBills.first().id);
    q.bindValue(1, *d.bulkBills.last().id);
    return exec(state, q);
}

// Runs the work between begin and commit on the shared connection, the one prepare() uses, so
// statements prepared earlier take part in it. The work reports by its return value: false rolls
// everything back, and so does a failing commit.
bool inTransaction(benchmark::State &state, const std::function<bool()> &work)
{
    QSqlDatabase db = DBProvider::database();
    if (!db.transaction())
        return fail(state, db.lastError().text());
    // commit() is reached only when the work succeeded; the evaluation order of && decides this.
    if (work() && db.commit())
        return true;
    db.rollback();
    return fail(state, QStringLiteral("the plain transaction failed: ") + db.lastError().text());
}

// Keeps the rows that the account deletion changes, so that every run starts from them.
bool snapshotAssetBills(benchmark::State &state)
{
    // The benchmark function is entered again for further repetitions and by both sides, while a
    // temporary table lives as long as the connection. The old copy has to go first, or creating
    // it the second time would fail.
    QSqlQuery q(DBProvider::database());
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.bench_asset_bills")))
        return fail(state, q.lastError().text());
    // The copy holds whole rows, since the deletion removes some bills and alters others. Each
    // account column is tested, so a transfer that only ends at the account is kept as well.
    if (!q.prepare(QStringLiteral("CREATE TEMP TABLE bench_asset_bills AS SELECT * FROM user_bill WHERE userid=? AND "
                                  "(assetid=? OR fromid=? OR targetid=?)")))
        return fail(state, q.lastError().text());
    // The user fills the first mark and the account the next three, in the order of the statement.
    q.addBindValue(BenchDataGenerator::userId());
    for (int i = 0; i < 3; ++i)
        q.addBindValue(kDeletedAsset);
    return exec(state, q);
}

// Puts the kept rows back as they were.
bool restoreAssetBills(benchmark::State &state)
{
    QSqlQuery q(DBProvider::database());
    // The remaining rows are deleted before the copies are inserted: a bill that merely lost its
    // link still exists under the same id, and the insert would collide with it. Both steps share
    // a transaction, so a failure cannot leave the bills missing.
    return inTransaction(state, [&] {
        return (q.exec(QStringLiteral("DELETE FROM user_bill WHERE id IN (SELECT id FROM temp.bench_asset_bills)")) &&
                q.exec(QStringLiteral("INSERT INTO user_bill SELECT * FROM temp.bench_asset_bills"))) ||
               fail(state, q.lastError().text());
    });
}

// The two categories of the default book that most of the user's bills carry: the bills of
// the first move to the second when it is deleted.
std::pair<qint64, qint64> categoryMovePair()
{
    // The answer is kept because the measured move itself changes the counts: once the first
    // category is emptied, the same query would name another pair. operations() asks for it
    // through categoryMoveCount() while building the list, before any benchmark runs.
    static std::pair<qint64, qint64> pair{0, 0};
    if (pair.first != 0)
        return pair;
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("SELECT cateid FROM user_bill WHERE userid=? AND bookid=-1 AND cateid>0 "
                             "GROUP BY cateid ORDER BY COUNT(*) DESC LIMIT 2"));
    q.addBindValue(BenchDataGenerator::userId());
    // With a single category in use the second id stays 0; with none at all both stay 0 and the
    // next call asks again.
    if (q.exec() && q.next()) {
        pair.first = q.value(0).toLongLong();
        if (q.next())
            pair.second = q.value(0).toLongLong();
    }
    return pair;
}

// How many bills the category move changes.
qint64 categoryMoveCount()
{
    // Has no condition on the status, like the plain UPDATE of the move, so the size column also
    // counts bills marked as deleted.
    QSqlQuery q(DBProvider::database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE userid=? AND bookid=-1 AND cateid=?"));
    q.addBindValue(BenchDataGenerator::userId());
    q.addBindValue(categoryMovePair().first);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// Keeps the ids of the bills that the category move changes, so that every run starts from them.
bool snapshotCategoryBills(benchmark::State &state)
{
    // Takes ids only: the category is the one column to write back. The ids are needed because the
    // receiving category has bills of its own, and after the move the category alone no longer
    // tells which ones came from the first.
    QSqlQuery q(DBProvider::database());
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.bench_cate_bills")))
        return fail(state, q.lastError().text());
    if (!q.prepare(QStringLiteral("CREATE TEMP TABLE bench_cate_bills AS SELECT id FROM user_bill WHERE userid=? AND "
                                  "bookid=-1 AND cateid=?")))
        return fail(state, q.lastError().text());
    q.addBindValue(BenchDataGenerator::userId());
    q.addBindValue(categoryMovePair().first);
    return exec(state, q);
}

// Gives the moved bills their category back.
bool restoreCategoryBills(benchmark::State &state)
{
    // Writes the first category back to exactly the bills in the snapshot, so
    // snapshotCategoryBills() has to have run in the same benchmark function before.
    QSqlQuery q(DBProvider::database());
    if (!q.prepare(QStringLiteral("UPDATE user_bill SET cateid=? WHERE id IN (SELECT id FROM temp.bench_cate_bills)")))
        return fail(state, q.lastError().text());
    q.addBindValue(categoryMovePair().first);
    return exec(state, q);
}

// Rows kept in temporary tables before a destructive benchmark and put back after each run:
// per table, the rows of a condition (values bound).
struct KeptRows
{
    // The condition is SQL text with question marks, and values holds what they stand for, in the
    // same order. The condition should cover every row that the measured deletion can touch, as
    // anything outside it does not come back.
    struct Part
    {
        QString table;
        QString where;
        QVariantList values;
    };
    QList<Part> parts;

    // The name depends on the table alone, so two sets that keep rows of user_bill share one copy
    // and the later snapshot replaces the earlier. Each benchmark function therefore takes its
    // snapshot at its start and must not rely on one taken elsewhere.
    static QString copyOf(const Part &part) { return QStringLiteral("bench_kept_") + part.table; }

    bool snapshot(benchmark::State &state) const
    {
        // Makes one temporary table for each part, dropping the copy of an earlier call first. It
        // is called ahead of the timed loop and does not change the source tables.
        for (const Part &part : parts) {
            QSqlQuery q(DBProvider::database());
            if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + copyOf(part)))
                return fail(state, q.lastError().text());
            // Table names cannot be bound as values, so they are put into the text while the
            // condition's values are bound below. The arg() call with three arguments replaces the
            // places in one pass, so text inserted for one cannot be taken for the place of
            // another.
            if (!q.prepare(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 WHERE %3")
                               .arg(copyOf(part), part.table, part.where)))
                return fail(state, q.lastError().text());
            for (const QVariant &v : part.values)
                q.addBindValue(v);
            if (!exec(state, q))
                return false;
        }
        return true;
    }

    bool restore(benchmark::State &state) const
    {
        // Puts the copies back by key: a deleted row returns and one that still exists is
        // overwritten, so it works after either kind of change. Rows added since the snapshot are
        // not removed. All parts share one transaction and come back together or not at all.
        QSqlQuery q(DBProvider::database());
        return inTransaction(state, [&] {
            for (const Part &part : parts) {
                const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 SELECT * FROM temp.%2").arg(part.table, copyOf(part));
                if (!q.exec(sql))
                    return fail(state, q.lastError().text());
            }
            return true;
        });
    }
};

using Bench = std::function<void(benchmark::State &)>;

#ifdef PENNORA_BENCH_SYNC
// The local server the sync uploads to, with its user, shared by both sides of the sync.
struct SyncServer
{
    // Empty until the first sync benchmark starts the server. The struct is held by a shared_ptr
    // in both benchmark functions, so the second side finds the server running and the user
    // registered.
    std::unique_ptr<LocalServerProcess> process;
    E2eUser user;
    // The first id of the next backlog: each run uploads bills the server has not seen.
    qint64 nextId = 8000000000000000000;
    // Written by our side after each sync run and read by the note of the table, which therefore
    // shows the last run's number.
    int batches = 0;
};

// Starts the server and registers its user once, and makes that user the session.
bool startSyncServer(benchmark::State &state, SyncServer &sync)
{
    // Registration and start happen once, the session below on each call. The process is stored
    // before it is started, so after a failed start the next call skips this block and ends at the
    // check of the user's id instead.
    if (!sync.process) {
        // The program's side proves the server by the key file the server is given.
        TestKeys::installLocalServerKeyFile();
        // The order matters: the key file is in place before the server starts, and the address is
        // taken from the running process. Then the shared HTTP client is reset, as it would
        // otherwise keep the address it had.
        sync.process = std::make_unique<LocalServerProcess>();
        if (!sync.process->start() || !Configs::updateAPIHost(sync.process->baseUrl()))
            return fail(state, QStringLiteral("the local server did not start"));
        HttpClient::resetForTests(); // the shared client takes the server's address
        sync.user = E2e::registerUser(*sync.process, QStringLiteral("sync@example.com"));
    }
    // Each sync benchmark resets the session when it ends, so it has to be set up again here,
    // starting from a clean account state before the registered user becomes the active one.
    AccountManager::resetForTests();
    if (sync.user.id().isEmpty() || !E2e::actAs(sync.user))
        return fail(state, QStringLiteral("no user on the local server"));
    return true;
}

// A backlog of the user's pending bills from the first id: one in seven a deletion of a bill
// never uploaded, one in ten with two images, one in thirteen with a remark of 2,000
// characters, spread over a month.
QList<Bill> syncBacklog(const QString &userId, qint64 first, int count)
{
    // The remainders are independent, so bills combine the cases: n = 0 is a deletion with two
    // images and a long remark, while n = 70 is a deletion with images and a short remark. The
    // result depends only on the arguments.
    QList<Bill> out;
    out.reserve(count);
    const qint64 start = QDateTime(QDate(2025, 3, 1), QTime(12, 0)).toSecsSinceEpoch();
    for (int n = 0; n < count; ++n) {
        Bill bill;
        bill.id = first + n;
        bill.userid = userId;
        bill.bookId = Book::DEFAULT_BOOK_ID;
        bill.type = Bill::SPEND;
        bill.money = n % 1000 + 0.5;
        // Both states wait for upload; n = 0, 7, 14 and so on are deletions, the others are new or
        // changed bills.
        bill.status = n % 7 == 0 ? Bill::STATUS_DELETED : Bill::STATUS_PENDING;
        // The day cycles through 28 values and n is added in seconds, so the times differ: n = 30
        // lies two days and 30 seconds after the start.
        bill.time = start + qint64(n % 28) * 86400 + n;
        bill.createtime = bill.time;
        bill.updatetime = bill.time;
        // The long remark is there for its size: 2,000 characters that take three bytes each in
        // UTF-8 make about 6,000 bytes, so the bills of a backlog differ widely in weight when
        // they are cut into batches.
        bill.remark = n % 13 == 0 ? QString(2000, QChar(0x957F)) : QStringLiteral("账单 %1").arg(n);
        if (n % 10 == 0)
            bill.images = QStringList{QStringLiteral("bill/%1.jpg").arg(first + n), QStringLiteral("bill/%1b.jpg").arg(first + n)};
        out << bill;
    }
    return out;
}

// The next backlog of the given size, of bills the server has not seen.
QList<Bill> nextSyncBacklog(SyncServer &sync, int count)
{
    // Takes the next free block of ids and moves the counter past it at once. With 50,000 bills
    // the second call starts 50,000 higher, whichever side made the first one.
    const qint64 first = sync.nextId;
    sync.nextId += count;
    return syncBacklog(sync.user.id(), first, count);
}
#endif

// Paints every row of the model once, one row after the other down a screen-sized image
// (starting again at its top once full), as a list view scrolled through the whole list would;
// returns the summed row heights.
qint64 paintAllRows(const QAbstractItemModel &model, const QAbstractItemDelegate &delegate)
{
    // The image is kept between calls so that creating it is not measured. Its old content does
    // not matter: rows are painted over whatever the previous pass left.
    static QImage screen(400, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&screen);
    qint64 total = 0;
    int y = 0;
    QStyleOptionViewItem option;
    // The width has to be set before the first size hint, as a delegate may derive a row's height
    // from it; the height is filled in for each row.
    option.rect = QRect(0, 0, screen.width(), 0);
    option.features = QStyleOptionViewItem::HasDisplay;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        // A hint can be 0, or -1 for an invalid size. At least one pixel keeps the position and
        // the sum moving forward.
        const int height = qMax(1, delegate.sizeHint(option, index).height());
        // Starts again at the top when the row would not fit whole: at y = 780 a row of 60 would
        // end at 840, beyond the 800 lines, and is painted at 0. Every row thus lies inside the
        // image and none is clipped away cheaply.
        if (y + height > screen.height())
            y = 0;
        option.rect = QRect(0, y, screen.width(), height);
        delegate.paint(&p, option, index);
        y += height;
        total += height;
    }
    return total;
}

// One line of the table and the two functions that fill it. main() registers both under the same
// operation name with a different prefix, which is how the times find each other again.
struct Measured
{
    BenchOperation op;
    Bench ours;
    Bench plain;
    // True when the functions measure by themselves and report each iteration through
    // SetIterationTime(); main() then switches the benchmark to manual time. Setting it for a
    // function that reports no time would leave it without one.
    bool manualTime = false;
};

// Builds the list of pairs; nothing is measured yet, though some queries run here to find sizes
// and choose inputs, so the database must be filled and loadData() done. The functions run after
// this one has returned: they capture d by reference, which the caller keeps alive, and local
// values by copy or shared pointer.
QList<Measured> operations(Data &d, const Options &options)
{
    // Judged by the counted rows, not by the requested size. Below a million bills most verdicts
    // are withheld, since their limits are stated for that size.
    const bool atScale = d.bills >= 1000000;
    QList<Measured> list;

    // ---- one month of one book, with categories: every column, and the columns of the rows
    // alone (as the home page reads its month)
    for (const BillColumns columns : {BillColumns::Whole, BillColumns::Row}) {
        list.append({{columns == BillColumns::Row ? QStringLiteral("month list with categories, the rows' columns")
                                                  : QStringLiteral("month list with categories"),
                      number(d.monthBills.size()) + QStringLiteral(" bills"), 0,
                      [atScale](double ms, double ratio) -> QString {
                          // Both conditions have to hold: 18 ms beside a plain 10 ms is below the
                          // limit but has a ratio of 1.8, so the verdict is "NOT met".
                          return verdict(QStringLiteral("< 20 ms and <= 1.5x at 1,000,000 bills"),
                                         atScale ? std::optional<bool>(ms < 20 && ratio <= 1.5) : std::nullopt,
                                         QStringLiteral("see the 1,000,000 run"));
                      }},
                     [&d, columns](benchmark::State &state) {
                         // Everything ahead of the loop is outside the measurement; the clock
                         // starts with the first iteration. The filter and options do not change
                         // between iterations, so building them once is enough.
                         const BillDao dao;
                         const BookFilter books(&d.book);
                         BillTimeListOptions read;
                         read.columns = columns;
                         for (auto _ : state) {
                             DbError error;
                             const QList<Bill> bills = dao.listByTime(BenchDataGenerator::userId(), books, d.month,
                                                                      d.book.config, read, &error);
                             // An empty list counts as a failure, because loadData() has already
                             // found bills in this month. Otherwise a read that returned nothing
                             // would show up as a remarkably fast one.
                             if (error || bills.isEmpty()) {
                                 fail(state, QStringLiteral("month list: ") + error.message());
                                 break;
                             }
                             // Makes the result count as used, so that the optimizer cannot drop
                             // the work that produced it. The other benchmarks end their
                             // iterations with it for the same reason.
                             benchmark::DoNotOptimize(bills.size());
                         }
                     },
                     [&d](benchmark::State &state) {
                         QSqlQuery q;
                         if (!prepare(state, q, monthListSql()))
                             return;
                         for (auto _ : state) {
                             // Bound again in each iteration, as the cost of handing over the
                             // values is part of running a prepared statement.
                             bindMonth(q, d);
                             if (!exec(state, q))
                                 break;
                             benchmark::DoNotOptimize(readAll(q));
                         }
                     }});
    }

    // ---- an account's detail page: the bills naming the account, read from the device and
    // grouped by month (funds) or by billing cycle (a card), beside the plain listing of the same
    // rows; all of them, and the first page the page reads on opening (the next follow as the
    // list scrolls)
    for (const bool firstPage : {false, true}) {
        for (const bool byCycle : {false, true}) {
            // -1 stands for the whole listing on both sides: our side tests limit > 0 to choose
            // the paged call, and SQLite reads a negative LIMIT as no limit, so the plain
            // statement needs no second form.
            const int limit = firstPage ? AbsAssetDetailState::kLocalPage : -1;
            QString name =
                byCycle ? QStringLiteral("account bills by cycle") : QStringLiteral("account bills by month");
            if (firstPage)
                name += QStringLiteral(", first page");
            const QString size = firstPage ? QString(number(limit) + QStringLiteral(" of ") + number(d.detailBills) +
                                                     QStringLiteral(" bills"))
                                           : QString(number(d.detailBills) + QStringLiteral(" bills name it"));
            // The first page is what the reader waits for on opening, so its limit is 50 ms; the
            // whole listing may take a second.
            const qint64 targetMs = firstPage ? 50 : 1000;
            list.append(
                {{name, size, 0,
                  [atScale, targetMs](double ms, double) -> QString {
                      return verdict(QStringLiteral("< %1 ms at 1,000,000 bills").arg(targetMs),
                                     atScale ? std::optional<bool>(ms < targetMs) : std::nullopt,
                                     QStringLiteral("see the 1,000,000 run"));
                  }},
                 [byCycle, limit](benchmark::State &state) {
                     Asset account;
                     account.assetId = kDetailAsset;
                     // The account is built in memory rather than read from the database. The type
                     // and, for cycles, the credit information go together with the grouping class
                     // chosen below.
                     account.type = byCycle ? 2 : 1;
                     if (byCycle) {
                         CreditInfo credit;
                         credit.statedate = 5;
                         account.creditInfo = credit;
                     }
                     const BillDao dao;
                     for (auto _ : state) {
                         DbError error;
                         // The paged call gets an empty starting point, so each iteration reads
                         // the first page again, and it asks only for the rows' columns.
                         QList<Bill> bills = limit > 0
                                                 ? dao.listByAssetPage(BenchDataGenerator::userId(), kDetailAsset,
                                                                       limit, {}, &error, BillColumns::Row)
                                                 : dao.listByAsset(BenchDataGenerator::userId(), kDetailAsset, &error);
                         if (error || bills.isEmpty()) {
                             fail(state, QStringLiteral("account bills: ") + error.message());
                             break;
                         }
                         std::unique_ptr<AbsRangeBillList> grouped;
                         if (byCycle)
                             grouped = std::make_unique<RangeBillListCredit>(account);
                         else
                             grouped = std::make_unique<RangeBillListMonth>(account);
                         // Grouping belongs to our time, while the plain side stops at the rows.
                         // The bills are moved in because the iteration does not need them
                         // afterwards.
                         grouped->refresh(std::move(bills));
                         benchmark::DoNotOptimize(grouped->size());
                     }
                 },
                 [limit](benchmark::State &state) {
                     QSqlQuery q;
                     // The tests for fromid > 0 and targetid > 0 leave out bills whose second
                     // account is unset. The id is a second sort key, so that bills of the same
                     // second have a fixed order and a limited listing ends at the same row each
                     // time.
                     if (!prepare(state, q,
                                  QStringLiteral("SELECT * FROM user_bill WHERE userid=? AND (assetid=? OR (fromid>0 "
                                                 "AND fromid=?) OR (targetid>0 AND targetid=?)) AND status!=0 "
                                                 "ORDER BY time DESC, id DESC LIMIT ?")))
                         return;
                     for (auto _ : state) {
                         q.bindValue(0, BenchDataGenerator::userId());
                         for (int i = 1; i <= 3; ++i)
                             q.bindValue(i, kDetailAsset);
                         q.bindValue(4, limit);
                         if (!exec(state, q))
                             break;
                         benchmark::DoNotOptimize(readAll(q));
                     }
                 }});
        }
    }

    // ---- bill entry: the account a category suggests, the time of a bill on a past day
    // (the category and the day of the month's newest bill)
    const Bill &newest = d.monthBills.first();
    // A copy with only what the lookup needs. The function below captures it by value, since it
    // runs after the reference to the newest bill has gone out of scope.
    Category suggested;
    suggested.id = newest.cateid;
    suggested.bookId = Book::DEFAULT_BOOK_ID;
    // The bill's seconds are turned into a date and the date back into seconds, which gives the
    // start of that day in local time: 14:30 on a day becomes 00:00 of the same day.
    const qint64 dayStart = Clock::toSeconds(Clock::fromSeconds(*newest.time).date());
    list.append({{QStringLiteral("last bill of a category"), QStringLiteral("1 row"), 0, {}},
                 [suggested](benchmark::State &state) {
                     const BillDao dao;
                     for (auto _ : state) {
                         DbError error;
                         const qint64 asset = dao.findLastBillByCategory(BenchDataGenerator::userId(), suggested, &error);
                         if (error) {
                             fail(state, QStringLiteral("last bill of a category: ") + error.message());
                             break;
                         }
                         benchmark::DoNotOptimize(asset);
                     }
                 },
                 [suggested](benchmark::State &state) {
                     QSqlQuery q;
                     // Rows with an empty userid count as well, the synced status is required, and
                     // LIMIT 1 after the descending order leaves the newest match.
                     if (!prepare(state, q,
                                  QStringLiteral("SELECT assetid FROM user_bill WHERE (userid=? OR userid='') AND "
                                                 "bookid=? AND cateid=? AND status=1 AND time<=? "
                                                 "ORDER BY time DESC LIMIT 1")))
                         return;
                     for (auto _ : state) {
                         q.bindValue(0, BenchDataGenerator::userId());
                         q.bindValue(1, Book::DEFAULT_BOOK_ID);
                         q.bindValue(2, *suggested.id);
                         // The current time is the upper bound, so a bill dated in the future is
                         // not taken for the last one. It is read anew in each iteration.
                         q.bindValue(3, Clock::nowSeconds());
                         if (!exec(state, q))
                             break;
                         benchmark::DoNotOptimize(readAll(q));
                     }
                 }});
    list.append({{QStringLiteral("last bill of a day"), QStringLiteral("1 row"), 0, {}},
                 [dayStart](benchmark::State &state) {
                     const BillDao dao;
                     for (auto _ : state) {
                         DbError error;
                         const std::optional<Bill> bill =
                             dao.findLastBillOfDay(BenchDataGenerator::userId(), dayStart, &error);
                         // Only an error ends the run. The benchmark passes on whether a bill was
                         // found without insisting on one.
                         if (error) {
                             fail(state, QStringLiteral("last bill of a day: ") + error.message());
                             break;
                         }
                         benchmark::DoNotOptimize(bill.has_value());
                     }
                 },
                 [dayStart](benchmark::State &state) {
                     QSqlQuery q;
                     if (!prepare(state, q,
                                  QStringLiteral("SELECT * FROM user_bill WHERE (userid=? OR userid='') AND bookid=? "
                                                 "AND time>=? AND time<? AND status=1 ORDER BY time DESC LIMIT 1")))
                         return;
                     // The end is the start of the next calendar day, not dayStart + 86400: on a
                     // day when the clocks change, a day has 23 or 25 hours and the fixed number
                     // would miss or add an hour.
                     const qint64 dayEnd = Clock::toSeconds(Clock::fromSeconds(dayStart).date().addDays(1));
                     for (auto _ : state) {
                         q.bindValue(0, BenchDataGenerator::userId());
                         q.bindValue(1, Book::DEFAULT_BOOK_ID);
                         q.bindValue(2, dayStart);
                         q.bindValue(3, dayEnd);
                         if (!exec(state, q))
                             break;
                         benchmark::DoNotOptimize(readAll(q));
                     }
                 }});

    // ---- the reimbursement tab: the book's synced reimbursement bills not yet reimbursed
    qint64 reimbursementBills = 0;
    {
        // Runs while the list is built, for the size column only. If the query fails, the number
        // stays 0 and the benchmark is still registered.
        QSqlQuery q(DBProvider::database());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM user_bill WHERE bookid=? AND type=5 AND status=1"));
        q.addBindValue(Book::DEFAULT_BOOK_ID);
        if (q.exec() && q.next())
            reimbursementBills = q.value(0).toLongLong();
    }
    list.append({{QStringLiteral("reimbursement bills of a book"),
                  number(reimbursementBills) + QStringLiteral(" bills"), 0, {}},
                 [](benchmark::State &state) {
                     const BillDao dao;
                     for (auto _ : state) {
                         DbError error;
                         const QList<Bill> bills =
                             dao.loadBaoxiao(BenchDataGenerator::userId(), Book::DEFAULT_BOOK_ID, false, &error);
                         if (error) {
                             fail(state, QStringLiteral("reimbursement bills: ") + error.message());
                             break;
                         }
                         benchmark::DoNotOptimize(bills.size());
                     }
                 },
                 [](benchmark::State &state) {
                     QSqlQuery q;
                     if (!prepare(state, q,
                                  QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON "
                                                 "c.id=b.cateid WHERE (b.userid=? OR b.userid='') AND b.bookid=? "
                                                 "AND b.type=5 AND b.status=1 ORDER BY b.time DESC")))
                         return;
                     for (auto _ : state) {
                         q.bindValue(0, BenchDataGenerator::userId());
                         q.bindValue(1, Book::DEFAULT_BOOK_ID);
                         if (!exec(state, q))
                             break;
                         benchmark::DoNotOptimize(readAll(q));
                     }
                 }});

    // ---- the budgets of the month with the amounts used
    list.append(
        {{QStringLiteral("budget usage of a month"), number(d.monthBills.size()) + QStringLiteral(" bills"), 0, {}},
         [&d](benchmark::State &state) {
             const UserBudgetDao dao;
             for (auto _ : state) {
                 DbError error;
                 const BudgetStat stat = dao.listByDateFilter(BenchDataGenerator::userId(), d.book, d.month, &error);
                 if (error || stat.list.isEmpty()) {
                     fail(state, QStringLiteral("budget usage: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(stat.list.size());
             }
         },
         [&d](benchmark::State &state) {
             QSqlQuery bills;
             QSqlQuery budgets;
             // Two statements are enough here, the month's bills and its budgets; the amounts are
             // summed in memory between them, and no query runs for each budget.
             if (!prepare(state, bills, monthListSql()) ||
                 !prepare(state, budgets,
                          QStringLiteral("SELECT * FROM user_budget WHERE userid=? AND bookid=? AND type=? AND "
                                         "typeinfo=? ORDER BY flag, sort, createtime")))
                 return;
             for (auto _ : state) {
                 bindMonth(bills, d);
                 if (!exec(state, bills))
                     break;
                 QHash<qint64, double> used;
                 // Has to follow exec(), because it looks up the column positions in the result's
                 // record, and it reads the result to its end.
                 const double total = readBudgetUse(bills, used);
                 budgets.bindValue(0, BenchDataGenerator::userId());
                 budgets.bindValue(1, Book::DEFAULT_BOOK_ID);
                 budgets.bindValue(2, 1);
                 // The key is the year and month joined by a comma, without a leading zero: March
                 // 2025 is "2025,3". A padded month would match no stored budget.
                 budgets.bindValue(3, QStringLiteral("%1,%2").arg(d.month.year()).arg(d.month.month()));
                 if (!exec(state, budgets))
                     break;
                 const int budgetRows = readAll(budgets);
                 benchmark::DoNotOptimize(total);
                 benchmark::DoNotOptimize(budgetRows);
             }
         }});

    // ---- the budgets of a year with the amounts used
    DateFilter year;
    year.setYearFilter(d.month.year(), false);
    // The range comes from the book's configuration, as the month's does. It is computed once and
    // copied into the plain functions, so both sides and the size column speak of the same bills.
    const TimeRangeInSec yearRange = BookConfig::getTimeRangeByDateFilter(year, d.book.config);
    list.append(
        {{QStringLiteral("budget usage of a year"), number(countBills(yearRange)) + QStringLiteral(" bills"), 0, {}},
         [&d, year](benchmark::State &state) {
             // Called ahead of the loop, so the one-time insert is not measured.
             if (!storeYearBudgets(state, year))
                 return;
             const UserBudgetDao dao;
             for (auto _ : state) {
                 DbError error;
                 const BudgetStat stat = dao.listByDateFilter(BenchDataGenerator::userId(), d.book, year, &error);
                 // Six is what storeYearBudgets() writes: one budget for the book and five for
                 // categories. Any other number means that the two sides would not be compared on
                 // the same rows.
                 if (error || stat.list.size() != 6) {
                     fail(state, QStringLiteral("year budget usage: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(stat.list.size());
             }
         },
         [year, yearRange](benchmark::State &state) {
             // Needed on this side as well: the order of the two benchmarks is random, and a
             // filter on the command line may select only this one.
             if (!storeYearBudgets(state, year))
                 return;
             QSqlQuery bills;
             QSqlQuery budgets;
             if (!prepare(state, bills, monthListSql()) ||
                 !prepare(state, budgets,
                          QStringLiteral("SELECT * FROM user_budget WHERE userid=? AND bookid=? AND type=? AND "
                                         "typeinfo=? ORDER BY flag, sort, createtime")))
                 return;
             for (auto _ : state) {
                 // The statement is the month's, but the range is the year's, so the five values
                 // are bound here instead of by bindMonth().
                 bills.bindValue(0, BenchDataGenerator::userId());
                 bills.bindValue(1, Book::DEFAULT_BOOK_ID);
                 bills.bindValue(2, yearRange.start);
                 bills.bindValue(3, yearRange.end + 1);
                 bills.bindValue(4, Bill::STATUS_DELETED);
                 if (!exec(state, bills))
                     break;
                 QHash<qint64, double> used;
                 const double total = readBudgetUse(bills, used);
                 budgets.bindValue(0, BenchDataGenerator::userId());
                 budgets.bindValue(1, Book::DEFAULT_BOOK_ID);
                 budgets.bindValue(2, UserBudget::TYPE_YEAR);
                 // A yearly budget is stored under the bare year, such as "2025", whereas the
                 // monthly one has a comma and the month.
                 budgets.bindValue(3, QString::number(year.year()));
                 if (!exec(state, budgets))
                     break;
                 const int budgetRows = readAll(budgets);
                 benchmark::DoNotOptimize(total);
                 benchmark::DoNotOptimize(budgetRows);
             }
         }});

    // ---- the amount used of one parent category's budget in the month: its bills and those of
    // its second-level categories (the spending category whose family has the most bills then)
    std::optional<Category> parent;
    // The ids of the chosen parent and its children. The plain statements build their IN lists
    // from it, and the category page further down uses the same family.
    QList<qint64> family;
    // Starts below zero so that the first suitable category is accepted even when it has no bills
    // in the month.
    qint64 familyBills = -1;
    const QList<Category> categories = BenchDataGenerator::categories();
    for (const Category &candidate : categories) {
        // Candidates are first-level categories of type 0; the second level takes part only as
        // children of these.
        if (candidate.type != 0 || candidate.level != 1)
            continue;
        QList<qint64> ids;
        for (const Category &c : categories) {
            if (c.id == candidate.id || c.parentid == candidate.id)
                ids << *c.id;
        }
        // The comparison is strict, so the earlier category wins a tie: with counts of 40, 70 and
        // 70 the second one is kept.
        if (const qint64 n = countBills(d.range, ids); n > familyBills) {
            parent = candidate;
            family = ids;
            familyBills = n;
        }
    }
    list.append(
        {{QStringLiteral("budget usage of a parent category"),
          number(familyBills) + QStringLiteral(" bills in ") + number(family.size()) +
              QStringLiteral(" categories"),
          0,
          {}},
         [&d, parent](benchmark::State &state) {
             // The missing category is reported when the benchmark runs, not while the list is
             // built, so the other operations still get their times.
             if (!parent) {
                 fail(state, QStringLiteral("no spending category in the data set"));
                 return;
             }
             const UserBudgetDao dao;
             for (auto _ : state) {
                 // Built anew in each iteration because the call writes the used amount into the
                 // object; a reused budget would enter the next run with the last result in it.
                 UserBudget budget = UserBudget::newCategoryBudget(
                     BenchDataGenerator::userId(), Book::DEFAULT_BOOK_ID, UserBudget::TYPE_MONTH,
                     UserBudget::buildTypeInfo(d.month), 1000, *parent, 0, 0);
                 DbError error;
                 if (!dao.loadCateBudgetStat(BenchDataGenerator::userId(), d.month, budget, &error)) {
                     fail(state, QStringLiteral("category budget usage: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(budget.used);
             }
         },
         [&d, family](benchmark::State &state) {
             QStringList marks;
             for (qsizetype i = 0; i < family.size(); ++i)
                 marks << QStringLiteral("?");
             // The default book's category bills are the user's in any book, as stored.
             QSqlQuery q;
             // Without a family there is nothing to list, and the function ends before building a
             // statement around an empty IN list.
             if (family.isEmpty() ||
                 !prepare(state, q,
                          QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                                         "WHERE b.userid=? AND b.time>=? AND b.time<? AND b.status!=? AND "
                                         "b.cateid IN (") +
                              marks.join(u',') + QStringLiteral(") ORDER BY b.time DESC")))
                 return;
             for (auto _ : state) {
                 q.bindValue(0, BenchDataGenerator::userId());
                 q.bindValue(1, d.range.start);
                 q.bindValue(2, d.range.end + 1);
                 q.bindValue(3, Bill::STATUS_DELETED);
                 // The first four marks are the user, the range and the status, so the ids start
                 // at position 4: three categories take 4, 5 and 6.
                 for (qsizetype i = 0; i < family.size(); ++i)
                     q.bindValue(int(4 + i), family.at(i));
                 if (!exec(state, q))
                     break;
                 QHash<qint64, double> used;
                 benchmark::DoNotOptimize(readBudgetUse(q, used));
             }
         }});

    // ---- the category statistics page's load: a parent category with its sub-categories over
    // all time (the family with the most bills), read by its presenter on a reading thread,
    // then grouped by month with its rows and figures as the page does; the longest time the
    // event loop waited during our runs is what the window's thread was held
    {
        // The page's work on the presenter's answer.
        struct PageWork : CategoryStatView
        {
            // The type of the shown category, which the benchmark sets before the first refresh
            // and which goes into the page's figures.
            int categoryType = 0;
            qsizetype shown = 0;
            // Called by the presenter with its answer while the benchmark waits for the refresh,
            // so the grouping and the figures fall inside the measured time and on the window's
            // thread. An empty answer leaves shown at 0, which the loop treats as a failure.
            void onGetData(std::optional<QList<Bill>> bills, bool) override
            {
                if (!bills)
                    return;
                const DateFilter all;
                RangeBillListMonth months;
                months.refresh(std::move(*bills));
                const CategoryRows rows = categoryRowsOf(months.bills());
                benchmark::DoNotOptimize(
                    categoryStatFigures(months.total(), rows.spendCount, rows.incomeCount, categoryType, all));
                // Set as the last step, so a value above zero means that the whole of the page's
                // work has been done for this iteration.
                shown = months.bills().size();
            }
        };
        // Shared, because the benchmark writes the maximum and the note reads it later from a
        // different function object. It covers all of our iterations and is not reset between
        // repetitions, so one long hold decides the verdict.
        auto longestHold = std::make_shared<double>(0);
        list.append(
            {{QStringLiteral("category page, parent over all time"),
              number(countBills(TimeRangeInSec{0, std::numeric_limits<qint32>::max()}, family)) +
                  QStringLiteral(" bills in ") + number(family.size()) + QStringLiteral(" categories"),
              0,
              [atScale, longestHold](double, double) -> QString {
                  // Ignores the measured time and the ratio: the target of this operation is how
                  // long the window could not react, not how long the load took.
                  return QStringLiteral("window thread held at most ") + QString::number(*longestHold, 'f', 1) +
                         QStringLiteral(" ms: ") +
                         verdict(QStringLiteral("<= 100 ms at 1,000,000 bills"),
                                 atScale ? std::optional<bool>(*longestHold <= 100) : std::nullopt,
                                 QStringLiteral("see the 1,000,000 run")) +
                         QStringLiteral("; peak memory ") + peakMemoryText();
              }},
             [parent, longestHold](benchmark::State &state) {
                 if (!parent) {
                     fail(state, QStringLiteral("no spending category in the data set"));
                     return;
                 }
                 // The presenter reads the logged-in user's bills; a fresh stamp keeps the server out.
                 CurrentUser::setProvider([] { return BenchDataGenerator::userId(); });
                 const DateFilter all;
                 Category category = *parent;
                 category.bookId = Book::DEFAULT_BOOK_ID;
                 // The key is made from the same category and date filter that refresh() gets
                 // below. A key for another pair would not stop the presenter from asking the
                 // server.
                 recordExpire(CategoryStatPresenterImpl::refreshKey(*parent->id, all));
                 // Declared before the presenter, which is given its address: objects are
                 // destroyed in reverse order, so the view outlives the presenter.
                 PageWork page;
                 page.categoryType = parent->type.value_or(0);
                 CategoryStatPresenterImpl presenter(&page);
                 QElapsedTimer sinceTurn;
                 QTimer turns;
                 turns.setTimerType(Qt::PreciseTimer);
                 turns.setInterval(1);
                 // The slot runs only when the event loop gets its turn. If the thread is busy for
                 // 40 ms, the timer fires late and the elapsed time shows those 40 ms, so the
                 // largest gap between turns is the longest hold.
                 QObject::connect(&turns, &QTimer::timeout, [&sinceTurn, longestHold] {
                     *longestHold = std::max(*longestHold, sinceTurn.nsecsElapsed() / 1e6);
                     sinceTurn.restart();
                 });
                 for (auto _ : state) {
                     page.shown = 0;
                     // Started right before the wait, so the time between two iterations does not
                     // count as a hold.
                     sinceTurn.start();
                     turns.start();
                     QCoro::waitFor(presenter.refresh(all, category, false));
                     *longestHold = std::max(*longestHold, sinceTurn.nsecsElapsed() / 1e6);
                     // The line before adds the stretch since the last turn, which no timeout has
                     // reported. Stopping the timer then keeps late timeouts from falling into the
                     // next iteration.
                     turns.stop();
                     if (page.shown == 0) {
                         fail(state, QStringLiteral("category page: no bills shown"));
                         break;
                     }
                 }
                 // Reached on every way out of the loop, including a failure, so the benchmarks
                 // that follow do not run with the user set here.
                 CurrentUser::setProvider({});
             },
             [family](benchmark::State &state) {
                 QStringList marks;
                 for (qsizetype i = 0; i < family.size(); ++i)
                     marks << QStringLiteral("?");
                 QSqlQuery q;
                 if (family.isEmpty() ||
                     !prepare(state, q,
                              QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                                             "WHERE b.userid=? AND b.status!=? AND b.cateid IN (") +
                                  marks.join(u',') + QStringLiteral(") ORDER BY b.time DESC")))
                     return;
                 for (auto _ : state) {
                     q.bindValue(0, BenchDataGenerator::userId());
                     q.bindValue(1, Bill::STATUS_DELETED);
                     // Only the user and the status come before the ids in this statement, as it
                     // has no time range; the ids therefore start at position 2.
                     for (qsizetype i = 0; i < family.size(); ++i)
                         q.bindValue(int(2 + i), family.at(i));
                     if (!exec(state, q))
                         break;
                     benchmark::DoNotOptimize(readAll(q));
                 }
             }});
    }

    // ---- the filtered bill-list sheets' local rows over a year of the book: the refunds (the
    // type a condition of the query) and the bills with a fee (a test on each bill's extra)
    const QString yearRowsSql = QStringLiteral(
        "SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
        "WHERE b.userid=? AND b.bookid=? AND b.time>=? AND b.time<? AND b.status!=? %1 ORDER BY b.time DESC");
    // Fills the five common marks of the yearly listing. The extra condition stands behind them in
    // the text, so a mark in it gets position 5. The range is captured by value, as this function
    // is copied into benchmarks that run later.
    auto bindYear = [yearRange](QSqlQuery &q) {
        q.bindValue(0, BenchDataGenerator::userId());
        q.bindValue(1, Book::DEFAULT_BOOK_ID);
        q.bindValue(2, yearRange.start);
        q.bindValue(3, yearRange.end + 1);
        q.bindValue(4, Bill::STATUS_DELETED);
    };
    list.append(
        {{QStringLiteral("type sheet of a year"), QStringLiteral("refunds of ") + number(countBills(yearRange)) +
                                                      QStringLiteral(" bills"), 0, {}},
         [&d, year](benchmark::State &state) {
             const BillDao dao;
             const BookFilter books(&d.book);
             BillTimeListOptions options;
             // The type goes into the query's options, so the database picks the rows and the
             // other bills of the year are not turned into objects.
             options.type = Bill::REFUND;
             for (auto _ : state) {
                 DbError error;
                 const QList<Bill> bills =
                     dao.listByTime(BenchDataGenerator::userId(), books, year, books.getBookConfig(), options, &error);
                 // An empty result is accepted here: a year without refunds is a valid answer,
                 // unlike a month known to hold bills.
                 if (error) {
                     fail(state, QStringLiteral("type sheet: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(bills.size());
             }
         },
         [yearRowsSql, bindYear](benchmark::State &state) {
             QSqlQuery q;
             // The placeholder in the shared text is replaced once, before preparing; the type
             // itself stays a bound value.
             if (!prepare(state, q, yearRowsSql.arg(QStringLiteral("AND b.type=?"))))
                 return;
             for (auto _ : state) {
                 bindYear(q);
                 q.bindValue(5, int(Bill::REFUND));
                 if (!exec(state, q))
                     break;
                 benchmark::DoNotOptimize(readAll(q));
             }
         }});
    list.append(
        {{QStringLiteral("fee sheet of a year"), QStringLiteral("fees among ") + number(countBills(yearRange)) +
                                                     QStringLiteral(" bills"), 0, {}},
         [&d, year](benchmark::State &state) {
             const BillDao dao;
             const BookFilter books(&d.book);
             // As the fee sheet reads: only the rows that have an extra, each tested for a fee.
             BillTimeListOptions options;
             options.withExtraOnly = true;
             // Runs in the program for each row that has an extra. A missing fee counts as 0, and
             // a negative one fails the test as well.
             options.filter = [](const Bill &bill) { return bill.extra && bill.extra->transfee.value_or(0) > 0; };
             for (auto _ : state) {
                 DbError error;
                 const QList<Bill> bills =
                     dao.listByTime(BenchDataGenerator::userId(), books, year, books.getBookConfig(), options, &error);
                 if (error) {
                     fail(state, QStringLiteral("fee sheet: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(bills.size());
             }
         },
         [yearRowsSql, bindYear](benchmark::State &state) {
             QSqlQuery q;
             // The same condition inside the database: a missing fee makes json_extract() yield
             // NULL, and NULL > 0 is not true, so those rows drop out just as 0 does.
             if (!prepare(state, q,
                          yearRowsSql.arg(QStringLiteral("AND json_extract(b.extra, '$.transfee') > 0"))))
                 return;
             for (auto _ : state) {
                 bindYear(q);
                 if (!exec(state, q))
                     break;
                 benchmark::DoNotOptimize(readAll(q));
             }
         }});

    // ---- a keyword of the remarks in all the default book's bills
    // Keywords of three characters or more are narrowed by the remark index and have a goal;
    // shorter ones read every remark of the book.
    for (const auto &row : {std::pair{QStringLiteral("keyword search in remarks"), kKeyword},
                            std::pair{QStringLiteral("three-character keyword in remarks"), kLongKeyword}}) {
        const QString name = row.first;
        const QString keyword = row.second;
        // The two-character keyword gets an empty function, which means no verdict in the note;
        // the three-character one gets the 100 ms goal.
        const std::function<QString(double, double)> note =
            keyword.size() >= 3 ? searchVerdict(atScale) : std::function<QString(double, double)>();
        list.append(
            {{name, QStringLiteral("\"") + keyword + QStringLiteral("\", all dates"), 0, note},
             [&d, keyword](benchmark::State &state) {
                 const BillDao dao;
                 const BookFilter books(&d.book);
                 const DateFilter allDates;
                 // As the search page does once when it opens: the bills written by the rows
                 // before join the remark index.
                 if (DbError error; !dao.foldRemarkIndex(&error)) {
                     // Folding the index happens ahead of the loop and is not measured; without it
                     // a search might not be narrowed for bills written by earlier benchmarks, so
                     // a failure ends the run.
                     fail(state, QStringLiteral("remark index: ") + error.message());
                     return;
                 }
                 for (auto _ : state) {
                     DbError error;
                     const QList<Bill> found = dao.search(BenchDataGenerator::userId(), keyword, allDates,
                                                          MoneyFilter(), TypesFilter(), books, &error);
                     // The keyword is known to occur in the remarks of the data set, so finding
                     // nothing is treated as an error and not as a fast search.
                     if (error || found.isEmpty()) {
                         fail(state, QStringLiteral("search: ") + error.message());
                         break;
                     }
                     benchmark::DoNotOptimize(found.size());
                 }
             },
             [keyword](benchmark::State &state) {
                 QSqlQuery q;
                 // Matches the remark or the name of the bill's category, so the pattern is bound
                 // twice. ESCAPE names the sign that would make a wildcard in the keyword literal;
                 // the keywords used here contain none.
                 if (!prepare(state, q,
                              QStringLiteral("SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                                             "WHERE b.userid=? AND b.bookid=? AND b.status!=? AND (b.remark LIKE ? "
                                             "ESCAPE '/' OR b.cateid IN (SELECT id FROM category WHERE name LIKE ? "
                                             "ESCAPE '/' AND userid=? AND bookid=?)) ORDER BY b.time DESC")))
                     return;
                 // The leading percent sign makes this a search for a part of the text, which an
                 // ordinary index on the column cannot serve. Each remark of the book has to be
                 // compared.
                 const QString pattern = u'%' + keyword + u'%';
                 for (auto _ : state) {
                     // Positions start again at 0 in each iteration, and the seven values follow
                     // the order of the marks in the statement.
                     int i = 0;
                     for (const QVariant &v :
                          {QVariant(BenchDataGenerator::userId()), QVariant(Book::DEFAULT_BOOK_ID),
                           QVariant(int(Bill::STATUS_DELETED)), QVariant(pattern), QVariant(pattern),
                           QVariant(BenchDataGenerator::userId()), QVariant(Book::DEFAULT_BOOK_ID)})
                         q.bindValue(i++, v);
                     if (!exec(state, q))
                         break;
                     benchmark::DoNotOptimize(readAll(q));
                 }
             }});
    }

    // ---- a keyword of a category name over a year (the search's default date filter)
    const QString cateKeyword = BenchDataGenerator::categories().first().name.value_or(QString());
    list.append(
        {{QStringLiteral("keyword search of a category name"),
          QStringLiteral("\"") + cateKeyword + QStringLiteral("\", ") + QString::number(d.month.year()),
          0,
          searchVerdict(atScale)},
         [&d, cateKeyword](benchmark::State &state) {
             const BillDao dao;
             const BookFilter books(&d.book);
             const DateFilter year = DateFilter::newYearFilter(d.month.year());
             for (auto _ : state) {
                 DbError error;
                 const QList<Bill> found = dao.search(BenchDataGenerator::userId(), cateKeyword, year, MoneyFilter(),
                                                      TypesFilter(true), books, &error);
                 // The keyword is the name of a category in the data set, so an empty result
                 // points to a broken search.
                 if (error || found.isEmpty()) {
                     fail(state, QStringLiteral("search: ") + error.message());
                     break;
                 }
                 benchmark::DoNotOptimize(found.size());
             }
         },
         [&d, cateKeyword](benchmark::State &state) {
             QSqlQuery q;
             // Here both ends of the time belong to the range, since the filter supplies the last
             // second of the year itself; no 1 is added as in bindMonth().
             if (!prepare(state, q,
                          QStringLiteral(
                              "SELECT b.*, c.* FROM user_bill b LEFT JOIN category c ON c.id=b.cateid "
                              "WHERE b.userid=? AND b.bookid=? AND b.status!=? AND b.time>=? AND b.time<=? AND "
                              "(b.remark LIKE ? ESCAPE '/' OR b.cateid IN (SELECT id FROM category WHERE name LIKE ? "
                              "ESCAPE '/' AND userid=? AND bookid=?)) ORDER BY b.time DESC")))
                 return;
             // Computed once before the loop; the same year filter as on our side, so the two read
             // the same span.
             const DateFilter year = DateFilter::newYearFilter(d.month.year());
             const QString pattern = u'%' + cateKeyword + u'%';
             for (auto _ : state) {
                 int i = 0;
                 for (const QVariant &v :
                      {QVariant(BenchDataGenerator::userId()), QVariant(Book::DEFAULT_BOOK_ID),
                       QVariant(int(Bill::STATUS_DELETED)), QVariant(year.getStartDayInSec()),
                       QVariant(year.getEndDayInSec()), QVariant(pattern), QVariant(pattern),
                       QVariant(BenchDataGenerator::userId()), QVariant(Book::DEFAULT_BOOK_ID)})
                     q.bindValue(i++, v);
                 if (!exec(state, q))
                     break;
                 benchmark::DoNotOptimize(readAll(q));
             }
         }});

    // ---- a month from the server replaces the stored one
    list.append(
        {{QStringLiteral("store a server month (saveMonthBillList)"),
          number(d.monthBills.size()) + QStringLiteral(" bills"),
          d.monthBills.size(),
          {}},
         [&d](benchmark::State &state) {
             // Needs no restore between iterations: the month is replaced by the same synced bills
             // each time, so each run finds the table as the one before did.
             const BillDao dao;
             for (auto _ : state) {
                 DbError error;
                 if (!dao.saveMonthBillList(BenchDataGenerator::userId(), Book::DEFAULT_BOOK_ID, d.monthBills, d.month,
                                            d.book.config, &error)) {
                     fail(state, QStringLiteral("month save: ") + error.message());
                     break;
                 }
             }
         },
         [&d](benchmark::State &state) {
             QSqlQuery clear;
             QSqlQuery upsert;
             QSqlQuery category;
             // The status in the condition limits the deletion to synced rows; local changes still
             // waiting for upload survive it, and the upsert leaves them alone too.
             if (!prepare(state, clear,
                          QStringLiteral("DELETE FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND time<? "
                                         "AND status=?")) ||
                 !prepareBillSaves(state, upsert, category))
                 return;
             for (auto _ : state) {
                 const bool ok = inTransaction(state, [&] {
                     // Sets all five values, the last of them to the deleted status. The next line
                     // replaces that one by the synced status, so the two have to stay in this
                     // order; reversed, the statement would clear the wrong rows.
                     bindMonth(clear, d);
                     clear.bindValue(4, Bill::STATUS_SYNCED);
                     // Clearing comes first and the new rows follow within the same transaction,
                     // so a failing insert brings the old month back.
                     return exec(state, clear) && plainSaveBills(state, upsert, category, d.monthBills);
                 });
                 if (!ok)
                     break;
             }
         }});

    // ---- a bulk save of new bills
    list.append(
        {{QStringLiteral("bulk save (saveAll)"), number(kBulkBills) + QStringLiteral(" new bills"), kBulkBills,
          [](double ms, double) -> QString {
              // The rate is bills times 1,000 divided by milliseconds: 80 ms give 125,000 per
              // second, which is met, while exactly 100 ms give 100,000, which is not. The number
              // saved does not depend on the table, so the verdict is given at any size.
              return verdict(QStringLiteral("> 100,000/s"), kBulkBills * 1000.0 / ms > 100000);
          }},
         [&d](benchmark::State &state) {
             const BillDao dao;
             for (auto _ : state) {
                 DbError error;
                 if (!dao.saveAll(d.bulkBills, &error)) {
                     fail(state, QStringLiteral("bulk save: ") + error.message());
                     break;
                 }
                 // The saved bills are removed with the clock stopped. If they stayed, the next
                 // iteration would find their ids present and measure updates instead of inserts.
                 state.PauseTiming();
                 const bool ok = deleteBulkBills(state, d);
                 state.ResumeTiming();
                 if (!ok)
                     break;
             }
         },
         [&d](benchmark::State &state) {
             QSqlQuery upsert;
             QSqlQuery category;
             if (!prepareBillSaves(state, upsert, category))
                 return;
             for (auto _ : state) {
                 // Begin and commit are inside the measured time, since a save has to pay for them
                 // as well.
                 if (!inTransaction(state, [&] { return plainSaveBills(state, upsert, category, d.bulkBills); }))
                     break;
                 state.PauseTiming();
                 const bool ok = deleteBulkBills(state, d);
                 state.ResumeTiming();
                 if (!ok)
                     break;
             }
         }});

    // ---- the export file
    list.append(
        {{QStringLiteral("write an export file (CsvExporter)"), number(kExportBills) + QStringLiteral(" bills"),
          kExportBills, {}},
         [&d](benchmark::State &state) {
             // Each side has a file of its own in the run's folder, and each iteration writes it
             // from the start again.
             const QString path = QDir(d.runtimeDir).filePath(QStringLiteral("export-ours.csv"));
             for (auto _ : state) {
                 if (!ExportFactory::getExporter(path)->startExport(d.exportBills)) {
                     fail(state, QStringLiteral("export: cannot write ") + path);
                     break;
                 }
             }
         },
         [&d](benchmark::State &state) {
             // The same cells joined by a plain loop: no quoting, no spreadsheet guard, written
             // straight into the file.
             const QString path = QDir(d.runtimeDir).filePath(QStringLiteral("export-plain.csv"));
             const QString comma = QStringLiteral(",");
             for (auto _ : state) {
                 // The text is built whole in memory and written once, so the plain time is mostly
                 // that of joining strings.
                 QString text = CsvExporter::getCsvTitle().join(comma);
                 for (const Bill &b : std::as_const(d.exportBills)) {
                     // One signed number serves two cells: a fee of 3 fills the first and leaves
                     // the second empty, while -3 leaves the first empty and puts "3" into the
                     // second.
                     const double fee = b.extra ? b.extra->transfee.value_or(0.0) : 0.0;
                     QStringList images;
                     for (const QString &key : b.images.value_or(QStringList()))
                         images << Bill::getImageUrls(key, false);
                     // The line break goes before each row, so the title line needs none and the
                     // file does not end with an empty line.
                     text += QStringLiteral("\r\n");
                     // A missing value becomes an empty text and not a missing cell, so the cells
                     // after it keep their columns.
                     text += QStringList{QStringLiteral("pn") + QString::number(b.id.value_or(0)),
                                         time2DateTime(b.time.value_or(0)),
                                         b.category ? b.category->name.value_or(QString()) : QStringLiteral("其它"),
                                         b.getTitle(false),
                                         QString::number(b.money.value_or(0.0), 'f', 2),
                                         CurrencyHelper::getBillCurrencySymbol(b),
                                         b.fromact.value_or(QString()),
                                         b.targetact.value_or(QString()),
                                         b.remark.value_or(QString()),
                                         b.hasBaoxiaoed() ? QStringLiteral("是") : QString(),
                                         fee > 0 ? QString::number(fee) : QString(),
                                         fee < 0 ? QString::number(-fee) : QString(),
                                         b.userName.value_or(QString()),
                                         CsvExporter::parseBillFlag(b),
                                         images.join(comma)}
                                 .join(comma);
                 }
                 QFile file(path);
                 // Opening for writing alone cuts the old file to nothing. The file object is
                 // closed at the end of the iteration, so flushing it is part of the time.
                 if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
                     fail(state, QStringLiteral("export: cannot write ") + path);
                     break;
                 }
             }
         }});

    // ---- the server's answer to an upload
    list.append({{QStringLiteral("apply a sync result (saveSyncResult)"),
                  number(d.syncIds.size()) + QStringLiteral(" ids"),
                  d.syncIds.size(),
                  {}},
                 [&d](benchmark::State &state) {
                     const BillDao dao;
                     SyncDataSet result;
                     // Splits the ids into the two lists of the answer: 1,000 ids make 500 new and
                     // 500 changed ones; with an odd number the second list gets one more.
                     const qsizetype half = d.syncIds.size() / 2;
                     result.newIds = d.syncIds.mid(0, half);
                     result.updateIds = d.syncIds.mid(half);
                     const SyncSet<Bill> sent(d.syncSent, {});
                     for (auto _ : state) {
                         // The reset has to happen before each save, as the save is what ends the
                         // pending state, and it is kept out of the time.
                         state.PauseTiming();
                         const bool pending = makeSyncPending(state, d);
                         state.ResumeTiming();
                         DbError error;
                         if (!pending || !dao.saveSyncResult(result, sent, &error)) {
                             fail(state, QStringLiteral("sync result: ") + error.message());
                             break;
                         }
                     }
                 },
                 [&d](benchmark::State &state) {
                     QSqlQuery mark;
                     // A row is marked as synced only if its update time and status are still
                     // those that were sent, so a bill edited during the upload stays pending. IS
                     // compares NULL with NULL as equal, which "=" would not.
                     if (!prepare(state, mark,
                                  QStringLiteral(
                                      "UPDATE user_bill SET status=? WHERE id=? AND updatetime IS ? AND status IS ?")))
                         return;
                     for (auto _ : state) {
                         state.PauseTiming();
                         const bool pending = makeSyncPending(state, d);
                         state.ResumeTiming();
                         if (!pending)
                             break;
                         // One statement runs for each bill, but in a single transaction;
                         // committing each row on its own would measure the disk and not the work.
                         const bool ok = inTransaction(state, [&] {
                             for (const Bill &bill : std::as_const(d.syncSent)) {
                                 mark.bindValue(0, Bill::STATUS_SYNCED);
                                 mark.bindValue(1, *bill.id);
                                 mark.bindValue(2, opt(bill.updatetime));
                                 mark.bindValue(3, opt(bill.status));
                                 if (!exec(state, mark))
                                     return false;
                             }
                             return true;
                         });
                         if (!ok)
                             break;
                     }
                 }});

    // ---- an account deleted: the bills that exist through it go, the others forget it
    list.append(
        {{QStringLiteral("delete an account (deleteAsset)"),
          number(d.assetBills) + QStringLiteral(" bills name it"),
          0,
          {}},
         [](benchmark::State &state) {
             // Taken before the loop, so each iteration can be undone by restoreAssetBills(); the
             // restore itself runs with the clock stopped.
             if (!snapshotAssetBills(state))
                 return;
             const AssetDataHelper helper;
             for (auto _ : state) {
                 DbError error;
                 if (!helper.deleteAsset(BenchDataGenerator::userId(), kDeletedAsset, &error)) {
                     fail(state, QStringLiteral("account deletion: ") + error.message());
                     break;
                 }
                 state.PauseTiming();
                 const bool ok = restoreAssetBills(state);
                 state.ResumeTiming();
                 if (!ok)
                     break;
             }
         },
         [](benchmark::State &state) {
             QSqlQuery account;
             QSqlQuery remove;
             QSqlQuery unlink;
             // The snapshot comes first in the chain, and a failure of any link ends the function
             // with the reason already recorded.
             if (!snapshotAssetBills(state) ||
                 !prepare(state, account, QStringLiteral("DELETE FROM user_asset WHERE id=?")) ||
                 !prepare(state, remove,
                          QStringLiteral(
                              "DELETE FROM user_bill WHERE userid=? AND status!=0 AND ("
                              "(type IN (4, 6, 7, 9) AND assetid=?) OR "
                              "(type IN (10, 11) AND fromid>0 AND fromid=?) OR "
                              "(type IN (2, 3) AND ((fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?))))")) ||
                 !prepare(state, unlink,
                          QStringLiteral("UPDATE user_bill SET assetid=CASE WHEN assetid=? THEN -1 ELSE assetid END, "
                                         "fromid=CASE WHEN fromid=? THEN -1 ELSE fromid END, "
                                         "targetid=CASE WHEN targetid=? THEN -1 ELSE targetid END "
                                         "WHERE userid=? AND status!=0 AND "
                                         "(assetid=? OR (fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?))")))
                 return;
             const QString user = BenchDataGenerator::userId();
             for (auto _ : state) {
                 const bool ok = inTransaction(state, [&] {
                     account.bindValue(0, kDeletedAsset);
                     int i = 0;
                     // Five values for the removal: the user, then the account once for each place
                     // where the statement compares it.
                     for (const QVariant &v : {QVariant(user), QVariant(kDeletedAsset), QVariant(kDeletedAsset),
                                               QVariant(kDeletedAsset), QVariant(kDeletedAsset)})
                         remove.bindValue(i++, v);
                     i = 0;
                     // Seven values in another order than above: the account for the three CASE
                     // expressions, then the user, then the account for the three conditions.
                     for (const QVariant &v :
                          {QVariant(kDeletedAsset), QVariant(kDeletedAsset), QVariant(kDeletedAsset), QVariant(user),
                           QVariant(kDeletedAsset), QVariant(kDeletedAsset), QVariant(kDeletedAsset)})
                         unlink.bindValue(i++, v);
                     // The removal has to come before the unlinking: it finds its bills by the
                     // account's id, which the unlinking replaces by -1. A kept bill with fromid 8
                     // and targetid 3 ends with -1 and 3.
                     return exec(state, account) && exec(state, remove) && exec(state, unlink);
                 });
                 if (!ok)
                     break;
                 state.PauseTiming();
                 const bool restored = restoreAssetBills(state);
                 state.ResumeTiming();
                 if (!restored)
                     break;
             }
         }});

    // ---- a category deleted: its bills of the default book move to the receiving category
    list.append(
        // It runs once per delete, behind the loading dialog: it has to cost no more than the
        // UPDATE itself and stay well under a quarter of a second.
        {{QStringLiteral("move a deleted category's bills (moveCategoryBills)"),
          number(categoryMoveCount()) + QStringLiteral(" bills"), 0,
          [atScale](double ms, double ratio) -> QString {
              // Both limits apply: 200 ms beside a plain 150 ms is fast enough but has a ratio of
              // 1.33, so the verdict is "NOT met".
              return verdict(QStringLiteral("< 250 ms and <= 1.2x at 1,000,000 bills"),
                             atScale ? std::optional<bool>(ms < 250 && ratio <= 1.2) : std::nullopt,
                             QStringLiteral("see the 1,000,000 run"));
          }},
         [](benchmark::State &state) {
             if (!snapshotCategoryBills(state))
                 return;
             // The pair was determined while the list was built, so this call returns the kept
             // values and does not look at the table again.
             const auto [from, to] = categoryMovePair();
             const BillDao dao;
             for (auto _ : state) {
                 DbError error;
                 const int moved = dao.moveCategoryBills(BenchDataGenerator::userId(), -1, from, to, -1, &error);
                 // Moving nothing is an error here: the snapshot and the restore see to it that
                 // the first category has its bills at the start of each iteration.
                 if (error || moved <= 0) {
                     fail(state, QStringLiteral("category move: ") + error.message());
                     break;
                 }
                 state.PauseTiming();
                 // Gives the bills back before the next iteration; otherwise only the first one
                 // would have anything to move.
                 const bool ok = restoreCategoryBills(state);
                 state.ResumeTiming();
                 if (!ok)
                     break;
             }
         },
         [](benchmark::State &state) {
             QSqlQuery move;
             if (!snapshotCategoryBills(state) ||
                 !prepare(state, move,
                          QStringLiteral("UPDATE user_bill SET cateid=? WHERE cateid=? AND bookid=? AND userid=?")))
                 return;
             const auto [from, to] = categoryMovePair();
             for (auto _ : state) {
                 move.bindValue(0, to);
                 move.bindValue(1, from);
                 move.bindValue(2, -1);
                 move.bindValue(3, BenchDataGenerator::userId());
                 if (!exec(state, move))
                     break;
                 state.PauseTiming();
                 const bool ok = restoreCategoryBills(state);
                 state.ResumeTiming();
                 if (!ok)
                     break;
             }
         }});

    // ---- the home page's month grouped by day
    list.append({{QStringLiteral("MonthBillList grouped by day"),
                  number(d.groupedBills.size()) + QStringLiteral(" bills"),
                  0,
                  {}},
                 [&d](benchmark::State &state) {
                     for (auto _ : state) {
                         // Built from scratch in each iteration out of the sorted bills, which are
                         // passed unchanged.
                         const MonthBillList list =
                             MonthBillList::fromLocal(d.month.year(), d.month.month(), d.groupedBills);
                         benchmark::DoNotOptimize(list.totalSpend());
                     }
                 },
                 // The same sums by a plain walk over the sorted bills.
                 [&d](benchmark::State &state) {
                     struct Day
                     {
                         QDate date;
                         double spend = 0;
                         double income = 0;
                     };
                     for (auto _ : state) {
                         QList<Day> days;
                         for (const Bill &bill : std::as_const(d.groupedBills)) {
                             const QDate date = Clock::fromSeconds(bill.time.value_or(0)).date();
                             // Compares with the last day only, which suffices because the bills
                             // are sorted by time: days 5, 5, 4 make two entries. In an unsorted
                             // list a day could appear twice.
                             if (days.isEmpty() || days.last().date != date)
                                 days.append({date});
                             if (bill.isAllSpend())
                                 days.last().spend += bill.money.value_or(0);
                             else if (bill.isAllIncome())
                                 days.last().income += bill.money.value_or(0);
                         }
                         benchmark::DoNotOptimize(days.size());
                     }
                 }});

    // ---- the desktop home's dashboards after one bill event: the month regrouped with the new
    // bill, then the statistics of the pie, the day rows and largest bill of the daily bars, their
    // chart values and the summary tiles; beside it a plain walk that sums the same bills by day
    // and by category. Both read only the shown month, whatever the size of the tables.
    {
        // Grouped once while the list is built and then shared by our iterations. It is held by a
        // pointer because the iterations add and remove a bill, and the copies of the benchmark
        // function must see the same object.
        auto month = std::make_shared<MonthBillList>(
            MonthBillList::fromLocal(d.month.year(), d.month.month(), d.groupedBills));
        Bill added = d.groupedBills.first();
        // The lists made in loadData() start at two, three and four times the number of bills;
        // five times gives this one an id of its own, so removing it later cannot hit a bill of
        // the month.
        added.id = BenchDataGenerator::kFirstBillId + d.bills * 5;
        list.append({{QStringLiteral("desktop dashboards after a bill event"),
                      number(d.groupedBills.size()) + QStringLiteral(" bills"),
                      0,
                      [](double, double) -> QString {
                          return QStringLiteral("plain: sums by day and category in one walk");
                      }},
                     [&d, month, added](benchmark::State &state) {
                         const BookFilter books(&d.book);
                         for (auto _ : state) {
                             // This is the bill event: the month takes the new bill in, and the
                             // statistics, day rows, chart values and tiles below are computed
                             // from the result.
                             month->append(added);
                             const TimeRangeStatistics stat = LocalStatHelper::compute(d.month, books, month->dayList.bills());
                             const DailyDashboardWalk walk = dailyDashboardWalk(*month);
                             const DailyBarValues bars =
                                 DailyChartBuilderBar::values(d.month, d.book.config, walk.rows, 0, 2.5);
                             const RangeSummaryFigures tiles = rangeSummaryFigures(*month);
                             // Takes the bill out again so that the next iteration starts from the
                             // same month. It stands after the last figure is taken and before the
                             // check, so a failing run does not leave the bill behind either. Its
                             // cost is part of our time.
                             month->remove(added);
                             if (!stat.catebills || walk.rows.isEmpty()) {
                                 fail(state, QStringLiteral("no statistics of the month"));
                                 break;
                             }
                             benchmark::DoNotOptimize(bars.seriesList.size());
                             benchmark::DoNotOptimize(tiles.spend);
                         }
                     },
                     [&d, added](benchmark::State &state) {
                         for (auto _ : state) {
                             QHash<qint64, double> byDay;
                             QHash<qint64, double> byCategory;
                             double largest = 0;
                             // Counts spending only. One pass fills both sums and the largest
                             // amount, so the plain side walks the list once.
                             const auto add = [&](const Bill &bill) {
                                 if (!bill.isAllSpend())
                                     return;
                                 const double money = bill.money.value_or(0);
                                 // The key is the start of the bill's local day in seconds, which
                                 // puts all bills of one date into the same entry.
                                 byDay[Clock::toSeconds(Clock::fromSeconds(bill.time.value_or(0)).date())] += money;
                                 byCategory[bill.cateid.value_or(0)] += money;
                                 largest = std::max(largest, money);
                             };
                             add(added);
                             for (const Bill &bill : std::as_const(d.groupedBills))
                                 add(bill);
                             benchmark::DoNotOptimize(byDay.size() + byCategory.size());
                             benchmark::DoNotOptimize(largest);
                         }
                     }});
    }

    // ---- the home month list on screen: its list model over the grouped month, every row
    // painted once offscreen by the bill row delegate; beside it the same texts (each row's
    // title and amount) in a bare list view with the standard delegate.
    {
        // Without pictures: a row's thumbnail would be fetched over the network.
        QList<Bill> bills = d.groupedBills;
        // Works on a copy of the list; the bills in d keep their images for the operations that
        // use them.
        for (Bill &bill : bills)
            bill.images.reset();
        auto grouped = std::make_shared<RangeBillListDay>();
        grouped->refresh(std::move(bills));
        QStringList texts;
        {
            // This model serves only to collect the texts and is gone before the benchmarks run.
            // Taking them from the real model gives the plain list the same rows in the same
            // order, day headings included.
            BillListModel model;
            model.setList(grouped);
            for (int row = 0; row < model.rowCount(); ++row) {
                // The model mixes headings and bills, and each kind has its own accessor, so the
                // kind is asked first.
                if (model.isGroup(row)) {
                    const GroupHeaderContent &group = model.groupContent(row);
                    texts << group.title + QStringLiteral("  ") + group.total;
                } else {
                    const BillRowContent &bill = model.billContent(row);
                    texts << bill.title + QStringLiteral("  ") + bill.money.amountText();
                }
            }
        }
        const qsizetype rows = texts.size();
        list.append({{QStringLiteral("paint a month list (list model and row delegate)"),
                      number(d.groupedBills.size()) + QStringLiteral(" bills, ") + number(rows) +
                          QStringLiteral(" rows"),
                      rows,
                      [](double, double) -> QString {
                          return QStringLiteral("plain: the same texts in a bare list view");
                      }},
                     [grouped, rows](benchmark::State &state) {
                         // The delegate is created once outside the time; the model is built
                         // inside the loop, as filling it is part of showing a list. The plain
                         // side is divided in the same way.
                         BillListDelegate delegate;
                         for (auto _ : state) {
                             BillListModel model;
                             model.setList(grouped);
                             // Makes sure that our model still has as many rows as there are
                             // texts, as the two times are only comparable for the same number of
                             // painted rows.
                             if (model.rowCount() != rows) {
                                 fail(state, QStringLiteral("the list model has %1 rows").arg(model.rowCount()));
                                 break;
                             }
                             qint64 height = paintAllRows(model, delegate);
                             benchmark::DoNotOptimize(height);
                         }
                     },
                     [texts](benchmark::State &state) {
                         QStyledItemDelegate delegate;
                         for (auto _ : state) {
                             QStringListModel model;
                             model.setStringList(texts);
                             qint64 height = paintAllRows(model, delegate);
                             benchmark::DoNotOptimize(height);
                         }
                     }});
    }

    // ---- a year of a shared book cleared (after the server cleared it)
    {
        const Book book = BenchDataGenerator::books().at(1);
        const qint64 bookId = book.bookid.value_or(0);
        const int year = BenchDataGenerator::kFirstYear + 2;
        // Both ends belong to the period, so the statements below use <= for the end, unlike the
        // month queries with their end + 1.
        const BookClear::Period period = BookClear::period(QDate(year, 1, 1), QDate(year, 12, 31));
        const KeptRows kept{{{QStringLiteral("user_bill"),
                              QStringLiteral("userid=? AND bookid=? AND time>=? AND time<=?"),
                              {BenchDataGenerator::userId(), bookId, period.start, period.end}}}};
        // Counts with the same four conditions as the snapshot and the plain deletion, so the size
        // column gives the number of rows that an iteration removes.
        const qint64 rows =
            BillDao().count({QStringLiteral("userid=?"), QStringLiteral("bookid=?"), QStringLiteral("time>=?"),
                             QStringLiteral("time<=?")},
                            {BenchDataGenerator::userId(), bookId, period.start, period.end}, false);
        list.append(
            {{QStringLiteral("clear a year of a book (clearBook)"), number(rows) + QStringLiteral(" bills"), 0, {}},
             [=](benchmark::State &state) {
                 // Overwrites the copy of user_bill that another benchmark may have left under the
                 // same name; without this call the restore below could bring back the wrong rows.
                 if (!kept.snapshot(state))
                     return;
                 const BillDao dao;
                 for (auto _ : state) {
                     DbError error;
                     dao.clearBook(BenchDataGenerator::userId(), bookId, period.start, period.end, &error);
                     if (error) {
                         fail(state, QStringLiteral("clearing a year: ") + error.message());
                         break;
                     }
                     state.PauseTiming();
                     // The year has to be back before the next iteration, or only the first one
                     // would delete anything.
                     const bool ok = kept.restore(state);
                     state.ResumeTiming();
                     if (!ok)
                         break;
                 }
             },
             [=](benchmark::State &state) {
                 QSqlQuery remove;
                 if (!kept.snapshot(state) ||
                     !prepare(state, remove,
                              QStringLiteral("DELETE FROM user_bill WHERE userid=? AND bookid=? AND time>=? AND "
                                             "time<=?")))
                     return;
                 for (auto _ : state) {
                     remove.bindValue(0, BenchDataGenerator::userId());
                     remove.bindValue(1, bookId);
                     remove.bindValue(2, period.start);
                     remove.bindValue(3, period.end);
                     if (!exec(state, remove))
                         break;
                     state.PauseTiming();
                     const bool ok = kept.restore(state);
                     state.ResumeTiming();
                     if (!ok)
                         break;
                 }
             }});

        // ---- a left book taken off the device with its synced bills, members and budgets
        const KeptRows left{{{QStringLiteral("user_bill"), QStringLiteral("bookid=? AND status=1"), {bookId}},
                             {QStringLiteral("book_member"), QStringLiteral("bookid=?"), {bookId}},
                             {QStringLiteral("user_budget"), QStringLiteral("bookid=?"), {bookId}},
                             {QStringLiteral("user_book2"), QStringLiteral("bookid=?"), {bookId}}}};
        // Only synced bills are counted, as the plain statement deletes those alone; bills of the
        // book still waiting for upload stay on the device.
        const qint64 synced = BillDao().count({QStringLiteral("bookid"), QStringLiteral("status")},
                                              {bookId, int(Bill::STATUS_SYNCED)});
        list.append({{QStringLiteral("remove a left book (removeFromDevice)"),
                      number(synced) + QStringLiteral(" synced bills"), 0, {}},
                     [=](benchmark::State &state) {
                         // Keeps rows of four tables. The function objects hold their own copy of
                         // the set, so it stays valid after this block has ended.
                         if (!left.snapshot(state))
                             return;
                         for (auto _ : state) {
                             DbError error;
                             if (!BookClear::removeFromDevice(bookId, &error)) {
                                 fail(state, QStringLiteral("removing a book: ") + error.message());
                                 break;
                             }
                             state.PauseTiming();
                             // Brings the bills, members, budgets and the book itself back in one
                             // transaction, with the clock stopped.
                             const bool ok = left.restore(state);
                             state.ResumeTiming();
                             if (!ok)
                                 break;
                         }
                     },
                     [=](benchmark::State &state) {
                         QSqlQuery bills, members, budgets, books;
                         if (!left.snapshot(state) ||
                             !prepare(state, bills, QStringLiteral("DELETE FROM user_bill WHERE bookid=? AND status=1")) ||
                             !prepare(state, members, QStringLiteral("DELETE FROM book_member WHERE bookid=?")) ||
                             !prepare(state, budgets, QStringLiteral("DELETE FROM user_budget WHERE bookid=?")) ||
                             !prepare(state, books, QStringLiteral("DELETE FROM user_book2 WHERE bookid=?")))
                             return;
                         for (auto _ : state) {
                             const bool ok = inTransaction(state, [&] {
                                 // The four statements have the same single mark, so one loop
                                 // binds and runs them. The first failure returns false and the
                                 // transaction undoes the tables already cleared.
                                 for (QSqlQuery *q : {&bills, &members, &budgets, &books}) {
                                     q->bindValue(0, bookId);
                                     if (!exec(state, *q))
                                         return false;
                                 }
                                 return true;
                             });
                             if (!ok)
                                 break;
                             state.PauseTiming();
                             const bool restored = left.restore(state);
                             state.ResumeTiming();
                             if (!restored)
                                 break;
                         }
                     }});
    }

    // ---- the whole program to its first home frame, beside a bare window
    const auto runProcess = [](benchmark::State &state, const QString &program, const QStringList &args,
                               const QProcessEnvironment &env) {
        // Starts the program, waits until it ends and reports that span as the iteration's time.
        // Both programs are told to quit after their first paint, so their end stands for the
        // first frame, plus the cost of shutting down.
        for (auto _ : state) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The output is thrown away rather than collected, while errors go to the benchmark's
            // own error stream, where a failed start can be read.
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(program, args);
            // A program that hangs is given up after 60 seconds. The call also returns false if
            // the program could not be started.
            const bool finished = process.waitForFinished(60000);
            // The time is reported in seconds and has to be set in each iteration, as the
            // benchmark uses manual time; it is therefore set before the outcome is examined.
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            // The program has to end by itself, without a crash and with code 0; a quick crash
            // would otherwise look like a quick start.
            if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                // Ends a program that is still running and waits for it, so that it does not go on
                // in the background and disturb the next measurement.
                process.kill();
                process.waitForFinished();
                fail(state, program + QStringLiteral(" did not show its first frame: ") + process.errorString());
                break;
            }
        }
    };
    // The child inherits the environment and gets some values replaced. The environment of this
    // process is not changed by it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), d.runtimeDir);
    // Points the program to this run's database and, with the next line, to the settings written
    // by loadData(), so the start-up reads the generated data and not that of the person running
    // the benchmark.
    env.insert(QStringLiteral("PENNORA_DATA_DIR"), d.dataDir);
    env.insert(QStringLiteral("PENNORA_SETTINGS_FILE"), d.settingsFile);
    list.append({{QStringLiteral("start-up to the first home frame"), number(d.bills) + QStringLiteral(" bills"), 0,
                  [](double ms, double) -> QString {
                      // The limit holds at every size, so the verdict does not wait for a million
                      // bills.
                      return verdict(QStringLiteral("< 500 ms"), ms < 500) + QStringLiteral("; plain: an empty window");
                  }},
                 [=](benchmark::State &state) {
                     runProcess(state, options.pennora, {QStringLiteral("--quit-after-first-frame")}, env);
                 },
                 [=](benchmark::State &state) {
                     // Starts this very executable again; main() looks for the flag before it does
                     // anything else and shows only the empty window.
                     runProcess(state, QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")}, env);
                 },
                 true});

    // ---- statistics of a month of one book, a year of one book and all time of the five
    // books, each beside one aggregate query of the same totals by day or month. The device
    // statistics are summed on a reading thread: the longest time the event loop waited during
    // our runs is what the window's thread was held.
    enum class StatPeriod { Month, Year, AllTime };
    struct StatCase
    {
        QString name;
        StatPeriod period;
    };
    const QList<StatCase> statCases{{QStringLiteral("statistics of a month"), StatPeriod::Month},
                                    {QStringLiteral("statistics of a year"), StatPeriod::Year},
                                    {QStringLiteral("statistics of all time, five books"), StatPeriod::AllTime}};
    for (const StatCase &c : statCases) {
        // The filters are held by shared pointers because the statistics take their addresses:
        // copying the benchmark function then copies the pointer, and the filter stays where it
        // is.
        auto date = std::make_shared<DateFilter>();
        auto books = std::make_shared<BookFilter>();
        if (c.period == StatPeriod::Month)
            date->setMonthFilter(d.month.year(), d.month.month(), false);
        else if (c.period == StatPeriod::Year)
            date->setYearFilter(d.month.year(), false);
        // No date is set for all time, so the filter stays as constructed; the books are then all
        // those of the data set instead of the default one.
        if (c.period == StatPeriod::AllTime) {
            const QList<Book> all = BenchDataGenerator::books();
            for (const Book &b : all)
                books->addBook(&b);
        } else {
            books->addBook(&d.book);
        }
        // The plain query gets the range that the same date filter and book configuration give, so
        // that both sides sum the same span.
        const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(*date, books->getBookConfig());
        QStringList bookParts;
        for (const Book &b : books->books()) {
            // The default book has the same id for every user and needs the user in its condition;
            // another book is named by its id alone. Two books make "(bookid=-1 AND userid=:user)
            // OR bookid=7".
            const qint64 id = b.bookid.value_or(Book::DEFAULT_BOOK_ID);
            bookParts << (id == Book::DEFAULT_BOOK_ID ? QStringLiteral("(bookid=-1 AND userid=:user)")
                                                      : QStringLiteral("bookid=%1").arg(id));
        }
        // A month is summed by day and the longer periods by month, which keeps the groups few.
        // The percent signs are safe from replacement because the parts are joined with + and not
        // with arg().
        const QString bucket = c.period == StatPeriod::Month ? QStringLiteral("'%Y-%m-%d'") : QStringLiteral("'%Y-%m'");
        // The time is converted to local time before the day or month is cut from it; in UTC, a
        // bill shortly after midnight could fall into the neighbouring day. Here the end belongs
        // to the range.
        const QString aggregate = QStringLiteral("SELECT strftime(") + bucket +
                                  QStringLiteral(", time, 'unixepoch', 'localtime') AS p, type, SUM(money), COUNT(*) "
                                                 "FROM user_bill WHERE (") +
                                  bookParts.join(QStringLiteral(" OR ")) +
                                  QStringLiteral(") AND time>=:start AND time<=:end AND status!=0 GROUP BY p, type");
        auto longestHold = std::make_shared<double>(0);
        std::function<QString(double, double)> target;
        // Each period is judged by something else: the month by its time, the year by its ratio to
        // the aggregate query, and all time by the longest hold of the window's thread.
        switch (c.period) {
        case StatPeriod::Month:
            target = [atScale](double ms, double) -> QString {
                return verdict(QStringLiteral("< 30 ms at 1,000,000 bills"), atScale ? std::optional<bool>(ms < 30) : std::nullopt,
                               QStringLiteral("see the 1,000,000 run")) +
                       QStringLiteral("; peak memory ") + peakMemoryText();
            };
            break;
        case StatPeriod::Year:
            // Only the ratio counts: 4 times the aggregate is still met, whatever the time in
            // milliseconds.
            target = [atScale](double, double ratio) -> QString {
                return verdict(QStringLiteral("<= 4x the aggregate at 1,000,000 bills"),
                               atScale ? std::optional<bool>(ratio <= 4) : std::nullopt, QStringLiteral("see the 1,000,000 run")) +
                       QStringLiteral("; peak memory ") + peakMemoryText();
            };
            break;
        case StatPeriod::AllTime:
            // Reads the maximum when the table is made, after our runs have written it; the
            // pointer keeps the number alive until then.
            target = [atScale, longestHold](double, double) -> QString {
                return QStringLiteral("window thread held at most ") + QString::number(*longestHold, 'f', 1) +
                       QStringLiteral(" ms: ") +
                       verdict(QStringLiteral("<= 100 ms at 1,000,000 bills"),
                               atScale ? std::optional<bool>(*longestHold <= 100) : std::nullopt,
                               QStringLiteral("see the 1,000,000 run")) +
                       QStringLiteral("; peak memory ") + peakMemoryText();
            };
            break;
        }
        list.append({{c.name, c.period == StatPeriod::AllTime ? QStringLiteral("5 books") : QStringLiteral("1 book"), 0,
                      target},
                     [date, books, longestHold](benchmark::State &state) {
                         // The statistics read the logged-in user's bills.
                         CurrentUser::setProvider([] { return BenchDataGenerator::userId(); });
                         QElapsedTimer sinceTurn;
                         // A turn every millisecond: often enough to see a hold, seldom enough
                         // not to take the reading thread's time on a busy machine.
                         QTimer turns;
                         turns.setTimerType(Qt::PreciseTimer);
                         turns.setInterval(1);
                         // Measures the gap between two turns of the event loop and keeps the
                         // largest, then starts counting again for the next turn.
                         QObject::connect(&turns, &QTimer::timeout, [&sinceTurn, longestHold] {
                             *longestHold = std::max(*longestHold, sinceTurn.nsecsElapsed() / 1e6);
                             sinceTurn.restart();
                         });
                         // One lane serves all iterations, so setting it up is not measured. It
                         // has to outlive each wait, since the reading is done through it.
                         ReadLane lane;
                         for (auto _ : state) {
                             sinceTurn.start();
                             turns.start();
                             // Plain pointers to the two filters; the function object owns them
                             // through its shared pointers while the statistics run.
                             const QList<const BaseFilter *> filters{date.get(), books.get()};
                             const std::optional<TimeRangeStatistics> s =
                                 QCoro::waitFor(LocalStatHelper().stat(filters, lane));
                             *longestHold = std::max(*longestHold, sinceTurn.nsecsElapsed() / 1e6);
                             turns.stop();
                             // Without a result there is nothing to compare; the timer has already
                             // been stopped at this point.
                             if (!s) {
                                 fail(state, QStringLiteral("no statistics"));
                                 break;
                             }
                             benchmark::DoNotOptimize(s->totalspend);
                         }
                         // Stands after the loop, so it is also reached when a run failed, and the
                         // later benchmarks do not inherit this user.
                         CurrentUser::setProvider({});
                     },
                     [aggregate, range](benchmark::State &state) {
                         QSqlQuery q;
                         if (!prepare(state, q, aggregate))
                             return;
                         for (auto _ : state) {
                             // The name occurs in the statement only when the default book is
                             // among the books, and binding a name that the statement does not
                             // contain must be avoided.
                             if (aggregate.contains(QStringLiteral(":user")))
                                 q.bindValue(QStringLiteral(":user"), BenchDataGenerator::userId());
                             q.bindValue(QStringLiteral(":start"), range.start);
                             q.bindValue(QStringLiteral(":end"), range.end);
                             if (!exec(state, q))
                                 break;
                             benchmark::DoNotOptimize(readAll(q));
                         }
                     }});
    }

#ifdef PENNORA_BENCH_SYNC
    // ---- a backlog of pending bills uploaded to the real local server in one sync run, beside
    // the same bills posted straight from memory in batches of the same bounds (nothing read or
    // applied on the device)
    auto sync = std::make_shared<SyncServer>();
    // Copied into a value of its own, which the functions below can keep; it is also the number
    // that a successful run has to report.
    const int backlog = options.syncBacklog;
    list.append({{QStringLiteral("sync a backlog of pending bills (startSync)"), number(backlog) + QStringLiteral(" bills"),
                  backlog,
                  [sync](double, double) -> QString {
                      // Filled by our side during the run, so the text must be made when the table
                      // is printed and not here.
                      return QStringLiteral("%1 batches sent in one sync run").arg(sync->batches);
                  }},
                 [sync, backlog](benchmark::State &state) {
                     if (!startSyncServer(state, *sync))
                         return;
                     for (auto _ : state) {
                         const QList<Bill> bills = nextSyncBacklog(*sync, backlog);
                         // All bills are inserted in one transaction and before the timer starts:
                         // putting the backlog into the table is preparation, not part of the
                         // sync.
                         const bool stored = BaseDao<Bill>::runInTransaction([&] {
                             for (const Bill &bill : bills) {
                                 if (!BillDao().insert(bill))
                                     return false;
                             }
                             return true;
                         });
                         if (!stored) {
                             fail(state, QStringLiteral("the backlog was not stored"));
                             break;
                         }
                         // The measured span is the sync run alone. As the operation uses manual
                         // time, the work around it, such as storing and removing the bills, does
                         // not count.
                         QElapsedTimer timer;
                         timer.start();
                         const bool synced = QCoro::waitFor(dataSyncer().startSync());
                         state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
                         sync->batches = dataSyncer().lastRun().batches;
                         // The run's bills leave the device again, so that the other operations see
                         // the table as it was.
                         BillDao().deleteAll({QStringLiteral("userid=?")}, {sync->user.id()}, false);
                         // Success alone is not enough: the run must also have handled the whole
                         // backlog, or a shorter run would look faster. The check stands after the
                         // removal, so a failure leaves no bills behind.
                         if (!synced || dataSyncer().lastRun().bills != backlog) {
                             fail(state, QStringLiteral("the sync left bills pending"));
                             break;
                         }
                     }
                     AccountManager::resetForTests();
                 },
                 [sync, backlog](benchmark::State &state) {
                     // Uses the server and user that our side may have started already; only the
                     // session is made new.
                     if (!startSyncServer(state, *sync))
                         return;
                     for (auto _ : state) {
                         const QList<Bill> bills = nextSyncBacklog(*sync, backlog);
                         QList<SyncSet<Bill>> batches;
                         // Cuts the backlog into batches before the clock starts. Each step offers
                         // at most kMaxBills bills, and take() tells in rows how many it used:
                         // after 400 of them the next batch begins at 400. The loop ends because
                         // each batch takes at least one.
                         for (qsizetype at = 0; at < bills.size();) {
                             SyncBatch batch = SyncBatch::take(bills.mid(at, SyncBatchLimits::kMaxBills));
                             at += batch.rows;
                             batches << std::move(batch.set);
                         }
                         QElapsedTimer timer;
                         timer.start();
                         bool ok = true;
                         for (const SyncSet<Bill> &batch : std::as_const(batches)) {
                             // The batches are sent one after the other, each waiting for its
                             // answer, in the order of the bills.
                             const APIResult result = QCoro::waitFor(
                                 BillAPI::syncAll(sync->user.id(), batch.changes, batch.deletions));
                             // A failed upload does not stop the loop; ok stays false from then
                             // on, and the run is reported as failed after its time is set.
                             ok = ok && result.isSuccess();
                         }
                         state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
                         if (!ok) {
                             fail(state, QStringLiteral("an upload failed"));
                             break;
                         }
                     }
                     // Ends the session, also after a failure, so that the operations that follow
                     // do not run as the user of the local server.
                     AccountManager::resetForTests();
                 },
                 true});
#endif
    return list;
}

// Reads what the benchmarks share from the filled database.
bool loadData(Data &d, QString *error)
{
    // One error object serves all the reads up to the check below, so a failure in any of them can
    // be reported in one place.
    DbError dbError;
    d.range = BookConfig::getTimeRangeByDateFilter(d.month, d.book.config);
    d.monthBills = BillDao().listByMonth(BenchDataGenerator::userId(), d.book, d.month, true, &dbError);
    // Replaces the size by what the table really holds. Everything after this line, from id ranges
    // to verdicts, builds on this number.
    d.bills = BillDao().count({}, {}, true, &dbError);
    d.assetBills =
        BillDao().count({QStringLiteral("userid=?"), QStringLiteral("(assetid=? OR fromid=? OR targetid=?)")},
                        {BenchDataGenerator::userId(), kDeletedAsset, kDeletedAsset, kDeletedAsset}, false, &dbError);
    d.detailBills =
        BillDao().count({QStringLiteral("userid=?"), QStringLiteral("(assetid=? OR fromid=? OR targetid=?)")},
                        {BenchDataGenerator::userId(), kDetailAsset, kDetailAsset, kDetailAsset}, false, &dbError);
    // An empty month is refused as well, because the benchmarks take the month's first bill and
    // treat empty listings as errors.
    if (dbError || d.monthBills.isEmpty()) {
        *error = QStringLiteral("cannot read the month: ") + dbError.message();
        return false;
    }
    // Only the synced bills of the month come from the server.
    d.monthBills.removeIf([](const Bill &b) { return b.status != Bill::STATUS_SYNCED; });

    const BenchDataGenerator generator(d.bills);
    // The lists get ids from two, three and four times the number of bills on, above those of the
    // stored bills. Only this list is written to the table, so its start has to lie beyond the
    // last stored id.
    d.bulkBills = generator.newMonthBills(d.month, kBulkBills, BenchDataGenerator::kFirstBillId + d.bills * 2);
    d.groupedBills = generator.newMonthBills(d.month, kGroupedBills, BenchDataGenerator::kFirstBillId + d.bills * 3);
    // As a listing returns them: newest first.
    Bill::sortByTime(d.groupedBills);
    // Sorted afterwards like the grouped bills, while the bulk bills keep the order of their ids,
    // which their removal depends on.
    d.exportBills = generator.newMonthBills(d.month, kExportBills, BenchDataGenerator::kFirstBillId + d.bills * 4);
    Bill::sortByTime(d.exportBills);

    // Ids spread over the whole table, as they were when uploaded.
    const int syncCount = int(qMin<qint64>(kSyncIds, d.bills / 2));
    // The step is the table's size divided by the count: 100,000 bills and 1,000 ids give every
    // hundredth bill. This expects ids without gaps from kFirstBillId on, and a missing one ends
    // the preparation with its number in the message.
    for (int i = 0; i < syncCount; ++i) {
        const qint64 id = BenchDataGenerator::kFirstBillId + qint64(i) * (d.bills / syncCount);
        auto bill = BillDao().findById(id, &dbError);
        if (!bill) {
            *error = QStringLiteral("cannot read bill %1: %2").arg(id).arg(dbError.message());
            return false;
        }
        // Changes only the copy in memory. The rows in the table get the same status from
        // makeSyncPending() before each run.
        bill->status = Bill::STATUS_PENDING;
        d.syncIds << id;
        d.syncSent << *bill;
    }

    d.runtimeDir = QDir(d.dataDir).filePath(QStringLiteral("runtime"));
    QDir().mkpath(d.runtimeDir);
    // A runtime folder is expected to be open to its owner alone; with wider permissions Qt
    // complains about it.
    QFile::setPermissions(d.runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The settings of the start-up: nobody logged in, the start duties done a moment ago.
    d.settingsFile = QDir(d.dataDir).filePath(QStringLiteral("settings.ini"));
    // The settings store is pointed to the file of the started program first, only to write the
    // values below, and then to a separate file for this process. The order keeps what the
    // benchmarks store out of the start-up's settings.
    KV::initWithFile(d.settingsFile);
    // Recording the two duties as just done makes the started program skip them, so that its time
    // does not depend on the network.
    for (const QString &key : {ThrottleKeys::refreshApiHost, ThrottleKeys::refreshClientConfigs})
        KV::saveSysInt(key, Clock::nowMs());
    // This process reads its own settings (the base currency of the sums).
    KV::initWithFile(QDir(d.dataDir).filePath(QStringLiteral("bench.ini")));
    return true;
}

// An empty window that quits once it has painted: the least a start-up of a window takes.
int runBareWindow(int argc, char **argv)
{
    // Has its own application object, as main() calls this before creating one, and needs neither
    // a database nor the benchmark library.
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 700);
    class FirstPaint : public QObject
    {
    public:
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter sees the event before the window handles it. The timer with 0 ms
            // therefore quits only after the paint is finished and control is back in the event
            // loop. The event is passed on unchanged.
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return QObject::eventFilter(watched, event);
        }
    };
    // Declared after the window and so destroyed before it. It is installed before show(), so the
    // first paint cannot be missed.
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}

} // namespace

// Order matters throughout: the library's flags, the application, the options, the database, the
// shared data, then registration, the runs and the table. The exit code is 2 for wrong arguments
// and 1 for a failed preparation or benchmark.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // Checked before anything else, as the start-up benchmark measures this path and it must
        // carry none of the other preparations.
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return runBareWindow(argc, argv);
    }

    // Repetitions run interleaved unless told otherwise.
    std::vector<char *> args(argv, argv + argc);
    // A writable array and not a literal, because the library takes char pointers; static, so the
    // pointer in the argument list stays valid.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool interleaveGiven = false;
    // Compares the 38 characters of the flag's name without its value, so that "=false" given by
    // the caller counts as a choice and is respected.
    for (char *arg : args)
        interleaveGiven = interleaveGiven || qstrncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
    // Goes right behind the program's name, ahead of the given arguments.
    if (!interleaveGiven)
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    // Takes the library's own flags out of the list and lowers count, which leaves only this
    // program's options for parseOptions().
    benchmark::Initialize(&count, args.data());

    // The list rows paint offscreen: a run without a display needs no window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to count and the argument array, so both have to live as long
    // as it does, and the vector must not grow from here on.
    QApplication app(count, args.data());
    Options options;
    QString error;
    if (!parseOptions(QCoreApplication::arguments(), options, &error)) {
        std::cerr << error.toStdString() << '\n';
        return 2;
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false");

    // Removed with its content when main() returns, so each run works on a database of its own and
    // a destructive benchmark cannot damage the kept copy.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::cerr << "no temporary folder\n";
        return 1;
    }
    Data d;
    d.dataDir = work.path();
    if (!BenchDataGenerator::prepareDatabase(options.bills, options.cacheDir, d.dataDir, &error)) {
        std::cerr << "cannot prepare the database: " << error.toStdString() << '\n';
        return 1;
    }
    // Has to come before the first access to the database, which loadData() makes; the data folder
    // is what leads the program to the prepared file.
    AppPaths::setDataDir(d.dataDir);
    if (!loadData(d, &error)) {
        std::cerr << error.toStdString() << '\n';
        return 1;
    }

    // Kept until the end of main(). The benchmark functions in it refer to d, which is declared
    // earlier and therefore lives longer.
    const QList<Measured> pairs = operations(d, options);
    QList<BenchOperation> ops;
    for (const Measured &pair : pairs) {
        ops << pair.op;
        // Both sides are registered under the operation's name with their prefix, and the reporter
        // gets the same names through ops. An operation name has to be unique, or the times of two
        // operations would be mixed.
        for (const auto &[side, fn] :
             {std::pair{QStringLiteral("ours/"), pair.ours}, std::pair{QStringLiteral("plain/"), pair.plain}}) {
            auto *b = benchmark::RegisterBenchmark(QString(side + pair.op.name).toStdString().c_str(), fn);
            b->Unit(benchmark::kMillisecond)->Repetitions(options.repetitions)->MinTime(options.minTime);
            // Wall-clock time is used for the others because part of the work happens on reading
            // threads while this one waits; the CPU time of this thread would leave that out.
            if (pair.manualTime)
                b->UseManualTime();
            else
                b->UseRealTime();
        }
    }

    // The title names the counted number of bills, which may differ from the number asked for.
    BenchTableReporter reporter(ops, QStringLiteral("Pennora benchmark: %1 bills, median of %2 repetitions")
                                         .arg(number(d.bills))
                                         .arg(options.repetitions));
    // Runs the selected benchmarks and hands each group of results to the reporter, which only
    // collects them here.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Printed after all runs, when the medians are complete and the notes can read the longest
    // holds, the batches and the peak memory.
    reporter.printTable();
    // The database and the settings are let go while the temporary folder still exists; its
    // removal follows when main() returns.
    DBProvider::resetForTests();
    KV::close();
    // A benchmark that reported an error makes the whole run fail, although the table is printed
    // all the same.
    return reporter.failed() ? 1 : 0;
}
