#pragma once

#include "ui/widget/pn_ink_well.h"

class QLabel;

// The one-line card of the month's reimbursements: "本月报销" and, on the right, what is still
// outstanding ("未报:¥12.50", or "已结清" when nothing is) and the total ("总共:¥100.00"). A tap
// opens the reimbursement page on its first tab (not yet reimbursed). Its owner leaves 12 above
// it.
class BaoXiaoEntryWidget : public PNInkWell
{
    Q_OBJECT
public:
    BaoXiaoEntryWidget(double total, double pending, QWidget *parent = nullptr);

    // The text on the right, as shown.
    static QString statusText(double total, double pending);
    QLabel *statusLabel() const { return m_status; }

private:
    QLabel *m_status;
};
