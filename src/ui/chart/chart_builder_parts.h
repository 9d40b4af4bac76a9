#pragma once

#include "ui/chart/chart_data.h"

#include <QList>
#include <QPointF>

#include <optional>

class QWidget;

// Pieces that the daily and the monthly chart builders share.

// What a builder shows instead of a chart without rows: an empty widget of no height, named
// "emptyChart".
QWidget *buildEmptyChart();

// The grid of a builder's chart: lines at gridInterval when it is above 0 (the chart's own
// step otherwise) in the hint colour at 40 %, 0.4 wide, and the left labels at that interval
// (none without one).
void setBuilderGrid(ChartFrameData &data, const QColor &hint, double gridInterval);

// Sets the chart's value range to the lowest and highest y of all series, 0 always inside.
void setRangeOfSeries(ChartFrameData &data, const QList<QList<QPointF>> &series);

// The y of point rodIndex of group groupIndex, none outside the series.
std::optional<double> seriesPointY(const QList<QList<QPointF>> &seriesList, int groupIndex, int rodIndex);

// The colour of a bar: the highlighted series colour while its group is touched, grey for a
// value of 0, the series colour otherwise.
QColor barRodColor(bool touched, double rowValue, const QList<QColor> &colors, const QList<QColor> &touchedColors,
                   int seriesIndex, const QColor &grey);

// The y of the touched points of the first and the second series (0 where none is touched).
struct TouchedPair
{
    double first = 0;
    double second = 0;
};
TouchedPair touchedPairOf(const QList<LineTouchedSpot> &spots);

// A line chart's tooltip that shows the whole text at the first touched point and nothing at
// the others.
QList<std::optional<TooltipItem>> tooltipAtFirstSpot(const QString &text, qsizetype spotCount);
