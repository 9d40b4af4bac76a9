#pragma once

#include "core/bean/bill.h"
#include "core/bean/installment.h"
#include "ui/widget/abs_list_sheet.h"

// The preview of an installment plan: one row per period (at most 120) with its number, date,
// amount and the principal and interest it holds, under "入账计划" and the plan's totals. The
// rows are computed from the plan as it stands when the sheet opens; nothing is asked of the
// server. A period whose moment has passed has its number in the hint colour.
class InstallmentPlanBillsSheet : public AbsListSheetState<Bill>
{
    Q_OBJECT
public:
    explicit InstallmentPlanBillsSheet(Installment installment, QWidget *parent = nullptr);

    const Installment &installment() const { return m_installment; }

protected:
    QCoro::Task<std::optional<QList<Bill>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Bill> localRows) override;
    QWidget *buildHeader() override;
    QWidget *buildItem(const Bill &bill, int index) override;

private:
    Installment m_installment;
};
