#pragma once

#include "core/bean/installment.h"
#include "ui/widget/pn_ink_well.h"

#include <QColor>
#include <QString>

class QLabel;
class StatusBadgeWidget;

// One installment plan of the list, on a card: its name over the card's name with the status
// badge; the principal and interest still to pay and their sum; the start date, the next
// execution date of a running plan and the periods done out of all. A tap opens the plan's
// detail page.
class InstallmentItemWidget : public PNInkWell
{
    Q_OBJECT
public:
    explicit InstallmentItemWidget(Installment installment, QWidget *parent = nullptr);

    const Installment &installment() const { return m_installment; }
    StatusBadgeWidget *badge() const { return m_badge; }
    // The next execution date; null unless the plan is running.
    QLabel *nextDateLabel() const { return m_next; }
    QLabel *progressLabel() const { return m_progress; }

    // The badge of a status: its text and colour.
    static QString statusText(std::optional<int> status);
    static QColor statusColor(std::optional<int> status);
    // "下次执行日期 2024-06-20" of a plan.
    static QString nextDateText(const Installment &installment);

private:
    void openDetail();

    Installment m_installment;
    StatusBadgeWidget *m_badge = nullptr;
    QLabel *m_next = nullptr;
    QLabel *m_progress = nullptr;
};
