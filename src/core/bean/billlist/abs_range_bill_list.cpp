#include "core/bean/billlist/abs_range_bill_list.h"

#include "core/bean/bill_stat_item.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

bool newestFirst(const Bill &a, const Bill &b)
{
    return a.time.value_or(0) > b.time.value_or(0);
}

} // namespace

void AbsRangeBillList::refresh(QList<Bill> bills, bool sortByTimeDesc)
{
    m_bills = std::move(bills);
    setup(sortByTimeDesc);
}

void AbsRangeBillList::append(const QList<Bill> &bills)
{
    // A list in time order takes each bill where sorting the whole list would put it (after the
    // bills of the same time), so that it needs no sorting again: a saved bill joined a month of
    // thousands.
    if (std::is_sorted(m_bills.cbegin(), m_bills.cend(), newestFirst)) {
        for (const Bill &bill : bills) {
            const auto at = std::upper_bound(m_bills.cbegin(), m_bills.cend(), bill, newestFirst);
            m_bills.insert(at - m_bills.cbegin(), bill);
        }
    } else {
        m_bills.append(bills);
    }
    setup();
}

bool AbsRangeBillList::remove(const Bill &bill)
{
    const qsizetype index = indexOf(bill);
    if (index < 0)
        return false;
    m_bills.removeAt(index);
    setup();
    return true;
}

bool AbsRangeBillList::update(const Bill &bill)
{
    const qsizetype index = indexOf(bill);
    if (index < 0)
        return false;
    m_bills[index] = bill;
    setup();
    return true;
}

qsizetype AbsRangeBillList::indexOf(const Bill &bill) const
{
    return m_bills.indexOf(bill);
}

std::optional<qsizetype> AbsRangeBillList::getGroupIndex(qint64 timeInSec) const
{
    const auto it = m_groupPos.constFind(groupPosKey(timeInSec));
    if (it == m_groupPos.cend())
        return std::nullopt;
    return *it;
}

const AbsBillGroup *AbsRangeBillList::groupAt(qsizetype row) const
{
    const Row &r = m_rows.at(row);
    return r.group >= 0 ? m_groups.at(r.group).get() : nullptr;
}

const Bill *AbsRangeBillList::billAt(qsizetype row) const
{
    const Row &r = m_rows.at(row);
    return r.bill >= 0 ? &m_bills.at(r.bill) : nullptr;
}

void AbsRangeBillList::reset()
{
    m_total = StatSet();
    m_rows.clear();
    m_groups.clear();
    m_groupPos.clear();
}

QDate AbsRangeBillList::localDateOf(qint64 timeInSec) const
{
    if (m_lastDate.isValid() && timeInSec >= m_dayStart && timeInSec < m_dayEnd)
        return m_lastDate;
    m_lastDate = Clock::fromSeconds(timeInSec).date();
    // Only this second, unless the whole day is found below (none for the last second there is).
    m_dayStart = timeInSec;
    m_dayEnd = timeInSec < std::numeric_limits<qint64>::max() ? timeInSec + 1 : timeInSec;
    if (!m_lastDate.isValid())
        return m_lastDate;
    // The seconds of the whole local day, where the zone's offset holds from its start to the
    // next day's: its other bills then need no conversion. A day with a clock change keeps
    // only the second asked for.
    const QTimeZone zone = Clock::zone();
    const qint64 start = Clock::toSeconds(m_lastDate);
    const qint64 end = Clock::toSeconds(m_lastDate.addDays(1));
    if (start > timeInSec || timeInSec >= end)
        return m_lastDate;
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData next = zone.nextTransition(QDateTime::fromSecsSinceEpoch(start - 1, Qt::UTC));
        if (next.atUtc.isValid() && next.atUtc.toSecsSinceEpoch() <= end)
            return m_lastDate;
    }
    m_dayStart = start;
    m_dayEnd = end;
    return m_lastDate;
}

qint64 AbsRangeBillList::groupPosKey(qint64 timeInSec) const
{
    const QDate date = localDateOf(timeInSec);
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

qint64 AbsRangeBillList::assetId() const
{
    return m_asset ? m_asset->assetId.value_or(-1) : -1;
}

void AbsRangeBillList::setup(bool sortByTimeDesc)
{
    reset();
    m_lastDate = QDate(); // the time zone may have changed since the last regrouping
    if (m_bills.isEmpty())
        return;
    const qint64 account = assetId();
    // Lists read from the tables come sorted already; sorting those again only moves bills.
    if (sortByTimeDesc && !std::is_sorted(m_bills.cbegin(), m_bills.cend(), newestFirst))
        Bill::sortByTime(m_bills);

    m_rows.reserve(m_bills.size() + m_bills.size() / 4);
    AbsBillGroup *group = nullptr;
    const Bill *previous = nullptr;
    const bool headers = hasHeaders();
    const qsizetype count = m_bills.size();
    Bill *bills = m_bills.data(); // detaches once; no row refers to the bills yet
    for (qsizetype i = 0; i < count; ++i) {
        Bill &bill = bills[i];
        bill.isGroupLast = false;
        // Asked for the first bill too: a kind may keep count of its groups.
        const bool sameGroup = isSameGroup(bill, previous);
        if (!previous || !sameGroup) {
            m_groups.push_back(buildNewGroup(bill));
            group = m_groups.back().get();
            if (headers) {
                if (previous)
                    bills[i - 1].isGroupLast = true;
                m_groupPos.insert(groupPosKey(bill.time.value_or(0)), m_rows.size());
                m_rows.append({int(m_groups.size() - 1), -1});
            }
        }
        m_rows.append({-1, int(i)});
        const BillStatItem item = BillStatItem::fromBill(bill);
        group->stat.addBill(bill, item, account);
        m_total.addBill(bill, item, account);
        previous = &bill;
    }
    if (headers)
        bills[count - 1].isGroupLast = true;
}

// ---- kinds ------------------------------------------------------------------------------------

bool RangeBillListDay::isSameGroup(const Bill &bill, const Bill *previous)
{
    const QDate before = localDateOf(previous ? previous->time.value_or(0) : 0);
    return localDateOf(bill.time.value_or(0)) == before;
}

std::unique_ptr<AbsBillGroup> RangeBillListDay::buildNewGroup(const Bill &bill)
{
    return std::make_unique<BillGroupDay>(bill.time.value_or(0));
}

bool RangeBillListMonth::isSameGroup(const Bill &bill, const Bill *previous)
{
    const QDate before = localDateOf(previous ? previous->time.value_or(0) : 0);
    const QDate date = localDateOf(bill.time.value_or(0));
    return date.year() == before.year() && date.month() == before.month();
}

std::unique_ptr<AbsBillGroup> RangeBillListMonth::buildNewGroup(const Bill &bill)
{
    return std::make_unique<BillGroupMonth>(bill.time.value_or(0));
}

int RangeBillListCredit::getStartCreditMonth(qint64 timeInSec, int stateDay, bool stateIn)
{
    const qint64 cycle = getCreditCycle(timeInSec, stateDay, stateIn);
    return cycle < 0 ? -1 : int(cycle % 100);
}

qint64 RangeBillListCredit::getCreditCycle(qint64 timeInSec, int stateDay, bool stateIn)
{
    if (timeInSec == 0 || !isCalendarTime(timeInSec))
        return -1;
    const QDate date = Clock::fromSeconds(timeInSec).date();
    qint64 year = date.year();
    int month = date.month();
    const bool nextStatement = stateIn ? date.day() > stateDay : date.day() >= stateDay;
    if (nextStatement && ++month == 13) {
        month = 1;
        ++year;
    }
    return year * 100 + month;
}

const CreditInfo *RangeBillListCredit::creditInfo() const
{
    return asset() && asset()->creditInfo ? &*asset()->creditInfo : nullptr;
}

int RangeBillListCredit::stateDay() const
{
    const CreditInfo *credit = creditInfo();
    return credit && credit->statedate >= 1 && credit->statedate <= 31 ? credit->statedate : 1;
}

bool RangeBillListCredit::stateIn() const
{
    const CreditInfo *credit = creditInfo();
    return credit && credit->statein == 1;
}

qint64 RangeBillListCredit::cycleOf(qint64 timeInSec)
{
    if (!m_lastCycle || m_lastCycle->first != timeInSec)
        m_lastCycle = std::pair(timeInSec, getCreditCycle(timeInSec, stateDay(), stateIn()));
    return m_lastCycle->second;
}

void RangeBillListCredit::reset()
{
    AbsRangeBillList::reset();
    m_lastCycle.reset(); // the time zone or the card may have changed since the last regrouping
}

bool RangeBillListCredit::isSameGroup(const Bill &bill, const Bill *previous)
{
    // The previous bill's first: it was the bill of the last question.
    const qint64 before = cycleOf(previous ? previous->time.value_or(0) : 0);
    const qint64 cycle = cycleOf(bill.time.value_or(0));
    // Bills without a time never share a group.
    return cycle >= 0 && cycle == before;
}

std::unique_ptr<AbsBillGroup> RangeBillListCredit::buildNewGroup(const Bill &bill)
{
    const CreditInfo *credit = creditInfo();
    auto group = std::make_unique<BillGroupCredit>(bill.time.value_or(0), stateDay(), std::nullopt);
    if (credit)
        group->setStateIn(credit->statein == 1);
    return group;
}

bool RangeBillListSingleGroup::isSameGroup(const Bill &, const Bill *)
{
    if (!m_groupStarted) {
        m_groupStarted = true;
        return false;
    }
    return true;
}

void RangeBillListSingleGroup::reset()
{
    AbsRangeBillList::reset();
    m_groupStarted = false;
}
