#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Plain descriptions of charts: every figure, colour and text a chart shows is decided here,
// without widgets, so that builders can be checked headless. PNBarChart paints a BarChartData,
// PNLineChart shows a LineChartData through Qt Charts.

// A grid or frame line.
struct ChartLine
{
    QColor color;
    double width = 0.4;
};

// One text of a tooltip with its style.
struct TooltipItem
{
    QString text;
    QColor color = Qt::white;
    double fontSize = 12;
};

// The box that tooltips of bar and line charts share.
struct TooltipStyle
{
    QColor background = QColor::fromRgba(0xFF21263F);
    double margin = 24; // above the touched bar or point
    bool fitInsideHorizontally = true;
    bool fitInsideVertically = true;
    QMargins padding{8, 4, 8, 4};
};

// Label settings of the left axis (buildLeftChartTitle).
struct LeftChartTitle
{
    bool show = true;
    QColor color;
    std::optional<double> interval; // the chart's grid interval; none switches the texts off
    double fontSize = 10;
    double margin = 6; // between the texts and the axis
    // A fixed step: one label at every multiple of it within the value range, written by
    // formatter (the compact chart value when none). Unset: the automatic step below.
    std::optional<double> labelStep;
    std::function<QString(double)> formatter;

    struct Label
    {
        double value = 0;
        QString text;
    };

    // The chart's automatic label step: a round step (1, 2 or 5 times a power of ten) that gives
    // about one candidate per 10 logical pixels of an axis of that length.
    static double autoStep(double min, double max, double axisPixels);
    // The labels of one drawing of the axis: of the candidates at the automatic step, the lowest
    // one and every fifth after it. The counting starts again with every call.
    QList<Label> labels(double min, double max, double axisPixels) const;
    // Empty without an interval and for 0; otherwise the compact chart value as a whole number.
    QString text(double value) const;
};

LeftChartTitle buildLeftChartTitle(const QColor &color, std::optional<double> interval);

// The value text of chart axes that follow the common chart convention: one decimal, divided by
// 1,000, 1,000,000 or 1,000,000,000 with the suffix "K", "M" or "B" from those sizes up, a
// trailing ".0" dropped, "-" before negatives.
QString chartStandardValueText(double value);

// One bar, from fromY to toY, with its rounded ends and the column behind it.
struct BarRod
{
    double fromY = 0;
    double toY = 0;
    QColor color;
    double width = 6;
    double topRadius = 0;    // the two top corners
    double bottomRadius = 0; // the two bottom corners
    // The column behind the bar; a touch on it counts as a touch on the bar. Drawn only in a
    // colour that is not fully transparent and when show is set.
    bool backgroundShow = false;
    double backgroundFromY = 0;
    double backgroundToY = 0;
    QColor backgroundColor = Qt::transparent;

    bool operator==(const BarRod &) const = default;
};

// The bars of one day or month, side by side.
struct BarGroup
{
    double x = 0;
    QList<BarRod> rods;
    double barsSpace = 0;
};

// What a bar chart reports of a touch (a press, or on desktops the pointer over it).
struct BarTouchResponse
{
    enum class Kind { Hover, Press, Release, Exit };
    Kind kind = Kind::Hover;
    int groupIndex = -1; // -1: no bar
    int rodIndex = -1;
};

struct BarTouchData
{
    bool enabled = true;
    bool handleBuiltInTouches = true; // the touched group's tooltip shows while the touch lasts
    bool allowTouchBarBackDraw = true;
    // Every group shows its tooltip at all times, each item in its own colour and size on the
    // tooltip's background; touches then change nothing of what is shown.
    bool showAllTooltips = false;
    TooltipStyle tooltip;
    // One item per bar of the touched group; an empty optional draws nothing for that bar.
    std::function<std::optional<TooltipItem>(const BarGroup &group, int groupIndex, const BarRod &rod, int rodIndex)>
        tooltipItem;
    std::function<void(const BarTouchResponse &)> touchCallback;
};

using BarTooltipItemBuilder = decltype(BarTouchData::tooltipItem);

// The touch settings of a bar chart: built-in touches, background bars count, every report to
// touchCallback.
BarTouchData buildBarTouchData(BarTooltipItemBuilder tooltipItem,
                               std::function<void(const BarTouchResponse &)> touchCallback = {});

struct ChartBorder
{
    bool left = true;
    bool top = false;
    bool right = false;
    bool bottom = true;
    ChartLine line;
};

// Labels under the chart: at every step-th position (group or point), from the first.
struct BottomTitles
{
    int step = 1;
    std::function<QString(double x)> text;
    QColor color;
    double fontSize = 12;
    bool bold = false;
};

// What both kinds of chart share: value range, grid, frame, axis labels, size.
struct ChartFrameData
{
    double minY = 0;
    double maxY = 0;
    std::optional<double> gridInterval; // horizontal grid spacing; none: the chart's own
    ChartLine grid;
    ChartBorder border;
    LeftChartTitle left;
    BottomTitles bottom;
    double aspectRatio = 0; // width / height of the whole chart; 0 or less: getChartRatio of the window
    double paddingLeft = 0;
    double paddingRight = 0;
    int animationMs = 150;

    // Positions at which grid lines are drawn (the chart's own step when no interval).
    QList<double> gridLines(double axisPixels) const;
};

struct BarChartData : ChartFrameData
{
    QList<BarGroup> groups;
    BarTouchData touch;

    // The bottom text of each group, empty where no label stands.
    QStringList bottomLabels() const;
    // The tooltip of a group: the texts of its bars' items, one under the other (empty when none).
    QString tooltipText(int groupIndex) const;
};

// One line of a line chart.
struct LineSeriesData
{
    QList<QPointF> points;
    QColor color;
    double width = 1;
    QColor areaColor; // the fill below the line
    bool curved = true; // smoothed without overshooting its points
    QList<bool> dots;   // per point
    double dotRadius = 2;
};

struct LineTouchedSpot
{
    int seriesIndex = 0;
    int spotIndex = 0;
    QPointF point;
};

using LineTooltipItemsBuilder = std::function<QList<std::optional<TooltipItem>>(const QList<LineTouchedSpot> &)>;

struct LineTouchData
{
    bool enabled = true;
    bool handleBuiltInTouches = true;
    TooltipStyle tooltip;
    LineTooltipItemsBuilder tooltipItems;
    double indicatorWidth = 2;     // the line from the axis to a touched point
    double indicatorDotRadius = 4; // the dot on it
};

// For each touched point its y with two decimals.
QList<std::optional<TooltipItem>> _defaultLineTooltipItem(const QList<LineTouchedSpot> &spots);

// The touch settings of a line chart; a null builder means _defaultLineTooltipItem.
LineTouchData buildLineTouchData(LineTooltipItemsBuilder builder, double lineWidth);

// Series i in colour i: a smoothed line of that width, the area below at 20 % opacity, and a
// dot of radius width + 1 on every point whose y is not 0.
QList<LineSeriesData> buildLineBarDataList(const QList<QList<QPointF>> &series, const QList<QColor> &colors,
                                           double lineWidth);

struct LineChartData : ChartFrameData
{
    QList<LineSeriesData> series;
    double minX = 0;
    double maxX = 0;
    LineTouchData touch;

    // The bottom text at each point of the first series, empty where no label stands.
    QStringList bottomLabels() const;
    // The points of every series at position index.
    QList<LineTouchedSpot> spotsAt(int index) const;
    // The tooltip at position index: the texts of the non-empty items joined by line breaks.
    QString tooltipText(int index) const;
};

// The curve through the points sampled into straight pieces: a monotone cubic (each piece stays
// between its two points' y), samples per piece including the end.
QList<QPointF> monotoneCurve(const QList<QPointF> &points, int samplesPerPiece = 8);

class IValueFormatter
{
public:
    virtual ~IValueFormatter() = default;
    virtual QString getValue(double value) const = 0;
};

// Compact chart values ("1.2k", "3.4w").
class LargeValueFormatter : public IValueFormatter
{
public:
    QString getValue(double value) const override;
};
