/*
 * Tests the stored currencies, the key-value table and the repeat tasks. For currencies, saveAll()
 * is a refresh: the given list replaces the table, except that a choice the user made earlier is
 * carried over from the stored row. The tests therefore often save twice, first to set up the
 * stored state and then to refresh it.
 */
#include "core/db/currency_dao.h"
#include "core/db/kv_dao.h"
#include "core/db/repeat_task_dao.h"
#include "test_env.h"

#include <QTest>

namespace {

// The type, price and time are filled in because their columns are NOT NULL; the tests vary the
// choice in iscommon.
Currency currency(const QString &symbol, const QString &name, int iscommon)
{
    Currency c;
    c.symbol = symbol;
    c.name = name;
    c.iscommon = iscommon;
    c.type = 0;
    c.baseprice = 1.5;
    c.pricetime = 1700000000;
    return c;
}

// Sorted, so that the order of the rows does not matter to the comparisons.
QStringList symbolsOf(QList<Currency> list)
{
    QStringList out;
    for (const Currency &c : list)
        out << c.symbol.value_or(QString());
    out.sort();
    return out;
}

} // namespace

class TstCurrencyKvDaos : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    CurrencyDao dao;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // The stored choice (1 or -1) survives a refresh; other stored values take the server's.
    void refreshKeepsTheUsersChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("expected");
        QTest::newRow("taken out stays out") << -1 << 1 << -1;
        QTest::newRow("ticked stays ticked") << 1 << 0 << 1;
        QTest::newRow("no choice takes the server's") << 0 << 1 << 1;
    }
    void refreshKeepsTheUsersChoice()
    {
        QFETCH(int, stored);
        QFETCH(int, server);
        QFETCH(int, expected);
        QVERIFY(dao.saveAll({currency("USD", "美元", stored), currency("OLD", "old", 1)}));
        // This save is the refresh: USD is in both lists, EUR is new and OLD is missing from it.
        QVERIFY(dao.saveAll({currency("USD", "美元", server), currency("EUR", "欧元", 0)}));
        QCOMPARE(dao.findById(QStringLiteral("USD"))->iscommon, std::optional<int>(expected));
        QCOMPARE(symbolsOf(dao.listAll()), QStringList({"EUR", "USD"})); // OLD is gone
    }

    void aFailedRefreshKeepsTheTable()
    {
        QVERIFY(dao.saveAll({currency("USD", "美元", 1)}));
        Currency broken = currency("JPY", "日元", 0);
        broken.symbol.reset(); // the key, NOT NULL
        // EUR is valid and stands before the broken entry, so a save that stopped halfway would
        // leave it behind or lose USD.
        QVERIFY(!dao.saveAll({currency("EUR", "欧元", 0), broken}));
        QCOMPARE(symbolsOf(dao.listAll()), QStringList({"USD"}));
    }

    void entriesWithoutChoiceTypeOrTimeAreStored()
    {
        QVERIFY(dao.saveAll({currency("USD", "美元", 1)}));
        Currency bare;
        bare.symbol = QStringLiteral("JPY");
        bare.baseprice = 0.0478;
        Currency usd = currency("USD", "美元", 0);
        usd.iscommon.reset();
        QVERIFY(dao.saveAll({usd, bare}));
        QCOMPARE(symbolsOf(dao.listAll()), QStringList({"JPY", "USD"}));
        const Currency jpy = *dao.findById(QStringLiteral("JPY"));
        // The columns do not take NULL, so missing values have to be stored as 0.
        QCOMPARE(jpy.iscommon, std::optional<int>(0));
        QCOMPARE(jpy.type, std::optional<int>(0));
        QCOMPARE(jpy.pricetime, std::optional<qint64>(0));
        QCOMPARE(dao.findById(QStringLiteral("USD"))->iscommon, std::optional<int>(1)); // the tick stays
        // usd carries no choice of its own; the 1 comes from the stored row.
        QCOMPARE(dao.withStoredChoices({usd}).first().iscommon, std::optional<int>(1));
    }

    void listSelected()
    {
        QVERIFY(dao.saveAll({currency("USD", "美元", 0), currency("EUR", "欧元", -1)}));
        // Neither 0 (no choice) nor -1 (taken out) counts as selected.
        QVERIFY(dao.listSelected().isEmpty());
        Currency usd = currency("USD", "美元", 0);
        usd.setSelected(true);
        QVERIFY(dao.update(usd));
        QCOMPARE(symbolsOf(dao.listSelected()), QStringList({"USD"}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lower-case code") << "usd" << QStringList{"USD"};
        QTest::newRow("name") << "元" << QStringList{"EUR", "USD"};
        QTest::newRow("empty finds all") << "" << QStringList{"EUR", "GBP", "USD"};
        // Taken as text this matches no code or name; as a part of the statement its OR 1=1 would
        // find all three rows.
        QTest::newRow("quote is a plain value") << "' OR 1=1 --" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QVERIFY(dao.saveAll({currency("USD", "美元", 0), currency("EUR", "欧元", 0), currency("GBP", "英镑", 0)}));
        QCOMPARE(symbolsOf(dao.search(text)), expected);
    }

    // The key-value table has no declared key: rows are matched on "key" by the table access.
    void keyValuesAreStoredUnderTheirKey()
    {
        KVDao kv;
        QVERIFY(kv.insertOrReplace(KeyValue(QStringLiteral("covers"), QStringLiteral("[\"a\"]"))));
        QVERIFY(kv.insertOrReplace(KeyValue(QStringLiteral("covers"), QStringLiteral("[\"a\",\"b\"]"))));
        QVERIFY(kv.saveAll({KeyValue(QStringLiteral("covers"), QStringLiteral("[]")),
                            KeyValue(QStringLiteral("other"), QStringLiteral("x"))}));
        // Three writes went to "covers" and one to "other". One row for each key must remain, with
        // the value written last.
        QCOMPARE(kv.listAll().size(), 2);
        QCOMPARE(kv.findById(QStringLiteral("covers"))->value, std::optional<QString>("[]"));
        QVERIFY(!kv.findById(QStringLiteral("missing")));
    }

    void repeatTasksRoundTrip()
    {
        RepeatTask task;
        // The id is beyond 2^53, so a detour through a double would change its last digits.
        task.taskId = 123456789012345678LL;
        task.userId = QStringLiteral("u1");
        task.status = 1;
        task.data = RepeatTaskData();
        task.data->money = 12.0;
        RepeatTaskDao tasks;
        QVERIFY(tasks.saveAll({task}));
        const auto back = tasks.findById(123456789012345678LL);
        QVERIFY(back);
        QCOMPARE(back->userId, std::optional<QString>("u1"));
        // Checked before the next line reads through it: the nested data is optional and must have
        // come back from its text column.
        QVERIFY(back->data);
        QCOMPARE(back->data->money, 12.0);
    }
};

QTEST_GUILESS_MAIN(TstCurrencyKvDaos)
#include "tst_currency_kv_daos.moc"
