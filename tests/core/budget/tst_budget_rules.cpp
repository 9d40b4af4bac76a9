/*
 * Checks the pure functions that turn budgets into what the pages show: the ring, the card's
 * amounts and date line, the row subtitle and the page title. Inputs are built in memory, either
 * as plain numbers or as a BudgetSetV2 filled by refresh(), and the results are compared as
 * finished texts. Those texts are Chinese, so init() has to load the zh catalogue before any of
 * them is built.
 */
#include "budget_fixtures.h"
#include "test_env.h"

#include "core/bean/filter/date_filter.h"
#include "core/budget/budget_rules.h"
#include "core/i18n/message_catalogue.h"

#include <QTest>

using namespace BudgetFixtures;

class TstBudgetRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(QStringLiteral("zh"));
    }
    void cleanup() { env.reset(); }

    // The ring shows what is left, or the overrun once spending passed the limit; the labels
    // switch only through the share drawn.
    void ring_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("fill");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        // What is left over the limit: (100 - 30) / 100 = 0.7, with 100 - 30 = 70 as the amount.
        // Whole amounts have no decimals here, 37.5 becomes "37.50" and zero is "0.00".
        QTest::newRow("30 of 100") << 30.0 << 100.0 << 0.7 << false << "剩余"
                                   << "70";
        // Past the limit the ring is drawn full and the amount is the overrun, 130 - 100 = 30.
        QTest::newRow("130 of 100") << 130.0 << 100.0 << 1.0 << true << "超支"
                                    << "30";
        // Spending exactly the limit is not an overrun yet: the ring is empty but keeps the label
        // for what is left.
        QTest::newRow("100 of 100") << 100.0 << 100.0 << 0.0 << false << "剩余"
                                    << "0.00";
        // A limit of 0 has no share to draw, so fill stays 0 and must not come out as a division
        // by zero. The amount is still the distance between both numbers, 20.
        QTest::newRow("20 of 0") << 20.0 << 0.0 << 0.0 << false << "剩余"
                                 << "20";
        QTest::newRow("0 of 0") << 0.0 << 0.0 << 0.0 << false << "剩余"
                                << "0.00";
        QTest::newRow("12.5 of 50") << 12.5 << 50.0 << 0.75 << false << "剩余"
                                    << "37.50";
        QTest::newRow("refunds above spending") << -10.0 << 100.0 << 1.0 << true << "超支"
                                                << "110";
    }
    void ring()
    {
        QFETCH(double, used);
        QFETCH(double, limit);
        QFETCH(double, fill);
        QFETCH(bool, full);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        const BudgetRing r = budgetRing(used, limit);
        // For doubles QCOMPARE allows a small relative error, which amounts to none when 0.0 is
        // expected, so the empty rings must be exactly zero.
        QCOMPARE(r.fill, fill);
        QCOMPARE(r.full, full);
        QCOMPARE(r.label, label);
        QCOMPARE(r.amount, amount);
    }
    void ringLabelsGivenByTheCaller()
    {
        // Both labels can be replaced, and the choice between them follows the same rule as with
        // the default ones.
        QCOMPARE(budgetRing(30, 100, "本月剩余", "本月超支").label, QStringLiteral("本月剩余"));
        QCOMPARE(budgetRing(130, 100, "本月剩余", "本月超支").label, QStringLiteral("本月超支"));
    }

    // When the whole-book limit equals the category sum only budgeted spending counts.
    void cardSpent_data()
    {
        QTest::addColumn<double>("fullLimit");
        QTest::addColumn<double>("spent");
        QTest::addColumn<QString>("line");
        // The categories add up to 300 + 200 = 500, equal to the limit, so their own spending
        // counts: 100 + 20 = 120. With a limit of 600 the whole book's 200 is taken instead.
        QTest::newRow("limit equals the category sum") << 500.0 << 120.0 << "总额:500.00 | 预算内支出:120.00";
        QTest::newRow("limit above the category sum") << 600.0 << 200.0 << "总额:600.00 | 预算内支出:200.00";
    }
    void cardSpent()
    {
        QFETCH(double, fullLimit);
        QFETCH(double, spent);
        QFETCH(QString, line);
        UserBudget full = fullBudget(fullLimit);
        // Differs from the categories' 120 on purpose; equal sums would not show which of the two
        // was used.
        full.used = 200;
        BudgetSetV2 set;
        DateFilter f;
        f.setMonthFilter(2025, 3, false);
        set.refresh({full, categoryBudget(1, 300, -1, 100), categoryBudget(2, 200, -1, 20)}, &f);
        QCOMPARE(budgetCardSpent(set), spent);
        QCOMPARE(budgetCardLine(set), line);
        QCOMPARE(budgetCategoryLimit(set), 500.0);
    }
    void cardWithoutAWholeBookBudget()
    {
        BudgetSetV2 set;
        // An empty set is valid input: the line says that nothing is set and both sums are 0.
        QCOMPARE(budgetCardLine(set), QStringLiteral("未设置"));
        QCOMPARE(budgetCardSpent(set), 0.0);
        QCOMPARE(budgetCategoryLimit(set), 0.0);
        BudgetSetV2 unspent;
        unspent.refresh({fullBudget(100)}, nullptr);
        // With nothing spent the second half of the line is left out, separator included.
        QCOMPARE(budgetCardLine(unspent), QStringLiteral("总额:100.00"));
    }

    // A custom month start shows the accounting month's days; a year shows no date line.
    void cardDateLine_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("shown");
        QTest::newRow("calendar month") << QString() << 5 << false;
        QTest::newRow("month from the 10th") << "m10" << 5 << true;
        // The custom start alone is not enough; the filter must also be for a month. -1 selects
        // the year filter.
        QTest::newRow("a year, month from the 10th") << "m10" << -1 << false;
    }
    void cardDateLine()
    {
        QFETCH(QString, range);
        QFETCH(int, month);
        QFETCH(bool, shown);
        std::optional<BookConfig> config;
        if (!range.isEmpty())
            config = BookConfig::fromJson(QJsonObject{{"range", range}});
        DateFilter f;
        if (month > 0)
            f.setMonthFilter(2024, month, false);
        else
            f.setYearFilter(2024, false);
        const auto line = budgetCardDateLine(config, f);
        QCOMPARE(line.has_value(), shown);
        // The expected dates come from getRangDisplay, so this fixes the prefix and the month
        // passed on, not the date format itself.
        if (shown)
            QCOMPARE(*line, QStringLiteral("日期:") + BookConfig::getRangDisplay(config, 2024, month));
    }

    void rowSubtitle_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("subtitle");
        // A count of 0 drops the part after the limit instead of printing "0笔支出".
        QTest::newRow("no bills") << 0 << "总额:300.00";
        QTest::newRow("one bill") << 1 << "总额:300.00 | 1笔支出";
        QTest::newRow("twelve bills") << 12 << "总额:300.00 | 12笔支出";
    }
    void rowSubtitle()
    {
        QFETCH(int, count);
        QFETCH(QString, subtitle);
        UserBudget b = categoryBudget(1, 300);
        b.count = count;
        QCOMPARE(budgetRowSubtitle(b), subtitle);
    }

    void pageTitle_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("title");
        QTest::newRow("May") << 2024 << 5 << "5月预算";
        QTest::newRow("December") << 2024 << 12 << "12月预算";
        QTest::newRow("the year") << 2024 << -1 << "2024年预算";
        // Neither branch below sets a filter for 0 and 0, so the title is built from an untouched
        // DateFilter and falls back to the general one.
        QTest::newRow("no period") << 0 << 0 << "预算管理";
    }
    void pageTitle()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, title);
        DateFilter f;
        if (month > 0)
            f.setMonthFilter(year, month, false);
        else if (year > 0)
            f.setYearFilter(year, false);
        QCOMPARE(budgetPageTitle(f), title);
    }
};

QTEST_GUILESS_MAIN(TstBudgetRules)
#include "tst_budget_rules.moc"
