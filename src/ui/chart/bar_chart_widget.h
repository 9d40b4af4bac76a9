#pragma once

#include "ui/chart/chart_data.h"
#include "ui/chart/chart_frame.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The bar chart of the application: paints a BarChartData (grid, frame, axis labels, bars with
// rounded ends in their own colours) at the description's aspect ratio. A press, or on desktops
// the pointer over the chart, touches the whole column of a group: its tooltip shows and the
// report goes to the description's touch callback. New values slide in over the description's
// animation time.
class PNBarChart : public QWidget
{
    Q_OBJECT
public:
    explicit PNBarChart(BarChartData data = {}, QWidget *parent = nullptr);
    ~PNBarChart() override;

    void setData(const BarChartData &data);
    const BarChartData &data() const { return m_data; }

    // The group whose tooltip shows, -1 for none.
    int touchedGroup() const { return m_touchedGroup; }
    QString tooltipText() const;

    // Geometry in widget coordinates, for the current size.
    QRectF plotRect() const;
    // The column of group i that answers a touch.
    QRectF groupColumn(int i) const;
    // Where bar j of group i is drawn (its final values, not an animation step).
    QRectF rodRect(int i, int j) const;
    QRectF tooltipRect() const;
    // The text boxes of the bottom labels drawn (none where a label is left out so that the
    // others stand apart), by group.
    QList<QRectF> bottomLabelRects() const;
    // The group and bar at a point, {-1, -1} when none.
    std::pair<int, int> hitTest(const QPointF &pos) const;

    // How many times the chart worked out its layout (the plot beside the measured left labels,
    // the bottom labels that stand apart): once per data, size or font, not per paint or touch.
    int layoutCount() const { return m_layouts; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return chartHeightForWidth(m_data, this, width); }
    QSize sizeHint() const override { return {kChartHintWidth, heightForWidth(kChartHintWidth)}; }
    QSize minimumSizeHint() const override { return kChartMinimumSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    using Layout = ChartPlotLayout;
    // The layout at the chart's current size, worked out when the data, the size or the font
    // changed since the last one.
    const Layout &layout() const;
    double yToPixel(const QRectF &plot, double y) const;
    // The data's bottom labels, written once per data (a chart of years of days paints often
    // while it animates, and each label is a date worked out in the time zone).
    const QStringList &bottomTexts() const;
    QRectF rodRectIn(const QRectF &plot, int i, int j, const BarRod &rod) const;
    void report(BarTouchResponse::Kind kind, const QPointF &pos);

    BarChartData m_data;
    mutable std::optional<QStringList> m_bottomTexts;
    struct LaidOut
    {
        QSize size;
        Layout layout;
        std::optional<QList<QRectF>> bottomBoxes;
    };
    mutable std::optional<LaidOut> m_laidOut;
    mutable int m_layouts = 0;
    QList<BarGroup> m_previous; // the groups the animation starts from
    double m_progress = 1;
    QPointer<QVariantAnimation> m_animation;
    int m_touchedGroup = -1;
};
