/*
 * Builds the daily bar and line charts by walking the calendar days of a period and looking up
 * each day's row, so days without a row still take their place with zero values. The bar builder
 * packs the result into DailyBarValues, and DailyChartBarWrapper turns these into chart data again
 * whenever the touched day, the orientation, the theme or the values change. The line builder
 * describes its chart once and hands it to the widget. Bars are stored raised by barOffset, which
 * has to come off again wherever a real amount is needed.
 */
#include "ui/chart/daily_chart_builder.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/chart_builder_parts.h"
#include "ui/chart/chart_values.h"
#include "ui/chart/line_chart_widget.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// A period longer than this is no period of days a chart can show.
constexpr int kMaxChartDays = 36600;

// The map points into the caller's list, so rows must outlive it and stay unmodified meanwhile.
// Rows without a datetime are left out, and when two rows fall on the same date the first one
// wins.
QHash<QString, const DayStat *> indexByDate(const std::optional<QList<DayStat>> &rows)
{
    QHash<QString, const DayStat *> index;
    if (!rows)
        return index;
    for (const DayStat &row : *rows) {
        if (!row.datetime)
            continue;
        const QString key = time2Date(*row.datetime);
        if (!index.contains(key))
            index.insert(key, &row);
    }
    return index;
}

bool landscapeOf(const QWidget *context)
{
    return DeviceUtils::isLandscapeScreen(Responsive::windowSize(context).toSize());
}

QString money(double value)
{
    return formatMoney(value);
}
} // namespace

QString dailyChartDayLabel(const DateFilter &filter, double x)
{
    // x is a day's time in seconds, as chartDaysOf produces it, converted back to a date before
    // the filter's shape decides about the label.
    const QDate day = Clock::fromSeconds(qint64(x)).date();
    switch (filter.shape()) {
    case DateFilter::Shape::Month:
        return twoDigits(day.day());
    case DateFilter::Shape::Range:
        if (day == filter.start() || day == filter.end())
            return twoDigits(day.day());
        return QString();
    default:
        return QString();
    }
}

QList<qint64> chartDaysOf(const TimeRangeInSec &range)
{
    QList<qint64> days;
    if (range.end < range.start)
        return days;
    // The walk begins at 00:00 of the start's date, which lies before range.start when the range
    // begins later in the day.
    QDate day = Clock::fromSeconds(range.start).date();
    while (days.size() < kMaxChartDays) {
        const qint64 t = Clock::toSeconds(day);
        // The end is inclusive: a day whose 00:00 equals range.end is still added.
        if (t > range.end)
            break;
        days.append(t);
        // Stepping by date and not by 86400 seconds keeps entries at 00:00 when a day has 23 or 25
        // hours.
        day = day.addDays(1);
    }
    return days;
}

// ---- DailyChartBuilderBar ----

DailyBarValues DailyChartBuilderBar::values(const DateFilter &dateFilter, const std::optional<BookConfig> &bookConfig,
                                            const std::optional<QList<DayStat>> &rows, int type, double chartRatio)
{
    DailyBarValues v;
    const double largest = chartLargestValue(chartRows(rows), type);
    const double smallest = chartSmallestValue(chartRows(rows), type);
    // The offset is a fortieth of the largest value, cut to a whole number. A largest value of
    // 1000 gives an offset of 25, a topValue of 1025 and, with a smallest of 0, a grid interval of
    // 205. Below 40 the offset is 0 and bars keep their plain height.
    v.barOffset = int(largest / 40);
    const QHash<QString, const DayStat *> index = indexByDate(rows);
    const DayStat zero;
    // Balance is not among the types drawn by day. It and unknown types get one empty group per
    // day, and the colours fall back to those of spending.
    const bool known = type == ChartType::Spend || type == ChartType::Income || type == ChartType::Both;
    for (qint64 t : chartDaysOf(BookConfig::getTimeRangeByDateFilter(dateFilter, bookConfig))) {
        const DayStat *row = index.value(time2Date(t), &zero);
        QList<QPointF> group;
        if (known) {
            // Raising each value, zero included, leaves a small stub to see and touch on days
            // without an amount: with an offset of 25, a value of 0 is stored as 25 and 500 as
            // 525.
            for (double value : chartSeriesValues(*row, type))
                group.append(QPointF(double(t), value + v.barOffset));
        }
        // Appended even when empty, so that a group's index stays the index of its day.
        v.seriesList.append(group);
    }
    v.colors = chartColors(known ? type : ChartType::Spend, false);
    v.touchedColors = chartColors(known ? type : ChartType::Spend, true);
    v.type = type;
    // The view gets its own copy of the filter, because the label callback still needs it after
    // the caller's reference may be gone.
    v.dateFilter = std::make_shared<const DateFilter>(dateFilter);
    v.topValue = largest + v.barOffset;
    v.gridInterval = (v.topValue - smallest) / 5;
    v.chartRatio = chartRatio;
    return v;
}

QWidget *DailyChartBuilderBar::buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                                               const std::optional<BookConfig> &bookConfig,
                                               const std::optional<QList<DayStat>> &rows, int type, double chartRatio)
{
    Q_UNUSED(context);
    // A ratio of 0 or less follows the window the chart is shown in.
    return new DailyChartBarWrapper(values(dateFilter, bookConfig, rows, type, chartRatio));
}

// ---- DailyChartBarWrapper ----

DailyChartBarWrapper::DailyChartBarWrapper(DailyBarValues values, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_chart(new PNBarChart)
{
    setObjectName(QStringLiteral("dailyChartBarWrapper"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the chart to this layout makes it a child of the wrapper, which then deletes it.
    layout->addWidget(m_chart);
    m_landscape = landscapeOf(this);
    onThemeChanged(this, [this] { refresh(); });
}

void DailyChartBarWrapper::setValues(DailyBarValues values)
{
    // The highlight is kept by position, not by date. If the new list is shorter than the touched
    // index, no group matches and nothing is highlighted.
    m_values = std::move(values);
    refresh();
}

void DailyChartBarWrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Bar widths depend on the orientation, so the data is rebuilt only when that flips; other
    // size changes are left to the layout.
    const bool landscape = landscapeOf(this);
    if (landscape != m_landscape) {
        m_landscape = landscape;
        refresh();
    }
}

void DailyChartBarWrapper::refresh()
{
    // The chart keeps this callback, so it holds a QPointer, which turns null when the wrapper is
    // destroyed, instead of a bare this.
    QPointer<DailyChartBarWrapper> self(this);
    m_chart->setData(describe(m_values, m_touchedIndex, m_landscape, m_values.chartRatio, [self](const BarTouchResponse &r) {
        if (self)
            self->onTouch(r);
    }));
}

void DailyChartBarWrapper::onTouch(const BarTouchResponse &response)
{
    // Repeated touch events on the same day stop here, which spares a full rebuild of the chart
    // data for each of them.
    if (response.groupIndex == m_touchedIndex)
        return;
    m_touchedIndex = response.groupIndex;
    refresh();
}

double DailyChartBarWrapper::getBarWidth(bool oneSeries, const DateFilter *filter, bool landscape)
{
    // Only a range filter is counted; other shapes, or no filter, stay at 0 and take the widest
    // bars. Both ends count, so 1 to 31 January is 30 + 1 = 31 days and still falls in the first
    // class. A range of 100 days with one series gives 4 in landscape and 2 in portrait.
    qint64 days = 0;
    if (filter && filter->shape() == DateFilter::Shape::Range)
        days = filter->start().daysTo(filter->end()) + 1;
    if (days <= 31)
        return landscape ? 8 : (oneSeries ? 5 : 4);
    if (days <= 50)
        return landscape ? 6 : (oneSeries ? 3 : 2);
    if (days <= 150)
        return landscape ? (oneSeries ? 4 : 2) : (oneSeries ? 2 : 1);
    return landscape ? (oneSeries ? 2 : 1) : (oneSeries ? 2 : 1);
}

QList<BarGroup> DailyChartBarWrapper::buildBarDataList(const DailyBarValues &values, int touchedIndex, bool landscape)
{
    QList<BarGroup> groups;
    // The first group stands for all, since the groups of one chart hold the same number of
    // points.
    const bool oneSeries = !values.seriesList.isEmpty() && values.seriesList.first().size() == 1;
    const double width = getBarWidth(oneSeries, values.dateFilter.get(), landscape);
    const QColor grey = withOpacity(ThemeManager::current().hintColor, 0.3);
    for (int i = 0; i < values.seriesList.size(); ++i) {
        const QList<QPointF> &points = values.seriesList[i];
        BarGroup group;
        group.x = points.isEmpty() ? 0 : std::trunc(points.last().x());
        const bool touched = i == touchedIndex;
        for (int j = 0; j < points.size(); ++j) {
            // The row's own amount, without the offset, goes to the colour choice; the raised
            // height would make a day of 0 look like one with an amount.
            const double rowValue = points[j].y() - values.barOffset;
            double y = points[j].y();
            // The touched bar grows by one more offset, but only while it stays below the top of
            // the axis. With an offset of 25 and a top of 1025, a bar at 525 grows to 550, while
            // one at 1005 would reach 1030 and so keeps its height.
            if (touched && y + values.barOffset < values.topValue)
                y += values.barOffset;
            BarRod rod;
            rod.fromY = 0;
            rod.toY = y;
            rod.width = width;
            rod.topRadius = width;
            rod.color = barRodColor(touched, rowValue, values.colors, values.touchedColors, j, grey);
            rod.backgroundShow = false;
            rod.backgroundFromY = 0;
            rod.backgroundToY = values.topValue;
            group.rods.append(rod);
        }
        groups.append(group);
    }
    return groups;
}

double DailyChartBarWrapper::_getToolTipValue(const DailyBarValues &values, int groupIndex, int rodIndex)
{
    // Reads the stored series and not the rod, so the extra height of a touched bar never enters
    // the amount: 525 - 25 = 500. A missing point counts as 0.
    const std::optional<double> y = seriesPointY(values.seriesList, groupIndex, rodIndex);
    return y ? *y - values.barOffset : 0;
}

std::optional<TooltipItem> DailyChartBarWrapper::_buildTooltipItem(const DailyBarValues &values, const BarGroup &group,
                                                                   int groupIndex, const BarRod &, int rodIndex)
{
    // One box per day: the first bar carries the whole text.
    if (rodIndex != 0)
        return std::nullopt;
    const QList<QPointF> points = values.seriesList.value(groupIndex);
    // The day comes from the stored point; the group's x serves only when the group has no points
    // or the index is out of range.
    const qint64 x = points.isEmpty() ? qint64(group.x) : qint64(points.first().x());
    QString text = time2Date(x);
    switch (values.type) {
    case ChartType::Spend:
        text += u'\n' + S::spend() + u' ' + money(_getToolTipValue(values, groupIndex, 0));
        break;
    case ChartType::Income:
        text += u'\n' + S::income() + u' ' + money(_getToolTipValue(values, groupIndex, 0));
        break;
    case ChartType::Both:
        text += u'\n' + S::spend() + u' ' + money(_getToolTipValue(values, groupIndex, 0));
        text += u'\n' + S::income() + u' ' + money(_getToolTipValue(values, groupIndex, 1));
        break;
    default:
        break;
    }
    return TooltipItem{text};
}

BarChartData DailyChartBarWrapper::describe(const DailyBarValues &values, int touchedIndex, bool landscape,
                                            double chartRatio, std::function<void(const BarTouchResponse &)> touchCallback)
{
    const QColor hint = ThemeManager::current().hintColor;
    BarChartData data;
    data.groups = buildBarDataList(values, touchedIndex, landscape);
    data.minY = 0;
    // The axis ends at the largest value plus the offset, exactly the height of the tallest bar.
    data.maxY = values.topValue;
    setBuilderGrid(data, hint, values.gridInterval);
    data.border.left = true;
    data.border.bottom = true;
    data.border.top = false;
    data.border.right = false;
    data.border.line = {withOpacity(hint, 0.6), 0.4};
    const std::shared_ptr<const DateFilter> filter = values.dateFilter;
    data.bottom.step = 2;
    // The null check covers default-constructed values, which carry no filter.
    data.bottom.text = [filter](double x) { return filter ? dailyChartDayLabel(*filter, x) : QString(); };
    data.bottom.color = hint;
    data.bottom.fontSize = 12;
    data.aspectRatio = chartRatio;
    data.paddingLeft = 8;
    data.paddingRight = 8;
    data.animationMs = 150;
    // The tooltip callback captures a copy of the values, so it stays valid and consistent with
    // these bars even after the wrapper receives new ones.
    data.touch = buildBarTouchData(
        [values](const BarGroup &group, int groupIndex, const BarRod &rod, int rodIndex) {
            return _buildTooltipItem(values, group, groupIndex, rod, rodIndex);
        },
        std::move(touchCallback));
    return data;
}

// ---- DailyChartBuilderLine ----

LineChartData DailyChartBuilderLine::mainBarData2(const QList<QList<QPointF>> &series, int type,
                                                  const DateFilter &dateFilter, double gridInterval, double chartRatio)
{
    const QColor hint = ThemeManager::current().hintColor;
    LineChartData data;
    data.series = buildLineBarDataList(series, chartColors(type, false), 1);
    data.minX = data.maxX = 0;
    // All series are filled from the same list of days, so the first one gives the x range for
    // all; without points the range stays 0 to 0.
    if (!series.isEmpty() && !series.first().isEmpty()) {
        data.minX = series.first().first().x();
        data.maxX = series.first().last().x();
    }
    setRangeOfSeries(data, series);
    setBuilderGrid(data, hint, gridInterval);
    data.border.left = data.border.right = data.border.top = data.border.bottom = true;
    data.border.line = {withOpacity(hint, 0.4), 0.4};
    auto filter = std::make_shared<const DateFilter>(dateFilter);
    // Every two days from the first.
    data.bottom.step = 2;
    data.bottom.text = [filter](double x) { return dailyChartDayLabel(*filter, x); };
    data.bottom.color = hint;
    data.bottom.fontSize = 12;
    data.aspectRatio = chartRatio;
    data.paddingLeft = 2;
    data.paddingRight = 8;
    data.animationMs = 150;
    data.touch = buildLineTouchData(
        [type](const QList<LineTouchedSpot> &spots) {
            if (spots.isEmpty())
                return QList<std::optional<TooltipItem>>();
            QString text = time2Date(qint64(spots.first().point.x())) + u'\n';
            // The first series is spending (types 0 and -1) or income (type 1), the second income.
            const TouchedPair touched = touchedPairOf(spots);
            const double spend = touched.first;
            // An income chart has a single series, so its amount arrives as the first of the pair.
            // With both series, 30 spent and 100 received show a balance of 70.
            const double income = type == ChartType::Income ? touched.first : touched.second;
            switch (type) {
            case ChartType::Spend:
                text += S::spend() + u' ' + money(spend);
                break;
            case ChartType::Income:
                text += S::income() + u' ' + money(income);
                break;
            case ChartType::Both:
                text += S::spend() + u' ' + money(spend) + u'\n' + S::income() + u' ' + money(income) + u'\n' +
                        S::balance() + u' ' + money(income - spend);
                break;
            default:
                break;
            }
            return tooltipAtFirstSpot(text, spots.size());
        },
        1);
    return data;
}

std::optional<LineChartData> DailyChartBuilderLine::describe(const DateFilter &dateFilter,
                                                             const std::optional<BookConfig> &bookConfig,
                                                             const std::optional<QList<DayStat>> &rows, int type,
                                                             double chartRatio)
{
    // Unlike the bar chart, which draws zero days for missing rows, the line chart is not built at
    // all here, and buildDailyChart shows the empty chart instead.
    if (!rows || rows->isEmpty())
        return std::nullopt;
    const double largest = chartLargestValue(chartRows(rows), type);
    const double smallest = chartSmallestValue(chartRows(rows), type);
    const QHash<QString, const DayStat *> index = indexByDate(rows);
    const DayStat zero;
    const bool known = type == ChartType::Spend || type == ChartType::Income || type == ChartType::Both;
    // Sized beforehand to match what chartSeriesValues returns: two lists for both, one for
    // spending or income, none otherwise. The loop below indexes into it and would run out of
    // bounds if the two disagreed.
    QList<QList<QPointF>> series(known ? (type == ChartType::Both ? 2 : 1) : 0);
    for (qint64 t : chartDaysOf(BookConfig::getTimeRangeByDateFilter(dateFilter, bookConfig))) {
        const DayStat *row = index.value(time2Date(t), &zero);
        const QList<double> values = known ? chartSeriesValues(*row, type) : QList<double>();
        for (int s = 0; s < values.size(); ++s)
            series[s].append(QPointF(double(t), values[s]));
    }
    // Lines use the plain values without an offset, so a largest value of 1000 and a smallest of 0
    // give a grid interval of 200.
    return mainBarData2(series, type, dateFilter, (largest - smallest) / 5, chartRatio);
}

QWidget *DailyChartBuilderLine::buildDailyChart(const QWidget *context, const DateFilter &dateFilter,
                                                const std::optional<BookConfig> &bookConfig,
                                                const std::optional<QList<DayStat>> &rows, int type)
{
    Q_UNUSED(context);
    // The ratio of 0 makes the chart take its height from the window's chart ratio.
    const auto data = describe(dateFilter, bookConfig, rows, type, 0);
    if (!data)
        return buildEmptyChart();
    return new PNLineChart(*data);
}
