#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "ui/asset/debt/debt_form_page.h"

#include <QCoroTask>

#include <optional>

// Borrowing more on a debt (a bill of type 6) or lending more on a loan (type 7), or the edit of
// such a bill (bill entry opens it with the bill alone; the page then reads the debt and the own
// account from the device). The bill and the balances are written on the device once, then
// uploaded; the page closes after its save, the bill waiting for the next upload when this one
// failed.
class AppendDebtPage : public DebtBillFormPage
{
    Q_OBJECT
public:
    AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent = nullptr);

    const std::optional<Asset> &debtAsset() const { return m_debt; }
    const std::optional<Bill> &editBill() const { return m_editBill; }
    bool isEdit() const { return m_editBill.has_value(); }
    // A debt: in an edit a bill of type 6, else a debt of sub-type 51.
    bool isDebt() const;

    PNTextField *nameField() const { return m_name; }

    QCoro::Task<> _onSave() override;

protected:
    void onStateStarted() override;
    void fillRows(QVBoxLayout *rows) override;

private:
    void _loadEditAssets();

    std::optional<Asset> m_debt;
    std::optional<Bill> m_editBill;
    AppendDebtPresenterImpl *m_presenter;

    PNTextField *m_name = nullptr;
};
