#pragma once

#include "core/bean/category.h"
#include "core/bean/ibean.h"

#include <QList>

#include <optional>

// One row of a period's statistics: amounts in the base currency, each possibly absent (an
// absent amount counts as 0), and the number of bills.
class BaseStat
{
public:
    virtual ~BaseStat() = default;

    std::optional<double> spend;         // counted spend plus reimbursement remainders
    std::optional<double> income;        // counted income
    std::optional<double> baoxiaoincome; // reimbursement surpluses counted as income
    std::optional<double> transfee;      // fees of transfers and repayments
    int count = 0;

    void addSpend(double amount) { spend = spend.value_or(0.0) + amount; }
    void addIncome(double amount) { income = income.value_or(0.0) + amount; }
    void addCount() { ++count; }

    // billType 0: spend + fees; 1: income + reimbursement income; any other: spend + fees when
    // above 0, else income + reimbursement income.
    double getValue(int billType = -2) const;
    // income + reimbursement income - (spend + fees)
    double getJieYu() const;
    double spendValue() const { return spend.value_or(0.0) + transfee.value_or(0.0); }
    double incomeValue() const { return income.value_or(0.0) + baoxiaoincome.value_or(0.0); }

protected:
    BaseStat() = default;
    BaseStat(const BaseStat &) = default;
    BaseStat &operator=(const BaseStat &) = default;
    // Reads the shared amounts; the server's "refundincome" and "coupon" are checked, not kept.
    void readAmounts(JsonReader &r);
};

// The row of one day.
class DayStat : public BaseStat
{
public:
    std::optional<QString> date;    // MM-dd when made on the device
    std::optional<qint64> datetime; // the time of the day's first bill when made on the device

    static std::optional<DayStat> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // An empty object.
    JsonMap toJson() const { return {}; }
};

// The row of one month of a year, or the year's average row.
class MonthStat : public BaseStat
{
public:
    std::optional<QString> title; // "3月", or "平均" for the average row
    std::optional<int> monthint;
    bool isaverage = false;

    static std::optional<MonthStat> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // An empty object.
    JsonMap toJson() const { return {}; }
    // For logs.
    QString toString() const;
};

// The row of one member of a shared book.
class MemberStat : public BaseStat
{
public:
    std::optional<QString> userid;
    std::optional<QString> name;

    static std::optional<MemberStat> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};

// The row of one category, with its children's rows.
class CategoryStat : public BaseStat
{
public:
    std::optional<Category> category;
    std::optional<QList<CategoryStat>> sublist;
    std::optional<double> selfvalue; // booked on the parent itself, not on a child

    // The rows of the children in "sublist" are read without a "sublist" of their own:
    // categories have two levels.
    static std::optional<CategoryStat> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // An empty object.
    JsonMap toJson() const { return {}; }

    // A spending category's spend + fees, else income + reimbursement income.
    double getValue() const;
    bool isSpend() const { return category && category->type == 0; }
    void addSelfValue(double amount) { selfvalue = selfvalue.value_or(0.0) + amount; }
    bool hasSubList() const { return sublist && !sublist->isEmpty(); }

private:
    static std::optional<CategoryStat> read(const QJsonObject &map, ReadError *error, bool withChildren);
};
