#pragma once

#include "core/bean/billlist/month_bill_list.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class PNButtonBase;

// What the phone budget card shows for a month's budgets.
struct BudgetEntryFigures
{
    QString leftText;  // "剩余:…" or "超支:…", with " | 剩余日均:…" within the book period
    QString rightText; // "总额:…"
    double ratio = 0;  // share of the bar; above 1 the whole bar in the spending colour
};

// The budget card of the phone month list: "总预算" with a more button, a bar of what is left
// of the whole-book budget (or of the overrun), the amount left or overspent with the daily
// average still to spend, and the limit. A tap opens the month's budget page; the more button
// offers to hide the card. It shows while homeEntryBudgetProvider is on; turned on for a month
// that came without budgets, it reads them from the local tables.
class BudgetEntryForMobile : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetEntryForMobile(const MonthBillList &list, QWidget *parent = nullptr);
    ~BudgetEntryForMobile() override;

    // The figures of the budgets of the month (year, month) of the current book, now.
    static BudgetEntryFigures figures(const std::optional<BudgetSetV2> &budgets, int year, int month);

    const BudgetEntryFigures &shown() const { return m_figures; }
    QLabel *leftLabel() const { return m_left; }
    QLabel *rightLabel() const { return m_right; }
    PNButtonBase *moreButton() const { return m_more; }
    QWidget *bar() const { return m_bar; }
    QWidget *card() const { return m_card; }

    // Reads the shown month's budgets from the local tables and hands them to the month list.
    QCoro::Task<> _loadBudgetIfEmpty();
    void _onMore();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateVisibility();
    void showFigures();

    int m_year;
    int m_month;
    std::optional<BudgetSetV2> m_budgets;
    BudgetEntryFigures m_figures;
    QWidget *m_card = nullptr;
    QLabel *m_left = nullptr;
    QLabel *m_right = nullptr;
    PNButtonBase *m_more = nullptr;
    QWidget *m_bar = nullptr;
};
