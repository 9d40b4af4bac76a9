#pragma once

#include "core/bean/budget/user_budget.h"
#include "core/bean/category.h"
#include "ui/chart/chart_data.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class HomePageData;
class PNBarChart;

// What the compare chart draws: per budget the pair of points (x, used) and (x, limit), the
// colours of the two bars (spending and income colour) and their dark shades for the group
// under the pointer, the grid step, and the category of each group's x.
struct BudgetCompareValues
{
    QList<QList<QPointF>> groups;
    QList<QColor> colors;
    QList<QColor> touchedColors;
    double interval = 0;
    QMap<int, Category> categories;
};

// The bar chart of the compare chart: two bars per budget, the group under the pointer in the
// dark shades with its tooltip; the pointer beside the bars or away from the chart clears it.
class BudgetCategoryCompareChartBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetCategoryCompareChartBarWidget(BudgetCompareValues values, QWidget *parent = nullptr);

    const BudgetCompareValues &values() const { return m_values; }
    int touchedIndex() const { return m_touchedIndex; }
    PNBarChart *chart() const { return m_chart; }

    // The bar groups, the touched one (-1: none) in the dark shades.
    static QList<BarGroup> buildBarDataList(const QList<QList<QPointF>> &groups, const QList<QColor> &colors,
                                            const QList<QColor> &touchedColors, int touchedIndex);
    // The value a bar's tooltip shows: the bar's own.
    static double _getToolTipValue(const BarRod &rod);
    // "支出 u", "预算 l", then "可用 l-u" or "超额 u-l", one per line.
    static TooltipItem _buildTooltipItem(const BarGroup &group);
    // The chart of the values with the group touchedIndex highlighted.
    static BarChartData describe(const BudgetCompareValues &values, int touchedIndex,
                                 std::function<void(const BarTouchResponse &)> touchCallback = {});

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void onTouch(const BarTouchResponse &response);

    BudgetCompareValues m_values;
    int m_touchedIndex = -1;
    PNBarChart *m_chart;
};

class BudgetCategoryCompareChartBuilder
{
public:
    // The chart of the budgets in their order; an empty item for none.
    static QWidget *buildChart(const QWidget *context, const QList<UserBudget> &budgets);
    static BudgetCompareValues values(const QList<UserBudget> &budgets);
};

// The compare chart of the desktop home: spent against limit for every budget of the shown
// month, on the card colour. Nothing for a month without budgets.
class BudgetCategoryCompareChart : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetCategoryCompareChart(QWidget *parent = nullptr);

    // Null while nothing is shown.
    BudgetCategoryCompareChartBarWidget *barWidget() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::shared_ptr<HomePageData> m_data;
    QPointer<QWidget> m_item;
    QPointer<BudgetCategoryCompareChartBarWidget> m_bars;
};
