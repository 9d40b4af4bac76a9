#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/category.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/stat_set.h"
#include "core/bean/statistics/base_stat.h"
#include "core/stat/category_stat_presenter.h"
#include "ui/chart/chart_data.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

// The plain figures and chart data of the category statistics page, without widgets.

// The card's figures for a category of the type over the period.
struct CategoryStatFigures
{
    double total = 0;
    int count = 0;
    double perCount = 0;
    // Year filter: the months counted (the current month's number this year, else 12); month
    // filter: the days counted (today's day this month, else the month's days); 0 otherwise.
    int periods = 0;
    double perPeriod = 0;
    // "平均每月", "平均每天", or empty when the period has no average (a range or all time).
    QString periodLabel;
};

// Spending side (type 0): spend + reimbursement remainders + fees of the sums; any other type:
// income + reimbursement surpluses + refund surpluses. count: the bills counted on that side.
CategoryStatFigures categoryStatFigures(const StatSet &total, int spendCount, int incomeCount, int categoryType,
                                        const DateFilter &filter);

// CategoryRows and categoryRowsOf: see core/stat/category_stat_presenter.h (the rows are made
// on the reading thread with the page's bills).

// The value a group's sums give a bar: the spending side for a spending category (type 0),
// else the income side.
double categoryGroupValue(const StatSet &sums, int categoryType);

// The value of each local calendar day (day grouping) or month (month grouping) of the
// grouping, keyed by the day of the month or by the month number.
QHash<int, double> categoryDayValues(const AbsRangeBillList &days, int categoryType);
QHash<int, double> categoryMonthValues(const AbsRangeBillList &months, int categoryType);

// Colours of the bar charts: the bar, and the hint colour of grid, frame and labels.
struct CategoryBarColors
{
    QColor bar;
    QColor hint;
};

// The day chart of a month: one bar per calendar date 1..N of the month, the value axis up to
// max + max/4, grid and left labels every max/4 (100 when that is not above 0), bottom labels
// for days 1, N/2 and N, tooltips "yyyy-MM-dd\n支出 amount" (收入 for income).
BarChartData categoryDayBarData(int year, int month, int categoryType, const QHash<int, double> &valueByDay,
                                const CategoryBarColors &colors);
// The month chart of a year: twelve bars, each always showing its compact value above it (no
// text for 0), bottom labels "1月" … "12月", no left labels.
BarChartData categoryMonthBarData(int categoryType, const QHash<int, double> &valueByMonth,
                                  const CategoryBarColors &colors);

// The rows of the sub-category sheet: the parent's own row when its own amount is above 0,
// then the child rows, all ordered largest first by their own amount.
struct SubCateRow
{
    CategoryStat row;
    double value = 0; // the row's own amount
};
QList<SubCateRow> subCategoryRows(const CategoryStat &parent);

// The page title's second line: "2024年度", "2024.05", "2024-01-01~2024-03-31" or "全部日期".
QString categoryStatPeriodText(const DateFilter &filter);
