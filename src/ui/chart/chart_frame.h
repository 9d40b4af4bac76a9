#pragma once

#include "ui/chart/chart_data.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSize>

#include <functional>

class QPainter;
class QWidget;

// What the painted bar chart and the line chart share of the frame around their plot: the
// fonts, where the plot lies beside the left labels, the border and the left labels drawn
// around it, and the size the chart asks for.

// Space above the plot, and between the plot's bottom and the bottom labels.
inline constexpr double kChartTop = 8;
inline constexpr double kChartBottomGap = 6;
// The width of a chart's size hint, and the smallest size it takes.
inline constexpr int kChartHintWidth = 360;
inline constexpr QSize kChartMinimumSize(80, 40);

// The chart's font at a pixel size (rounded, at least 1), bold or not.
QFont chartFont(const QFont &base, double size, bool bold = false);

// The plot within the chart's area (the data's side paddings, kChartTop above, the bottom
// labels' height and kChartBottomGap below) and the left labels beside it; the widest label and
// the left margin are kept free at the plot's left, nothing when no label shows.
struct ChartPlotLayout
{
    QRectF plot;
    QList<LeftChartTitle::Label> labels;
};
ChartPlotLayout layoutChartPlot(const ChartFrameData &data, const QFont &font, const QRectF &area);

// The frame lines the data's border asks for, around the plot.
void drawChartBorder(QPainter &p, const ChartFrameData &data, const QRectF &plot);
// The left labels in the chart's font, right-aligned against the plot less the left margin,
// each centred on the height yToPixel gives its value.
void drawChartLeftLabels(QPainter &p, const QFont &font, const ChartFrameData &data,
                         const QList<LeftChartTitle::Label> &labels, const QRectF &plot,
                         const std::function<double(double)> &yToPixel);

// Which of the bottom labels to draw so that none runs into the next: boxes[i] is label i's
// text box (empty: no label there). All labels when they stand apart by gap or more; else
// every second, third, … of them, counted from the first, the smallest such step that keeps
// them apart.
QList<bool> spacedBottomLabels(const QList<QRectF> &boxes, double gap = 4);

// The chart's height at a width, for the data's aspect ratio (the window's chart ratio when it
// has none); at least 1.
int chartHeightForWidth(const ChartFrameData &data, const QWidget *chart, int width);
