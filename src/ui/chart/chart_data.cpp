/*
 * Works out the figures and texts that a chart description leads to: label steps, grid positions,
 * axis and tooltip texts, and the points of a smoothed line. The results depend only on the
 * description and the arguments, with nothing remembered between calls. Labels and grid lines both
 * rest on autoStep(), so their spacing follows the value range and the axis length. Bottom labels
 * and tooltips come from the callbacks stored in the description, which may be unset.
 */
#include "ui/chart/chart_data.h"

#include "core/money/money_formatter.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPixelsPerCandidate = 10;
constexpr int kLabelEvery = 5;
// Relative tolerance in step comparisons, so that a multiple that misses a bound only by rounding
// still counts.
constexpr double kEpsilon = 1e-9;
} // namespace

double LeftChartTitle::autoStep(double min, double max, double axisPixels)
{
    const double range = max - min;
    // The negated comparison also catches NaN, and a zero range must not reach log10 below.
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    const double count = std::max(1.0, std::floor(axisPixels / kPixelsPerCandidate));
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first round step that is not below the raw one. A range of 0 to 1000 on 200 pixels
    // gives 20 candidates, a raw step of 50 and a power of 10; 10 and 20 are too small, so the
    // step is 50.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw * (1 - kEpsilon))
            return m * power;
    }
    return 10 * power;
}

QList<LeftChartTitle::Label> LeftChartTitle::labels(double min, double max, double axisPixels) const
{
    QList<Label> out;
    if (!show || !(max > min))
        return out;
    if (labelStep && *labelStep > 0) {
        const double fixed = *labelStep;
        // Each value is computed as k times the step instead of by repeated addition, so rounding
        // errors do not pile up.
        for (double k = std::ceil(min / fixed - kEpsilon); k * fixed <= max + fixed * kEpsilon; k += 1) {
            // Values next to zero become a plain 0.0, which also removes a negative zero: with min
            // -3 and step 5, ceil(-0.6) is -0.
            const double value = std::abs(k * fixed) < fixed * kEpsilon ? 0.0 : k * fixed;
            out.append({value, formatter ? formatter(value) : text(value)});
        }
        return out;
    }
    const double step = autoStep(min, max, axisPixels);
    int counter = 0;
    for (double k = std::ceil(min / step - kEpsilon); k * step <= max + step * kEpsilon; k += 1) {
        const double value = k * step;
        // Counting starts at the lowest candidate, not at zero. From 0 to 1000 with step 50 the
        // labels stand at 0, 250, 500, 750 and 1000; from -100 to 1000 with step 100 they stand at
        // -100, 400 and 900.
        if (counter % kLabelEvery == 0)
            out.append({std::abs(value) < step * kEpsilon ? 0.0 : value, text(value)});
        ++counter;
    }
    return out;
}

QString LeftChartTitle::text(double value) const
{
    if (!interval || std::abs(value) < kEpsilon)
        return QString();
    ChartValueFormat format;
    format.keepInt = true;
    format.forceInt = true;
    return formatChartValue(value, format);
}

LeftChartTitle buildLeftChartTitle(const QColor &color, std::optional<double> interval)
{
    LeftChartTitle title;
    title.color = color;
    title.interval = interval;
    return title;
}

QString chartStandardValueText(double value)
{
    const double a = std::abs(value);
    QString suffix;
    double shown = a;
    if (a >= 1e9) {
        shown = a / 1e9;
        suffix = QStringLiteral("B");
    } else if (a >= 1e6) {
        shown = a / 1e6;
        suffix = QStringLiteral("M");
    } else if (a >= 1e3) {
        shown = a / 1e3;
        suffix = QStringLiteral("K");
    }
    // One decimal is written first and a ".0" cut afterwards, so 1500 becomes "1.5K" and 2000000
    // becomes "2M".
    QString text = QString::number(shown, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    // The sign is added after rounding, so -0.04 reads "0" and not "-0".
    return (value < 0 && text != QStringLiteral("0") ? QStringLiteral("-") : QString()) + text + suffix;
}

BarTouchData buildBarTouchData(BarTooltipItemBuilder tooltipItem, std::function<void(const BarTouchResponse &)> touchCallback)
{
    BarTouchData touch;
    touch.enabled = true;
    touch.handleBuiltInTouches = true;
    touch.allowTouchBarBackDraw = true;
    touch.tooltipItem = std::move(tooltipItem);
    touch.touchCallback = std::move(touchCallback);
    return touch;
}

QList<double> ChartFrameData::gridLines(double axisPixels) const
{
    QList<double> out;
    if (!(maxY > minY))
        return out;
    // Five automatic steps match the spacing of the automatic labels, which take every fifth
    // candidate.
    const double step = gridInterval && *gridInterval > 0 ? *gridInterval : LeftChartTitle::autoStep(minY, maxY, axisPixels) * 5;
    // Lines lie on whole multiples of the step from 0, inside the value range.
    for (double k = std::floor(minY / step) ; k * step <= maxY + step * kEpsilon; k += 1) {
        const double value = k * step;
        // Rounding down can start one step below the range: with minY -3 and step 5 the first
        // value is -5, which is skipped, and the first line is at 0.
        if (value < minY - step * kEpsilon)
            continue;
        out.append(std::abs(value) < step * kEpsilon ? 0.0 : value);
    }
    return out;
}

QStringList BarChartData::bottomLabels() const
{
    QStringList out;
    // A step of 0 or less would break the modulo below, so it counts as 1. Skipped groups still
    // get an empty string, which keeps the list index equal to the group index.
    const int step = std::max(1, bottom.step);
    for (int i = 0; i < groups.size(); ++i)
        out << (i % step == 0 && bottom.text ? bottom.text(groups[i].x) : QString());
    return out;
}

QString BarChartData::tooltipText(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= groups.size() || !touch.tooltipItem)
        return QString();
    QStringList texts;
    const BarGroup &group = groups[groupIndex];
    for (int j = 0; j < group.rods.size(); ++j) {
        // A bar without an item adds no text, so it leaves no blank line in the tooltip.
        if (const auto item = touch.tooltipItem(group, groupIndex, group.rods[j], j))
            texts << item->text;
    }
    return texts.join(u'\n');
}

QList<std::optional<TooltipItem>> _defaultLineTooltipItem(const QList<LineTouchedSpot> &spots)
{
    QList<std::optional<TooltipItem>> out;
    for (const LineTouchedSpot &spot : spots)
        out.append(TooltipItem{QString::number(spot.point.y(), 'f', 2)});
    return out;
}

LineTouchData buildLineTouchData(LineTooltipItemsBuilder builder, double lineWidth)
{
    LineTouchData touch;
    touch.enabled = true;
    touch.handleBuiltInTouches = true;
    touch.tooltipItems = builder ? std::move(builder) : LineTooltipItemsBuilder(&_defaultLineTooltipItem);
    // Both indicator sizes grow with the line but have a lower limit: a width of 3 gives 6 and 12,
    // a width of 0.5 gives 2 and 4.
    touch.indicatorWidth = std::max(2.0, 2 * lineWidth);
    touch.indicatorDotRadius = std::max(4.0, 4 * lineWidth);
    return touch;
}

QList<LineSeriesData> buildLineBarDataList(const QList<QList<QPointF>> &series, const QList<QColor> &colors,
                                           double lineWidth)
{
    QList<LineSeriesData> out;
    for (int i = 0; i < series.size(); ++i) {
        LineSeriesData line;
        line.points = series[i];
        // Series beyond the end of the colour list are drawn in grey.
        line.color = i < colors.size() ? colors[i] : QColor(Qt::gray);
        line.width = lineWidth;
        line.areaColor = line.color;
        line.areaColor.setAlphaF(0.2f);
        line.curved = true;
        for (const QPointF &p : line.points)
            line.dots.append(p.y() != 0);
        line.dotRadius = lineWidth + 1;
        out.append(line);
    }
    return out;
}

QStringList LineChartData::bottomLabels() const
{
    QStringList out;
    // The first series supplies the positions, so there must be one before first() is called.
    if (series.isEmpty())
        return out;
    const int step = std::max(1, bottom.step);
    const QList<QPointF> &points = series.first().points;
    for (int i = 0; i < points.size(); ++i)
        out << (i % step == 0 && bottom.text ? bottom.text(points[i].x()) : QString());
    return out;
}

QList<LineTouchedSpot> LineChartData::spotsAt(int index) const
{
    QList<LineTouchedSpot> spots;
    for (int s = 0; s < series.size(); ++s) {
        // Series may differ in length, and one that is too short is left out. Each spot therefore
        // carries its series index, since its place in the list need not match.
        if (index >= 0 && index < series[s].points.size())
            spots.append({s, index, series[s].points[index]});
    }
    return spots;
}

QString LineChartData::tooltipText(int index) const
{
    const QList<LineTouchedSpot> spots = spotsAt(index);
    if (spots.isEmpty() || !touch.tooltipItems)
        return QString();
    QStringList texts;
    for (const auto &item : touch.tooltipItems(spots)) {
        if (item)
            texts << item->text;
    }
    return texts.join(u'\n');
}

QList<QPointF> monotoneCurve(const QList<QPointF> &points, int samplesPerPiece)
{
    const qsizetype n = points.size();
    // Two points or fewer leave nothing to smooth and are returned as they are.
    if (n < 3)
        return points;
    samplesPerPiece = std::max(1, samplesPerPiece);
    // Fritsch-Carlson tangents: zero at every turning point and limited so that no piece leaves
    // the range between its ends.
    QList<double> d(n - 1);
    QList<double> h(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        h[i] = points[i + 1].x() - points[i].x();
        // Two points at the same x get slope 0 instead of a division by zero.
        d[i] = h[i] != 0 ? (points[i + 1].y() - points[i].y()) / h[i] : 0;
    }
    QList<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // A flat piece needs flat tangents at both ends to stay flat, and skipping it avoids
        // dividing by a zero slope below.
        if (d[i] == 0) {
            m[i] = 0;
            m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / d[i];
        const double b = m[i + 1] / d[i];
        const double s = a * a + b * b;
        // Scales both tangents back when their ratios to the slope lie outside a circle of radius
        // 3. With slopes 5, 1 and 5 the inner tangents are 3, so the middle piece has s = 18 and
        // both shrink to about 2.12. The next piece then starts from the reduced tangent.
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[i] = t * a * d[i];
            m[i + 1] = t * b * d[i];
        }
    }
    QList<QPointF> out;
    // The first point is added once and each piece adds its samples: 3 points at 8 samples make
    // 17.
    out.reserve((n - 1) * samplesPerPiece + 1);
    out.append(points[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF &p0 = points[i];
        const QPointF &p1 = points[i + 1];
        for (int k = 1; k <= samplesPerPiece; ++k) {
            // The end point is copied, not computed, so the curve passes exactly through the given
            // points.
            if (k == samplesPerPiece) {
                out.append(p1);
                break;
            }
            const double t = double(k) / samplesPerPiece;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double h00 = 2 * t3 - 3 * t2 + 1;
            const double h10 = t3 - 2 * t2 + t;
            const double h01 = -2 * t3 + 3 * t2;
            const double h11 = t3 - t2;
            const double y = h00 * p0.y() + h10 * h[i] * m[i] + h01 * p1.y() + h11 * h[i] * m[i + 1];
            const double lo = std::min(p0.y(), p1.y());
            const double hi = std::max(p0.y(), p1.y());
            // The clamp stops rounding from pushing a sample past the y of either end.
            out.append(QPointF(p0.x() + t * h[i], std::clamp(y, lo, hi)));
        }
    }
    return out;
}

QString LargeValueFormatter::getValue(double value) const
{
    // Uses the default format, unlike LeftChartTitle::text(), which sets keepInt and forceInt.
    return formatChartValue(value);
}
