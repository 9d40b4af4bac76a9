/*
 * Checks the generic table layer, BaseDao and TableAccess: how conditions are built, how rows are
 * read, saved in bulk, replaced and deleted, and how transactions roll back. Small Task records go
 * through a DAO over user_repeattask, and the outcome is read back through the DAO or by raw
 * queries that bypass it. RowTask holds the same data but takes the bulk save's second write path,
 * and one test runs both paths on equal batches and compares the tables. Switches on the test DAO
 * choose how the bulk save treats rows that already exist. Many tests begin with the four rows of
 * seed.
 */
#include "core/db/base_dao.h"
#include "core/db/db_provider.h"
#include "test_env.h"

#include <QSqlQuery>
#include <QTest>

namespace {

// A small record over the repeat-task table, whose "data" column may not be NULL.
struct Task : public IBean
{
    // The fields are optional so that tests can build a record without a key, which must be
    // inserted, or without data, which breaks the NOT NULL column.
    std::optional<qint64> id;
    std::optional<QString> userid;
    std::optional<qint64> count;
    std::optional<QString> data;

    // A map without an "id" entry is turned down before a reader exists, so error stays as the
    // caller passed it. For other maps finish decides whether the fields could be read.
    static std::optional<Task> fromJson(const QJsonObject &map, ReadError *error = nullptr)
    {
        if (!map.contains(QLatin1String("id")))
            return std::nullopt;
        JsonReader r(map, "Task");
        Task t;
        t.id = r.int64(QStringLiteral("id"));
        t.userid = r.text(QStringLiteral("userid"));
        t.count = r.int64(QStringLiteral("count"));
        t.data = r.text(QStringLiteral("data"));
        return r.finish(std::move(t), error);
    }
    // The keys are the column names of the table. Unset fields are inserted too, and RowTask
    // relies on that for its fixed column list.
    JsonMap toJson() const override
    {
        JsonMap m;
        m.insert(QStringLiteral("id"), id);
        m.insert(QStringLiteral("userid"), userid);
        m.insert(QStringLiteral("count"), count);
        m.insert(QStringLiteral("data"), data);
        return m;
    }
    // An unset id gives an invalid QVariant and not 0, so a record without a key can be told from
    // one with the key 0.
    QVariant getId() const override { return id ? QVariant(*id) : QVariant(); }
};

// The default "d" marks a row as untouched: tests that expect a row to be kept look for it.
// Passing std::nullopt for data makes a record that the table refuses.
Task task(std::optional<qint64> id, const QString &user, qint64 count,
          std::optional<QString> data = QStringLiteral("d"))
{
    Task t;
    t.id = id;
    t.userid = user;
    t.count = count;
    t.data = std::move(data);
    return t;
}

// The same record writing its table row as plain values in a fixed column order.
struct RowTask : public Task
{
    // Taken once from an empty Task, which works because toJson writes its keys whether or not the
    // fields are set.
    static const QStringList &dbColumns()
    {
        static const QStringList columns = Task().toJson().keys();
        return columns;
    }
    // Walks the same map that dbColumns took its names from, so the value at position i belongs to
    // column i. If toJson left out an unset field, the values after it would shift into the wrong
    // columns.
    QVariantList toDbRow() const
    {
        QVariantList values;
        for (const auto &[column, value] : toJson()) {
            Q_UNUSED(column)
            values << value;
        }
        return values;
    }
    // Hides the version in Task, so that a DAO over RowTask gets RowTask objects back. Reading is
    // left to Task, and its part is then copied into the new object.
    static std::optional<RowTask> fromJson(const QJsonObject &map, ReadError *error = nullptr)
    {
        const auto read = Task::fromJson(map, error);
        if (!read)
            return std::nullopt;
        RowTask t;
        static_cast<Task &>(t) = *read;
        return t;
    }
};
// The two assertions pin each type to its own write path. If Task met the concept as well, the
// test that compares the paths would run the same one twice and prove nothing.
static_assert(WritesRowValues<RowTask>);
static_assert(!WritesRowValues<Task>);

RowTask rowTask(const Task &t)
{
    RowTask out;
    static_cast<Task &>(out) = t;
    return out;
}

// With the hook, keeps a stored count when the bulk save updates a row and records what it saw.
template <typename T> class TaskDaoOf : public BaseDao<T>
{
public:
    QString getTableName() const override { return QStringLiteral("user_repeattask"); }
    bool hasBeforeUpdate() const override { return hook; }
    bool hook = false;
    QString overwriteStoredRowWhen() const override { return keepWhen; }
    // SQL condition tested on the stored row when a save meets an existing key. A row that fails
    // it is kept as it is; an empty string sets no condition.
    QString keepWhen;
    // Replaces the incoming count with the stored one, so a save with count 8 over a row with
    // count 5 leaves 5 while the other columns change.
    void beforeUpdate(const QJsonObject &stored, JsonMap &values) const override
    {
        seen.append(stored);
        values.insert(QStringLiteral("count"), stored.value(QLatin1String("count")).toInteger());
    }
    // Mutable because beforeUpdate is const. The number of entries tells how many stored rows the
    // save handed to the hook.
    mutable QList<QJsonObject> seen;
};
using TaskDao = TaskDaoOf<Task>;

// An unset id shows up as 0. The order of the list is kept, so comparisons check the order of a
// query too.
QList<qint64> idsOf(const QList<Task> &tasks)
{
    QList<qint64> ids;
    for (const Task &t : tasks)
        ids << t.id.value_or(0);
    return ids;
}

// Uses a plain query, so that checks on writes do not depend on the read code that is itself under
// test.
QList<qint64> storedIds()
{
    QSqlQuery q(DBProvider::database());
    q.exec(QStringLiteral("SELECT id FROM user_repeattask ORDER BY id"));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// For changes that the DAO cannot make from a Task, such as putting text into the count column.
void execRaw(const QString &sql)
{
    QSqlQuery q(DBProvider::database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Every stored row with the kind of each value, by id.
QStringList storedRows()
{
    // The kind stands next to each value because the text alone is ambiguous: NULL and an empty
    // string both turn into nothing, and only typeof() tells them apart.
    QSqlQuery q(DBProvider::database());
    q.exec(QStringLiteral("SELECT id, typeof(userid), userid, typeof(count), count, typeof(data), data "
                          "FROM user_repeattask ORDER BY id"));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // The bound is the number of columns in the SELECT above and has to change with it.
        for (int i = 0; i < 7; ++i)
            values << q.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

// Bulk saves that cover the cases of the statement: an update, a new row, a row without key,
// a row that breaks the NOT NULL column, a key twice; the last two are long enough to take
// several statements, with a key written again across their bounds.
QList<Task> bulkBatch(int which)
{
    if (which >= 3) {
        QList<Task> tasks;
        for (int i = 0; i < 130; ++i) {
            // Every seventh record hits one of the seeded ids 1 to 4, the rest fall into 100 to
            // 159. Ids repeat after 60 records: 1, 61 and 121 all write key 101. Records where i %
            // 11 is 5 have no key at all.
            const qint64 id = i % 7 == 3 ? 1 + i % 4 : 100 + i % 60;
            tasks << task(i % 11 == 5 ? std::nullopt : std::optional<qint64>(id), i % 2 ? "u1" : "u2", i % 9,
                          QStringLiteral("r%1").arg(i));
        }
        // Record 117 of 130 comes late, so many good rows precede it and must be undone when it
        // fails.
        if (which == 4)
            tasks[117].data = std::nullopt;
        return tasks;
    }
    switch (which) {
    // Over the seeded rows this updates 1 and 2 and inserts the rest. Under the condition count <
    // 5, row 1 with its stored count 5 is kept and row 2 with count 1 is overwritten. The data of
    // record 7 is empty but not NULL, so the column accepts it.
    case 0:
        return {task(1, "u1", 8, QStringLiteral("new")), task(2, "u1", 9), task(std::nullopt, "u1", 4),
                task(7, "u2", 1, QStringLiteral(""))};
    // The third record has no data and fails the batch; neither the records before it nor the one
    // after it may be stored.
    case 1:
        return {task(10, "u1", 0), task(1, "u1", 0, QStringLiteral("changed")), task(11, "u1", 0, std::nullopt),
                task(12, "u1", 0)};
    // Key 5 is not seeded and comes twice in one call, so the second record meets a key that no
    // earlier save had stored.
    default:
        return {task(5, "u1", 1, QStringLiteral("a")), task(5, "u1", 2, QStringLiteral("b")), task(2, "u1", 3)};
    }
}

} // namespace

class TstBaseDao : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    TaskDao dao;

    // u1: 1 (count 5), 2 (count 1), 3 (count 5); u2: 4 (count 2)
    void seed() { QVERIFY(dao.saveAll({task(1, "u1", 5), task(2, "u1", 1), task(3, "u1", 5), task(4, "u2", 2)})); }

private Q_SLOTS:
    // The DAO lives as long as the test object, so the hook and its record of seen rows are reset
    // here. Otherwise a data row that switches the hook on would change the test after it.
    void init()
    {
        env = std::make_unique<TestEnv>();
        dao.seen.clear();
        dao.hook = false;
    }
    void cleanup() { env.reset(); }

    void conditionText_data()
    {
        QTest::addColumn<QStringList>("wheres");
        QTest::addColumn<bool>("equals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no parts") << QStringList{} << true << QString();
        QTest::newRow("two equality parts") << QStringList{"userid", "status"} << true << " userid=? AND status=? ";
        // With equals set, parts are column names and get "=?" appended; a trailing "!" turns into
        // "!=?".
        QTest::newRow("inequality") << QStringList{"userid", "type!", "status"} << true
                                    << " userid=? AND type!=? AND status=? ";
        // Without equals, parts are conditions already written out and are only joined with AND.
        // That is why an OR brings its own brackets.
        QTest::newRow("written part") << QStringList{"(userid=? OR memberid=?)"} << false
                                      << " (userid=? OR memberid=?) ";
        QTest::newRow("written parts") << QStringList{"(userid=? OR memberid=?)", "visible=?"} << false
                                       << " (userid=? OR memberid=?) AND visible=? ";
    }
    void conditionText()
    {
        QFETCH(QStringList, wheres);
        QFETCH(bool, equals);
        QFETCH(QString, expected);
        const QString text = TableAccess::generateWhereAndSQL(wheres, equals);
        QCOMPARE(text, expected);
        // QString compares null and empty as equal, so the line above would accept either. This
        // one insists on a null string when there are no parts.
        QCOMPARE(text.isNull(), expected.isNull());
    }

    void orderText_data()
    {
        QTest::addColumn<QList<OrderByCol>>("cols");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QList<OrderByCol>{} << QString();
        QTest::newRow("one descending") << QList<OrderByCol>{{"time", false}} << " time DESC";
        // The flag in OrderByCol means ascending: true gives ASC and false gives DESC.
        QTest::newRow("two") << QList<OrderByCol>{{"sort", true}, {"createtime", false}}
                             << " sort ASC, createtime DESC";
    }
    void orderText()
    {
        QFETCH(QList<OrderByCol>, cols);
        QFETCH(QString, expected);
        const QString text = TableAccess::_buildOrderSQL(cols);
        QCOMPARE(text, expected);
        QCOMPARE(text.isNull(), expected.isNull());
    }

    void listAllConditionsAndOrders_data()
    {
        QTest::addColumn<QStringList>("wheres");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("equals");
        QTest::addColumn<QList<OrderByCol>>("order");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<qint64>>("expected");
        const QList<OrderByCol> byId{{"id", true}};
        QTest::newRow("every row") << QStringList{} << QVariantList{} << true << byId << -1
                                   << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("equality") << QStringList{"userid"} << QVariantList{"u1"} << true << byId << -1
                                  << QList<qint64>{1, 2, 3};
        // Rows 1 and 3 of u1 have count 5 and are ruled out, which leaves row 2.
        QTest::newRow("equality and inequality")
            << QStringList{"userid", "count!"} << QVariantList{"u1", 5} << true << byId << -1 << QList<qint64>{2};
        // Row 4 matches by its user and row 2 by its count of 1. The values are bound in the order
        // of the placeholders.
        QTest::newRow("written comparison") << QStringList{"(userid=? OR count<?)"} << QVariantList{"u2", 2} << false
                                            << byId << -1 << QList<qint64>{2, 4};
        // Rows 1 and 3 tie on count 5 and the second column puts 3 first; then come 4 with count 2
        // and 2 with count 1. A limit of -1 means no limit.
        QTest::newRow("two columns of order")
            << QStringList{} << QVariantList{} << true << QList<OrderByCol>{{"count", false}, {"id", false}} << -1
            << QList<qint64>{3, 1, 4, 2};
        QTest::newRow("limit") << QStringList{"userid"} << QVariantList{"u1"} << true
                               << QList<OrderByCol>{{"id", false}} << 2 << QList<qint64>{3, 2};
        // The value is bound and compared as one whole text, so the quotes in it do not end a
        // string and no user matches.
        QTest::newRow("a value is never SQL")
            << QStringList{"userid"} << QVariantList{"u1' OR '1'='1"} << true << byId << -1 << QList<qint64>{};
    }
    void listAllConditionsAndOrders()
    {
        QFETCH(QStringList, wheres);
        QFETCH(QVariantList, args);
        QFETCH(bool, equals);
        QFETCH(QList<OrderByCol>, order);
        QFETCH(int, limit);
        QFETCH(QList<qint64>, expected);
        seed();
        DbError error;
        const auto tasks = dao.listAll(wheres, args, {order, equals, limit}, &error);
        QVERIFY(!error);
        QCOMPARE(idsOf(tasks), expected);
    }

    // Names are spliced into statements, so anything but a name is refused before the
    // database sees it; so is a condition whose placeholders and values do not match.
    void statementsWithForeignTextAreRefused_data()
    {
        QTest::addColumn<QStringList>("wheres");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QList<OrderByCol>>("order");
        QTest::newRow("condition that is not a column")
            << QStringList{"userid=1 OR 1"} << QVariantList{1} << QList<OrderByCol>{};
        QTest::newRow("order that is not a column")
            << QStringList{} << QVariantList{} << QList<OrderByCol>{{"id; DROP TABLE user_repeattask", true}};
        QTest::newRow("too few values") << QStringList{"userid", "count"} << QVariantList{"u1"} << QList<OrderByCol>{};
        QTest::newRow("too many values") << QStringList{"userid"} << QVariantList{"u1", 5} << QList<OrderByCol>{};
    }
    void statementsWithForeignTextAreRefused()
    {
        QFETCH(QStringList, wheres);
        QFETCH(QVariantList, args);
        QFETCH(QList<OrderByCol>, order);
        seed();
        DbError error;
        // An empty list could also mean that nothing matched, so the error has to be set as well
        // to show a refusal.
        QVERIFY(dao.listAll(wheres, args, {order, true, -1}, &error).isEmpty());
        QVERIFY(error);
    }

    void writesWithForeignTextAreRefused()
    {
        seed();
        DbError deleteError;
        // Pasted into the statement, this text would match every row, and the one used for
        // updateFields below would set count to 0. The checks at the end therefore look at all
        // four ids and at the count of row 1.
        QCOMPARE(dao.deleteAll({"userid=userid OR 1"}, {1}, true, &deleteError), 0);
        QVERIFY(deleteError);
        DbError updateError;
        QVERIFY(!dao.updateFields(1, JsonMap{{"count=0, data", 1}}, &updateError));
        QVERIFY(updateError);
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));
        QCOMPARE(dao.findById(1)->count, std::optional<qint64>(5));
    }

    void singleRowOperations()
    {
        seed();
        // A null key finds nothing, just like an unknown one.
        QVERIFY(!dao.findById(QVariant()));
        QVERIFY(!dao.findById(99));
        QVERIFY(!dao.exist(99));
        QVERIFY(dao.exist(2));
        QCOMPARE(dao.findById(2)->count, std::optional<qint64>(1));

        // insertOrReplace updates a stored key and inserts a new one.
        QVERIFY(dao.insertOrReplace(task(2, "u1", 9, QStringLiteral("x"))));
        QCOMPARE(dao.findById(2)->data, std::optional<QString>("x"));
        QVERIFY(dao.insertOrReplace(task(7, "u3", 0)));
        QVERIFY(dao.exist(7));

        QVERIFY(dao.updateFields(7, JsonMap{{"count", 3}}));
        // An update that hits no row reports false, so callers can tell a missing key from a
        // change.
        QVERIFY(!dao.updateFields(99, JsonMap{{"count", 3}}));
        // Returns the number of rows changed, here the three of u1.
        QCOMPARE(dao.updateFieldsBy({"userid"}, {"u1"}, JsonMap{{"data", QStringLiteral("y")}}), 3);
        QCOMPARE(dao.listAll({"data"}, {"y"}).size(), 3);

        QVERIFY(dao.deleteById(7));
        // The second delete of the same key finds no row and reports false.
        QVERIFY(!dao.deleteById(7));
        QCOMPARE(dao.count({"userid"}, {"u1"}), 3);
        QCOMPARE(dao.deleteAll({"userid"}, {"u1"}), 3);
        // Without a condition the whole table is emptied. Only u2's row 4 is left by now, hence 1.
        QCOMPARE(dao.deleteAll(), 1);
        QCOMPARE(dao.listAll().size(), 0);
    }

    // The bulk save upserts rows, or reads the stored row first for a table access with a hook.
    void bulkSave_data()
    {
        // Shared by two tests. Qt Test does not run slots ending in "_data" as tests, so this one
        // only serves the two functions that call it.
        QTest::addColumn<bool>("hook");
        QTest::newRow("upsert") << false;
        QTest::newRow("stored row read for the hook") << true;
    }

    void bulkSaveInsertsAndUpdates_data() { bulkSave_data(); }
    void bulkSaveInsertsAndUpdates()
    {
        QFETCH(bool, hook);
        dao.hook = hook;
        QVERIFY(dao.saveAll({task(1, "u1", 5, QStringLiteral("old"))}));
        // The table was empty, so the record was inserted; the hook is for updates and must not
        // have been called.
        QVERIFY(dao.seen.isEmpty());

        QVERIFY(dao.saveAll({task(1, "u1", 8, QStringLiteral("new")), task(2, "u1", 1), task(std::nullopt, "u1", 4)}));
        const auto one = dao.findById(1);
        QCOMPARE(one->data, std::optional<QString>("new"));
        QCOMPARE(storedIds().size(), 3); // the keyless record was inserted
        if (hook) {
            QCOMPARE(dao.seen.size(), 1); // only the stored row is updated
            QCOMPARE(dao.seen.first().value(QLatin1String("data")).toString(), QStringLiteral("old"));
            QCOMPARE(one->count, std::optional<qint64>(5)); // kept by beforeUpdate
        } else {
            QCOMPARE(one->count, std::optional<qint64>(8));
        }
        // Saving nothing counts as success.
        QVERIFY(dao.saveAll({}));
    }

    void bulkSaveIsAllOrNothing_data() { bulkSave_data(); }
    void bulkSaveIsAllOrNothing()
    {
        QFETCH(bool, hook);
        dao.hook = hook;
        seed();
        DbError error;
        // The third record breaks the NOT NULL column: nothing of the call is kept.
        QVERIFY(!dao.saveAll({task(10, "u1", 0), task(1, "u1", 0, QStringLiteral("changed")),
                              task(11, "u1", 0, std::nullopt), task(12, "u1", 0)},
                             &error));
        QVERIFY(error);
        // Record 10 stands before the broken one and 12 after it; neither may be stored, and row 1
        // must have its old data back.
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));
        QCOMPARE(dao.findById(1)->data, std::optional<QString>("d"));
        // An update that breaks the column fails the call as well.
        QVERIFY(!dao.saveAll({task(13, "u1", 0), task(2, "u1", 0, std::nullopt)}));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));
    }

    // A stored row that fails the table's condition is kept; the others are overwritten and
    // new rows inserted, all in one statement per row.
    void bulkSaveKeepsRowsByCondition()
    {
        seed();
        // The condition looks at the stored count and not at the incoming one. All records here
        // bring 0, which would pass, yet row 1 is kept because its stored count is 5.
        dao.keepWhen = QStringLiteral("count < 5");
        QVERIFY(dao.saveAll({task(1, "u1", 0, QStringLiteral("x")), task(2, "u1", 0, QStringLiteral("x")),
                             task(5, "u1", 0, QStringLiteral("x"))}));
        QCOMPARE(dao.findById(1)->data, std::optional<QString>("d")); // count 5: kept
        QCOMPARE(dao.findById(2)->data, std::optional<QString>("x"));
        QCOMPARE(dao.findById(5)->data, std::optional<QString>("x"));

        // The condition cannot be kept together with a hook that reads stored rows.
        dao.hook = true;
        DbError error;
        QVERIFY(!dao.saveAll({task(3, "u1", 0, QStringLiteral("x"))}, &error));
        QVERIFY(error);
        QCOMPARE(dao.findById(3)->data, std::optional<QString>("d"));
    }

    // Records that write their row as plain values go the bulk save's own way; it stores, keeps
    // and refuses exactly what the way through maps does.
    void bulkSaveOfRowValuesMatchesMaps_data()
    {
        QTest::addColumn<bool>("hook");
        QTest::addColumn<QString>("keepWhen");
        QTest::addColumn<int>("batch");
        // Each batch runs in three modes: plain upsert, upsert with a condition and save with a
        // hook.
        for (int batch = 0; batch < 5; ++batch) {
            const QByteArray b = " batch " + QByteArray::number(batch);
            QTest::newRow(QByteArray("upsert" + b).constData()) << false << QString() << batch;
            QTest::newRow(QByteArray("upsert keeping rows" + b).constData())
                << false << QStringLiteral("count < 5") << batch;
            QTest::newRow(QByteArray("stored rows read for the hook" + b).constData()) << true << QString() << batch;
        }
        // Batch 0 can be saved in either mode alone, so a refusal here comes from the combination.
        QTest::newRow("hook and condition refused") << true << QStringLiteral("count < 5") << 0;
    }
    void bulkSaveOfRowValuesMatchesMaps()
    {
        QFETCH(bool, hook);
        QFETCH(QString, keepWhen);
        QFETCH(int, batch);
        const QList<Task> tasks = bulkBatch(batch);
        // The outcome: saved (or the error set) and the rows stored after it.
        auto run = [&](auto &&typedDao, const auto &records, bool *ok) {
            // Both runs share one environment, so the table is emptied and seeded again before
            // each. The seeding goes through the member DAO, which gives both runs the same
            // starting rows.
            execRaw(QStringLiteral("DELETE FROM user_repeattask"));
            seed();
            typedDao.hook = hook;
            typedDao.keepWhen = keepWhen;
            DbError error;
            *ok = typedDao.saveAll(records, &error) && !error;
            return storedRows();
        };
        bool mapsOk = false;
        bool valuesOk = false;
        const QStringList byMaps = run(TaskDao(), tasks, &mapsOk);
        QList<RowTask> rows;
        for (const Task &t : tasks)
            rows << rowTask(t);
        const QStringList byValues = run(TaskDaoOf<RowTask>(), rows, &valuesOk);
        // A batch that fails must fail on both paths, and the rows are compared in that case too,
        // since both must leave the same table behind.
        QCOMPARE(valuesOk, mapsOk);
        QCOMPARE(byValues, byMaps);
    }

    void replaceSwapsTheScopeOrKeepsIt()
    {
        seed();
        // Record 21 has no data. The failure must leave u1's old rows in place and must not keep
        // the valid record 20.
        QVERIFY(!dao.replaceAll({"userid"}, {"u1"}, {task(20, "u1", 0), task(21, "u1", 0, std::nullopt)}));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));

        // Key 2 lies in the old scope and in the new list, so it stays with new values. Rows 1 and
        // 3 are not in the list and disappear.
        QVERIFY(dao.replaceAll({"userid"}, {"u1"}, {task(20, "u1", 0), task(2, "u1", 0)}));
        QCOMPARE(storedIds(), QList<qint64>({2, 4, 20})); // u2's row is outside the scope
    }

    void aFailureInsideATransactionRollsBackTheWhole()
    {
        // The bool returned by the callable decides the outcome: false undoes even saves that
        // succeeded. True is not enough if a save inside has failed.
        seed();
        // The inner save succeeds but the work fails afterwards.
        QVERIFY(!TableAccess::runInTransaction([&] { return dao.saveAll({task(30, "u1", 0)}) && false; }));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));
        // A failing inner save rolls back the outer work even when the outer work goes on.
        QVERIFY(!TableAccess::runInTransaction([&] {
            // Row 4 and the others are deleted first, so getting all four ids back shows that this
            // delete was undone along with the failed save.
            dao.deleteAll();
            dao.saveAll({task(31, "u1", 0, std::nullopt)});
            return true;
        }));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 4}));
        // The good case: both steps succeed and are kept together, so 4 is gone and 32 is there.
        QVERIFY(TableAccess::runInTransaction([&] { return dao.deleteById(4) && dao.saveAll({task(32, "u1", 0)}); }));
        QCOMPARE(storedIds(), QList<qint64>({1, 2, 3, 32}));
    }

    void aRowThatCannotBeReadFailsTheRead()
    {
        seed();
        // The column accepts the text, but Task reads count as an integer, so row 3 can no longer
        // be turned into a record.
        execRaw(QStringLiteral("UPDATE user_repeattask SET count = 'many' WHERE id = 3"));
        DbError error;
        // One unreadable row empties the whole result and sets the error; the three good rows are
        // not returned as if they were everything.
        QVERIFY(dao.listAll({}, {}, {}, &error).isEmpty());
        QVERIFY(error);
        DbError findError;
        QVERIFY(!dao.findById(3, &findError));
        QVERIFY(findError);
        // A missing row is no failure: the result is empty as for the broken row, but the error
        // stays unset. Callers need the error to tell the two apart.
        DbError none;
        QVERIFY(!dao.findById(99, &none));
        QVERIFY(!none);
    }

    void rowsKeepIntegersAndAmounts()
    {
        // Ids are 18-digit integers; a whole amount comes back from a NUMBER column as an integer.
        execRaw(QStringLiteral("INSERT INTO user_installment (id, totalmoney, totalfee, money, fee, data) VALUES "
                               "(987654321098765432, 12, 0.5, 1.25, 0, '{}')"));
        // Gives access to the raw row as a JSON object, so the values are checked before a record
        // type converts them.
        struct InstallmentTable : TableAccess
        {
            QString getTableName() const override { return QStringLiteral("user_installment"); }
            std::optional<QJsonObject> row() const { return findItemById(987654321098765432LL); }
        } table;
        const auto row = table.row();
        QVERIFY(row);
        // The id lies far above 2^53, about 9 * 10^15, where a double no longer holds every
        // integer. A detour through double could change its last digits.
        QCOMPARE(row->value(QLatin1String("id")).toInteger(), 987654321098765432LL);
        QCOMPARE(row->value(QLatin1String("totalmoney")).toDouble(), 12.0);
        QCOMPARE(row->value(QLatin1String("totalfee")).toDouble(), 0.5);
        // The INSERT leaves name out. QJsonValue::isNull is false for a missing key, so this also
        // requires the column to be present with a JSON null.
        QVERIFY(row->value(QLatin1String("name")).isNull());
    }
};

QTEST_GUILESS_MAIN(TstBaseDao)
#include "tst_base_dao.moc"
