#pragma once

#include "ui/chart/chart_data.h"
#include "ui/chart/chart_frame.h"

#include <QChartView>

class QChart;

// A line chart of a LineChartData through Qt Charts: each series a smoothed QLineSeries with a
// QAreaSeries fill and its dots, the grid from the value axis; the axis texts, the frame, the
// touch marks and the tooltip are drawn over the chart. A press, or on desktops the pointer,
// touches the position nearest to it in every series.
class PNLineChart : public QChartView
{
    Q_OBJECT
public:
    explicit PNLineChart(LineChartData data = {}, QWidget *parent = nullptr);
    ~PNLineChart() override;

    void setData(const LineChartData &data);
    const LineChartData &data() const { return m_data; }

    // The touched position in the series, -1 for none.
    int touchedIndex() const { return m_touched; }
    QString tooltipText() const;
    // Where point index of series s lies, in widget coordinates.
    QPointF pointPosition(int s, int index) const;
    QRectF plotRect() const;
    // The nearest position to a point in widget coordinates, -1 outside the chart.
    int hitTest(const QPointF &pos) const;
    // The samples of the drawn curve of series s.
    QList<QPointF> drawnCurve(int s) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return chartHeightForWidth(m_data, this, width); }
    QSize sizeHint() const override { return {kChartHintWidth, heightForWidth(kChartHintWidth)}; }
    QSize minimumSizeHint() const override { return kChartMinimumSize; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuild();
    void placePlot();
    void touch(const QPointF &pos);

    LineChartData m_data;
    QChart *m_chart;
    int m_touched = -1;
    QList<LeftChartTitle::Label> m_labels;
};
