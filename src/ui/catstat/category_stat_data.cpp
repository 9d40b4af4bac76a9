/*
 * The sums of one category's bills are turned into figures, bar chart descriptions and row lists,
 * with no widget made and no state kept between calls. The category type picks the side
 * throughout: 0 reads the spending sums, any other value the income sums. For a chart, groupValues
 * first reduces a grouped bill list to a table of day or month numbers, and the bar data functions
 * then draw one bar per number, with 0 for the missing ones. The grouping passed in must therefore
 * fit the chart: day groups of a single month, or month groups of a single year.
 */
#include "ui/catstat/category_stat_data.h"

#include "core/bean/bill_stat_item.h"
#include "core/bean/billlist/abs_bill_group.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"

#include <algorithm>

namespace {
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The search starts at 0, so an empty table or one with only negative values gives 0, never a
// negative top for the axis.
double largestOf(const QHash<int, double> &values)
{
    double max = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        max = std::max(max, it.value());
    return max;
}

// The local date of a group's first bill.
QDate groupDate(const AbsBillGroup *group)
{
    // The group's time in seconds is turned into a date by Clock. A group of neither type gives an
    // invalid date, which groupValues skips.
    if (const auto *day = dynamic_cast<const BillGroupDay *>(group))
        return Clock::fromSeconds(day->time()).date();
    if (const auto *month = dynamic_cast<const BillGroupMonth *>(group))
        return Clock::fromSeconds(month->time()).date();
    return {};
}

QHash<int, double> groupValues(const AbsRangeBillList &list, int categoryType, bool byDay)
{
    QHash<int, double> out;
    for (qsizetype row = 0; row < list.size(); ++row) {
        const AbsBillGroup *group = list.groupAt(row);
        if (!group)
            continue;
        const QDate date = groupDate(group);
        if (!date.isValid())
            continue;
        // Values are added under the bare day or month number, so 5 May and 5 June would both land
        // in key 5. That is why the list may cover only one month for days, or one year for
        // months.
        out[byDay ? date.day() : date.month()] += categoryGroupValue(group->stat, categoryType);
    }
    return out;
}
} // namespace

CategoryStatFigures categoryStatFigures(const StatSet &total, int spendCount, int incomeCount, int categoryType,
                                        const DateFilter &filter)
{
    CategoryStatFigures f;
    // These terms must stay the same as in categoryGroupValue; otherwise the bars would no longer
    // agree with the total on the card.
    if (categoryType == 0) {
        f.total = total.spend + total.baoxiaoSpend + total.transFee;
        f.count = spendCount;
    } else {
        f.total = total.income + total.baoxiaoIncome + total.refundIncome;
        f.count = incomeCount;
    }
    // A total of 300 over 4 bills gives 75; with no bills the average is 0 instead of a division
    // by zero.
    f.perCount = f.count > 0 ? f.total / f.count : 0.0;
    // Only year and month filters have a period average. For other shapes periods stays 0 and the
    // label empty, and the page shows no fourth figure when the label is empty.
    switch (filter.shape()) {
    case DateFilter::Shape::Year:
        f.periods = filter.getMonthCountOfYearFilter();
        f.periodLabel = S::average_per_month();
        break;
    case DateFilter::Shape::Month:
        f.periods = filter.getDayCountOfMonthFilter();
        f.periodLabel = S::average_per_day();
        break;
    default:
        break;
    }
    // A total of 310 over the 31 days of a past May gives 10 per day.
    f.perPeriod = f.periods > 0 ? f.total / f.periods : 0.0;
    return f;
}

double categoryGroupValue(const StatSet &sums, int categoryType)
{
    return categoryType == 0 ? sums.spend + sums.baoxiaoSpend + sums.transFee
                             : sums.income + sums.baoxiaoIncome + sums.refundIncome;
}

QHash<int, double> categoryDayValues(const AbsRangeBillList &days, int categoryType)
{
    return groupValues(days, categoryType, true);
}

QHash<int, double> categoryMonthValues(const AbsRangeBillList &months, int categoryType)
{
    return groupValues(months, categoryType, false);
}

BarChartData categoryDayBarData(int year, int month, int categoryType, const QHash<int, double> &valueByDay,
                                const CategoryBarColors &colors)
{
    BarChartData data;
    const double max = largestOf(valueByDay);
    const QDate first(year, month, 1);
    // An invalid year or month gives 0 days and the loop below never starts, so the chart has no
    // bars.
    const int days = first.isValid() ? first.daysInMonth() : 0;
    // One group per calendar date: the day number is the date's own, never a count of seconds.
    for (QDate date = first; date.isValid() && date.month() == month && date.year() == year; date = date.addDays(1)) {
        BarRod rod;
        rod.fromY = 0;
        // Days without bills still get a bar of height 0. This keeps the groups unbroken from day
        // 1, which the tooltip relies on when it turns a group index into a date.
        rod.toY = valueByDay.value(date.day(), 0.0);
        rod.color = colors.bar;
        rod.topRadius = 2;
        rod.bottomRadius = 0;
        rod.backgroundShow = true;
        rod.backgroundFromY = 0;
        rod.backgroundToY = max;
        rod.backgroundColor = Qt::transparent;
        BarGroup group;
        group.x = date.day();
        group.rods = {rod};
        data.groups.append(group);
    }
    // With a largest value of 200 the lines stand at every 50 and the axis ends at 250. Without
    // values the step becomes 100, so the interval is never 0.
    const double step = max / 4 > 0 ? max / 4 : 100;
    data.minY = 0;
    data.maxY = max + max / 4;
    data.gridInterval = step;
    data.grid = ChartLine{withOpacity(colors.hint, 0.4), 0.4};
    data.border.left = true;
    data.border.bottom = true;
    data.border.top = false;
    data.border.right = false;
    data.border.line = ChartLine{withOpacity(colors.hint, 0.4), 0.5};
    // This assignment replaces the whole title description, so the settings below must come after
    // it.
    data.left = buildLeftChartTitle(colors.hint, step);
    data.left.fontSize = 10;
    data.left.margin = 4;
    data.left.labelStep = step;
    data.left.formatter = &chartStandardValueText;
    data.bottom.step = 1;
    data.bottom.color = colors.hint;
    data.bottom.fontSize = 10;
    // The day count is captured by value because the function runs after this one has returned.
    // With 31 days the integer division gives 15, so the labels are 01, 15 and 31; with 28 days
    // they are 01, 14 and 28.
    data.bottom.text = [days](double x) -> QString {
        const int day = int(x);
        return day == 1 || day == days / 2 || day == days ? twoDigits(day) : QString();
    };
    data.aspectRatio = 1.7;
    data.animationMs = 150;
    const QString side = categoryType == 0 ? QStringLiteral("支出") : QStringLiteral("收入");
    const QString prefix = QString::number(year) + u'-' + twoDigits(month) + u'-';
    // Group indexes start at 0, so index 4 in May 2024 reads 2024-05-05.
    data.touch = buildBarTouchData([prefix, side](const BarGroup &, int groupIndex, const BarRod &rod, int) {
        return std::optional<TooltipItem>(
            TooltipItem{prefix + twoDigits(groupIndex + 1) + u'\n' + side + u' ' + formatMoney(rod.toY), Qt::white, 12});
    });
    return data;
}

BarChartData categoryMonthBarData(int categoryType, const QHash<int, double> &valueByMonth,
                                  const CategoryBarColors &colors)
{
    Q_UNUSED(categoryType);
    BarChartData data;
    const double max = largestOf(valueByMonth);
    // All twelve months get a bar, including those without bills, so the x positions stay 1 to 12.
    for (int m = 1; m <= 12; ++m) {
        BarRod rod;
        rod.fromY = 0;
        rod.toY = valueByMonth.value(m, 0.0);
        rod.color = colors.bar;
        rod.width = 16;
        rod.topRadius = 2;
        rod.backgroundShow = false;
        BarGroup group;
        group.x = m;
        group.rods = {rod};
        data.groups.append(group);
    }
    data.minY = 0;
    // The axis ends a quarter above the tallest bar, at 1000 for a largest value of 800, which
    // leaves space for the value text over it.
    data.maxY = max + max / 4;
    data.grid.width = 0;
    data.border.left = false;
    data.border.bottom = true;
    data.border.top = false;
    data.border.right = false;
    data.border.line = ChartLine{withOpacity(colors.hint, 0.5), 0.5};
    data.left.show = false;
    data.bottom.step = 1;
    data.bottom.color = colors.hint;
    data.bottom.fontSize = 12;
    data.bottom.text = [](double x) -> QString { return QString::number(int(x)) + S::common_month(); };
    data.animationMs = 150;
    const QColor bar = colors.bar;
    data.touch = buildBarTouchData([bar](const BarGroup &, int, const BarRod &rod, int) {
        // Zero or negative bars get an empty text instead of a 0.
        const QString text = rod.toY > 0 ? LargeValueFormatter().getValue(rod.toY) : QString();
        return std::optional<TooltipItem>(TooltipItem{text, bar, 10});
    });
    // Shown permanently, without background or padding, the tooltips act as plain value labels in
    // the bar's colour.
    data.touch.showAllTooltips = true;
    data.touch.tooltip.background = Qt::transparent;
    data.touch.tooltip.padding = QMargins(0, 0, 0, 0);
    data.touch.tooltip.margin = 2;
    return data;
}

QList<SubCateRow> subCategoryRows(const CategoryStat &parent)
{
    QList<SubCateRow> out;
    const double own = parent.selfvalue.value_or(0.0);
    // The parent is listed with its own amount, not with the sum of its children; a missing own
    // amount counts as 0 and gives no row.
    if (own > 0)
        out.append({parent, own});
    if (parent.sublist) {
        for (const CategoryStat &child : *parent.sublist)
            out.append({child, child.getValue()});
    }
    // The stable sort keeps equal amounts in the order they were added: a parent's own 30 with
    // children of 50 and 30 gives 50, the parent's 30, then the child's 30.
    std::stable_sort(out.begin(), out.end(), [](const SubCateRow &a, const SubCateRow &b) { return a.value > b.value; });
    return out;
}

QString categoryStatPeriodText(const DateFilter &filter)
{
    switch (filter.shape()) {
    case DateFilter::Shape::Year:
        return QString::number(filter.year()) + QStringLiteral("年度");
    case DateFilter::Shape::Month:
        return QString::number(filter.year()) + u'.' + twoDigits(filter.month());
    case DateFilter::Shape::Range:
        return format2Date(filter.start()) + u'~' + format2Date(filter.end());
    default:
        return S::all_date();
    }
}
