/*
 * Works out where a chart's plot lies within its area and paints the border and left labels around
 * it. layoutChartPlot comes first, since its plot rectangle and labels are what the drawing
 * functions take as arguments. Both the measuring and the drawing build their font through
 * chartFont, so the space kept free matches the text painted.
 */
#include "ui/chart/chart_frame.h"

#include "ui/responsive/responsive.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

QFont chartFont(const QFont &base, double size, bool bold)
{
    QFont f(base);
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setBold(bold);
    return f;
}

ChartPlotLayout layoutChartPlot(const ChartFrameData &data, const QFont &font, const QRectF &area)
{
    ChartPlotLayout layout;
    const QRectF inner = area.adjusted(data.paddingLeft, 0, -data.paddingRight, 0);
    // The bottom space is reserved as soon as a text callback is set, even if it returns empty
    // strings. With an area 200 high and a font height of 15, the plot gets 200 - 8 - 21 = 171.
    const double bottomSpace =
        data.bottom.text ? QFontMetricsF(chartFont(font, data.bottom.fontSize, data.bottom.bold)).height() + kChartBottomGap
                         : 0;
    const double plotHeight = std::max(1.0, inner.height() - kChartTop - bottomSpace);
    double leftSpace = 0;
    if (data.left.show) {
        layout.labels = data.left.labels(data.minY, data.maxY, plotHeight);
        const QFontMetricsF fm(chartFont(font, data.left.fontSize));
        double widest = 0;
        for (const auto &label : layout.labels)
            widest = std::max(widest, fm.horizontalAdvance(label.text));
        if (widest > 0)
            leftSpace = widest + data.left.margin;
    }
    layout.plot =
        QRectF(inner.left() + leftSpace, inner.top() + kChartTop, std::max(1.0, inner.width() - leftSpace), plotHeight);
    return layout;
}

void drawChartBorder(QPainter &p, const ChartFrameData &data, const QRectF &plot)
{
    // A QPen of width 0 would still paint a one-pixel line, so no width has to mean no drawing.
    if (data.border.line.width <= 0)
        return;
    p.setPen(QPen(data.border.line.color, data.border.line.width));
    if (data.border.left)
        p.drawLine(plot.topLeft(), plot.bottomLeft());
    if (data.border.bottom)
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (data.border.top)
        p.drawLine(plot.topLeft(), plot.topRight());
    if (data.border.right)
        p.drawLine(plot.topRight(), plot.bottomRight());
}

void drawChartLeftLabels(QPainter &p, const QFont &font, const ChartFrameData &data,
                         const QList<LeftChartTitle::Label> &labels, const QRectF &plot,
                         const std::function<double(double)> &yToPixel)
{
    p.setFont(chartFont(font, data.left.fontSize));
    p.setPen(data.left.color);
    const double lh = QFontMetricsF(p.font()).height();
    for (const auto &label : labels) {
        if (label.text.isEmpty())
            continue;
        // The box starts at the painter's x 0, not at the left padding.
        const QRectF box(0, yToPixel(label.value) - lh / 2, plot.left() - data.left.margin, lh);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label.text);
    }
}

int chartHeightForWidth(const ChartFrameData &data, const QWidget *chart, int width)
{
    const double ratio = data.aspectRatio > 0 ? data.aspectRatio : getChartRatio(chart);
    return std::max(1, int(std::lround(width / ratio)));
}

QList<bool> spacedBottomLabels(const QList<QRectF> &boxes, double gap)
{
    QList<int> present;
    for (int i = 0; i < boxes.size(); ++i)
        if (!boxes[i].isEmpty())
            present << i;
    QList<bool> shown(boxes.size(), false);
    // Tries steps 1, 2, 3 and so on over the non-empty boxes, comparing neighbours only, so boxes
    // must run left to right. Boxes 20 wide placed every 15 fail at step 1 (20 + 4 > 15) and pass
    // at step 2 (24 <= 30). A step equal to the count compares nothing, so at least the first
    // label shows.
    for (int step = 1; step <= std::max<qsizetype>(1, present.size()); ++step) {
        bool apart = true;
        for (int k = step; k < present.size() && apart; k += step)
            apart = boxes[present[k - step]].right() + gap <= boxes[present[k]].left();
        if (!apart)
            continue;
        for (int k = 0; k < present.size(); k += step)
            shown[present[k]] = true;
        return shown;
    }
    return shown;
}
