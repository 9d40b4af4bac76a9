#pragma once

#include "core/bean/asset.h"
#include "ui/asset/debt/debt_form_page.h"

#include <QCoroTask>

// Repaying a debt (a bill of type 9, with an interest bill of type 10) or collecting a loan
// (type 4, interest type 11). The bills and the balances are written on the device once, then
// uploaded; the page closes after its save, the bills waiting for the next upload when this
// one failed.
class PayDebtPage : public DebtBillFormPage
{
    Q_OBJECT
public:
    explicit PayDebtPage(const Asset &debt, QWidget *parent = nullptr);

    const Asset &debt() const { return m_debt; }
    bool isDebt() const { return m_debt.stype == 51; }

    PNTextField *interestField() const { return m_interest; }

    QCoro::Task<> _onSave() override;

protected:
    void fillRows(QVBoxLayout *rows) override;

private:
    Asset m_debt;
    PayDebtPresenterImpl *m_presenter;

    PNTextField *m_interest = nullptr;
};
