#pragma once

#include "core/bean/statistics/time_range_statistics.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class PNPieChart;
class SwitchButton;

// The category pie card of the statistics page: the spending or income category rows of the
// period as a ring, and the spending/income switch when the page offers it. The page owns the
// type shown; a tap on the switch reports the chosen type (0 or 1).
class CategoryPieChartWrapper : public QWidget
{
    Q_OBJECT
public:
    CategoryPieChartWrapper(bool showSwitch, int type, const TimeRangeStatistics &statistics,
                            std::function<void(int type)> onSwitch, QWidget *parent = nullptr);

    int type() const { return m_type; }
    PNPieChart *pie() const { return m_pie; }
    SwitchButton *switchButton() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_type;
    PNPieChart *m_pie = nullptr;
    SwitchButton *m_switch = nullptr;
};

// The member pie card: the members' shares of spending or income as a ring (members at 0 left
// out) and one row per member with the amount; the card keeps its own type, spending first.
// A tap on a row reports its member.
class MemberPieChartWrapper : public QWidget
{
    Q_OBJECT
public:
    MemberPieChartWrapper(const TimeRangeStatistics &statistics, std::function<void(const MemberStat &)> onRow,
                          QWidget *parent = nullptr);

    int type() const { return m_type; }
    void setType(int type);
    PNPieChart *pie() const { return m_pie; }
    SwitchButton *switchButton() const { return m_switch; }
    // The member rows shown, in order.
    QList<QWidget *> memberRows() const { return m_rows; }
    // "name=amount" of each member row.
    QStringList rowTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    TimeRangeStatistics m_stat;
    std::function<void(const MemberStat &)> m_onRow;
    int m_type = 0;
    QPointer<QWidget> m_body;
    PNPieChart *m_pie = nullptr;
    SwitchButton *m_switch = nullptr;
    QList<QWidget *> m_rows;
};
