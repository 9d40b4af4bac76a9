#include "ui/chart/month_chart_builder.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "ui/chart/bar_chart_widget.h"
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

QWidget *emptyElement()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyChart"));
    w->setFixedHeight(0);
    return w;
}

QString money(double value)
{
    return formatMoney(value);
}

QString monthLabel(double x)
{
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
        return text + S::spend() + u' ' + money(first) + u'\n' + S::income() + u' ' + money(second) + u'\n' +
               S::balance() + u' ' + money(second - first);
    case -2:
        return text + S::balance() + u' ' + money(first);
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
        v.barOffset = int(largest / 40);
        v.topValue = largest + v.barOffset;
    }
    const QHash<int, const MonthStat *> index = indexByMonth(rows);
    const MonthStat zero;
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
    v.dateFilter = std::make_shared<const DateFilter>(dateFilter);
    v.minValue = smallest;
    v.gridInterval = (v.topValue - smallest) / 5;
    v.chartRatio = chartRatio;
    return v;
}

QWidget *MonthChartBuilderBar::buildChart(const QWidget *context, const DateFilter &dateFilter,
                                          const std::optional<QList<MonthStat>> &rows, int type)
{
    Q_UNUSED(context);
    const auto v = values(dateFilter, rows, type, 0);
    if (!v)
        return emptyElement();
    return new MonthChartBarWidget(*v);
}

// ---- MonthChartBarWidget ----

MonthChartBarWidget::MonthChartBarWidget(MonthBarValues values, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_chart(new PNBarChart)
{
    setObjectName(QStringLiteral("monthChartBarWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    onThemeChanged(this, [this] { refresh(); });
}

void MonthChartBarWidget::setValues(MonthBarValues values)
{
    m_values = std::move(values);
    refresh();
}

void MonthChartBarWidget::refresh()
{
    QPointer<MonthChartBarWidget> self(this);
    m_chart->setData(describe(m_values, m_touchedIndex, [self](const BarTouchResponse &r) {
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
        group.x = points.isEmpty() ? 0 : std::trunc(points.last().x());
        const bool touched = i == touchedIndex;
        for (int j = 0; j < points.size(); ++j) {
            const double rowValue = points[j].y();
            double y = rowValue;
            if (touched && y + values.barOffset < values.topValue)
                y += values.barOffset;
            BarRod rod;
            rod.fromY = 0;
            rod.toY = y;
            rod.width = kMonthBarWidth;
            if (y >= 0)
                rod.topRadius = kMonthBarWidth;
            else
                rod.bottomRadius = kMonthBarWidth;
            if (touched)
                rod.color = values.touchedColors.value(j);
            else if (rowValue == 0)
                rod.color = grey;
            else
                rod.color = values.colors.value(j);
            rod.backgroundShow = true;
            rod.backgroundColor = Qt::transparent;
            rod.backgroundFromY = 0;
            rod.backgroundToY = y > 0 ? values.topValue : values.minValue;
            group.rods.append(rod);
        }
        groups.append(group);
    }
    return groups;
}

double MonthChartBarWidget::_getToolTipValue(const MonthBarValues &values, int groupIndex, int rodIndex)
{
    if (groupIndex < 0 || groupIndex >= values.seriesList.size() || rodIndex < 0 ||
        rodIndex >= values.seriesList[groupIndex].size())
        return 0;
    return values.seriesList[groupIndex][rodIndex].y();
}

std::optional<TooltipItem> MonthChartBarWidget::_buildTooltipItem(const MonthBarValues &values, const BarGroup &group,
                                                                  int groupIndex, const BarRod &, int rodIndex)
{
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
    if (values.gridInterval > 0)
        data.gridInterval = values.gridInterval;
    data.grid = {withOpacity(hint, 0.4), 0.4};
    data.border.left = true;
    data.border.bottom = true;
    data.border.line = {withOpacity(hint, 0.6), 0.4};
    data.left = buildLeftChartTitle(hint, values.gridInterval > 0 ? std::optional<double>(values.gridInterval)
                                                                   : std::nullopt);
    data.bottom.step = 1;
    data.bottom.text = &monthLabel;
    data.bottom.color = hint;
    data.bottom.fontSize = 10;
    data.aspectRatio = values.chartRatio;
    data.paddingLeft = 8;
    data.paddingRight = 8;
    data.animationMs = 150;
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
    QList<std::optional<TooltipItem>> items;
    if (spots.isEmpty())
        return items;
    double first = 0;
    double second = 0;
    for (const LineTouchedSpot &s : spots) {
        if (s.seriesIndex == 0)
            first = s.point.y();
        else if (s.seriesIndex == 1)
            second = s.point.y();
    }
    items.append(TooltipItem{monthChartTooltipText(year, spots.first().spotIndex + 1, type, first, second)});
    for (int i = 1; i < spots.size(); ++i)
        items.append(std::nullopt);
    return items;
}

LineChartData MonthChartBuilderLine::mainBarData2(const DateFilter &dateFilter, const QList<QList<QPointF>> &series,
                                                  int type, double gridInterval, double chartRatio)
{
    const QColor hint = ThemeManager::current().hintColor;
    LineChartData data;
    data.series = buildLineBarDataList(series, chartColors(type, false), 0.5);
    data.minX = 1;
    data.maxX = 12;
    double minY = 0;
    double maxY = 0;
    for (const auto &line : series) {
        for (const QPointF &p : line) {
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    data.minY = minY;
    data.maxY = maxY;
    if (gridInterval > 0)
        data.gridInterval = gridInterval;
    data.grid = {withOpacity(hint, 0.4), 0.4};
    data.border.left = true;
    data.border.bottom = true;
    data.border.line = {withOpacity(hint, 0.5), 0.5};
    data.left = buildLeftChartTitle(hint, gridInterval > 0 ? std::optional<double>(gridInterval) : std::nullopt);
    data.bottom.step = 1;
    data.bottom.text = &monthLabel;
    data.bottom.color = hint;
    data.bottom.fontSize = 12;
    data.bottom.bold = true;
    data.aspectRatio = chartRatio;
    data.paddingLeft = 2;
    data.paddingRight = 12;
    data.animationMs = 150;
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
    const int count = type == ChartType::Both ? 2 : (type == 0 || type == 1 || type == -2 ? 1 : 0);
    QList<QList<QPointF>> series(count);
    for (int m = 1; m <= 12; ++m) {
        const QList<double> values = chartSeriesValues(*index.value(m, &zero), type);
        for (int s = 0; s < values.size() && s < count; ++s)
            series[s].append(QPointF(m, values[s]));
    }
    return mainBarData2(dateFilter, series, type, (largest - smallest) / 4, chartRatio);
}

QWidget *MonthChartBuilderLine::buildMonthChart(const QWidget *context, const DateFilter &dateFilter,
                                                const std::optional<QList<MonthStat>> &rows, int type)
{
    Q_UNUSED(context);
    const auto data = describe(dateFilter, rows, type, 0);
    if (!data)
        return emptyElement();
    return new PNLineChart(*data);
}
