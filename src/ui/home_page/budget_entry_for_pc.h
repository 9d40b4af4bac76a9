#pragma once

#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/book_config.h"
#include "ui/budget/budget_widgets.h"
#include "ui/theme/text_style.h"
#include "ui/widget/pn_buttons.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class HomePageData;
class QGridLayout;

// What the desktop budget card shows for a month list.
struct BudgetEntryForPCFigures
{
    bool shown = false; // the month carries budgets
    double limit = 0;   // of the whole-book budget
    double used = 0;    // counted against it
    // The daily ring: only while now lies in the shown book month.
    bool daily = false;
    double todaySpend = 0; // today's day group
    int days = 0;          // from today to the period's last day, today included
    double dailyAllowance = 0;
};

// The desktop budget card: the ring of today's spending against the daily allowance (while
// the shown month is the book month of today) and the ring of the month's spending against the
// whole-book limit, with a gear that switches the navigation to the budget page. Nothing for a
// month without budgets.
class BudgetEntryForPC : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetEntryForPC(QWidget *parent = nullptr);

    // The figures of the month list now, for the book period setting.
    static BudgetEntryForPCFigures figures(const MonthBillList &list, const std::optional<BookConfig> &config);

    const BudgetEntryForPCFigures &shown() const { return m_figures; }
    // Null while not shown.
    BudgetCircleProgressWidget *dailyRing() const { return m_dailyRing; }
    BudgetCircleProgressWidget *monthRing() const { return m_monthRing; }
    QLabel *dailyText() const { return m_dailyText; }
    QLabel *monthText() const { return m_monthText; }
    PNButtonBase *settingsButton() const { return m_settings; }

    // A ring of the used amount against the limit.
    static BudgetCircleProgressWidget *_buildCirclePercent(const QWidget *context, double used, double limit,
                                                           qreal size = 96, qreal strokeWidth = 12,
                                                           const QString &leftText = QString(),
                                                           const QString &leftOverflowText = QString());

private:
    void rebuild();

    std::shared_ptr<HomePageData> m_data;
    BudgetEntryForPCFigures m_figures;
    QPointer<QWidget> m_card;
    QPointer<BudgetCircleProgressWidget> m_dailyRing;
    QPointer<BudgetCircleProgressWidget> m_monthRing;
    QPointer<QLabel> m_dailyText;
    QPointer<QLabel> m_monthText;
    QPointer<PNButtonBase> m_settings;
};

// One cell of the budget table: its text, alignment and style.
struct BudgetTableCell
{
    QString text;
    Qt::Alignment textAlign = Qt::AlignRight;
    TextStyle style;
};

struct BudgetTableRow
{
    enum class Kind { Header, Budget, Total };
    Kind kind = Kind::Budget;
    QList<BudgetTableCell> cells;
};

// The budget table: "分类", "账单数", "预算", "实际支出", "差额", one row per category budget and the
// whole-book budget's row last. Nothing for a month without budgets.
class BudgetCategoryListTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetCategoryListTableWidget(QWidget *parent = nullptr);

    // The rows of the table of the budgets in display order, the header first; none without
    // budgets.
    static QList<BudgetTableRow> buildRows(const QList<UserBudget> &budgets);

    const QList<BudgetTableRow> &rows() const { return m_rows; }
    // The label of a cell, null outside the table.
    QLabel *cellLabel(int row, int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    std::shared_ptr<HomePageData> m_data;
    QList<BudgetTableRow> m_rows;
    QPointer<QWidget> m_table;
    QGridLayout *m_grid = nullptr;
};
