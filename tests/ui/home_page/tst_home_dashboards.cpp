// The dashboards of the desktop home: the figures of the budget card, the budget table, the
// compare chart, the daily walk and the pie's top list as tables; then the column in a real
// window at 1200 × 700 with a month from the fake server.
#include "dashboard_fixture.h"

#include "core/bean/filter/book_filter.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/stat/local_stat_helper.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/budget/budget_widgets.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/daily_chart_builder.h"
#include "ui/chart/pie_chart.h"
#include "ui/chart/stat_colors.h"
#include "ui/home_page/budget_compare_chart.h"
#include "ui/home_page/budget_entry_for_pc.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_dash_board.h"
#include "ui/home_page/main_left_side.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"

#include <QLabel>
#include <QPointer>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

#include <QCoroTimer>

using namespace DashboardFixtures;

namespace {
// Counts the resizes of a widget.
class ResizeCounter : public QObject
{
public:
    explicit ResizeCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};
} // namespace

namespace {
const QString kList = QStringLiteral("bill/list");

QString money2(double v)
{
    return QString::number(v, 'f', 2);
}

// The table as text: the cells of a row joined by "|", rows by " / ".
QString tableText(const QList<BudgetTableRow> &rows)
{
    QStringList out;
    for (const BudgetTableRow &row : rows) {
        QStringList cells;
        for (const BudgetTableCell &cell : row.cells)
            cells << cell.text;
        out << cells.join(u'|');
    }
    return out.join(QStringLiteral(" / "));
}

std::optional<BudgetSetV2> setOf(QList<UserBudget> budgets)
{
    DateFilter filter;
    filter.setMonthFilter(2024, 5, false);
    BudgetSetV2 set;
    set.refresh(std::move(budgets), &filter);
    return set;
}

TimeRangeStatistics statisticsOf(const QList<Bill> &bills)
{
    DateFilter filter;
    filter.setMonthFilter(2024, 5, false);
    Book book;
    book.bookid = -1;
    TimeRangeStatistics s = LocalStatHelper::compute(filter, BookFilter(&book), bills);
    s.prepare();
    return s;
}
} // namespace

class TstHomeDashboards : public QObject
{
    Q_OBJECT
    std::unique_ptr<HomeWorld> world;

    // The desktop home on 20 May 2024, 12:00, the server answering May with bills and budgets.
    HomePageForPC *openMay(QList<Bill> bills = mayBills(), QList<UserBudget> budgets = mayBudgets(),
                           QSize window = QSize(1200, 700), bool dark = false)
    {
        world = std::make_unique<HomeWorld>(window, true, dark);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
        world->server.reply(kList, FakeReply::envelope(monthJson(2024, 5, bills, budgets)));
        world->open();
        HomePageForPC *pc = desktopOf(world->home);
        if (!pc)
            return nullptr;
        if (!QTest::qWaitFor([pc] { return pc->data().list().size() > 0; }))
            return nullptr;
        QCoreApplication::processEvents();
        return pc;
    }

    // The text of the pie's first top row; none while it counts or without rows.
    static QString firstRowText(CategoryPieChartDashBoard *pie)
    {
        return pie->topRows().isEmpty() ? QString() : pie->topRows().first()->text();
    }

    // Scrolls the dashboard column until the widget is in view.
    static void showInColumn(HomePageForPC *pc, QWidget *widget)
    {
        pc->dashBoard()->scrollArea()->ensureWidgetVisible(widget, 0, 0);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void cleanup()
    {
        world.reset();
        DashboardStatProvider::setCompute({});
        Clock::setNowMs(std::nullopt);
    }

    // ---- budget card

    // The card's figures. The daily ring follows the book period: it shows while now lies in
    // the shown book month and counts the days to the period's last day, today included.
    void budgetCardFigures_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("startDay"); // 1: the calendar month
        QTest::addColumn<QList<UserBudget>>("budgets");
        QTest::addColumn<bool>("daily");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("allowance");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("today");

        const auto full = [](double limit, double used) {
            return QList<UserBudget>{budget(900, limit, used, 4, std::nullopt)};
        };
        const auto when = [](int month, int day) { return Clock::localDateTime(QDate(2024, month, day), QTime(12, 0)); };
        QTest::newRow("past month: the month ring only") << when(6, 21) << 5 << 1 << full(300, 120) << false << 0
                                                         << "0.00" << "120.00" << "0.00";
        QTest::newRow("30-day month on the 21st") << when(6, 21) << 6 << 1 << full(300, 120) << true << 10 << "18.00"
                                                  << "120.00" << "12.50";
        QTest::newRow("used the limit") << when(6, 21) << 6 << 1 << full(300, 300) << true << 10 << "0.00"
                                        << "300.00" << "12.50";
        QTest::newRow("used above the limit") << when(6, 21) << 6 << 1 << full(300, 345) << true << 10 << "0.00"
                                              << "345.00" << "12.50";
        // A book month from day 10: on June 5 the book month labelled May runs to June 9.
        QTest::newRow("day 10 book, June 5, month May") << when(6, 5) << 5 << 10 << full(300, 120) << true << 5
                                                        << "36.00" << "120.00" << "0.00";
        // On June 15 the book month June runs to July 9.
        QTest::newRow("day 10 book, June 15, month June") << when(6, 15) << 6 << 10 << full(300, 120) << true << 25
                                                          << "7.20" << "120.00" << "0.00";
        QTest::newRow("day 10 book, June 15, month May") << when(6, 15) << 5 << 10 << full(300, 120) << false << 0
                                                         << "0.00" << "120.00" << "0.00";
        // A whole-book limit equal to the category sum counts the budgeted categories only.
        QTest::newRow("limit equal to the categories") << when(6, 21) << 6 << 1
                                                       << QList<UserBudget>{budget(900, 250, 240, 6, std::nullopt),
                                                                            budget(901, 100, 60, 2, food()),
                                                                            budget(902, 150, 20, 1, traffic())}
                                                       << true << 10 << "17.00" << "80.00" << "12.50";
        QTest::newRow("a limit of 0") << when(6, 21) << 6 << 1 << full(0, 50) << true << 10 << "0.00" << "0.00"
                                      << "12.50";
    }
    void budgetCardFigures()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, month);
        QFETCH(int, startDay);
        QFETCH(QList<UserBudget>, budgets);
        QFETCH(bool, daily);
        QFETCH(int, days);
        QFETCH(QString, allowance);
        QFETCH(QString, used);
        QFETCH(QString, today);
        Clock::setNowMs(now.toMSecsSinceEpoch());
        std::optional<BookConfig> config;
        if (startDay > 1) {
            config = BookConfig();
            config->setRangeValue(QStringLiteral("m%1").arg(startDay));
        }
        // Today's spending is today's day group (12.50 on June 21), not yesterday's.
        const QList<Bill> bills{bill(1, 12.5, at(2024, 6, 21, 9), food()), bill(2, 40, at(2024, 6, 20), food())};
        const MonthBillList list = MonthBillList::fromLocal(2024, month, bills, budgets);
        const BudgetEntryForPCFigures f = BudgetEntryForPC::figures(list, config);
        QVERIFY(f.shown);
        QCOMPARE(f.daily, daily);
        QCOMPARE(f.days, days);
        QCOMPARE(money2(f.dailyAllowance), allowance);
        QCOMPARE(money2(f.used), used);
        QCOMPARE(money2(f.todaySpend), today);
    }

    void aMonthWithoutBudgetsShowsNoCard()
    {
        MonthBillList list = MonthBillList::fromLocal(2024, 5, mayBills());
        QVERIFY(!BudgetEntryForPC::figures(list, std::nullopt).shown);
        list.budgets = BudgetSetV2();
        QVERIFY(!BudgetEntryForPC::figures(list, std::nullopt).shown);
        QVERIFY(BudgetCategoryListTableWidget::buildRows({}).isEmpty());
    }

    // ---- budget table

    void budgetTable_data()
    {
        QTest::addColumn<QList<UserBudget>>("budgets");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<bool>>("spendColoured"); // the difference of each row after the header
        QTest::addColumn<bool>("throughSet");            // ordered by a budget set first, as the month's are

        const QString header = QStringLiteral("分类|账单数|预算|实际支出|差额");
        // A budget whose category is not in the local tables (the budget set leaves such a
        // budget out; the table names it "-" wherever it meets one).
        UserBudget lost = budget(903, 80, 20, 1, std::nullopt);
        lost.flag = UserBudget::FLAG_CATEGORY;
        lost.cateid = 99;
        QTest::newRow("over, at and under the limit, a lost category")
            << QList<UserBudget>{budget(900, 400, 290, 7, std::nullopt), budget(901, 100, 130, 3, food()),
                                 budget(902, 100, 100, 2, traffic()), lost}
            << header + QStringLiteral(" / 餐饮|3|100.00|130.00|-30.00 / 交通|2|100.00|100.00|0.00"
                                       " / -|1|80.00|20.00|60.00 / 总预算|7|400.00|290.00|110.00")
            << QList<bool>{true, true, false, false} << false;
        // The set makes the whole-book budget: the sum of the limits, nothing of its own used.
        QTest::newRow("only category budgets")
            << QList<UserBudget>{budget(901, 100, 40, 3, food()), budget(902, 150, 0, 0, traffic())}
            << header + QStringLiteral(" / 餐饮|3|100.00|40.00|60.00 / 交通|0|150.00|0.00|150.00"
                                       " / 总预算|0|250.00|0.00|250.00")
            << QList<bool>{false, false, false} << true;
        QTest::newRow("whole book overspent") << QList<UserBudget>{budget(900, 300, 345, 9, std::nullopt)}
                                              << header + QStringLiteral(" / 总预算|9|300.00|345.00|-45.00")
                                              << QList<bool>{true} << true;
    }
    void budgetTable()
    {
        QFETCH(QList<UserBudget>, budgets);
        QFETCH(QString, table);
        QFETCH(QList<bool>, spendColoured);
        world = std::make_unique<HomeWorld>();
        QFETCH(bool, throughSet);
        const QList<BudgetTableRow> rows =
            BudgetCategoryListTableWidget::buildRows(throughSet ? setOf(budgets)->budgets() : budgets);
        QCOMPARE(tableText(rows), table);
        QCOMPARE(rows.first().kind, BudgetTableRow::Kind::Header);
        QCOMPARE(rows.first().cells.first().textAlign, Qt::AlignCenter);
        QCOMPARE(rows.first().cells.last().textAlign, Qt::AlignRight);
        QCOMPARE(rows.first().cells.first().style.weight, 700);
        QCOMPARE(rows.last().kind, BudgetTableRow::Kind::Total);
        QCOMPARE(rows.last().cells.first().style.weight, 700);
        QCOMPARE(rows.size() - 1, spendColoured.size());
        for (int i = 0; i < spendColoured.size(); ++i) {
            const TextStyle &style = rows[i + 1].cells.last().style;
            QCOMPARE(style.color == getBillColor(0), spendColoured[i]);
            QCOMPARE(style.size, 12.0);
        }
    }

    // ---- compare chart

    void compareChart_data()
    {
        QTest::addColumn<QList<UserBudget>>("budgets");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("tooltips");
        QTest::addColumn<QList<bool>>("grey"); // per rod, group by group

        QTest::newRow("whole book and three categories")
            << QList<UserBudget>{budget(900, 500, 312.5, 6, std::nullopt), budget(901, 100, 130, 3, food()),
                                 budget(902, 150, 0, 0, traffic()), budget(903, 200, 200, 1, shopping())}
            << QStringList{"", "餐饮", "交通", "购物"} << 100.0
            << QStringList{"支出 312.50\n预算 500.00\n可用 187.50", "支出 130.00\n预算 100.00\n超额 30.00",
                           "支出 0.00\n预算 150.00\n可用 150.00", "支出 200.00\n预算 200.00\n可用 0.00"}
            << QList<bool>{false, false, false, false, true, false, false, false};
        QTest::newRow("all amounts 0") << QList<UserBudget>{budget(900, 0, 0, 0, std::nullopt)} << QStringList{""}
                                       << 0.0 << QStringList{"支出 0.00\n预算 0.00\n可用 0.00"}
                                       << QList<bool>{true, true};
    }
    void compareChart()
    {
        QFETCH(QList<UserBudget>, budgets);
        QFETCH(QStringList, names);
        QFETCH(double, interval);
        QFETCH(QStringList, tooltips);
        QFETCH(QList<bool>, grey);
        world = std::make_unique<HomeWorld>();
        const QList<UserBudget> ordered = setOf(budgets)->budgets();
        const BudgetCompareValues values = BudgetCategoryCompareChartBuilder::values(ordered);
        QCOMPARE(values.interval, interval);
        QCOMPARE(values.colors, (QList<QColor>{getBillColor(0), getBillColor(1)}));
        QCOMPARE(values.touchedColors, (QList<QColor>{getBillColor(0, true), getBillColor(1, true)}));
        const BarChartData data = BudgetCategoryCompareChartBarWidget::describe(values, -1);
        QCOMPARE(data.groups.size(), names.size());
        QCOMPARE(data.bottomLabels(), names);
        QCOMPARE(data.gridInterval.has_value(), interval > 0);
        QStringList shown;
        int rod = 0;
        for (int i = 0; i < data.groups.size(); ++i) {
            const BarGroup &group = data.groups[i];
            QCOMPARE(group.x, double(i + 1));
            QCOMPARE(group.rods.size(), 2);
            QCOMPARE(group.barsSpace, 2.0);
            shown << data.tooltipText(i);
            for (int j = 0; j < 2; ++j, ++rod) {
                QCOMPARE(group.rods[j].width, 8.0);
                QCOMPARE(group.rods[j].topRadius, 0.0);
                QCOMPARE(group.rods[j].color == values.colors[j], !grey[rod]);
            }
        }
        QCOMPARE(shown, tooltips);
        // The touched group takes the dark shades, also for a bar at 0.
        const BarChartData touched = BudgetCategoryCompareChartBarWidget::describe(values, 0);
        QCOMPARE(touched.groups[0].rods[0].color, getBillColor(0, true));
        QCOMPARE(touched.groups[0].rods[1].color, getBillColor(1, true));
        const std::unique_ptr<QWidget> empty(BudgetCategoryCompareChartBuilder::buildChart(nullptr, {}));
        QCOMPARE(empty->height(), 0);
    }

    // ---- daily bars

    void dailyWalk_data()
    {
        QTest::addColumn<QList<Bill>>("bills");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows"); // date: spend/income, newest day first

        QTest::newRow("an empty month") << QList<Bill>() << "最大一笔: 0.00" << QStringList();
        QTest::newRow("one bill of 12.50") << QList<Bill>{bill(1, 12.5, at(2024, 5, 3), food())}
                                           << "最大一笔: 12.50 最小一笔: 12.50" << QStringList{"2024-05-03: 12.50/0.00"};
        QTest::newRow("income only") << QList<Bill>{bill(1, 5000, at(2024, 5, 15), salary(), 1)} << "最大一笔: 0.00"
                                     << QStringList{"2024-05-15: 0.00/5000.00"};
        QTest::newRow("largest and smallest of the month")
            << mayBills() << "最大一笔: 88.00 最小一笔: 12.50"
            << QStringList{"2024-05-20: 60.00/0.00", "2024-05-15: 0.00/5000.00", "2024-05-12: 45.00/0.00",
                           "2024-05-08: 88.00/0.00", "2024-05-03: 42.50/0.00"};
    }
    void dailyWalk()
    {
        QFETCH(QList<Bill>, bills);
        QFETCH(QString, caption);
        QFETCH(QStringList, rows);
        const DailyDashboardWalk walk = dailyDashboardWalk(MonthBillList::fromLocal(2024, 5, bills));
        QCOMPARE(walk.caption(), caption);
        QStringList shown;
        for (const DayStat &row : walk.rows)
            shown << time2Date(*row.datetime) + QStringLiteral(": ") + money2(row.spend.value_or(0)) + u'/' +
                         money2(row.income.value_or(0));
        QCOMPARE(shown, rows);
    }

    // The bars take the month of the list they draw, not the shown month read on their own.
    void dailyBarsFollowTheListsMonth()
    {
        world = std::make_unique<HomeWorld>();
        std::shared_ptr<HomePageData> data = homeDataProvider();
        data->updateBillList(MonthBillList::fromLocal(2024, 5, mayBills()));
        homeTimeProvider().setMonthFilter(2024, 6, false); // a reload of June is out
        DailyBarChartDashBoard bars;
        QCOMPARE(bars.filter().year(), 2024);
        QCOMPARE(bars.filter().month(), 5);
        const DailyBarValues &values = bars.chart()->values();
        QCOMPARE(values.seriesList.size(), 31);
        QCOMPARE(time2Date(qint64(values.seriesList.first().first().x())), QStringLiteral("2024-05-01"));
        QCOMPARE(values.seriesList[2].first().y() - values.barOffset, 42.5);
        data->updateBillList(MonthBillList::fromLocal(2024, 6, {}));
        QCOMPARE(bars.filter().month(), 6);
        QCOMPARE(bars.chart()->values().seriesList.size(), 30);
        resetMonth();
    }

    // The labels of the daily bars stand at least 4 pixels apart, those of the pie never run
    // into each other, and a pie label is shown whole or not at all (the top list beside the
    // pie and the slice's tooltip name it), at 1280 × 800 and at 760 × 560, in both looks.
    void theChartLabelsStandApart_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::addRow("1280 x 800 %s", dark ? "dark" : "light") << QSize(1280, 800) << dark;
            QTest::addRow("760 x 560 %s", dark ? "dark" : "light") << QSize(760, 560) << dark;
        }
    }
    void theChartLabelsStandApart()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        const QStringList names{"餐饮", "交通出行", "日用百货", "休闲娱乐", "医疗健康", "住房物业", "通讯网费"};
        QList<Bill> bills;
        for (int i = 0; i < names.size(); ++i)
            bills << bill(300 + i, i == 0 ? 900 : 40 - 4 * i, at(2024, 5, 1 + 4 * i), category(40 + i, names[i]));
        HomePageForPC *pc = openMay(bills, {}, window, dark);
        QVERIFY(pc);
        PNBarChart *bars = nullptr;
        QTRY_VERIFY((bars = pc->dashBoard()->dailyBars()->findChild<PNBarChart *>()));
        QTRY_VERIFY(pc->dashBoard()->pie()->findChild<PNPieChart *>());
        PNPieChart *pie = pc->dashBoard()->pie()->findChild<PNPieChart *>();
        QTest::qWait(50);

        QList<QRectF> labels;
        for (const QRectF &box : bars->bottomLabelRects())
            if (!box.isEmpty())
                labels << box;
        QVERIFY2(labels.size() >= 3, qPrintable(QString::number(labels.size())));
        for (int i = 1; i < labels.size(); ++i)
            QVERIFY2(labels[i - 1].right() + 4 <= labels[i].left(),
                     qPrintable(QStringLiteral("day labels %1 and %2 run together in a chart %3 wide")
                                    .arg(i - 1)
                                    .arg(i)
                                    .arg(bars->width())));

        const QRectF box(pie->viewport()->rect());
        QList<QRectF> shown;
        const QList<QPieSlice *> slices = pie->series()->slices();
        QCOMPARE(slices.size(), names.size());
        for (int i = 0; i < slices.size(); ++i) {
            if (!pie->labelShown(i) || pie->labelInside(i))
                continue;
            const QRectF label = pie->outsideLabelRect(i);
            QVERIFY2(box.contains(label), qPrintable(slices[i]->label() + QStringLiteral(" is cut")));
            for (const QRectF &other : std::as_const(shown))
                QVERIFY2(!other.intersects(label), qPrintable(slices[i]->label()));
            shown << label;
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // ---- category pie

    void pieTopFiveOfSevenCategories()
    {
        world = std::make_unique<HomeWorld>();
        QList<Bill> bills;
        for (int i = 0; i < 7; ++i)
            bills << bill(100 + i, 10 * (i + 1), at(2024, 5, 1 + i), category(30 + i, QStringLiteral("类%1").arg(i)));
        const CategoryPieContent spend = categoryPieContent(statisticsOf(bills), 0);
        QVERIFY(!spend.empty);
        QCOMPARE(spend.rows.size(), 7);
        QCOMPARE(spend.total, 280.0);
        QCOMPARE(spend.top.size(), 5);
        QStringList texts;
        for (int i = 0; i < spend.top.size(); ++i) {
            CategoryStatItemSimpleWidget row(spend.top[i], i);
            texts << row.text();
            QCOMPARE(row.dotColor(), spendStatColors()[i]);
        }
        QCOMPARE(texts, (QStringList{"类6  70.00", "类5  60.00", "类4  50.00", "类3  40.00", "类2  30.00"}));

        // The income side of a month without income: no rows, no top list, still not empty.
        const CategoryPieContent income = categoryPieContent(statisticsOf(bills), 1);
        QVERIFY(!income.empty);
        QVERIFY(income.rows.isEmpty());
        QVERIFY(income.top.isEmpty());
        QCOMPARE(income.placeholder, QStringLiteral("暂无收入数据"));
        // An empty month has neither.
        const CategoryPieContent none = categoryPieContent(statisticsOf({}), 0);
        QVERIFY(none.empty);
        QCOMPARE(none.placeholder, QStringLiteral("暂无支出数据"));
        CategoryStat lost;
        QCOMPARE(CategoryStatItemSimpleWidget(lost, 0).text(), QStringLiteral("出错了"));
    }

    // A computation that ends after a newer one started is dropped; one that ends after the
    // dashboard closed changes nothing.
    void staleStatisticsAreDropped()
    {
        world = std::make_unique<HomeWorld>();
        int calls = 0;
        DashboardStatProvider::setCompute([&calls](DateFilter date, BookFilter books, QList<Bill> bills,
                                                   ReadLane &) -> QCoro::Task<std::optional<TimeRangeStatistics>> {
            // The first computation takes longer than the second.
            const int delay = ++calls == 1 ? 150 : 20;
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
            co_return LocalStatHelper::compute(date, books, bills);
        });
        std::shared_ptr<HomePageData> data = homeDataProvider();
        data->updateBillList(MonthBillList::fromLocal(2024, 5, {bill(1, 10, at(2024, 5, 3), food())}));
        auto pie = std::make_unique<CategoryPieChartDashBoard>();
        DashboardStatProvider *provider = pie->provider();
        QVERIFY(provider->isComputing());
        QVERIFY(pie->indicator());
        data->updateBillList(MonthBillList::fromLocal(2024, 5, {bill(2, 20, at(2024, 5, 4), traffic())}));
        QTRY_VERIFY(!provider->isComputing());
        QCOMPARE(pie->topRows().size(), 1);
        QCOMPARE(pie->topRows().first()->text(), QStringLiteral("交通  20.00"));
        // The first computation ends later and changes nothing.
        QTest::qWait(200);
        QCOMPARE(calls, 2);
        QCOMPARE(provider->value()->catebills->first().category->name, QStringLiteral("交通"));
        QCOMPARE(pie->topRows().first()->text(), QStringLiteral("交通  20.00"));

        // Closed while computing: the value goes with the last watcher.
        data->updateBillList(MonthBillList::fromLocal(2024, 5, {bill(3, 30, at(2024, 5, 5), shopping())}));
        QVERIFY(pie->provider()->isComputing());
        pie.reset();
        QTest::qWait(60);
        QCOMPARE(calls, 3);
        DashboardStatProvider::setCompute({});
        CategoryPieChartDashBoard again;
        QTRY_VERIFY(!again.topRows().isEmpty());
        QCOMPARE(again.topRows().first()->text(), QStringLiteral("购物  30.00"));
    }

    // The month is counted on a reading thread: the window's thread goes on at once, the pie
    // shows its indicator until the count comes, and of months changed in quick succession only
    // the last one's figures show.
    void theMonthIsCountedOffTheWindowThread()
    {
        world = std::make_unique<HomeWorld>();
        std::shared_ptr<HomePageData> data = homeDataProvider();
        const QList<Bill> may{bill(1, 10, at(2024, 5, 3), food()), bill(2, 20, at(2024, 5, 4), traffic())};
        data->updateBillList(MonthBillList::fromLocal(2024, 5, may));
        auto pie = std::make_unique<CategoryPieChartDashBoard>();
        DashboardStatProvider *provider = pie->provider();
        // Not counted while the window's thread was inside the update.
        QVERIFY(provider->isComputing());
        QVERIFY(!provider->value());
        QVERIFY(pie->indicator());
        QTRY_VERIFY(!provider->isComputing());
        QCOMPARE(provider->value()->totalspend, statisticsOf(may).totalspend);
        QCOMPARE(pie->topRows().size(), 2);

        for (int i = 3; i <= 8; ++i)
            data->updateBillList(MonthBillList::fromLocal(2024, 5, {bill(i, 10.0 * i, at(2024, 5, i), shopping())}));
        QTRY_COMPARE(firstRowText(pie.get()), QStringLiteral("购物  80.00"));
        QVERIFY(!provider->isComputing());
        QCOMPARE(pie->topRows().size(), 1);
        QCOMPARE(provider->value()->totalspend, std::optional<double>(80.0));
    }

    // While the shown month is counted again (a bill of it changed) its figures stay until the
    // new ones come; another month's count shows the indicator, not the last month's figures.
    void theShownMonthStaysWhileItIsCountedAgain()
    {
        world = std::make_unique<HomeWorld>();
        DashboardStatProvider::setCompute([](DateFilter date, BookFilter books, QList<Bill> bills,
                                             ReadLane &) -> QCoro::Task<std::optional<TimeRangeStatistics>> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(150));
            co_return LocalStatHelper::compute(date, books, bills);
        });
        std::shared_ptr<HomePageData> data = homeDataProvider();
        data->updateBillList(MonthBillList::fromLocal(2024, 5, {bill(1, 10, at(2024, 5, 3), food())}));
        auto pie = std::make_unique<CategoryPieChartDashBoard>();
        QTRY_COMPARE(firstRowText(pie.get()), QStringLiteral("餐饮  10.00"));

        data->updateBillList(MonthBillList::fromLocal(
            2024, 5, {bill(1, 10, at(2024, 5, 3), food()), bill(2, 30, at(2024, 5, 4), shopping())}));
        QTRY_VERIFY(pie->provider()->isComputing());
        QCOMPARE(firstRowText(pie.get()), QStringLiteral("餐饮  10.00"));
        QVERIFY(pie->pie() && !pie->indicator());
        QTRY_COMPARE(firstRowText(pie.get()), QStringLiteral("购物  30.00"));

        data->updateBillList(MonthBillList::fromLocal(2024, 6, {bill(3, 20, at(2024, 6, 2), traffic())}));
        QTRY_VERIFY(pie->indicator());
        QVERIFY(pie->topRows().isEmpty());
        QVERIFY(!pie->provider()->value());
        QTRY_COMPARE(firstRowText(pie.get()), QStringLiteral("交通  20.00"));
    }

    // ---- the column in a window

    // Every dashboard shows the server's month.
    void everyDashboardShowsTheMonth()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        MainDashBoardPage *dash = pc->dashBoard();
        QVERIFY(dash && dash->isVisible());
        QCOMPARE(dash->summary()->amountText(0), QStringLiteral("235.50"));
        QCOMPARE(dash->summary()->amountText(1), QStringLiteral("5000.00"));
        QCOMPARE(dash->summary()->amountText(2), QStringLiteral("4764.50"));
        QCOMPARE(dash->dailyBars()->caption()->text(), QStringLiteral("最大一笔: 88.00 最小一笔: 12.50"));
        QCOMPARE(dash->dailyBars()->filter().month(), 5);
        QVERIFY(dash->dailyBars()->chart()->isVisible());
        QTRY_COMPARE(dash->pie()->topRows().size(), 3);
        QCOMPARE(dash->pie()->topRows().first()->text(), QStringLiteral("餐饮  135.00"));
        QTRY_VERIFY(dash->pie()->pie() && dash->pie()->pie()->isVisible());

        BudgetEntryForPC *card = dash->budgetEntry();
        QVERIFY(card->monthRing() && card->monthRing()->isVisible());
        QVERIFY(card->dailyRing() && card->dailyRing()->isVisible());
        QCOMPARE(card->monthText()->text(), QStringLiteral("总预算 300.00"));
        // 20 to 31 May: 12 days for the 64.50 left.
        QCOMPARE(card->dailyText()->text(), QStringLiteral("剩余日均 5.38"));
        QCOMPARE(card->dailyRing()->ring().label, QStringLiteral("今日超支"));
        QCOMPARE(card->monthRing()->ring().label, QStringLiteral("本月剩余"));

        BudgetCategoryCompareChartBarWidget *bars = dash->compareChart()->barWidget();
        QVERIFY(bars && bars->isVisible());
        QCOMPARE(bars->chart()->data().bottomLabels(), (QStringList{"", "餐饮", "交通"}));
        QVERIFY(bars->chart()->height() <= 200);
        QCOMPARE(bars->chart()->width(), int(bars->chart()->height() * 1.5));

        BudgetCategoryListTableWidget *table = dash->budgetTable();
        QVERIFY(table->isVisible());
        QCOMPARE(table->cellLabel(1, 4)->text(), QStringLiteral("-35.00"));
        QCOMPARE(table->cellLabel(3, 0)->text(), QStringLiteral("总预算"));
        QVERIFY(table->cellLabel(1, 4)->isVisible());
    }

    // New figures of the same budgets show in the table's cells as they stand, each in the
    // colour of its figure, also after the look changes.
    void theBudgetTableShowsNewFigures()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        BudgetCategoryListTableWidget *table = pc->dashBoard()->budgetTable();
        const QPointer<QLabel> difference = table->cellLabel(2, 4);
        QVERIFY(difference);
        QCOMPARE(difference->text(), QStringLiteral("137.50"));
        const auto colour = [table](int column) {
            return table->cellLabel(2, column)->palette().color(QPalette::WindowText);
        };
        QCOMPARE(colour(4), colour(3));
        // A freshly built table shows an overspent difference in the spending colour.
        QCOMPARE(table->cellLabel(1, 4)->text(), QStringLiteral("-35.00"));
        QCOMPARE(table->cellLabel(1, 4)->palette().color(QPalette::WindowText), getBillColor(0));

        QList<UserBudget> budgets = mayBudgets();
        budgets[2].used = 200; // traffic over its 150
        homeDataProvider()->setBudgets(*setOf(budgets));
        QVERIFY2(difference, "the cell is kept");
        QCOMPARE(table->cellLabel(2, 3)->text(), QStringLiteral("200.00"));
        QCOMPARE(difference->text(), QStringLiteral("-50.00"));
        QCOMPARE(colour(4), getBillColor(0));
        QVERIFY(colour(4) != colour(3));

        world->ui.appearance.setDark(true);
        QVERIFY(isDarkTheme());
        QCOMPARE(colour(4), getBillColor(0));
        budgets[2].used = 12.5;
        homeDataProvider()->setBudgets(*setOf(budgets));
        QCOMPARE(difference->text(), QStringLiteral("137.50"));
        QCOMPARE(colour(4), colour(3));
        world->ui.appearance.setDark(false);
        QCOMPARE(colour(4), colour(3));
        QCOMPARE(table->rows().size(), 4);
    }

    // A bill event patches the month and every dashboard follows.
    void aBillEventUpdatesTheDashboards()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        MainDashBoardPage *dash = pc->dashBoard();
        QTRY_COMPARE(dash->pie()->topRows().size(), 3);
        const QPointer<PNPieChart> ring = qobject_cast<PNPieChart *>(dash->pie()->pie());
        QVERIFY(ring);
        const double before = ring->series()->sum();
        // The ring has its share of the row, beside the top list.
        QTRY_VERIFY(ring->isVisible() && ring->width() < dash->pie()->content()->width() / 2 + 12);
        const QRect ringBox = ring->geometry();
        ResizeCounter ringResizes(ring);
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd),
                                       QVariant::fromValue(bill(301, 150, at(2024, 5, 20, 11), shopping())));
        QCOMPARE(dash->summary()->amountText(0), QStringLiteral("385.50"));
        QCOMPARE(dash->dailyBars()->caption()->text(), QStringLiteral("最大一笔: 150.00 最小一笔: 12.50"));
        QCOMPARE(dash->dailyBars()->chart()->values().seriesList[19].first().y() -
                     dash->dailyBars()->chart()->values().barOffset,
                 210.0);
        // The pie's month is counted again on a reading thread.
        QTRY_COMPARE(firstRowText(dash->pie()), QStringLiteral("购物  238.00"));
        // The ring takes the new figures in place (a new chart view for each would cost more
        // than the card's paint), with the new bill's slice grown and the list beside it new.
        QCOMPARE(dash->pie()->pie(), ring.data());
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->series()->sum(), before + 150);
        QCOMPARE(ring->series()->slices().size(), ring->data().slices.size());
        QCOMPARE(dash->pie()->topRows().size(), 3);
        QVERIFY(dash->pie()->topRows().first()->isVisible());
        // Laid out once at its share of the row: never across the whole row first.
        QTest::qWait(50);
        QCOMPARE(ring->geometry(), ringBox);
        QCOMPARE(ringResizes.count, 0);
        // Today's spending moved the daily ring: 210 against the allowance.
        QCOMPARE(dash->budgetEntry()->shown().todaySpend, 210.0);
    }

    // The segment switch shows income, then spend again.
    void thePieSwitchesItsSide()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        CategoryPieChartDashBoard *pie = pc->dashBoard()->pie();
        QTRY_COMPARE(pie->topRows().size(), 3);
        showInColumn(pc, pie->switchButton());
        tap(pie->switchButton()->item(1));
        QCOMPARE(pie->type(), 1);
        QCOMPARE(pie->switchButton()->selectedIndex(), 1);
        QCOMPARE(pie->topRows().size(), 1);
        QCOMPARE(pie->topRows().first()->text(), QStringLiteral("工资  5000.00"));
        QCOMPARE(pie->topRows().first()->dotColor(), incomeStatColors().first());
        tap(pie->switchButton()->item(0));
        QCOMPARE(pie->type(), 0);
        QCOMPARE(pie->topRows().size(), 3);
    }

    // The pointer over a group highlights it with its tooltip; beside the bars and away from
    // the chart it clears.
    void hoveringACompareGroup()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        BudgetCategoryCompareChartBarWidget *bars = pc->dashBoard()->compareChart()->barWidget();
        QVERIFY(bars);
        PNBarChart *chart = bars->chart();
        showInColumn(pc, chart);
        QTest::mouseMove(chart, chart->groupColumn(1).center().toPoint());
        QTRY_COMPARE(bars->touchedIndex(), 1);
        QCOMPARE(chart->tooltipText(), QStringLiteral("支出 135.00\n预算 100.00\n超额 35.00"));
        QCOMPARE(chart->data().groups[1].rods[0].color, getBillColor(0, true));
        QCOMPARE(chart->data().groups[0].rods[0].color, getBillColor(0));
        // Left of the plot, among the axis labels: no group.
        QTest::mouseMove(chart, QPoint(int(chart->plotRect().left()) - 2, chart->height() / 2));
        QTRY_COMPARE(bars->touchedIndex(), -1);
        QCOMPARE(chart->data().groups[1].rods[0].color, getBillColor(0));
        QTest::mouseMove(chart, chart->groupColumn(2).center().toPoint());
        QTRY_COMPARE(bars->touchedIndex(), 2);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        QCOMPARE(bars->touchedIndex(), -1);
        QCOMPARE(chart->tooltipText(), QString());
    }

    // The balance tile opens the statistics page at the shown month.
    void theBalanceTileOpensStatistics()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        tap(pc->dashBoard()->summary()->tiles().at(2));
        auto *page = qobject_cast<BillStatPage *>(world->topPage());
        QVERIFY(page);
        QCOMPARE(page->year(), 2024);
        QCOMPARE(page->month(), 5);
    }

    // The gear switches the navigation to the budget page.
    void theGearShowsTheBudgetPage()
    {
        HomePageForPC *pc = openMay();
        QVERIFY(pc);
        PNButtonBase *gear = pc->dashBoard()->budgetEntry()->settingsButton();
        QVERIFY(gear && gear->isVisible());
        showInColumn(pc, gear);
        tap(gear);
        QTRY_VERIFY(qobject_cast<BudgetManagePage *>(world->home->rightContent()->page()));
        QCOMPARE(world->home->side()->selectedKey(), NavKeys::budgets);
    }

    // The dashboard column fits its width: it never scrolls sideways, and every summary tile
    // shows its name and amount whole inside the column, beside the month list at 1280 × 800
    // and in the narrow desktop arrangement of 760 × 560, with amounts of several sizes.
    void theSummaryTilesShowWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("salary");
        QTest::addColumn<QList<UserBudget>>("budgets");
        // Four-digit limits and a fourth budgeted category, as a household sets them.
        const QList<UserBudget> household{budget(900, 6000, 235.5, 6, std::nullopt), budget(901, 2500, 135, 3, food()),
                                          budget(902, 500, 12.5, 1, traffic()), budget(903, 1200, 88, 1, shopping())};
        QTest::newRow("1280 x 800") << QSize(1280, 800) << 5000.0 << household;
        QTest::newRow("760 x 560") << QSize(760, 560) << 5000.0 << mayBudgets();
        QTest::newRow("760 x 560, household budgets") << QSize(760, 560) << 5000.0 << household;
        QTest::newRow("760 x 560, six-digit income") << QSize(760, 560) << 123456.78 << household;
    }
    void theSummaryTilesShowWhole()
    {
        QFETCH(QSize, window);
        QFETCH(double, salary);
        QFETCH(QList<UserBudget>, budgets);
        QList<Bill> bills = mayBills();
        bills[4].money = salary;
        HomePageForPC *pc = openMay(bills, budgets, window);
        QVERIFY(pc);
        MainDashBoardPage *dash = pc->dashBoard();
        QScrollArea *scroll = dash->scrollArea();
        QTRY_VERIFY(dash->pie()->topRows().size() == 3);
        QCoreApplication::processEvents();
        QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QStringLiteral("the column is %1 wide in a view %2 wide")
                                .arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
        const QRect view(scroll->viewport()->mapTo(pc, QPoint(0, 0)), scroll->viewport()->size());
        const QList<QWidget *> tiles = dash->summary()->tiles();
        QCOMPARE(tiles.size(), 3);
        for (QWidget *tile : tiles) {
            const QList<QLabel *> labels = tile->findChildren<QLabel *>();
            QCOMPARE(labels.size(), 2);
            for (QLabel *label : labels) {
                const QRect onPage(label->mapTo(pc, QPoint(0, 0)), label->size());
                const int needed = qCeil(QFontMetricsF(label->font()).horizontalAdvance(label->text()));
                QVERIFY2(label->isVisible() && view.contains(onPage) && label->width() >= needed,
                         qPrintable(QStringLiteral("\"%1\" needs %2, has %3 at %4 in a view from %5 to %6")
                                        .arg(label->text())
                                        .arg(needed)
                                        .arg(label->width())
                                        .arg(onPage.x())
                                        .arg(view.left())
                                        .arg(view.right())));
            }
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // A month without budgets: no budget card, chart or table, and no card left behind.
    void aMonthWithoutBudgetsShowsNone()
    {
        HomePageForPC *pc = openMay(mayBills(), {});
        QVERIFY(pc);
        MainDashBoardPage *dash = pc->dashBoard();
        QCOMPARE(dash->budgetEntry()->height(), 0);
        QVERIFY(!dash->budgetEntry()->monthRing());
        QVERIFY(!dash->compareChart()->barWidget());
        QCOMPARE(dash->compareChart()->height(), 0);
        QVERIFY(!dash->budgetTable()->parentWidget()->isVisible());
        QCOMPARE(dash->summary()->amountText(0), QStringLiteral("235.50"));
    }
};

QTEST_MAIN(TstHomeDashboards)
#include "tst_home_dashboards.moc"
