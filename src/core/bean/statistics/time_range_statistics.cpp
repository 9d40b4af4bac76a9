/*
 * Turns a period's statistics from JSON into totals and rows and back, sorts the rows by size, and
 * works out where each block stands in the page's list. Reading goes through one JsonReader, which
 * is told of failures and settles the result in finish(). The position methods keep no state: they
 * derive their answers from the list sizes, in the order summary, members, chart, category block,
 * day or month block, margin. getListCount() adds up the same blocks on its own, so a change of
 * layout has to be made both there and in the position methods.
 */
#include "core/bean/statistics/time_range_statistics.h"

#include <algorithm>

namespace {

// A list of rows; a null row reads as a row without amounts.
template <typename T> std::optional<QList<T>> readRows(JsonReader &r, const QString &key)
{
    // Without a list the result is nullopt, while an empty list gives an empty QList; writeRows()
    // keeps the two apart.
    const auto array = r.list(key);
    if (!array)
        return std::nullopt;
    QList<T> rows;
    rows.reserve(array->size());
    for (const QJsonValue &value : *array) {
        ReadError rowError;
        auto row = value.isNull() ? std::optional<T>(T()) : readRecord<T>(value, &rowError);
        if (rowError) {
            r.fail(key, rowError.message());
            return std::nullopt;
        }
        // A record can come back empty without an error. Such a row is skipped, whereas a row with
        // an error gives up the whole list above.
        if (row)
            rows.append(std::move(*row));
    }
    return rows;
}

// An absent list becomes an invalid QVariant, so toJson() still inserts its key; an empty list
// stays a list.
template <typename T> QVariant writeRows(const std::optional<QList<T>> &rows)
{
    if (!rows)
        return QVariant();
    QVariantList list;
    list.reserve(rows->size());
    for (const T &row : *rows)
        list.append(QVariant::fromValue(row.toJson()));
    return list;
}

// The comparison has to stay strict: with >= two equal rows would each come before the other,
// which std::stable_sort does not allow.
template <typename T, typename Value> void sortLargestFirst(std::optional<QList<T>> &rows, Value value)
{
    if (rows)
        std::stable_sort(rows->begin(), rows->end(), [&](const T &a, const T &b) { return value(a) > value(b); });
}

} // namespace

std::optional<TimeRangeStatistics> TimeRangeStatistics::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "TimeRangeStatistics");
    TimeRangeStatistics s;
    if (auto rows = readRows<CategoryStat>(r, QStringLiteral("catebills"))) {
        // Written as !(x > 0) so that NaN is removed too, which x <= 0 would let through. If no
        // row is left, the list is present but empty, and isEmpty() treats that like an absent
        // one.
        rows->removeIf([](const CategoryStat &row) { return !(row.spendValue() > 0); });
        s.catebills = std::move(rows);
    }
    // The period's bills: a bill that cannot be read is left out, not the statistics.
    if (const auto array = r.list(QStringLiteral("billlist"))) {
        // Set before the loop, so that a list whose bills were all left out differs from one that
        // was not sent.
        s.billList.emplace();
        s.billList->reserve(array->size());
        for (const QJsonValue &value : *array) {
            if (!value.isObject())
                continue;
            // billError is not handed to r; that is what keeps one bad bill from failing the whole
            // read.
            ReadError billError;
            if (auto bill = Bill::fromJson(value.toObject(), &billError))
                s.billList->append(std::move(*bill));
        }
    }
    s.totalincome = r.amount(QStringLiteral("totalincome"));
    s.totalspend = r.amount(QStringLiteral("totalspend"));
    s.dayaveragespend = r.amount(QStringLiteral("dayaveragespend"));
    s.dayaverageincome = r.amount(QStringLiteral("dayaverageincome"));
    s.incomecount = r.int32(QStringLiteral("incomecount"));
    s.spendcount = r.int32(QStringLiteral("spendcount"));
    s.monthaveragespend = r.amount(QStringLiteral("monthaveragespend"));
    s.incatebills = readRows<CategoryStat>(r, QStringLiteral("incatebills"));
    s.monthbills = readRows<MonthStat>(r, QStringLiteral("monthbills"));
    s.daybills = readRows<DayStat>(r, QStringLiteral("daybills"));
    s.memberdata = readRows<MemberStat>(r, QStringLiteral("memberdata"));
    s.totaltransfer = r.amount(QStringLiteral("totaltransfer"));
    s.totaltransfee = r.amount(QStringLiteral("totaltransfee"));
    s.totalcoupon = r.amount(QStringLiteral("totalcoupon"));
    s.totalbaoxiao = r.amount(QStringLiteral("totalbaoxiao"));
    s.totalbaoxiaoincome = r.amount(QStringLiteral("totalbaoxiaoincome"));
    s.totalcredithuankuan = r.amount(QStringLiteral("totalcredithuankuan"));
    s.totalrefund = r.amount(QStringLiteral("totalrefund"));
    s.refundincome = r.amount(QStringLiteral("refundincome"));
    s.totalflag = r.amount(QStringLiteral("totalflag"));
    r.amount(QStringLiteral("totalbaoxiaoed")); // checked, not kept
    return r.finish(std::move(s), error);
}

// totalbaoxiaoincome counts in totalShengyu() but is not written, so the balance of a copy read
// back from this map lacks it.
JsonMap TimeRangeStatistics::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("totalincome"), totalincome);
    m.insert(QStringLiteral("totalspend"), totalspend);
    m.insert(QStringLiteral("dayaveragespend"), dayaveragespend);
    m.insert(QStringLiteral("dayaverageincome"), dayaverageincome);
    m.insert(QStringLiteral("incomecount"), incomecount);
    m.insert(QStringLiteral("spendcount"), spendcount);
    m.insert(QStringLiteral("monthaveragespend"), monthaveragespend);
    m.insert(QStringLiteral("catebills"), writeRows(catebills));
    m.insert(QStringLiteral("incatebills"), writeRows(incatebills));
    m.insert(QStringLiteral("monthbills"), writeRows(monthbills));
    m.insert(QStringLiteral("daybills"), writeRows(daybills));
    m.insert(QStringLiteral("totaltransfer"), totaltransfer);
    m.insert(QStringLiteral("totaltransfee"), totaltransfee);
    m.insert(QStringLiteral("totalcoupon"), totalcoupon);
    m.insert(QStringLiteral("totalbaoxiao"), totalbaoxiao);
    m.insert(QStringLiteral("totalcredithuankuan"), totalcredithuankuan);
    m.insert(QStringLiteral("totalrefund"), totalrefund);
    m.insert(QStringLiteral("refundincome"), refundincome);
    m.insert(QStringLiteral("totalflag"), totalflag);
    return m;
}

// Reorders the lists that getCateStat() reads by index, so an index taken before this call may
// name another row after it. Month and day rows keep their order.
void TimeRangeStatistics::prepare()
{
    sortLargestFirst(catebills, [](const CategoryStat &row) { return row.spendValue(); });
    sortLargestFirst(incatebills, [](const CategoryStat &row) { return row.incomeValue(); });
    sortLargestFirst(memberdata, [](const MemberStat &row) { return row.spendValue(); });
}

// Looks at category rows alone: totals or day rows without any category row still count as empty.
bool TimeRangeStatistics::isEmpty() const
{
    return (!catebills || catebills->isEmpty()) && (!incatebills || incatebills->isEmpty());
}

// Income 100, reimbursement surplus 20 and refund income 5 against spend 80 and fees 2 give 125 -
// 82 = 43. Transfers and coupons do not enter.
double TimeRangeStatistics::totalShengyu() const
{
    return totalincome.value_or(0.0) + totalbaoxiaoincome.value_or(0.0) + refundincome.value_or(0.0) -
           (totalspend.value_or(0.0) + totaltransfee.value_or(0.0));
}

// Of the two values replaced here, only the surplus enters totalShengyu().
void TimeRangeStatistics::setTotalbaoxiao(double total, double, double surplus)
{
    totalbaoxiao = total;
    totalbaoxiaoincome = surplus;
}

// The list must be present and i within getCateStatCount(type). i counts category rows, not page
// positions: the row at position p is p - getCateStartPos(type).
const CategoryStat &TimeRangeStatistics::getCateStat(int type, qsizetype i) const
{
    return type == 1 ? incatebills->at(i) : catebills->at(i);
}

// The block needs at least two members; with one or none it is not shown and the blocks below move
// up by one.
int TimeRangeStatistics::getMemberStatPos() const
{
    return memberdata && memberdata->size() >= 2 ? 1 : -1;
}

bool TimeRangeStatistics::hasDailylStats() const
{
    return dayCount() > 0;
}

bool TimeRangeStatistics::hasMonthlStats() const
{
    return monthCount() > 0;
}

// The summary holds position 0 and the members, when shown, 1. The day and the month chart share
// this slot, so the layout fits statistics with rows in only one of those lists.
int TimeRangeStatistics::chartPos(bool hasRows) const
{
    if (!hasRows)
        return -1;
    return showsMembers() ? 2 : 1;
}

int TimeRangeStatistics::getDailyChartPos() const
{
    return chartPos(hasDailylStats());
}

int TimeRangeStatistics::getMonthChartPos() const
{
    return chartPos(hasMonthlStats());
}

int TimeRangeStatistics::getCateStatCount(int type) const
{
    const auto &rows = type == 1 ? incatebills : catebills;
    return rows ? int(rows->size()) : 0;
}

// With chart and members the header is at 3 (summary 0, members 1, chart 2); with neither it is at
// 1.
int TimeRangeStatistics::getCateHeaderPos(int type) const
{
    if (getCateStatCount(type) == 0)
        return -1;
    const int pos = hasDailylStats() || hasMonthlStats() ? 2 : 1;
    return showsMembers() ? pos + 1 : pos;
}

int TimeRangeStatistics::getCateStartPos(int type) const
{
    return getCateHeaderPos(type) + 1;
}

// The last row's own position, not one past it: header 3 and 4 rows give 4 to 7. The header is
// tested first because the start of a block without rows works out as 0, not -1.
int TimeRangeStatistics::getCateEndPos(int type) const
{
    if (getCateHeaderPos(type) == -1)
        return -1;
    return getCateStartPos(type) + getCateStatCount(type) - 1;
}

int TimeRangeStatistics::blockHeaderPos(int type, bool hasRows) const
{
    if (!hasRows)
        return -1;
    // Right after the category block, or after the chart when there is none.
    const int cateEnd = getCateEndPos(type);
    // chartPos(true) is enough here, since hasRows was tested above. A category block ending at 7
    // puts the header at 8; without categories and members the chart is at 1 and the header at 2.
    return cateEnd == -1 ? chartPos(true) + 1 : cateEnd + 1;
}

int TimeRangeStatistics::getDailyHeaderPos(int type) const
{
    return blockHeaderPos(type, hasDailylStats());
}

int TimeRangeStatistics::getDailyStartPos(int type) const
{
    return getDailyHeaderPos(type) + 1;
}

// The rows follow the header directly, so header 8 and 30 days end at 38.
int TimeRangeStatistics::getDailyEndPos(int type) const
{
    const int header = getDailyHeaderPos(type);
    return header == -1 ? -1 : header + dayCount();
}

int TimeRangeStatistics::getMonthHeaderPos(int type) const
{
    return blockHeaderPos(type, hasMonthlStats());
}

int TimeRangeStatistics::getMonthStartPos(int type) const
{
    return getMonthHeaderPos(type) + 1;
}

int TimeRangeStatistics::getMonthEndPos(int type) const
{
    const int header = getMonthHeaderPos(type);
    return header == -1 ? -1 : header + monthCount();
}

// The 3 beside the days stands for summary, chart and header; the months add only 2 because the
// first term already counts the summary. The closing 1 is the margin. Members, 4 categories and 30
// days give 33 + 5 + 0 + 1 + 1 = 40, so the margin is at 39, right after the last day at 38.
int TimeRangeStatistics::getListCount(int type) const
{
    const int categories = getCateStatCount(type);
    // The member block, when shown, stands between the summary and the chart.
    return (hasDailylStats() ? dayCount() + 3 : 1) + (categories == 0 ? 0 : categories + 1) +
           (hasMonthlStats() ? monthCount() + 2 : 0) + (showsMembers() ? 1 : 0) + 1;
}

int TimeRangeStatistics::getLastMarginPos(int type) const
{
    return getListCount(type) - 1;
}
