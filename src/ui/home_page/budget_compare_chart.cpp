/*
 * Draws what was spent beside the limit for each budget, as one pair of bars per budget. The
 * dashboard item rebuilds itself when the home data or the theme changes; the builder turns the
 * budgets into BudgetCompareValues, and the bar widget turns those into chart data through
 * describe(). Bars and category names are tied together by the same x, counted from 1. A touch
 * changes only m_touchedIndex and then sends the whole description to the chart again.
 */
#include "ui/home_page/budget_compare_chart.h"

#include "core/money/money_formatter.h"
#include "ui/base/decorations.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/home_page/home_page_data.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr double kRatio = 1.5;
constexpr int kMaxHeight = 200;

QColor bodyTextColor()
{
    return ThemeManager::current().textTheme.bodyMedium.color;
}

// A widget of height 0 stands for "no chart", so buildChart() has a widget to return in either
// case and its caller can lay it out without a null check.
QWidget *emptyItem()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyCompareChart"));
    w->setFixedHeight(0);
    return w;
}
} // namespace

// ---- values

BudgetCompareValues BudgetCategoryCompareChartBuilder::values(const QList<UserBudget> &budgets)
{
    BudgetCompareValues v;
    // Both bounds start at 0, so the range includes the zero line even when all amounts are
    // positive.
    double largest = 0;
    double smallest = 0;
    for (int i = 0; i < budgets.size(); ++i) {
        const UserBudget &budget = budgets[i];
        const int x = i + 1;
        const double used = budget.used;
        // A missing limit counts as 0. A budget without a category keeps its x but gets no name,
        // so the labels of the others do not shift.
        const double limit = budget.money.value_or(0);
        v.groups.append(QList<QPointF>{QPointF(x, used), QPointF(x, limit)});
        if (budget.category)
            v.categories.insert(x, *budget.category);
        largest = std::max({largest, used, limit});
        smallest = std::min({smallest, used, limit});
    }
    // Five steps span the range: amounts between 0 and 500 give 100, and so do amounts between
    // -100 and 400. When all amounts are 0 the interval is 0, which describe() treats as no
    // interval.
    v.interval = (largest - smallest) / 5;
    v.colors = {getBillColor(0), getBillColor(1)};
    v.touchedColors = {getBillColor(0, true), getBillColor(1, true)};
    return v;
}

QWidget *BudgetCategoryCompareChartBuilder::buildChart(const QWidget *context, const QList<UserBudget> &budgets)
{
    Q_UNUSED(context);
    if (budgets.isEmpty())
        return emptyItem();
    return new BudgetCategoryCompareChartBarWidget(values(budgets));
}

// ---- bar chart

BudgetCategoryCompareChartBarWidget::BudgetCategoryCompareChartBarWidget(BudgetCompareValues values, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_chart(new PNBarChart({}, this))
{
    setObjectName(QStringLiteral("budgetCompareBars"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

QList<BarGroup> BudgetCategoryCompareChartBarWidget::buildBarDataList(const QList<QList<QPointF>> &groups,
                                                                      const QList<QColor> &colors,
                                                                      const QList<QColor> &touchedColors,
                                                                      int touchedIndex)
{
    const QColor zero = withOpacity(ThemeManager::current().hintColor, 0.3);
    QList<BarGroup> out;
    for (int i = 0; i < groups.size(); ++i) {
        const QList<QPointF> &points = groups[i];
        BarGroup group;
        // A group without points still gets a place, numbered from 1 as in values().
        group.x = points.isEmpty() ? i + 1 : points.first().x();
        group.barsSpace = 2;
        for (int j = 0; j < points.size(); ++j) {
            BarRod rod;
            rod.fromY = 0;
            rod.toY = points[j].y();
            rod.width = 8;
            // The touched group is tested first, so its zero bars take the touched colour too and
            // not the faint one. value() gives an invalid colour instead of reading past the end
            // when there are fewer colours than bars.
            if (i == touchedIndex)
                rod.color = touchedColors.value(j);
            else if (rod.toY == 0)
                rod.color = zero;
            else
                rod.color = colors.value(j);
            group.rods.append(rod);
        }
        out.append(group);
    }
    return out;
}

double BudgetCategoryCompareChartBarWidget::_getToolTipValue(const BarRod &rod)
{
    return rod.toY;
}

TooltipItem BudgetCategoryCompareChartBarWidget::_buildTooltipItem(const BarGroup &group)
{
    // The first rod is the amount spent and the second the limit, in the order values() adds the
    // points. A missing rod counts as 0.
    const double used = group.rods.size() > 0 ? _getToolTipValue(group.rods[0]) : 0;
    const double limit = group.rods.size() > 1 ? _getToolTipValue(group.rods[1]) : 0;
    QStringList lines{QStringLiteral("支出 ") + formatMoney(used), QStringLiteral("预算 ") + formatMoney(limit)};
    // A limit of 500 with 320 spent gives 180 available; with 560 spent it gives 60 over. Equal
    // amounts count as 0 available.
    if (limit >= used)
        lines << QStringLiteral("可用 ") + formatMoney(limit - used);
    else
        lines << QStringLiteral("超额 ") + formatMoney(used - limit);
    return TooltipItem{lines.join(u'\n'), Qt::white, 12};
}

BarChartData BudgetCategoryCompareChartBarWidget::describe(const BudgetCompareValues &values, int touchedIndex,
                                                           std::function<void(const BarTouchResponse &)> touchCallback)
{
    const QColor body = bodyTextColor();
    BarChartData data;
    data.groups = buildBarDataList(values.groups, values.colors, values.touchedColors, touchedIndex);
    double minY = 0;
    double maxY = 0;
    for (const BarGroup &group : data.groups) {
        for (const BarRod &rod : group.rods) {
            minY = std::min(minY, rod.toY);
            maxY = std::max(maxY, rod.toY);
        }
    }
    data.minY = minY;
    data.maxY = maxY;
    if (values.interval > 0)
        data.gridInterval = values.interval;
    data.grid = {withOpacity(body, 0.4), 0.4};
    data.border.left = true;
    data.border.bottom = true;
    data.border.top = false;
    data.border.right = false;
    data.border.line = {withOpacity(body, 0.4), 0.4};
    data.left = buildLeftChartTitle(body, values.interval > 0 ? std::optional<double>(values.interval) : std::nullopt);
    // The label function takes its own copy of the map, because values is a reference that may be
    // gone when the chart asks for a label.
    const QMap<int, Category> categories = values.categories;
    data.bottom.step = 1;
    data.bottom.text = [categories](double x) {
        const auto it = categories.constFind(int(x));
        return it == categories.cend() ? QString() : it->name.value_or(QString());
    };
    data.bottom.color = body;
    data.bottom.fontSize = 10;
    data.aspectRatio = kRatio;
    data.animationMs = 150;
    data.touch = buildBarTouchData(
        [](const BarGroup &group, int, const BarRod &, int rodIndex) -> std::optional<TooltipItem> {
            // One box per group: the first bar carries the whole text.
            if (rodIndex != 0)
                return std::nullopt;
            return _buildTooltipItem(group);
        },
        std::move(touchCallback));
    return data;
}

int BudgetCategoryCompareChartBarWidget::heightForWidth(int width) const
{
    // A width of 240 gives a height of 160; from 300 on the height stays at 200.
    return std::min(kMaxHeight, int(width / kRatio));
}

QSize BudgetCategoryCompareChartBarWidget::sizeHint() const
{
    return {int(kMaxHeight * kRatio), kMaxHeight};
}

void BudgetCategoryCompareChartBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At most 200 high and 1.5 times as wide as high, centred.
    const int h = std::min(height(), heightForWidth(width()));
    // In an area of 600 by 200 the chart is 300 wide with 150 free on each side. In 240 by 100 the
    // height is the limit, so the chart is 150 wide and starts at 45.
    const int w = std::min(width(), int(h * kRatio));
    m_chart->setGeometry(QRect((width() - w) / 2, (height() - h) / 2, w, h));
}

void BudgetCategoryCompareChartBarWidget::refresh()
{
    // The chart keeps the callback, so it holds a QPointer: a touch reported after this widget is
    // gone does nothing.
    QPointer<BudgetCategoryCompareChartBarWidget> self(this);
    m_chart->setData(describe(m_values, m_touchedIndex, [self](const BarTouchResponse &r) {
        if (self)
            self->onTouch(r);
    }));
}

void BudgetCategoryCompareChartBarWidget::onTouch(const BarTouchResponse &response)
{
    // Moving within one group reports the same index again; returning here avoids setting the
    // chart data anew each time.
    if (response.groupIndex == m_touchedIndex)
        return;
    m_touchedIndex = response.groupIndex;
    refresh();
}

// ---- dashboard item

BudgetCategoryCompareChart::BudgetCategoryCompareChart(QWidget *parent) : QWidget(parent), m_data(homeDataProvider())
{
    setObjectName(QStringLiteral("budgetCategoryCompareChart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    connect(m_data.get(), &ChangeNotifier::changed, this, &BudgetCategoryCompareChart::rebuild);
    // The bar colours follow the look.
    onThemeChanged(this, [this] { rebuild(); });
}

void BudgetCategoryCompareChart::rebuild()
{
    // Deleted before the budget check, so that a month without budgets leaves no old chart behind.
    // With no item yet the pointer is null, and deleting null does nothing.
    delete m_item.data();
    const MonthBillList &list = m_data->list();
    if (!list.hasBudget()) {
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) sets both the minimum and the maximum, so both are released here;
    // otherwise the chart would stay at height 0 once budgets appear.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    QWidget *chart = BudgetCategoryCompareChartBuilder::buildChart(this, list.budgets->budgets());
    m_item = chart;
    // For an empty budget list buildChart() returns the empty item, the cast gives null, and
    // paintEvent() then paints no card.
    m_bars = qobject_cast<BudgetCategoryCompareChartBarWidget *>(chart);
    layout()->addWidget(chart);
}

void BudgetCategoryCompareChart::paintEvent(QPaintEvent *)
{
    if (!m_bars)
        return;
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().cardColor);
}
