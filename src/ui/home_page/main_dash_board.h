#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/time_range_statistics.h"
#include "core/db/read_lane.h"
#include "core/mvp/notifier.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DailyChartBarWrapper;
class HomePageData;
class PNGridView;
class QVBoxLayout;
class SwitchButton;

// ---- figures, computed without widgets

// The three amounts of the range summary: the spend side and the income side of the month's
// total, and the balance between them.
struct RangeSummaryFigures
{
    double spend = 0;
    double income = 0;
    double balance = 0;
};
RangeSummaryFigures rangeSummaryFigures(const MonthBillList &list);

// The walk of the daily bars over the month list's rows: one day row per day header with the
// day's spend and income sides, and the largest and smallest counted spend of a single bill.
struct DailyDashboardWalk
{
    QList<DayStat> rows;
    double largest = 0;
    std::optional<double> smallest; // none: no bill with a spend above 0

    // "最大一笔: <largest>", with " 最小一笔: <smallest>" when one was found above 0.
    QString caption() const;
};
DailyDashboardWalk dailyDashboardWalk(const MonthBillList &list);

// What the category pie card shows for the statistics and the type (0 spend, 1 income).
struct CategoryPieContent
{
    bool empty = true;       // no category rows of either type: the placeholder text instead of the pie
    QString placeholder;     // "暂无支出数据" or "暂无收入数据"
    QList<CategoryStat> rows; // the rows of the type, largest first
    double total = 0;
    QList<CategoryStat> top; // at most five rows; none without rows of the type
};
CategoryPieContent categoryPieContent(const TimeRangeStatistics &statistics, int type);

// ---- the month's category statistics

// The category statistics of the desktop home's month, computed on the device from the month
// list whenever it changes. A computation that ends after a newer one started is dropped, and
// one that ends after the last watcher let go changes nothing. Shared like the home data:
// made by the first watcher, released with the last.
class DashboardStatProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    // A computation: the statistics of the bills for the filters, or none when it was overtaken
    // (the lane is the provider's: a newer run of it stops the older).
    using Compute =
        std::function<QCoro::Task<std::optional<TimeRangeStatistics>>(DateFilter, BookFilter, QList<Bill>, ReadLane &)>;

    explicit DashboardStatProvider(std::shared_ptr<HomePageData> data, QObject *parent = nullptr);

    // True from the start of a computation until its result is there.
    bool isComputing() const { return m_computing; }
    // The statistics of the last computation that was not dropped, for the month and book
    // shown: none before the first, and none while another month or book is being counted.
    // While the shown month is counted again (a bill of it changed) its last figures stay, and
    // the watchers hear of the new ones only.
    const std::optional<TimeRangeStatistics> &value() const { return m_value; }
    // Computations started so far.
    int generation() const { return m_generation; }

    // The computation in use: LocalStatHelper::processStat on a reading thread unless a test
    // gives another (null restores it).
    static void setCompute(Compute compute);

private:
    void recompute();
    QCoro::Task<> run(int generation, DateFilter date, BookFilter books, QList<Bill> bills);

    std::shared_ptr<HomePageData> m_data;
    // The month is counted on a reading thread; a newer month stops the count of the older.
    ReadLane m_lane;
    std::optional<TimeRangeStatistics> m_value;
    // The book and month that value and the computation under way count.
    QString m_valueOf, m_computingOf;
    bool m_computing = false;
    int m_generation = 0;
};

// The shared statistics of the desktop home's month (made when first asked for, released when
// nobody holds it).
std::shared_ptr<DashboardStatProvider> statProvider();

// ---- the dashboards

// The range summary: three tiles, the month's spend, income and balance; a tap on any opens the
// statistics page at the month of the shown month list.
class MainRangeSummaryDashBoard : public QWidget
{
    Q_OBJECT
public:
    explicit MainRangeSummaryDashBoard(QWidget *parent = nullptr);

    const RangeSummaryFigures &figures() const { return m_figures; }
    // The tiles in order: spend, income, balance.
    QList<QWidget *> tiles() const;
    // The amount text of tile i.
    QString amountText(int i) const;

private:
    void rebuild();

    std::shared_ptr<HomePageData> m_data;
    PNGridView *m_grid = nullptr;
    QList<QLabel *> m_amounts;
    RangeSummaryFigures m_figures;
};

// The daily bars: "支出分布", the largest and smallest single bill, and the month's spend per
// day, for the year and month of the month list it draws.
class DailyBarChartDashBoard : public QWidget
{
    Q_OBJECT
public:
    explicit DailyBarChartDashBoard(QWidget *parent = nullptr);

    const DailyDashboardWalk &walk() const { return m_walk; }
    QLabel *caption() const { return m_caption; }
    DailyChartBarWrapper *chart() const { return m_chart; }
    // The month the bars cover.
    const DateFilter &filter() const { return m_filter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::shared_ptr<HomePageData> m_data;
    DailyDashboardWalk m_walk;
    DateFilter m_filter;
    QLabel *m_caption = nullptr;
    QVBoxLayout *m_column = nullptr;
    DailyChartBarWrapper *m_chart = nullptr;
};

// One category row of the pie's top list: a dot in the palette colour of its index and
// "name  amount".
class CategoryStatItemSimpleWidget : public QWidget
{
    Q_OBJECT
public:
    CategoryStatItemSimpleWidget(const CategoryStat &stat, int index, QWidget *parent = nullptr);

    QString text() const;
    QColor dotColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QColor m_color;
    bool m_hasCategory;
};

// The category pie: the month's spend or income by category as a ring beside its top five
// rows, and the spend/income switch. It starts at spend.
class CategoryPieChartDashBoard : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryPieChartDashBoard(QWidget *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    SwitchButton *switchButton() const { return m_switch; }
    // The area of the ring and the top list.
    QWidget *content() const { return m_content; }
    // Null while computing, without rows, or on the other kinds of content.
    QWidget *pie() const { return m_pie; }
    QLabel *placeholder() const { return m_placeholder; }
    QWidget *indicator() const { return m_indicator; }
    QList<CategoryStatItemSimpleWidget *> topRows() const { return m_topRows; }
    DashboardStatProvider *provider() const { return m_provider.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    // The top list of the rows beside the ring, made anew.
    QWidget *buildTop(const QList<CategoryStat> &top);

    std::shared_ptr<DashboardStatProvider> m_provider;
    int m_type = 0;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_pie;
    QPointer<QWidget> m_top;
    QPointer<QLabel> m_placeholder;
    QPointer<QWidget> m_indicator;
    QList<CategoryStatItemSimpleWidget *> m_topRows;
    SwitchButton *m_switch = nullptr;
};
