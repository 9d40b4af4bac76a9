/*
 * Turns statistics rows into the numbers and colours a chart draws for a type. The extremes and
 * the series read a row through the same three accessors, so an axis and its data agree. An
 * unknown type gives empty lists and extremes of 0.
 */
#include "ui/chart/chart_values.h"

#include "ui/theme/bill_color.h"

#include <algorithm>

double chartSpendValue(const BaseStat &row)
{
    return row.spendValue();
}

double chartIncomeValue(const BaseStat &row)
{
    return row.incomeValue();
}

double chartBalanceValue(const BaseStat &row)
{
    return row.incomeValue() - row.spendValue();
}

double chartLargestValue(const QList<const BaseStat *> &rows, int type)
{
    // Starting at 0 keeps the axis touching zero: balances of -50 and -20 give 0 here and -50 from
    // chartSmallestValue. The row pointers are dereferenced unchecked, so none may be null.
    double largest = 0;
    for (const BaseStat *row : rows) {
        switch (type) {
        case ChartType::Spend:
            largest = std::max(largest, chartSpendValue(*row));
            break;
        case ChartType::Income:
            largest = std::max(largest, chartIncomeValue(*row));
            break;
        case ChartType::Both:
            largest = std::max({largest, chartSpendValue(*row), chartIncomeValue(*row)});
            break;
        case ChartType::Balance:
            largest = std::max(largest, chartBalanceValue(*row));
            break;
        default:
            break;
        }
    }
    return largest;
}

double chartSmallestValue(const QList<const BaseStat *> &rows, int type)
{
    double smallest = 0;
    if (type != ChartType::Balance)
        return smallest;
    for (const BaseStat *row : rows)
        smallest = std::min(smallest, chartBalanceValue(*row));
    return smallest;
}

// The order matches chartSeriesValues, so colour j belongs to value j; change both together.
QList<QColor> chartColors(int type, bool highlighted)
{
    switch (type) {
    case ChartType::Spend:
        return {getBillColor(0, highlighted)};
    case ChartType::Income:
        return {getBillColor(1, highlighted)};
    case ChartType::Both:
        return {getBillColor(0, highlighted), getBillColor(1, highlighted)};
    case ChartType::Balance:
        return {getBillColor(5, highlighted)};
    default:
        return {};
    }
}

// The length of the result is the number of series, which the line builder relies on when it sizes
// its list beforehand.
QList<double> chartSeriesValues(const BaseStat &row, int type)
{
    switch (type) {
    case ChartType::Spend:
        return {chartSpendValue(row)};
    case ChartType::Income:
        return {chartIncomeValue(row)};
    case ChartType::Both:
        return {chartSpendValue(row), chartIncomeValue(row)};
    case ChartType::Balance:
        return {chartBalanceValue(row)};
    default:
        return {};
    }
}
