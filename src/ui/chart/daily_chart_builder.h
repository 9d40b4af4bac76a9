#pragma once

#include "core/bean/book_config.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/base_stat.h"
#include "ui/chart/chart_data.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class PNBarChart;
class PNLineChart;

// The day rule of bottom labels: for a month filter the two-digit day of every day; for a range
// the two-digit day of its first and last day only; otherwise nothing.
QString dailyChartDayLabel(const DateFilter &filter, double x);

// The local days of a period, each as the seconds of its 00:00: one per calendar date, also
// across clock changes.
QList<qint64> chartDaysOf(const TimeRangeInSec &range);

// What a daily bar view shows (the fields of DailyChartBarWrapper).
struct DailyBarValues
{
    int barOffset = 0;
    double topValue = 0;
    QList<QList<QPointF>> seriesList; // one group per day, one point per series
    QList<QColor> colors;
    QList<QColor> touchedColors;
    int type = 0;
    std::shared_ptr<const DateFilter> dateFilter;
    double gridInterval = 0;
    double chartRatio = 0; // 0 or less: getChartRatio of the window
};

// The daily bar view: keeps the highlighted day while shown and builds the bars and tooltips.
class DailyChartBarWrapper : public QWidget
{
    Q_OBJECT
public:
    explicit DailyChartBarWrapper(DailyBarValues values, QWidget *parent = nullptr);

    // New values from the card; the highlighted day stays.
    void setValues(DailyBarValues values);
    const DailyBarValues &values() const { return m_values; }
    int touchedIndex() const { return m_touchedIndex; }
    PNBarChart *chart() const { return m_chart; }

    // The chart of the values with group touchedIndex highlighted.
    static BarChartData describe(const DailyBarValues &values, int touchedIndex, bool landscape, double chartRatio,
                                 std::function<void(const BarTouchResponse &)> touchCallback = {});
    static QList<BarGroup> buildBarDataList(const DailyBarValues &values, int touchedIndex, bool landscape);
    // The bar width by the days of a custom range, the number of series and the orientation.
    static double getBarWidth(bool oneSeries, const DateFilter *filter, bool landscape);
    // The row value that bar j of group i stands for (never its drawn height).
    static double _getToolTipValue(const DailyBarValues &values, int groupIndex, int rodIndex);
    static std::optional<TooltipItem> _buildTooltipItem(const DailyBarValues &values, const BarGroup &group,
                                                        int groupIndex, const BarRod &rod, int rodIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void onTouch(const BarTouchResponse &response);

    DailyBarValues m_values;
    int m_touchedIndex = -1;
    bool m_landscape = false;
    PNBarChart *m_chart;
};

class DailyChartBuilder
{
public:
    virtual ~DailyChartBuilder() = default;
    // The chart of the day rows of the period; bookConfig decides which days a month filter
    // covers (none: the calendar month).
    virtual QWidget *buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                                     const std::optional<BookConfig> &bookConfig,
                                     const std::optional<QList<DayStat>> &rows, int type) = 0;
};

class DailyChartBuilderBar : public DailyChartBuilder
{
public:
    QWidget *buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                             const std::optional<BookConfig> &bookConfig, const std::optional<QList<DayStat>> &rows,
                             int type) override
    {
        return buildDailyChart(context, dateFilter, bookConfig, rows, type, 0);
    }
    // chartRatio: width / height; 0 or less takes getChartRatio of the window.
    QWidget *buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                             const std::optional<BookConfig> &bookConfig, const std::optional<QList<DayStat>> &rows,
                             int type, double chartRatio);

    // The view's values: every day of the period, raised by barOffset.
    static DailyBarValues values(const DateFilter &dateFilter, const std::optional<BookConfig> &bookConfig,
                                 const std::optional<QList<DayStat>> &rows, int type, double chartRatio = 0);
};

class DailyChartBuilderLine : public DailyChartBuilder
{
public:
    QWidget *buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                             const std::optional<BookConfig> &bookConfig, const std::optional<QList<DayStat>> &rows,
                             int type) override;

    // The line chart of the rows, none for a null or empty list.
    static std::optional<LineChartData> describe(const DateFilter &dateFilter,
                                                 const std::optional<BookConfig> &bookConfig,
                                                 const std::optional<QList<DayStat>> &rows, int type,
                                                 double chartRatio);
    static LineChartData mainBarData2(const QList<QList<QPointF>> &series, int type, const DateFilter &dateFilter,
                                      double gridInterval, double chartRatio);
};
