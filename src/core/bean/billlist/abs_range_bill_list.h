#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/abs_bill_group.h"
#include "core/bean/stat_set.h"

#include <QDate>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A list of bills as a scrolling list shows it: each group header followed by its bills, one
// StatSet per group and one for the whole list, and an index from a calendar day to the
// header of the group that starts on it. The kinds decide when a new group starts and which
// header it gets. Every change regroups the whole list in one pass over the sorted bills.
//
// The grouping keeps its own copy of the bills (pass a list you no longer need with std::move
// to spare the copy) and marks the last bill of each group (Bill::isGroupLast) on that copy.
class AbsRangeBillList
{
public:
    virtual ~AbsRangeBillList() = default;
    AbsRangeBillList(AbsRangeBillList &&) noexcept = default;
    AbsRangeBillList &operator=(AbsRangeBillList &&) noexcept = default;

    // Replaces the bills and regroups them, newest first unless told otherwise.
    void refresh(QList<Bill> bills, bool sortByTimeDesc = true);
    // Adds the bills and regroups, newest first.
    void append(const QList<Bill> &bills);
    // Removes the first bill with the bill's id and regroups; false when there is none.
    bool remove(const Bill &bill);
    // Puts the bill in the place of the bill with its id and regroups; false when there is none.
    bool update(const Bill &bill);

    // The row of the header of the group that starts on the local day of the time; none when
    // no group starts that day.
    std::optional<qsizetype> getGroupIndex(qint64 timeInSec) const;

    const std::optional<Asset> &asset() const { return m_asset; }
    // Sums over all bills.
    const StatSet &total() const { return m_total; }
    // The bills in their grouped order.
    const QList<Bill> &bills() const { return m_bills; }

    // The rows: headers and bills in display order.
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool isGroupAt(qsizetype row) const { return m_rows.at(row).group >= 0; }
    // The header at the row; null for a bill row.
    const AbsBillGroup *groupAt(qsizetype row) const;
    // The bill at the row; null for a header row.
    const Bill *billAt(qsizetype row) const;
    // The number of groups.
    qsizetype groupCount() const { return qsizetype(m_groups.size()); }

protected:
    explicit AbsRangeBillList(std::optional<Asset> asset = std::nullopt) : m_asset(std::move(asset)) {}

    // Whether the bill belongs to the group of the bill before it (none for the first bill).
    virtual bool isSameGroup(const Bill &bill, const Bill *previous) = 0;
    virtual std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) = 0;
    // Whether each group starts with its header row (and its last bill is marked); a kind
    // without headers shows its bills one after another.
    virtual bool hasHeaders() const { return true; }
    // Clears the sums, the rows and the day index; the bills stay.
    virtual void reset();

    // The local date of a time; the last answer's day is kept, as the walk asks for each
    // bill's day more than once and a day's bills come together.
    QDate localDateOf(qint64 timeInSec) const;

private:
    // One row: a header (group >= 0) or a bill (bill >= 0).
    struct Row
    {
        int group = -1;
        int bill = -1;
    };

    void setup(bool sortByTimeDesc = true);
    // year * 10000 + month * 100 + day of the local date: one key per calendar day.
    qint64 groupPosKey(qint64 timeInSec) const;
    qint64 assetId() const;
    qsizetype indexOf(const Bill &bill) const;

    std::optional<Asset> m_asset;
    StatSet m_total;
    QList<Bill> m_bills;
    QList<Row> m_rows;
    std::vector<std::unique_ptr<AbsBillGroup>> m_groups;
    QHash<qint64, qsizetype> m_groupPos;
    mutable QDate m_lastDate;
    // The seconds known to fall on m_lastDate: from m_dayStart up to m_dayEnd, not included.
    mutable qint64 m_dayStart = 0;
    mutable qint64 m_dayEnd = 0;
};

// Grouped by local calendar day: the month list of the home page, the weekly card, the
// category statistics of a month.
class RangeBillListDay : public AbsRangeBillList
{
public:
    explicit RangeBillListDay(std::optional<Asset> asset = std::nullopt) : AbsRangeBillList(std::move(asset)) {}
    const BillGroupDay *dayGroupAt(qsizetype row) const { return static_cast<const BillGroupDay *>(groupAt(row)); }

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};

// Grouped by local calendar month: account details, reimbursements, category statistics of
// a year or a range.
class RangeBillListMonth : public AbsRangeBillList
{
public:
    explicit RangeBillListMonth(std::optional<Asset> asset = std::nullopt) : AbsRangeBillList(std::move(asset)) {}

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
};

// Grouped by the statement cycles of the list's credit card.
class RangeBillListCredit : public AbsRangeBillList
{
public:
    explicit RangeBillListCredit(std::optional<Asset> asset = std::nullopt) : AbsRangeBillList(std::move(asset)) {}

    // The month (1 to 12) of the statement that a bill at the time belongs to: the bill's own
    // month, or the next one when its day is after the statement day (on or after it when
    // stateIn is off). -1 for time 0 and for a time outside the years 1 to 9999 (no time).
    static int getStartCreditMonth(qint64 timeInSec, int stateDay, bool stateIn);
    // The statement cycle as year * 100 + month, so the same month of two years stays apart;
    // -1 where getStartCreditMonth gives -1.
    static qint64 getCreditCycle(qint64 timeInSec, int stateDay, bool stateIn);

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &bill) override;
    void reset() override;

private:
    // The cycle of a bill at the time, the last answer kept: the walk asks for each bill's
    // cycle twice, once as the bill and once as the previous bill of the next one.
    qint64 cycleOf(qint64 timeInSec);
    const CreditInfo *creditInfo() const;
    // The card's statement day, 1 when it has none or one outside 1 to 31.
    int stateDay() const;
    bool stateIn() const;

    std::optional<std::pair<qint64, qint64>> m_lastCycle; // time, cycle
};

// One group for the whole list: the bills of a debt or loan.
class RangeBillListDebt : public AbsRangeBillList
{
public:
    explicit RangeBillListDebt(std::optional<Asset> asset = std::nullopt) : AbsRangeBillList(std::move(asset)) {}

protected:
    bool isSameGroup(const Bill &, const Bill *previous) override { return previous != nullptr; }
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &) override { return std::make_unique<BillGroupDebt>(); }
};

// One group for the whole list: search results.
class RangeBillListSingleGroup : public AbsRangeBillList
{
public:
    explicit RangeBillListSingleGroup(std::optional<Asset> asset = std::nullopt) : AbsRangeBillList(std::move(asset)) {}

protected:
    bool isSameGroup(const Bill &bill, const Bill *previous) override;
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &) override { return std::make_unique<BillGroupSingle>(); }
    void reset() override;

private:
    bool m_groupStarted = false;
};

// No headers: the bills one after another, in the order given to refresh (a sheet of the
// bills behind one figure, in time or in money order).
class RangeBillListFlat : public AbsRangeBillList
{
public:
    RangeBillListFlat() : AbsRangeBillList(std::nullopt) {}

protected:
    bool isSameGroup(const Bill &, const Bill *previous) override { return previous != nullptr; }
    std::unique_ptr<AbsBillGroup> buildNewGroup(const Bill &) override { return std::make_unique<BillGroupSingle>(); }
    bool hasHeaders() const override { return false; }
};
