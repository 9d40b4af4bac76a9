#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/debt/debt_presenters.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <optional>

class ImagePanelWidget;
class PNTextField;
class ProcessButton;
class QVBoxLayout;

// Borrowing more on a debt (a bill of type 6) or lending more on a loan (type 7), or the edit of
// such a bill (bill entry opens it with the bill alone; the page then reads the debt and the own
// account from the device). The bill and the balances are written on the device once, then
// uploaded; the page closes after its save, the bill waiting for the next upload when this one
// failed.
class AppendDebtPage : public QWidget, public BaseState, public DebtBillView
{
    Q_OBJECT
public:
    static constexpr int kMaxMoney = 12;
    static constexpr int kMaxRemark = 500;

    AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent = nullptr);
    ~AppendDebtPage() override;

    const std::optional<Asset> &debtAsset() const { return m_debt; }
    const std::optional<Bill> &editBill() const { return m_editBill; }
    bool isEdit() const { return m_editBill.has_value(); }
    // A debt: in an edit a bill of type 6, else a debt of sub-type 51.
    bool isDebt() const;
    bool isBusy() const { return m_busy; }
    const std::optional<Asset> &ownAccount() const { return m_own; }
    const QDateTime &billTime() const { return m_time; }

    PNTextField *nameField() const { return m_name; }
    PNTextField *amountField() const { return m_amount; }
    PNTextField *remarkField() const { return m_remark; }
    ProcessButton *saveButton() const { return m_save; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    QWidget *row(const char *name) const;
    QString rowValue(const char *name) const;

    void onAccountChosen(const std::optional<Asset> &asset);
    void onTimeChosen(const QDateTime &time);
    QCoro::Task<> _onSave();
    void onFinished(DebtSaveOutcome outcome) override;

protected:
    void onStateStarted() override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _loadEditAssets();
    void _chooseAccount();
    void _chooseTime();
    void _toggleImagePanel();
    void dropFocus();
    void rebuildRows();
    void rebuildImageRow();
    void rebuildSaveButton();

    std::optional<Asset> m_debt;
    std::optional<Bill> m_editBill;
    std::optional<Asset> m_own;
    QDateTime m_time;
    bool m_showTime = false;
    bool m_busy = false;
    bool m_imageOpen = false;
    AppendDebtPresenterImpl *m_presenter;

    PNTextField *m_name = nullptr;
    PNTextField *m_amount = nullptr;
    PNTextField *m_remark = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    ProcessButton *m_save = nullptr;
};
