/*
 * Turns the monthly statistics of a year into a bar or a line chart with a place for each of the
 * twelve months. Both ways look rows up by month, let a default row stand in for a missing one,
 * and return nothing for missing or empty rows, in which case the builders show the empty chart.
 * Bars go from values to MonthChartBarWidget, whose describe makes the chart's data again whenever
 * the highlighted month changes. Lines go from describe through mainBarData2 straight to
 * PNLineChart, which keeps the touched point itself.
 */
#include "ui/chart/month_chart_builder.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/chart_builder_parts.h"
#include "ui/chart/chart_values.h"
#include "ui/chart/line_chart_widget.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double kMonthBarWidth = 6;

// The index points into the given rows, so they must outlive it and stay unchanged meanwhile. Rows
// without a month are skipped, and of several rows for one month the first wins.
QHash<int, const MonthStat *> indexByMonth(const std::optional<QList<MonthStat>> &rows)
{
    QHash<int, const MonthStat *> index;
    if (!rows)
        return index;
    for (const MonthStat &row : *rows) {
        if (row.monthint && !index.contains(*row.monthint))
            index.insert(*row.monthint, &row);
    }
    return index;
}

QString money(double value)
{
    return formatMoney(value);
}

QString monthLabel(double x)
{
    // The axis position is the month number itself; a fraction is cut off, so 3.7 still reads as
    // month 3.
    return QString::number(qint64(std::trunc(x))) + QStringLiteral("月");
}
} // namespace

QString monthChartTooltipText(int year, int month, int type, double first, double second)
{
    QString text = QString::number(year) + S::date_year_suffix() + twoDigits(month) + S::date_month_suffix() + u'\n';
    switch (type) {
    case 0:
        return text + S::spend() + u' ' + money(first);
    case 1:
        return text + S::income() + u' ' + money(first);
    case -1:
        // Here first is spending and second is income, so 300 and 500 give a balance of 200.
        return text + S::spend() + u' ' + money(first) + u'\n' + S::income() + u' ' + money(second) + u'\n' +
               S::balance() + u' ' + money(second - first);
    // The balance arrives ready-made in first; second is not used.
    case -2:
        return text + S::balance() + u' ' + money(first);
    // An unknown type keeps just the date line.
    default:
        return text;
    }
}

// ---- MonthChartBuilderBar ----

std::optional<MonthBarValues> MonthChartBuilderBar::values(const DateFilter &dateFilter,
                                                           const std::optional<QList<MonthStat>> &rows, int type,
                                                           double chartRatio)
{
    if (!rows || rows->isEmpty())
        return std::nullopt;
    MonthBarValues v;
    const double largest = chartLargestValue(chartRows(rows), type);
    const double smallest = chartSmallestValue(chartRows(rows), type);
    if (type == ChartType::Balance) {
        v.barOffset = 0;
        v.topValue = largest;
    } else {
        // A fortieth of the largest value, in whole units, is the extra height of a touched bar,
        // and the axis grows by the same amount. 1000 gives 25 and a top of 1025; anything below
        // 40 gives 0 and no lift.
        v.barOffset = int(largest / 40);
        v.topValue = largest + v.barOffset;
    }
    const QHash<int, const MonthStat *> index = indexByMonth(rows);
    const MonthStat zero;
    // Runs over the months rather than the rows, so group i is month i + 1 even when rows are
    // missing or unordered.
    for (int m = 1; m <= 12; ++m) {
        const MonthStat *row = index.value(m, &zero);
        QList<QPointF> group;
        for (double value : chartSeriesValues(*row, type))
            group.append(QPointF(m, value));
        v.seriesList.append(group);
    }
    v.colors = chartColors(type, false);
    v.touchedColors = chartColors(type, true);
    v.type = type;
    // Shared, so copies of the values, such as the one held by the tooltip callback, refer to one
    // filter.
    v.dateFilter = std::make_shared<const DateFilter>(dateFilter);
    v.minValue = smallest;
    // Five steps from bottom to top: 0 to 1025 gives 205.
    v.gridInterval = (v.topValue - smallest) / 5;
    v.chartRatio = chartRatio;
    return v;
}

QWidget *MonthChartBuilderBar::buildChart(const QWidget *context, const DateFilter &dateFilter,
                                          const std::optional<QList<MonthStat>> &rows, int type)
{
    Q_UNUSED(context);
    // A ratio of 0 leaves the choice to the window's chart ratio.
    const auto v = values(dateFilter, rows, type, 0);
    if (!v)
        return buildEmptyChart();
    return new MonthChartBarWidget(*v);
}

// ---- MonthChartBarWidget ----

MonthChartBarWidget::MonthChartBarWidget(MonthBarValues values, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_chart(new PNBarChart)
{
    setObjectName(QStringLiteral("monthChartBarWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this widget the chart's parent, which then deletes it.
    layout->addWidget(m_chart);
    // The colours are read from the theme when the data is described, so a new theme needs a new
    // description.
    onThemeChanged(this, [this] { refresh(); });
}

// The highlighted index is kept, so the same month stays marked under the new values.
void MonthChartBarWidget::setValues(MonthBarValues values)
{
    m_values = std::move(values);
    refresh();
}

// Hands the chart a complete new description, because a touch changes both the height and the
// colour of the bars. The guarded pointer makes a callback that outlives this widget do nothing.
void MonthChartBarWidget::refresh()
{
    QPointer<MonthChartBarWidget> self(this);
    m_chart->setData(describe(m_values, m_touchedIndex, [self](const BarTouchResponse &r) {
        // Stops here while the pointer stays on one group; otherwise each report would describe
        // the chart again.
        if (!self || r.groupIndex == self->m_touchedIndex)
            return;
        self->m_touchedIndex = r.groupIndex;
        self->refresh();
    }));
}

QList<BarGroup> MonthChartBarWidget::buildBarDataList(const MonthBarValues &values, int touchedIndex)
{
    QList<BarGroup> groups;
    const QColor grey = withOpacity(ThemeManager::current().hintColor, 0.3);
    for (int i = 0; i < values.seriesList.size(); ++i) {
        const QList<QPointF> &points = values.seriesList[i];
        BarGroup group;
        // All points of a group share the month as x, so the last one will do.
        group.x = points.isEmpty() ? 0 : std::trunc(points.last().x());
        const bool touched = i == touchedIndex;
        for (int j = 0; j < points.size(); ++j) {
            const double rowValue = points[j].y();
            double y = rowValue;
            // Lifts a touched bar only while it stays below the top. With offset 25 and top 1025,
            // a bar of 900 rises to 925, while the largest, 1000, would reach 1025 and stays as it
            // is.
            if (touched && y + values.barOffset < values.topValue)
                y += values.barOffset;
            BarRod rod;
            rod.fromY = 0;
            rod.toY = y;
            rod.width = kMonthBarWidth;
            // The end away from zero is rounded: the top of a positive bar, the bottom of a
            // negative one.
            if (y >= 0)
                rod.topRadius = kMonthBarWidth;
            else
                rod.bottomRadius = kMonthBarWidth;
            // Takes the row's value, not y, so the lift has no say in the colour.
            rod.color = barRodColor(touched, rowValue, values.colors, values.touchedColors, j, grey);
            rod.backgroundShow = true;
            rod.backgroundColor = Qt::transparent;
            rod.backgroundFromY = 0;
            // The transparent background reaches from zero to the end of the axis on the bar's own
            // side; a bar of exactly zero takes the lower side.
            rod.backgroundToY = y > 0 ? values.topValue : values.minValue;
            group.rods.append(rod);
        }
        groups.append(group);
    }
    return groups;
}

// Reads the series rather than the rod, whose height may include the lift: a bar raised to 925
// still reports 900. A missing point counts as 0.
double MonthChartBarWidget::_getToolTipValue(const MonthBarValues &values, int groupIndex, int rodIndex)
{
    return seriesPointY(values.seriesList, groupIndex, rodIndex).value_or(0);
}

std::optional<TooltipItem> MonthChartBarWidget::_buildTooltipItem(const MonthBarValues &values, const BarGroup &group,
                                                                  int groupIndex, const BarRod &, int rodIndex)
{
    // One tooltip serves the whole group and already names both values, so the second rod adds
    // none.
    if (rodIndex != 0)
        return std::nullopt;
    const int year = values.dateFilter ? values.dateFilter->year() : 0;
    return TooltipItem{monthChartTooltipText(year, int(group.x), values.type, _getToolTipValue(values, groupIndex, 0),
                                             _getToolTipValue(values, groupIndex, 1))};
}

BarChartData MonthChartBarWidget::describe(const MonthBarValues &values, int touchedIndex,
                                           std::function<void(const BarTouchResponse &)> touchCallback)
{
    const QColor hint = ThemeManager::current().hintColor;
    BarChartData data;
    data.groups = buildBarDataList(values, touchedIndex);
    data.minY = values.minValue;
    data.maxY = values.topValue;
    setBuilderGrid(data, hint, values.gridInterval);
    data.border.left = true;
    data.border.bottom = true;
    data.border.line = {withOpacity(hint, 0.6), 0.4};
    data.bottom.step = 1;
    data.bottom.text = &monthLabel;
    data.bottom.color = hint;
    data.bottom.fontSize = 10;
    data.aspectRatio = values.chartRatio;
    data.paddingLeft = 8;
    data.paddingRight = 8;
    data.animationMs = 150;
    // The callback holds its own copy of the values and does not depend on the widget's, which
    // setValues replaces.
    data.touch = buildBarTouchData(
        [values](const BarGroup &group, int groupIndex, const BarRod &rod, int rodIndex) {
            return _buildTooltipItem(values, group, groupIndex, rod, rodIndex);
        },
        std::move(touchCallback));
    return data;
}

// ---- MonthChartBuilderLine ----

QList<std::optional<TooltipItem>> MonthChartBuilderLine::spendIncomeLineTooltipItem(int year, int type,
                                                                                    const QList<LineTouchedSpot> &spots)
{
    if (spots.isEmpty())
        return {};
    // The first series point is January, so spot index 2 is month 3.
    const TouchedPair touched = touchedPairOf(spots);
    return tooltipAtFirstSpot(
        monthChartTooltipText(year, spots.first().spotIndex + 1, type, touched.first, touched.second), spots.size());
}

LineChartData MonthChartBuilderLine::mainBarData2(const DateFilter &dateFilter, const QList<QList<QPointF>> &series,
                                                  int type, double gridInterval, double chartRatio)
{
    const QColor hint = ThemeManager::current().hintColor;
    LineChartData data;
    data.series = buildLineBarDataList(series, chartColors(type, false), 0.5);
    // Fixed to the whole year, so a month keeps its place whatever the data holds.
    data.minX = 1;
    data.maxX = 12;
    setRangeOfSeries(data, series);
    setBuilderGrid(data, hint, gridInterval);
    data.border.left = true;
    data.border.bottom = true;
    data.border.line = {withOpacity(hint, 0.5), 0.5};
    data.bottom.step = 1;
    data.bottom.text = &monthLabel;
    data.bottom.color = hint;
    data.bottom.fontSize = 12;
    data.bottom.bold = true;
    data.aspectRatio = chartRatio;
    data.paddingLeft = 2;
    data.paddingRight = 12;
    data.animationMs = 150;
    // Only the year is captured; a reference to the filter could dangle once the chart outlives
    // this call.
    const int year = dateFilter.year();
    data.touch = buildLineTouchData(
        [year, type](const QList<LineTouchedSpot> &spots) { return spendIncomeLineTooltipItem(year, type, spots); },
        0.5);
    return data;
}

std::optional<LineChartData> MonthChartBuilderLine::describe(const DateFilter &dateFilter,
                                                             const std::optional<QList<MonthStat>> &rows, int type,
                                                             double chartRatio)
{
    if (!rows || rows->isEmpty())
        return std::nullopt;
    const double largest = chartLargestValue(chartRows(rows), type);
    const double smallest = chartSmallestValue(chartRows(rows), type);
    const QHash<int, const MonthStat *> index = indexByMonth(rows);
    const MonthStat zero;
    // Two lines for spending with income, one for a single figure, and none for an unknown type.
    const int count = type == ChartType::Both ? 2 : (type == 0 || type == 1 || type == -2 ? 1 : 0);
    QList<QList<QPointF>> series(count);
    for (int m = 1; m <= 12; ++m) {
        const QList<double> values = chartSeriesValues(*index.value(m, &zero), type);
        // The second bound drops values that have no line to go to.
        for (int s = 0; s < values.size() && s < count; ++s)
            series[s].append(QPointF(m, values[s]));
    }
    // Four steps over the range of the values: 200 to 1000 gives 200.
    return mainBarData2(dateFilter, series, type, (largest - smallest) / 4, chartRatio);
}

QWidget *MonthChartBuilderLine::buildMonthChart(const QWidget *context, const DateFilter &dateFilter,
                                                const std::optional<QList<MonthStat>> &rows, int type)
{
    Q_UNUSED(context);
    const auto data = describe(dateFilter, rows, type, 0);
    if (!data)
        return buildEmptyChart();
    // No wrapper is needed as for the bars, since a touch on the line chart changes no data.
    return new PNLineChart(*data);
}
