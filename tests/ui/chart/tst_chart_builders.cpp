// The chart descriptions, headless: what each builder hands to the chart (values, offsets,
// grid, colours, widths, labels and tooltips), and the shared chart functions.

#include "../ui_fixture.h"

#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/chart/month_chart_builder.h"
#include "ui/chart/pie_chart.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"

#include <QPieSeries>
#include <QPieSlice>
#include <QTimeZone>

namespace {
// Makes a row stamped 09:30, not midnight, so a builder has to place it by its calendar date. The
// stamp depends on the zone set in Clock at the time of the call, so set the zone before building
// rows.
DayStat day(const QDate &date, double spend, double income = 0, double fee = 0, double bx = 0)
{
    DayStat d;
    d.datetime = Clock::toSeconds(date, QTime(9, 30));
    d.spend = spend;
    d.income = income;
    d.transfee = fee;
    d.baoxiaoincome = bx;
    return d;
}

// The month number is not checked here: monthRowsOutsideTheYear passes 0 and 13 on purpose.
MonthStat month(int m, double spend, double income)
{
    MonthStat r;
    r.monthint = m;
    r.spend = spend;
    r.income = income;
    return r;
}

DateFilter monthFilter(int year, int month)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    return f;
}

// Both ends belong to the range: 10 to 14 March gives five days.
DateFilter rangeFilter(const QDate &start, const QDate &end)
{
    DateFilter f;
    f.setTimeRangeFilter(start, end, false);
    return f;
}

QColor faded(const QColor &c, double opacity)
{
    return withOpacity(c, opacity);
}

// Turns each group back into its date. The x of a group's first point is read as seconds and
// converted in the current Clock zone. An empty group gives an empty string, so positions in the
// result still match those in seriesList.
QStringList dates(const DailyBarValues &v)
{
    QStringList out;
    for (const auto &g : v.seriesList)
        out << (g.isEmpty() ? QString() : Clock::fromSeconds(qint64(g.first().x())).date().toString(Qt::ISODate));
    return out;
}
} // namespace

// Feeds small hand-made rows to the day and month builders and compares the resulting descriptions
// with numbers worked out by hand. Bars take two steps, values() for the scaled numbers and then
// describe() for the drawn rods, while lines are described in one step. Types pick the series: 0
// spending, 1 income, -1 both, and -2 the balance in the month charts. Expected texts are Chinese
// and days depend on the Clock zone, so each test relies on init() for both. Most cases need no
// widget; the pie label case opens a real window, because it checks drawn pixels.
class TestChartBuilders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and again before each data row. Setting the zone here undoes
    // the change to Berlin made by daysFollowDatesAcrossClockChanges, so the order of the tests
    // does not matter.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        loadChineseTexts();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
    }
    void cleanup() { m_env.reset(); }

    void dailyBarOffsetGridAndTooltips()
    {
        const QList<DayStat> rows{day(QDate(2026, 3, 5), 1000), day(QDate(2026, 3, 6), 990),
                                  day(QDate(2026, 3, 7), 500)};
        // The largest day is 1000, so the offset is 1000 / 40 = 25, the top 1000 + 25 = 1025 and
        // the grid step 1025 / 5 = 205. The month has 31 groups although only three days have
        // rows.
        const DailyBarValues v = DailyChartBuilderBar::values(monthFilter(2026, 3), std::nullopt, rows, 0);
        QCOMPARE(v.barOffset, 25);
        QCOMPARE(v.topValue, 1025.0);
        QCOMPARE(v.gridInterval, 205.0);
        QCOMPARE(v.seriesList.size(), 31);

        // The second argument is the index of the highlighted group; -1 highlights none.
        const BarChartData plain = DailyChartBarWrapper::describe(v, -1, false, 16.0 / 9);
        QCOMPARE(plain.gridInterval.value(), 205.0);
        QCOMPARE(plain.maxY, 1025.0);
        // A day without money: a grey stub barOffset high, whose tooltip shows 0.
        const BarRod &empty = plain.groups[0].rods[0];
        QCOMPARE(empty.toY, 25.0);
        QCOMPARE(empty.color, faded(ThemeManager::current().hintColor, 0.3));
        QCOMPARE(plain.tooltipText(0), QStringLiteral("2026-03-01\n支出 0.00"));
        // Index 4 is 5 March: the rod is drawn at 1000 + 25, but the tooltip must show the 1000 of
        // the row.
        QCOMPARE(plain.groups[4].rods[0].toY, 1025.0);
        QCOMPARE(plain.groups[4].rods[0].color, getBillColor(0));
        QCOMPARE(plain.tooltipText(4), QStringLiteral("2026-03-05\n支出 1000.00"));

        // Highlighted: raised only while below the top; the tooltip keeps the row value.
        for (const auto &[index, drawn, text] :
             {std::tuple{4, 1025.0, QStringLiteral("2026-03-05\n支出 1000.00")},
              std::tuple{5, 1015.0, QStringLiteral("2026-03-06\n支出 990.00")},
              std::tuple{6, 550.0, QStringLiteral("2026-03-07\n支出 500.00")}}) {
            // At rest the three bars stand at 1025, 1015 and 525. Highlighting adds another 25 to
            // the last one, giving 550. The same step would take 1015 to 1040, past the top of
            // 1025, so that bar keeps its height and only its colour changes.
            const BarChartData touched = DailyChartBarWrapper::describe(v, index, false, 16.0 / 9);
            QCOMPARE(touched.groups[index].rods[0].toY, drawn);
            QCOMPARE(touched.groups[index].rods[0].color, getBillColor(0, true));
            QCOMPARE(touched.tooltipText(index), text);
        }
    }

    void dailyBarSmallValuesHaveNoOffset()
    {
        // The offset is a whole number, cut off and not rounded: 39 / 40 = 0.975 becomes 0.
        // Without an offset a day without money has no stub, and a bar stands at its plain value.
        const DailyBarValues v =
            DailyChartBuilderBar::values(monthFilter(2026, 3), std::nullopt, QList<DayStat>{day(QDate(2026, 3, 2), 39)}, 0);
        QCOMPARE(v.barOffset, 0);
        const BarChartData d = DailyChartBarWrapper::describe(v, -1, false, 2);
        QCOMPARE(d.groups[0].rods[0].toY, 0.0);
        QCOMPARE(d.groups[1].rods[0].toY, 39.0);
    }

    // Qt Test calls a _data function before init(), so the rows here hold finished numbers and
    // texts and use neither the zone nor the environment.
    void dailyTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<double>>("day3");
        QTest::addColumn<QString>("tooltip");
        // Spending is spend + fees, income is income + reimbursement income.
        QTest::newRow("spend") << 0 << QList<double>{130} << QStringLiteral("2026-03-03\n支出 130.00");
        QTest::newRow("income") << 1 << QList<double>{270} << QStringLiteral("2026-03-03\n收入 270.00");
        QTest::newRow("both") << -1 << QList<double>{130, 270}
                              << QStringLiteral("2026-03-03\n支出 130.00\n收入 270.00");
    }
    void dailyTypes()
    {
        QFETCH(int, type);
        QFETCH(QList<double>, day3);
        QFETCH(QString, tooltip);
        // One row with all four amounts: spending 120 + 10 = 130, income 250 + 20 = 270.
        const QList<DayStat> rows{day(QDate(2026, 3, 3), 120, 250, 10, 20)};
        const DailyBarValues v = DailyChartBuilderBar::values(monthFilter(2026, 3), std::nullopt, rows, type);
        // Every bar is raised by a 40th of the largest value.
        QCOMPARE(v.barOffset, type == 0 ? 3 : 6);
        // Both series share one offset, taken from the larger value. For type -1 it is 270 / 40,
        // cut to 6, so the spending bar ends at 136 and the income bar at 276; for type 0 alone it
        // is 130 / 40, cut to 3.
        const BarChartData d = DailyChartBarWrapper::describe(v, -1, false, 2);
        QCOMPARE(d.groups[2].rods.size(), day3.size());
        for (int j = 0; j < day3.size(); ++j)
            QCOMPARE(d.groups[2].rods[j].toY, day3[j] + v.barOffset);
        QCOMPARE(d.tooltipText(2), tooltip);
        // The order matters: spending comes first and income second, in the colours as in the
        // rods.
        const QList<QColor> colors = type == -1 ? QList<QColor>{getBillColor(0), getBillColor(1)}
                                                : QList<QColor>{getBillColor(type)};
        QCOMPARE(v.colors, colors);
        for (int j = 0; j < colors.size(); ++j)
            QCOMPARE(d.groups[2].rods[j].color, colors[j]);

        // The line of the same rows: one point per day, no offset; type -1 adds a balance line.
        const auto line = DailyChartBuilderLine::describe(monthFilter(2026, 3), std::nullopt, rows, type, 2);
        QVERIFY(line);
        // Type -1 still has two series here. The balance, 270 - 130 = 140, appears only as a line
        // of the tooltip.
        QCOMPARE(line->series.size(), day3.size());
        QCOMPARE(line->series[0].points.size(), 31);
        QCOMPARE(line->series[0].points[2].y(), day3[0]);
        // A dot marks a day with money; days filled in with 0 get a point but no dot.
        QCOMPARE(line->series[0].dots[2], true);
        QCOMPARE(line->series[0].dots[0], false);
        // The line has no offset, so its grid is a fifth of the plain largest value: 130 / 5 = 26
        // or 270 / 5 = 54.
        QCOMPARE(line->gridInterval.value(), (type == 0 ? 130.0 : 270.0) / 5);
        const QString lineText = line->tooltipText(2);
        const QString expected = type == 0    ? QStringLiteral("2026-03-03\n支出 130.00")
                                 : type == 1 ? QStringLiteral("2026-03-03\n收入 270.00")
                                             : QStringLiteral("2026-03-03\n支出 130.00\n收入 270.00\n结余 140.00");
        QCOMPARE(lineText, expected);
        // There is one entry per touched point, but the entries after the first must be empty. The
        // text already covers all series of the day, so a second entry would repeat it.
        const auto items = line->touch.tooltipItems(line->spotsAt(2));
        QCOMPARE(items.size(), day3.size());
        for (int i = 1; i < items.size(); ++i)
            QVERIFY(!items[i]);
    }

    void dailyEmptyLists()
    {
        // The bar chart draws the whole period with zero bars; the line chart draws nothing.
        const DailyBarValues v = DailyChartBuilderBar::values(monthFilter(2026, 2), std::nullopt, std::nullopt, 0);
        // No rows at all still gives a group for each of the 28 days of February 2026. With
        // nothing to scale by, offset and grid step are 0.
        QCOMPARE(v.seriesList.size(), 28);
        QCOMPARE(v.barOffset, 0);
        QCOMPARE(v.gridInterval, 0.0);
        const BarChartData d = DailyChartBarWrapper::describe(v, -1, false, 2);
        // A grid step of 0 in the values becomes no interval in the description, not an interval
        // of 0.
        QVERIFY(!d.gridInterval);
        QCOMPARE(d.groups[0].rods[0].toY, 0.0);
        // An empty list and a missing list must behave alike, so callers have to expect no result
        // from the line builder in both cases.
        QVERIFY(!DailyChartBuilderLine::describe(monthFilter(2026, 2), std::nullopt, QList<DayStat>{}, 0, 2));
        QVERIFY(!DailyChartBuilderLine::describe(monthFilter(2026, 2), std::nullopt, std::nullopt, 0, 2));
    }

    void dailyBookMonth()
    {
        // A book whose month starts on the 10th: 10 March to 9 April.
        BookConfig config;
        config.setRangeValue(QStringLiteral("m10"));
        // The filter says March, but the book setting moves the period: 22 days from 10 to 31
        // March plus 9 days of April make 31.
        const DailyBarValues v = DailyChartBuilderBar::values(monthFilter(2026, 3), config, QList<DayStat>{}, 0);
        QCOMPARE(v.seriesList.size(), 31);
        QCOMPARE(dates(v).first(), QStringLiteral("2026-03-10"));
        QCOMPARE(dates(v).last(), QStringLiteral("2026-04-09"));
    }

    // Both months contain a clock change in Berlin, so one day has 23 hours and another 25.
    // Stepping by 86400 seconds from midnight on the 25-hour day would land at 23:00 of the same
    // date and list it twice.
    void daysFollowDatesAcrossClockChanges_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("spring forward") << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("fall back") << QDate(2026, 10, 1) << QDate(2026, 10, 31);
    }
    void daysFollowDatesAcrossClockChanges()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        // Has to come before the filters and rows are made, since day() converts with the current
        // zone.
        Clock::setZone(QTimeZone("Europe/Berlin"));
        // The same dates are reached through a month filter and through a range filter, so both
        // ways of finding the period are covered.
        for (const DateFilter &f : {monthFilter(start.year(), start.month()), rangeFilter(start, end)}) {
            const DailyBarValues v = DailyChartBuilderBar::values(f, std::nullopt, QList<DayStat>{}, 0);
            const QStringList days = dates(v);
            QCOMPARE(days.size(), 31);
            for (int i = 0; i < days.size(); ++i)
                QCOMPARE(days[i], start.addDays(i).toString(Qt::ISODate));
            // The one row is needed: without rows the line builder returns nothing, and the next
            // line reads the result.
            const auto line = DailyChartBuilderLine::describe(f, std::nullopt, QList<DayStat>{day(start, 1)}, 0, 2);
            QCOMPARE(line->series[0].points.size(), 31);
        }
        // 31 dates are 31 days for the bar width, whatever the clock did.
        const DateFilter range = rangeFilter(start, end);
        // 31 is the last count that gets a width of 5 in portrait. If the extra hour in October
        // were counted as a 32nd day, the width would drop to 3.
        QCOMPARE(DailyChartBarWrapper::getBarWidth(true, &range, false), 5.0);
    }

    // The rows sit on both sides of the limits at 31, 50 and 150 days. The columns "one" and "two"
    // are the widths for a chart with one series and with two; two bars share a day, so they are
    // never wider than a single one.
    void barWidths_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("one");
        QTest::addColumn<double>("two");
        QTest::newRow("31 portrait") << 31 << false << 5.0 << 4.0;
        QTest::newRow("32 portrait") << 32 << false << 3.0 << 2.0;
        QTest::newRow("50 portrait") << 50 << false << 3.0 << 2.0;
        QTest::newRow("51 portrait") << 51 << false << 2.0 << 1.0;
        QTest::newRow("150 portrait") << 150 << false << 2.0 << 1.0;
        QTest::newRow("151 portrait") << 151 << false << 2.0 << 1.0;
        QTest::newRow("31 landscape") << 31 << true << 8.0 << 8.0;
        QTest::newRow("50 landscape") << 50 << true << 6.0 << 6.0;
        QTest::newRow("150 landscape") << 150 << true << 4.0 << 2.0;
        QTest::newRow("151 landscape") << 151 << true << 2.0 << 1.0;
    }
    void barWidths()
    {
        QFETCH(int, days);
        QFETCH(bool, landscape);
        QFETCH(double, one);
        QFETCH(double, two);
        // The end date is included, hence days - 1: for 31 days the range ends on 31 January.
        const DateFilter range = rangeFilter(QDate(2026, 1, 1), QDate(2026, 1, 1).addDays(days - 1));
        QCOMPARE(DailyChartBarWrapper::getBarWidth(true, &range, landscape), one);
        QCOMPARE(DailyChartBarWrapper::getBarWidth(false, &range, landscape), two);
        // The bars of a chart of that range: one series for type 0, two for type -1.
        const auto v0 = DailyChartBuilderBar::values(range, std::nullopt, QList<DayStat>{}, 0);
        // The width given to a rod must agree with getBarWidth. The first group will do although
        // the list is empty, because days without money get rods too.
        QCOMPARE(DailyChartBarWrapper::describe(v0, -1, landscape, 2).groups[0].rods[0].width, one);
        const auto v2 = DailyChartBuilderBar::values(range, std::nullopt, QList<DayStat>{}, -1);
        QCOMPARE(DailyChartBarWrapper::describe(v2, -1, landscape, 2).groups[0].rods[1].width, two);
        // A month filter counts as up to 31 days.
        const DateFilter month = monthFilter(2026, 1);
        // January falls in the first step, up to 31 days, whatever the number of days in the
        // current data row.
        QCOMPARE(DailyChartBarWrapper::getBarWidth(true, &month, landscape), landscape ? 8.0 : 5.0);
    }

    void dailyBottomLabels()
    {
        // Goes through values() and describe() with no rows, as labels depend on the period alone.
        const auto labels = [](const DateFilter &f) {
            return DailyChartBarWrapper::describe(DailyChartBuilderBar::values(f, std::nullopt, QList<DayStat>{}, 0), -1,
                                                  false, 2)
                .bottomLabels();
        };
        const QStringList month = labels(monthFilter(2026, 3));
        QCOMPARE(month.size(), 31);
        // The list has an entry for every day, blank where no label is drawn, so its positions
        // match the groups.
        QCOMPARE(month.mid(0, 6), (QStringList{"01", "", "03", "", "05", ""}));
        QCOMPARE(month.last(), QStringLiteral("31"));
        QCOMPARE(labels(rangeFilter(QDate(2026, 3, 10), QDate(2026, 3, 14))), (QStringList{"10", "", "", "", "14"}));
        // The last day gets no label just for being last: in this four-day range the 13th stays
        // blank, while the 14th, at position 4 of the range above, is shown.
        QCOMPARE(labels(rangeFilter(QDate(2026, 3, 10), QDate(2026, 3, 13))), (QStringList{"10", "", "", ""}));
        // The line chart labels every second day by the same rule.
        const auto line = DailyChartBuilderLine::describe(rangeFilter(QDate(2026, 3, 10), QDate(2026, 3, 14)),
                                                          std::nullopt, QList<DayStat>{day(QDate(2026, 3, 11), 5)}, 0, 2);
        QCOMPARE(line->bottomLabels(), (QStringList{"10", "", "", "", "14"}));
    }

    void leftLabels()
    {
        // No label at 0; the lowest candidate and every fifth after it.
        const LeftChartTitle title = buildLeftChartTitle(Qt::gray, 205.0);
        const auto labels = title.labels(0, 1025, 150);
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[0].value, 0.0);
        QCOMPARE(labels[0].text, QString());
        QCOMPARE(labels[1].value, 500.0);
        QCOMPARE(labels[1].text, formatChartValue(500, {1, true, true}));
        QCOMPARE(labels[2].value, 1000.0);
        // All values 0: no interval, no text at all.
        const auto v = DailyChartBuilderBar::values(monthFilter(2026, 3), std::nullopt, QList<DayStat>{day(QDate(2026, 3, 1), 0)}, 0);
        const BarChartData d = DailyChartBarWrapper::describe(v, -1, false, 2);
        QVERIFY(!d.left.interval);
        for (const auto &label : d.left.labels(0, 10, 150))
            QCOMPARE(label.text, QString());
        // Without an interval even a value other than 0 gets no text.
        QCOMPARE(d.left.text(300), QString());
    }

    // With a largest value of 800 the offset is 800 / 40 = 20, the top 820 and the grid 820 / 5 =
    // 164; income gives 600 / 40 = 15, 615 and 123. The balances are 500 - 800 = -300 in March and
    // 600 - 100 = 500 in April. That type has no offset, and its grid spans both sides of zero:
    // (500 + 300) / 5 = 160.
    void monthBarTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("grid");
        QTest::addColumn<QString>("march");
        const QList<MonthStat> rows{month(3, 800, 500), month(4, 100, 600)};
        QTest::newRow("spend") << 0 << 20 << 820.0 << 0.0 << 164.0 << QStringLiteral("2026年03月\n支出 800.00");
        QTest::newRow("income") << 1 << 15 << 615.0 << 0.0 << 123.0 << QStringLiteral("2026年03月\n收入 500.00");
        QTest::newRow("both") << -1 << 20 << 820.0 << 0.0 << 164.0
                              << QStringLiteral("2026年03月\n支出 800.00\n收入 500.00\n结余 -300.00");
        QTest::newRow("balance") << -2 << 0 << 500.0 << -300.0 << 160.0 << QStringLiteral("2026年03月\n结余 -300.00");
    }
    void monthBarTypes()
    {
        QFETCH(int, type);
        QFETCH(int, offset);
        QFETCH(double, top);
        QFETCH(double, min);
        QFETCH(double, grid);
        QFETCH(QString, march);
        const QList<MonthStat> rows{month(3, 800, 500), month(4, 100, 600)};
        DateFilter year;
        year.setYearFilter(2026, false);
        const auto v = MonthChartBuilderBar::values(year, rows, type, 2);
        QVERIFY(v);
        QCOMPARE(v->barOffset, offset);
        QCOMPARE(v->topValue, top);
        QCOMPARE(v->minValue, min);
        QCOMPARE(v->gridInterval, grid);
        const BarChartData d = MonthChartBarWidget::describe(*v, -1);
        // All twelve months are present although only two have rows. The x is the month number, so
        // index 2 holds month 3.
        QCOMPARE(d.groups.size(), 12);
        QCOMPARE(d.groups[2].x, 3.0);
        QCOMPARE(d.tooltipText(2), march);
        QCOMPARE(d.bottomLabels().mid(0, 3), (QStringList{"1月", "2月", "3月"}));
        QCOMPARE(d.minY, min);
        QCOMPARE(d.maxY, top);
        // No offset on the drawn values.
        QCOMPARE(d.groups[3].rods[0].toY, type == 0 ? 100.0 : type == 1 ? 600.0 : type == -1 ? 100.0 : 500.0);
        QCOMPARE(d.groups[0].rods[0].color, faded(ThemeManager::current().hintColor, 0.3));
        if (type == -2) {
            // A negative month hangs below zero, rounded at the bottom; its column reaches minValue.
            const BarRod &neg = d.groups[2].rods[0];
            QCOMPARE(neg.toY, -300.0);
            QCOMPARE(neg.bottomRadius, 6.0);
            QCOMPARE(neg.topRadius, 0.0);
            QCOMPARE(neg.backgroundToY, -300.0);
            QCOMPARE(neg.color, getBillColor(5));
            // April is the positive counterpart: rounded at the top, with its background column
            // reaching the top value of 500.
            const BarRod &pos = d.groups[3].rods[0];
            QCOMPARE(pos.topRadius, 6.0);
            QCOMPARE(pos.backgroundToY, 500.0);
        }
        // The line of the same rows: four grid steps, months without row on 0 without a dot.
        const auto line = MonthChartBuilderLine::describe(year, rows, type, 2);
        QVERIFY(line);
        QCOMPARE(line->series.size(), type == -1 ? 2 : 1);
        QCOMPARE(line->series[0].points.size(), 12);
        QCOMPARE(line->series[0].points[0], QPointF(1, 0));
        QCOMPARE(line->series[0].dots[0], false);
        QCOMPARE(line->series[0].dots[2], true);
        // The largest value is taken without the offset, so the steps are 800 / 4 = 200 for
        // spending, 600 / 4 = 150 for income and (500 + 300) / 4 = 200 for the balance.
        const double largest = type == 0 ? 800 : type == 1 ? 600 : type == -1 ? 800 : 500;
        QCOMPARE(line->gridInterval.value(), (largest - min) / 4);
        // Bar and line must give the same text for a month, including the balance that type -1
        // does not draw as a series.
        QCOMPARE(line->tooltipText(2), march);
        QCOMPARE(line->bottomLabels().at(11), QStringLiteral("12月"));
    }

    void monthRowsOutsideTheYear()
    {
        // The average row (no month in 1 to 12) counts for the largest value but is not drawn.
        MonthStat average = month(13, 4000, 0);
        average.isaverage = true;
        DateFilter year;
        year.setYearFilter(2025, false);
        // Three kinds of row: January inside the year, the average with month 13, and one with
        // month 0. The last two have no place among the twelve groups and must not spill into
        // another month.
        const auto v = MonthChartBuilderBar::values(year, QList<MonthStat>{month(1, 100, 0), average, month(0, 50, 0)}, 0, 2);
        QCOMPARE(v->seriesList.size(), 12);
        // The scale comes from the average row: 4000 / 40 = 100 and 4000 + 100 = 4100. Scaled by
        // January alone, the top would be near 100.
        QCOMPARE(v->barOffset, 100);
        QCOMPARE(v->topValue, 4100.0);
        QCOMPARE(v->seriesList[0][0].y(), 100.0);
        for (int i = 1; i < 12; ++i)
            QCOMPARE(v->seriesList[i][0].y(), 0.0);
        QVERIFY(!MonthChartBuilderBar::values(year, QList<MonthStat>{}, 0, 2));
        QVERIFY(!MonthChartBuilderBar::values(year, std::nullopt, 0, 2));
        QVERIFY(!MonthChartBuilderLine::describe(year, QList<MonthStat>{}, 0, 2));
        QVERIFY(!MonthChartBuilderLine::describe(year, std::nullopt, -2, 2));
    }

    void lineStyles()
    {
        const auto lines = buildLineBarDataList({{QPointF(1, 0), QPointF(2, 3)}, {QPointF(1, 4), QPointF(2, 0)}},
                                                {Qt::red, Qt::blue}, 0.5);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].color, QColor(Qt::blue));
        QCOMPARE(lines[1].areaColor.alphaF(), 0.2f);
        // A point on 0 gets no dot, so the first line, with y values 0 and 3, has one only at its
        // second point.
        QCOMPARE(lines[0].dots, (QList<bool>{false, true}));
        QCOMPARE(lines[0].dotRadius, 1.5);
        const LineTouchData thin = buildLineTouchData({}, 0.5);
        // The indicator is twice the line width but at least 2: a width of 0.5 would give 1 and is
        // lifted to 2, while a width of 3 gives 6.
        QCOMPARE(thin.indicatorWidth, 2.0);
        QCOMPARE(thin.indicatorDotRadius, 4.0);
        QCOMPARE(buildLineTouchData({}, 3).indicatorWidth, 6.0);
        // Without a builder: y with two decimals for every point.
        const auto items = thin.tooltipItems({{0, 1, QPointF(2, 3.456)}, {1, 1, QPointF(2, 0)}});
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text, QStringLiteral("3.46"));
        QCOMPARE(items[1]->text, QStringLiteral("0.00"));
    }

    // Each piece of the curve must stay between the y values of its two end points. The data has
    // the shapes where a plain smooth curve would swing past them: a flat stretch at 10, a drop to
    // 0 and a turn back up.
    void monotoneCurveDoesNotOvershoot()
    {
        const QList<QPointF> points{{1, 0}, {2, 10}, {3, 10}, {4, 0}, {5, 7}, {6, 8}};
        const QList<QPointF> curve = monotoneCurve(points, 8);
        // Five gaps of 8 steps share their end points, which makes 41 points and not 45.
        QCOMPARE(curve.size(), 5 * 8 + 1);
        for (int i = 0; i + 1 < points.size(); ++i) {
            const double lo = std::min(points[i].y(), points[i + 1].y());
            const double hi = std::max(points[i].y(), points[i + 1].y());
            for (int k = 0; k <= 8; ++k) {
                // Step 8 of one piece is step 0 of the next, so each inner point is checked
                // against both neighbouring ranges. The 1e-9 allows for rounding.
                const QPointF s = curve[i * 8 + k];
                QVERIFY2(s.y() >= lo - 1e-9 && s.y() <= hi + 1e-9, qPrintable(QString::number(s.y())));
            }
        }
        for (const QPointF &p : points)
            QVERIFY(curve.contains(p));
    }

    // Labels of small slices side by side are not printed over each other: where one would
    // cover another it is left out (the legend names the slice); the large slices keep theirs.
    void smallSlicesLabelsDoNotOverlap_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1280 x 800, light") << QSize(1280, 800) << false;
        QTest::newRow("760 x 560, dark") << QSize(760, 560) << true;
    }
    void smallSlicesLabelsDoNotOverlap()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        UiFixture ui(window, dark);
        // The total is 4759.4, so the first two slices take about 74 and 19 percent. The other
        // five lie between about 3.3 and 0.25 percent, one after the other, where their labels
        // compete for room.
        const QList<double> values{3500, 907.2, 158, 89.4, 72.3, 20.5, 12};
        double total = 0;
        for (double v : values)
            total += v;
        PieChartData data;
        for (int i = 0; i < values.size(); ++i)
            data.slices << PieSliceData{values[i], pieShareLabel(QStringLiteral("分类%1").arg(i), values[i], total),
                                        QColor::fromHsv(i * 45, 200, 220)};
        data.aspectRatio = 2;
        auto *pie = new PNPieChart(data);
        ui.navigator()->push(pie);
        // The size is only meaningful once the page is shown and laid out, so wait for that before
        // measuring.
        QTRY_VERIFY(pie->isVisible() && pie->width() > 100);
        // Gives the pie the height that belongs to its width, then lets the pending events run so
        // that the labels are placed for the final size.
        pie->resize(pie->width(), pie->heightForWidth(pie->width()));
        QCoreApplication::processEvents();
        const QList<QPieSlice *> slices = pie->series()->slices();
        QVERIFY(pie->labelShown(0));
        QVERIFY(pie->labelShown(1));
        int smallShown = 0;
        for (int i = 2; i < slices.size(); ++i)
            smallShown += pie->labelShown(i) ? 1 : 0;
        // At least one small label must be shown and at least one of the five left out. Showing
        // all or none would mean the overlap rule was not exercised.
        QVERIFY2(smallShown >= 1 && smallShown < slices.size() - 2, qPrintable(QString::number(smallShown)));
        // The view draws each shown label: a box outside the ring holds ink, and so does the
        // middle of a label inside it.
        const QImage drawn = pie->viewport()->grab().toImage();
        // The pixel near the corner stands for the background; this needs the corner to stay free
        // of slices and labels.
        const QColor background = drawn.pixelColor(2, 2);
        // True as soon as one pixel in the box differs from the background. Points outside the
        // image are skipped, so a box wholly outside counts as empty.
        const auto inked = [&](const QRectF &box) {
            for (int y = int(box.top()); y <= int(box.bottom()); ++y)
                for (int x = int(box.left()); x <= int(box.right()); ++x)
                    if (drawn.valid(x, y) && drawn.pixelColor(x, y) != background)
                        return true;
            return false;
        };
        int inside = 0;
        for (int i = 0; i < slices.size(); ++i) {
            if (!pie->labelShown(i))
                continue;
            // A label inside the ring lies on a coloured slice, where pixels differ from the
            // background anyway, so these are counted and not searched for ink.
            if (pie->labelInside(i)) {
                ++inside;
                continue;
            }
            const QRectF box = pie->outsideLabelRect(i);
            // The lowest two pixels of the box are left out, so ink at its bottom edge alone does
            // not pass for a drawn label.
            QVERIFY2(inked(box.adjusted(0, 0, 0, -2)), qPrintable(slices[i]->label()));
        }
        QVERIFY(inside >= 1);
        QVERIFY(!saveWindowShot(ui.window).isNull());
    }

    // Covers zero, a fraction, values on both sides of 1000, a five-digit value and a negative
    // one. The row names are the values themselves.
    void largeValueFormatter_data()
    {
        QTest::addColumn<double>("value");
        for (double v : {0.0, 12.5, 999.0, 1234.0, 56789.0, -2500.0})
            QTest::addRow("%g", v) << v;
    }
    void largeValueFormatter()
    {
        QFETCH(double, value);
        // Compared with the shared function and not with fixed texts, so a change of format has to
        // reach both.
        QCOMPARE(LargeValueFormatter().getValue(value), formatChartValue(value));
    }

private:
    // Made anew in init() and released in cleanup(), so nothing kept in it passes from one test to
    // the next.
    std::unique_ptr<TestEnv> m_env;
};

// Supplies main() with the application object that the widgets need. The class with Q_OBJECT is
// declared in this source file and not in a header, which is why the moc output is included after
// it.
QTEST_MAIN(TestChartBuilders)
#include "tst_chart_builders.moc"
