#pragma once

#include "core/bean/repeat_task.h"
#include "ui/widget/pn_ink_well.h"

#include <QColor>
#include <QString>

class QLabel;
class StatusBadgeWidget;

// One repeat task of the list, on a card: its type or category icon, title and remark with the
// status badge; the amount (with a fee or coupon in brackets) and how often it ran; the rule and
// end, the next run of a running task, and a menu button that opens the task's bills. A tap
// elsewhere on the card opens the task's form.
class RepeatTaskItemWidget : public PNInkWell
{
    Q_OBJECT
public:
    explicit RepeatTaskItemWidget(RepeatTask task, QWidget *parent = nullptr);

    const RepeatTask &task() const { return m_task; }
    StatusBadgeWidget *badge() const { return m_badge; }
    QLabel *moneyLabel() const { return m_money; }
    // The fee or coupon in brackets; null when the task has neither.
    QLabel *feeLabel() const { return m_fee; }
    QLabel *ruleLabel() const { return m_rule; }
    // The next run (a running task) or "不再执行" (a finished or failed one); null for a
    // suspended task.
    QLabel *nextRunLabel() const { return m_next; }
    QWidget *menuButton() const { return m_menu; }

    // The badge of a status: its text and colour.
    static QString statusText(std::optional<int> status);
    static QColor statusColor(std::optional<int> status);
    // The title: the type's own title, "-" and the category's name when the task has one.
    static QString titleText(const RepeatTask &task);
    // The amount: the money, or money plus the absolute fee when there is a fee or coupon.
    static QString moneyText(const RepeatTask &task);
    // "(手续费5.00)", "(优惠5.00)", or empty without a fee.
    static QString feeText(const RepeatTask &task);
    // The line under the rule: the next run of a running task, "不再执行" for a finished or
    // failed one, empty for a suspended one.
    static QString nextRunText(const RepeatTask &task);

private:
    void openDetail();
    void openForm();

    RepeatTask m_task;
    StatusBadgeWidget *m_badge = nullptr;
    QLabel *m_money = nullptr;
    QLabel *m_fee = nullptr;
    QLabel *m_rule = nullptr;
    QLabel *m_next = nullptr;
    QWidget *m_menu = nullptr;
};
