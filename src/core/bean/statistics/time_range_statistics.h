#pragma once

#include "core/bean/bill.h"
#include "core/bean/statistics/base_stat.h"

#include <QList>

#include <optional>

// The statistics of one period: totals, averages, counts, and rows by spending category,
// income category, month, day and member, as the server sends them or as the device computes
// them from its bills. Absent values count as 0.
class TimeRangeStatistics
{
public:
    std::optional<double> totalincome;
    std::optional<double> totalspend; // counted spend plus reimbursement remainders
    std::optional<double> dayaveragespend;
    std::optional<double> dayaverageincome;
    std::optional<int> incomecount;
    std::optional<int> spendcount;
    std::optional<double> monthaveragespend;
    std::optional<QList<CategoryStat>> catebills;   // spending categories
    std::optional<QList<CategoryStat>> incatebills; // income categories
    std::optional<QList<MonthStat>> monthbills;
    std::optional<QList<DayStat>> daybills;
    std::optional<QList<MemberStat>> memberdata; // read only
    std::optional<QList<Bill>> billList;         // read only: the period's bills, when sent
    std::optional<double> totaltransfer;
    std::optional<double> totaltransfee;
    std::optional<double> totalcoupon;
    std::optional<double> totalbaoxiao;
    std::optional<double> totalbaoxiaoincome; // read only
    std::optional<double> totalcredithuankuan;
    std::optional<double> totalrefund;
    std::optional<double> refundincome;
    std::optional<double> totalflag; // sum of the excluded income minus the excluded spend

    // Spending category rows without spend or fees are left out; a null row of the other lists
    // reads as a row without amounts.
    static std::optional<TimeRangeStatistics> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // The totals, averages, counts and the category, month and day lists (rows as empty
    // objects); members, bills and the reimbursement surplus are not written.
    JsonMap toJson() const;

    // Largest first: spending categories and members by spend + fees, income categories by
    // income + reimbursement income. Rows of equal value keep their order.
    void prepare();
    // Neither spending nor income category rows.
    bool isEmpty() const;
    // The period's balance.
    double totalShengyu() const;
    void setTotalbaoxiao(double total, double reimbursed, double surplus);

    const MonthStat &getMonthStat(qsizetype i) const { return monthbills->at(i); }
    const DayStat &getDayStat(qsizetype i) const { return daybills->at(i); }
    // Row i of the income categories (type 1) or of the spending categories.
    const CategoryStat &getCateStat(int type, qsizetype i) const;

    // Positions in the statistics page's list (type 1 the income categories, any other the
    // spending categories); -1 for a block that is not shown.
    int getMemberStatPos() const;
    bool hasDailylStats() const;
    bool hasMonthlStats() const;
    int getDailyChartPos() const;
    int getMonthChartPos() const;
    int getCateStatCount(int type) const;
    int getCateHeaderPos(int type) const;
    int getCateStartPos(int type) const;
    int getCateEndPos(int type) const;
    int getDailyHeaderPos(int type) const;
    int getDailyStartPos(int type) const;
    int getDailyEndPos(int type) const;
    int getMonthHeaderPos(int type) const;
    int getMonthStartPos(int type) const;
    int getMonthEndPos(int type) const;
    int getListCount(int type) const;
    int getLastMarginPos(int type) const;

private:
    int dayCount() const { return daybills ? int(daybills->size()) : 0; }
    int monthCount() const { return monthbills ? int(monthbills->size()) : 0; }
    bool showsMembers() const { return getMemberStatPos() != -1; }
    int chartPos(bool hasRows) const;
    // The header of the day or month block that follows the category block.
    int blockHeaderPos(int type, bool hasRows) const;
};
