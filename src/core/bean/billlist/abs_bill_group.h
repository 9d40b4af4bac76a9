#pragma once

#include "core/bean/stat_set.h"

#include <QString>

#include <array>
#include <optional>

// A group header of a grouped bill list, with the sums of its bills.
class AbsBillGroup
{
public:
    virtual ~AbsBillGroup() = default;

    StatSet stat;

    virtual QString getTitle() const = 0;
    // "支:" total spend, " 收:" total income, " 报销:" reimbursements, each only when above 0,
    // with the base currency's sign; empty when all are 0.
    virtual QString getTotal() const;
    double getTotalSpend() const { return stat.totalSpend(); }
    double getTotalIncome() const { return stat.totalIncome(); }

protected:
    AbsBillGroup() = default;
};

// The bills of one local calendar day.
class BillGroupDay : public AbsBillGroup
{
public:
    // Weekday names after "星期", Monday (1) to Sunday (7).
    static const std::array<QString, 8> WEEKDAYS;

    explicit BillGroupDay(qint64 timeInSec) : m_time(timeInSec) {}
    qint64 time() const { return m_time; }

    // "03.05 今天" / " 昨天" / " 前天", else "03.05 星期三".
    QString getTitle() const override;

private:
    qint64 m_time;
};

// The bills of one local calendar month.
class BillGroupMonth : public AbsBillGroup
{
public:
    explicit BillGroupMonth(qint64 timeInSec) : m_time(timeInSec) {}
    qint64 time() const { return m_time; }

    // "03月" in the current year, else "2023-03月".
    QString getTitle() const override;

private:
    qint64 m_time;
    mutable std::optional<QString> m_title;
};

// The bills of one statement cycle of a credit card.
class BillGroupCredit : public AbsBillGroup
{
public:
    // stateDay: the card's statement day (1 when it has none; a day outside 1 to 31 is none);
    // stateIn: bills of the statement day belong to the cycle it closes (none without credit
    // information: they do not).
    BillGroupCredit(qint64 timeInSec, int stateDay, std::optional<bool> stateIn)
        : m_time(timeInSec), m_stateDay(stateDay >= 1 && stateDay <= 31 ? stateDay : 1), m_stateIn(stateIn)
    {}
    qint64 time() const { return m_time; }
    int stateDay() const { return m_stateDay; }
    std::optional<bool> stateIn() const { return m_stateIn; }
    void setStateIn(bool stateIn) { m_stateIn = stateIn; }

    // The statement month: "06月".
    QString getTitle() const override;
    // The statement period, "05/15 - 06/14"; empty for a statement day of 1 or less and for a
    // bill without time.
    QString getSubTitle() const;
    // "流入:" inflow " 流出:" outflow of the card.
    QString getTotal() const override;
    QString getDateRange() const;

private:
    qint64 m_time;
    int m_stateDay;
    std::optional<bool> m_stateIn;
    mutable std::optional<QString> m_title;
    mutable std::optional<QString> m_subTitle;
};

// The one group of a debt or loan's bills.
class BillGroupDebt : public AbsBillGroup
{
public:
    QString getTitle() const override { return QStringLiteral("账单列表"); }
};

// The one group of search results.
class BillGroupSingle : public AbsBillGroup
{
public:
    QString getTitle() const override { return QStringLiteral("笔账单"); }
};
