#pragma once

#include "ui/widget/filter_panel.h"

#include <QDate>

class FilterDatePeriodButton;

// The date panel of the bill search (a drop-down) and of the export page (inside a sheet):
// six periods that report at once, and a custom range of a start and an end day reported
// with "确定". Every change puts a new filter in place: the filter handed in, and every one
// reported, is never changed afterwards, so a day picked without "确定" reaches nobody.
class DateFilterPanel : public AbsDateFilterPanel
{
    Q_OBJECT
public:
    enum Chip { ThisMonth, LastMonth, ThisYear, LastYear, TwoYears, All, ChipCount };

    // filter: the filter to start from; none: nothing chosen yet.
    DateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated = true,
                    QWidget *parent = nullptr);

    // A start or an end day, and not the two-year range.
    static bool isCustomRange(const DateFilter *filter);

    FilterDatePeriodButton *chip(Chip which) const { return m_chips[which]; }
    FilterDatePeriodButton *startChip() const { return m_start; }
    FilterDatePeriodButton *endChip() const { return m_end; }
    QWidget *confirmButton() const { return m_confirm; }

    // A day picked on the date wheel for the start (isStart) or the end.
    void onDatePicked(const QDate &date, bool isStart);

protected:
    QWidget *buildContent() override;

private:
    void choose(std::shared_ptr<DateFilter> filter);
    void pick(bool isStart);

    FilterDatePeriodButton *m_chips[ChipCount] = {};
    FilterDatePeriodButton *m_start = nullptr;
    FilterDatePeriodButton *m_end = nullptr;
    QWidget *m_confirm = nullptr;
};
