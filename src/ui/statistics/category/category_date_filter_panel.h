#pragma once

#include "ui/widget/filter_panel.h"

class FilterDatePeriodButton;

// The drop-down date panel of the category statistics: the last two years, all time, or a
// custom range confirmed with "确定". The chips hand the new period over at once; picked dates
// only change the panel's working filter until "确定". Every change puts a new filter in place:
// the one handed over is never changed afterwards.
class CategoryDateFilterPanel : public AbsDateFilterPanel
{
    Q_OBJECT
public:
    CategoryDateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated = true,
                            QWidget *parent = nullptr);

    // A start or an end date that is not the two-year range.
    static bool isCustomRange(const DateFilter &filter);

    FilterDatePeriodButton *twoYearChip() const { return m_twoYear; }
    FilterDatePeriodButton *allChip() const { return m_all; }
    FilterDatePeriodButton *startChip() const { return m_start; }
    FilterDatePeriodButton *endChip() const { return m_end; }
    QWidget *confirmButton() const { return m_confirm; }

    // A date picked for the start (isStart) or the end.
    void onDatePicked(const QDate &date, bool isStart);

protected:
    QWidget *buildContent() override;

private:
    void pick(bool isStart);

    FilterDatePeriodButton *m_twoYear = nullptr;
    FilterDatePeriodButton *m_all = nullptr;
    FilterDatePeriodButton *m_start = nullptr;
    FilterDatePeriodButton *m_end = nullptr;
    QWidget *m_confirm = nullptr;
};
