/*
 * Shows line data with Qt Charts and paints the grid, texts, touch marks and tooltip over it by
 * hand. New data goes through rebuild, which remakes the axes and series and then calls placePlot;
 * a resize calls placePlot alone. The plot rectangle set there is the shared ground:
 * pointPosition, hitTest and drawForeground all turn values into pixels by it, so the painted
 * marks fall on the curves. Mouse events reach touch, which stores the index in m_touched and asks
 * for a repaint, and drawForeground reads it back.
 */
#include "ui/chart/line_chart_widget.h"

#include <QAreaSeries>
#include <QChart>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include "ui/chart/chart_frame.h"

#include <QFontMetricsF>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// Used for the drawn series and for drawnCurve alike, so both give the same samples.
constexpr int kSamplesPerPiece = 8;
} // namespace

PNLineChart::PNLineChart(LineChartData data, QWidget *parent)
    : QChartView(parent), m_data(std::move(data)), m_chart(new QChart)
{
    setObjectName(QStringLiteral("pnLineChart"));
    // Without tracking, Qt reports moves only while a button is held, and hovering would touch
    // nothing.
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setBackgroundRoundness(0);
    // The plot area is set explicitly in coordinates of the whole widget, so the chart's own
    // margins go.
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The view made a chart of its own, which it hands back instead of deleting.
    QChart *made = chart();
    setChart(m_chart);
    delete made;
    rebuild();
}

PNLineChart::~PNLineChart() = default;

void PNLineChart::setData(const LineChartData &data)
{
    m_data = data;
    // The touched index counts points of the first series and survives new data only while that
    // point exists: with 5 points, index 4 stays and index 5 is dropped.
    if (m_touched >= 0 && (m_data.series.isEmpty() || m_touched >= m_data.series.first().points.size()))
        m_touched = -1;
    rebuild();
}

// Starts from an empty chart each time. removeAllSeries deletes the series, but removeAxis hands
// the axis back, so it has to be deleted here.
void PNLineChart::rebuild()
{
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis), delete axis;

    m_chart->setAnimationOptions(m_data.animationMs > 0 ? QChart::SeriesAnimations : QChart::NoAnimation);
    m_chart->setAnimationDuration(std::max(1, m_data.animationMs));
    m_chart->setAnimationEasingCurve(QEasingCurve::Linear);

    auto *xAxis = new QValueAxis;
    // An empty range is widened by one, so 3 to 3 becomes 3 to 4. pointPosition and drawForeground
    // fall back to a span of 1 in the same case and must stay in step with this.
    xAxis->setRange(m_data.minX, m_data.maxX > m_data.minX ? m_data.maxX : m_data.minX + 1);
    xAxis->setLabelsVisible(false);
    xAxis->setLineVisible(false);
    xAxis->setGridLineVisible(false);
    xAxis->setMinorGridLineVisible(false);
    auto *yAxis = new QValueAxis;
    yAxis->setRange(m_data.minY, m_data.maxY > m_data.minY ? m_data.maxY : m_data.minY + 1);
    yAxis->setLabelsVisible(false);
    yAxis->setLineVisible(false);
    yAxis->setMinorGridLineVisible(false);
    // Grid lines are drawn over the chart from the description; the axis draws none.
    yAxis->setGridLineVisible(false);
    // The axes join the chart before any series, since a series can attach only to an axis of its
    // own chart.
    m_chart->addAxis(xAxis, Qt::AlignBottom);
    m_chart->addAxis(yAxis, Qt::AlignLeft);

    for (const LineSeriesData &line : m_data.series) {
        const QList<QPointF> curve = line.curved ? monotoneCurve(line.points, kSamplesPerPiece) : line.points;
        auto *upper = new QLineSeries;
        upper->replace(curve);
        auto *lower = new QLineSeries;
        if (!curve.isEmpty()) {
            // The lower edge is flat at minY, so its two end points are enough. An empty curve
            // leaves both edges empty.
            lower->append(curve.first().x(), m_data.minY);
            lower->append(curve.last().x(), m_data.minY);
        }
        auto *area = new QAreaSeries(upper, lower);
        // As children of the area, both edge lines are deleted with it at the next rebuild.
        upper->setParent(area);
        lower->setParent(area);
        area->setPen(Qt::NoPen);
        area->setBrush(line.areaColor);
        m_chart->addSeries(area);
        area->attachAxis(xAxis);
        area->attachAxis(yAxis);

        // The line is a series of its own, added after the fill so that it lies on top; the fill
        // has no pen, which would also outline its base and sides.
        auto *stroke = new QLineSeries;
        stroke->replace(curve);
        QPen pen(line.color, line.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        stroke->setPen(pen);
        m_chart->addSeries(stroke);
        stroke->attachAxis(xAxis);
        stroke->attachAxis(yAxis);

        auto *dots = new QScatterSeries;
        for (int i = 0; i < line.points.size(); ++i) {
            // The flags may be fewer than the points; a point without a flag gets no dot.
            if (i < line.dots.size() && line.dots[i])
                dots->append(line.points[i]);
        }
        dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        // The marker size is a diameter: a radius of 1.5 gives 3.
        dots->setMarkerSize(2 * line.dotRadius);
        dots->setColor(line.color);
        dots->setBorderColor(Qt::transparent);
        dots->setPen(Qt::NoPen);
        m_chart->addSeries(dots);
        dots->attachAxis(xAxis);
        dots->attachAxis(yAxis);
    }
    placePlot();
    viewport()->update();
}

// The plot and the left labels come from one layout and are stored together, so drawForeground
// paints labels that match the current plot.
void PNLineChart::placePlot()
{
    const QRectF area(0, 0, width(), height());
    const ChartPlotLayout layout = layoutChartPlot(m_data, font(), area);
    m_labels = layout.labels;
    m_chart->resize(area.size());
    m_chart->setPlotArea(layout.plot);
}

void PNLineChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // An explicit plot area does not follow the chart's size, so it is set again once the base
    // class has handled the resize.
    placePlot();
}

QRectF PNLineChart::plotRect() const
{
    return m_chart->plotArea();
}

// Scales linearly within the plot, with y turned over because pixels grow downwards. For minY 0,
// maxY 200 and a plot from 10 to 110, the value 50 lies at 110 - 50 / 200 * 100 = 85. An index out
// of range gives (0, 0).
QPointF PNLineChart::pointPosition(int s, int index) const
{
    if (s < 0 || s >= m_data.series.size() || index < 0 || index >= m_data.series[s].points.size())
        return {};
    const QRectF plot = plotRect();
    const QPointF v = m_data.series[s].points[index];
    const double xSpan = m_data.maxX > m_data.minX ? m_data.maxX - m_data.minX : 1;
    const double ySpan = m_data.maxY > m_data.minY ? m_data.maxY - m_data.minY : 1;
    return {plot.left() + (v.x() - m_data.minX) / xSpan * plot.width(),
            plot.bottom() - (v.y() - m_data.minY) / ySpan * plot.height()};
}

QList<QPointF> PNLineChart::drawnCurve(int s) const
{
    if (s < 0 || s >= m_data.series.size())
        return {};
    const LineSeriesData &line = m_data.series[s];
    return line.curved ? monotoneCurve(line.points, kSamplesPerPiece) : line.points;
}

// Compares horizontal distance to the points of the first series only; the height of the pointer
// matters just for being inside the widget. Positions up to 8 pixels beside the plot still count,
// so the end points are easy to reach. On a tie the lower index wins, and a series without points
// gives -1.
int PNLineChart::hitTest(const QPointF &pos) const
{
    const QRectF plot = plotRect();
    if (m_data.series.isEmpty() || pos.x() < plot.left() - 8 || pos.x() > plot.right() + 8 || pos.y() < 0 ||
        pos.y() > height())
        return -1;
    int best = -1;
    double bestDistance = 1e18;
    for (int i = 0; i < m_data.series.first().points.size(); ++i) {
        const double d = std::abs(pointPosition(0, i).x() - pos.x());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QString PNLineChart::tooltipText() const
{
    // Without built-in touches the text is empty, yet drawForeground still draws the indicator
    // lines and dots.
    if (m_touched < 0 || !m_data.touch.handleBuiltInTouches)
        return QString();
    return m_data.tooltipText(m_touched);
}

void PNLineChart::touch(const QPointF &pos)
{
    if (!m_data.touch.enabled)
        return;
    const int index = hitTest(pos);
    // Repaints only when the index changes, as moves arrive far more often than that. An index of
    // -1 clears the mark.
    if (index != m_touched) {
        m_touched = index;
        viewport()->update();
    }
}

void PNLineChart::mouseMoveEvent(QMouseEvent *event)
{
    touch(event->position());
}

void PNLineChart::mousePressEvent(QMouseEvent *event)
{
    touch(event->position());
}

// The mark stays after the release; leaving the widget clears it.
void PNLineChart::mouseReleaseEvent(QMouseEvent *event)
{
    touch(event->position());
}

void PNLineChart::leaveEvent(QEvent *event)
{
    QChartView::leaveEvent(event);
    if (m_touched != -1) {
        m_touched = -1;
        viewport()->update();
    }
}

// Painted back to front: grid, border, labels, touch marks, and the tooltip last so that nothing
// covers it.
void PNLineChart::drawForeground(QPainter *p, const QRectF &)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const double ySpan = m_data.maxY > m_data.minY ? m_data.maxY - m_data.minY : 1;
    auto yToPixel = [&](double y) { return plot.bottom() - (y - m_data.minY) / ySpan * plot.height(); };

    if (m_data.grid.width > 0) {
        p->setPen(QPen(m_data.grid.color, m_data.grid.width));
        for (double y : m_data.gridLines(plot.height()))
            p->drawLine(QPointF(plot.left(), yToPixel(y)), QPointF(plot.right(), yToPixel(y)));
    }
    drawChartBorder(*p, m_data, plot);
    drawChartLeftLabels(*p, font(), m_data, m_labels, plot, yToPixel);

    if (m_data.bottom.text && !m_data.series.isEmpty()) {
        p->setFont(chartFont(font(), m_data.bottom.fontSize, m_data.bottom.bold));
        p->setPen(m_data.bottom.color);
        const QStringList texts = m_data.bottomLabels();
        const double h = QFontMetricsF(p->font()).height();
        for (int i = 0; i < texts.size(); ++i) {
            if (texts[i].isEmpty())
                continue;
            // Centred under the point, kept inside the chart.
            const double w = QFontMetricsF(p->font()).horizontalAdvance(texts[i]) + 2;
            // In a widget 300 wide, a label 30 wide under x 295 would start at 280 and is moved to
            // 270. The inner max keeps the upper bound from falling below 0, which std::clamp
            // requires.
            const double left = std::clamp(pointPosition(0, i).x() - w / 2, 0.0, std::max(0.0, width() - w));
            p->drawText(QRectF(left, plot.bottom() + kChartBottomGap, w, h), Qt::AlignHCenter | Qt::AlignTop, texts[i]);
        }
    }

    const QString text = tooltipText();
    if (m_touched >= 0) {
        // Ends as the highest touched point, the smallest y, so the tooltip stands above all the
        // marks.
        double top = plot.bottom();
        double centre = 0;
        for (const LineTouchedSpot &spot : m_data.spotsAt(m_touched)) {
            const QPointF at = pointPosition(spot.seriesIndex, spot.spotIndex);
            const QColor color = m_data.series[spot.seriesIndex].color;
            p->setPen(QPen(color, m_data.touch.indicatorWidth));
            p->drawLine(QPointF(at.x(), plot.bottom()), at);
            p->setPen(Qt::NoPen);
            p->setBrush(color);
            p->drawEllipse(at, m_data.touch.indicatorDotRadius, m_data.touch.indicatorDotRadius);
            top = std::min(top, at.y());
            centre = at.x();
        }
        if (!text.isEmpty()) {
            const TooltipStyle &style = m_data.touch.tooltip;
            p->setFont(chartFont(font(), 12));
            // Without a wrap flag the text breaks only at its own newlines; the large rectangle
            // merely gives it room.
            const QRectF textBox =
                QFontMetricsF(p->font()).boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text);
            const double w = textBox.width() + style.padding.left() + style.padding.right();
            const double h = textBox.height() + style.padding.top() + style.padding.bottom();
            // With top 100, margin 8 and height 40, the box runs from 52 to 92.
            QRectF box(centre - w / 2, top - style.margin - h, w, h);
            if (style.fitInsideHorizontally) {
                if (box.left() < 0)
                    box.moveLeft(0);
                // Checked after the left edge, so a box wider than the widget ends flush right and
                // overhangs on the left.
                if (box.right() > width())
                    box.moveRight(width());
            }
            if (style.fitInsideVertically) {
                if (box.top() < 0)
                    box.moveTop(0);
                if (box.bottom() > height())
                    box.moveBottom(height());
            }
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            p->fillPath(path, style.background);
            p->setPen(Qt::white);
            p->drawText(box.adjusted(style.padding.left(), style.padding.top(), -style.padding.right(),
                                     -style.padding.bottom()),
                        Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    p->restore();
}
