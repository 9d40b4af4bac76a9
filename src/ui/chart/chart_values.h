#pragma once

#include "core/bean/statistics/base_stat.h"

#include <QColor>
#include <QList>

#include <optional>

// Chart types of the statistics charts.
namespace ChartType {
constexpr int Spend = 0;
constexpr int Income = 1;
constexpr int Both = -1;    // spending and income, two series, spending first
constexpr int Balance = -2; // income side minus spending side; monthly charts only
} // namespace ChartType

// What the chart of a type shows of a row: spending is spend + fees, income is income +
// reimbursement income, balance the difference; null fields count as 0.
double chartSpendValue(const BaseStat &row);
double chartIncomeValue(const BaseStat &row);
double chartBalanceValue(const BaseStat &row);

// The largest value of the type over all rows, never below 0 (type -1: spending and income).
double chartLargestValue(const QList<const BaseStat *> &rows, int type);
// The smallest balance for type -2, never above 0; 0 for the other types.
double chartSmallestValue(const QList<const BaseStat *> &rows, int type);

template<class Row>
QList<const BaseStat *> chartRows(const std::optional<QList<Row>> &rows)
{
    QList<const BaseStat *> out;
    if (rows) {
        for (const Row &r : *rows)
            out.append(&r);
    }
    return out;
}

// The series colours of a type, normal or highlighted: spending the colour of bill type 0,
// income of bill type 1, balance of bill type 5; type -1 spending then income.
QList<QColor> chartColors(int type, bool highlighted);

// The values a row gives the series of a type (type -1: spending then income).
QList<double> chartSeriesValues(const BaseStat &row, int type);
