/*
 * Offers two interchangeable ways to build a monthly chart widget from a date filter, the month
 * rows and a type. The bar way first condenses the rows into MonthBarValues, which the view keeps,
 * so that a change of highlight can redraw without the rows. The static functions take the data
 * they show as arguments and return plain descriptions, leaving widgets to the build functions;
 * colours come from the current theme.
 */
#pragma once

#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/base_stat.h"
#include "ui/chart/chart_data.h"

#include <QWidget>

#include <memory>
#include <optional>

class PNBarChart;

// What a monthly bar view shows (the fields of MonthChartBarWidget).
struct MonthBarValues
{
    // Extra height of the touched bar in units of the values, not pixels; 0 for the balance.
    int barOffset = 0;
    // Upper end of the axis: the largest value plus barOffset.
    double topValue = 0;
    // Lower end of the axis, and where the background of a bar at or below zero ends.
    double minValue = 0;
    QList<QList<QPointF>> seriesList; // one group per month 1 to 12, one point per series
    QList<QColor> colors;
    QList<QColor> touchedColors;
    int type = 0;
    // May be null; the tooltip then shows year 0.
    std::shared_ptr<const DateFilter> dateFilter;
    double gridInterval = 0;
    double chartRatio = 0; // 0 or less: getChartRatio of the window
};

// The monthly bar view: keeps the highlighted month while shown and builds the bars and tooltips.
class MonthChartBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MonthChartBarWidget(MonthBarValues values, QWidget *parent = nullptr);

    void setValues(MonthBarValues values);
    const MonthBarValues &values() const { return m_values; }
    int touchedIndex() const { return m_touchedIndex; }
    PNBarChart *chart() const { return m_chart; }

    // Depends only on its arguments and the current theme. Without a callback the description has
    // no way to report touches back.
    static BarChartData describe(const MonthBarValues &values, int touchedIndex,
                                 std::function<void(const BarTouchResponse &)> touchCallback = {});
    static QList<BarGroup> buildBarDataList(const MonthBarValues &values, int touchedIndex);
    static double _getToolTipValue(const MonthBarValues &values, int groupIndex, int rodIndex);
    static std::optional<TooltipItem> _buildTooltipItem(const MonthBarValues &values, const BarGroup &group,
                                                        int groupIndex, const BarRod &rod, int rodIndex);

private:
    // Has to follow every change of m_values or m_touchedIndex, as the chart holds a description
    // made from them.
    void refresh();

    MonthBarValues m_values;
    // Position in seriesList, so 0 is January; -1 for none.
    int m_touchedIndex = -1;
    PNBarChart *m_chart;
};

// The text of a monthly tooltip: "2026年03月", then the figures of the type (type -1: spending,
// income and balance lines).
QString monthChartTooltipText(int year, int month, int type, double first, double second);

// Callers can hold either builder through this type and delete it through the virtual destructor.
class MonthChartBuilder
{
public:
    virtual ~MonthChartBuilder() = default;
    // Both builders ignore the context and create their chart without a parent, so the caller has
    // to place or delete it.
    virtual QWidget *buildChart(const QWidget *context, const DateFilter &dateFilter,
                                const std::optional<QList<MonthStat>> &rows, int type) = 0;
};

class MonthChartBuilderBar : public MonthChartBuilder
{
public:
    QWidget *buildChart(const QWidget *context, const DateFilter &dateFilter,
                        const std::optional<QList<MonthStat>> &rows, int type) override;
    // None for a null or empty list.
    static std::optional<MonthBarValues> values(const DateFilter &dateFilter,
                                                const std::optional<QList<MonthStat>> &rows, int type,
                                                double chartRatio);
};

class MonthChartBuilderLine : public MonthChartBuilder
{
public:
    QWidget *buildChart(const QWidget *context, const DateFilter &dateFilter,
                        const std::optional<QList<MonthStat>> &rows, int type) override
    {
        return buildMonthChart(context, dateFilter, rows, type);
    }
    QWidget *buildMonthChart(const QWidget *context, const DateFilter &dateFilter,
                             const std::optional<QList<MonthStat>> &rows, int type);

    // None for missing or empty rows, which buildMonthChart turns into the empty chart.
    static std::optional<LineChartData> describe(const DateFilter &dateFilter,
                                                 const std::optional<QList<MonthStat>> &rows, int type,
                                                 double chartRatio);
    // Expects one list per line, its points running from January on, because the tooltip derives
    // the month from the point's index.
    static LineChartData mainBarData2(const DateFilter &dateFilter, const QList<QList<QPointF>> &series, int type,
                                      double gridInterval, double chartRatio);
    static QList<std::optional<TooltipItem>> spendIncomeLineTooltipItem(int year, int type,
                                                                        const QList<LineTouchedSpot> &spots);
};
