#pragma once

#include "core/bean/filter/base_filter.h"

// A range of amounts in the currency's main unit; -1.0 leaves that side open.
class MoneyFilter : public BaseFilter
{
public:
    MoneyFilter() = default;
    MoneyFilter(double min, double max) : min(min), max(max) {}

    double min = -1.0;
    double max = -1.0;

    // "moneyrange": both bounds as the shortest text that reads back as the same double,
    // whole numbers with ".0": -1.0,-1.0 · 50.0,120.5
    QString getKey() const override { return QStringLiteral("moneyrange"); }
    QString getValue() const override;

    void clear();

    friend bool operator==(const MoneyFilter &a, const MoneyFilter &b) { return a.min == b.min && a.max == b.max; }
};
