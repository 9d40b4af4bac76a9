/*
 * Small helpers that fill in a chart description and answer lookups on the series behind it. The
 * grid and range helpers write into a ChartFrameData owned by the caller, while the others return
 * a fresh value and keep no state between calls.
 */
#include "ui/chart/chart_builder_parts.h"

#include "ui/theme/color_scheme.h"

#include <QWidget>

#include <algorithm>

QWidget *buildEmptyChart()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyChart"));
    w->setFixedHeight(0);
    return w;
}

void setBuilderGrid(ChartFrameData &data, const QColor &hint, double gridInterval)
{
    if (gridInterval > 0)
        data.gridInterval = gridInterval;
    data.grid = {withOpacity(hint, 0.4), 0.4};
    // An interval of 0 or less becomes nullopt here, which makes LeftChartTitle::text() return
    // empty strings.
    data.left = buildLeftChartTitle(hint, gridInterval > 0 ? std::optional<double>(gridInterval) : std::nullopt);
}

void setRangeOfSeries(ChartFrameData &data, const QList<QList<QPointF>> &series)
{
    // Starting at 0 keeps the zero line in range: values 3 and 7 give 0 to 7. Without points the
    // range stays 0 to 0, for which gridLines() returns nothing.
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
}

std::optional<double> seriesPointY(const QList<QList<QPointF>> &seriesList, int groupIndex, int rodIndex)
{
    // The group index has to be checked first, because the last test indexes seriesList with it.
    if (groupIndex < 0 || groupIndex >= seriesList.size() || rodIndex < 0 || rodIndex >= seriesList[groupIndex].size())
        return std::nullopt;
    return seriesList[groupIndex][rodIndex].y();
}

QColor barRodColor(bool touched, double rowValue, const QList<QColor> &colors, const QList<QColor> &touchedColors,
                   int seriesIndex, const QColor &grey)
{
    // Touch is tested before the zero value, so an empty bar in a touched group is highlighted
    // too.
    if (touched)
        return touchedColors.value(seriesIndex);
    if (rowValue == 0)
        return grey;
    return colors.value(seriesIndex);
}

TouchedPair touchedPairOf(const QList<LineTouchedSpot> &spots)
{
    TouchedPair pair;
    for (const LineTouchedSpot &s : spots) {
        if (s.seriesIndex == 0)
            pair.first = s.point.y();
        else if (s.seriesIndex == 1)
            pair.second = s.point.y();
    }
    return pair;
}

QList<std::optional<TooltipItem>> tooltipAtFirstSpot(const QString &text, qsizetype spotCount)
{
    // The empty entries keep one item per touched spot.
    QList<std::optional<TooltipItem>> items;
    items.append(TooltipItem{text});
    for (qsizetype i = 1; i < spotCount; ++i)
        items.append(std::nullopt);
    return items;
}
