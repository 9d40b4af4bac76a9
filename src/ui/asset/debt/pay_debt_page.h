#pragma once

#include "core/bean/asset.h"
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

// Repaying a debt (a bill of type 9, with an interest bill of type 10) or collecting a loan
// (type 4, interest type 11). The bills and the balances are written on the device once, then
// uploaded; the page closes after its save, the bills waiting for the next upload when this
// one failed.
class PayDebtPage : public QWidget, public BaseState, public DebtBillView
{
    Q_OBJECT
public:
    static constexpr int kMaxMoney = 12;
    static constexpr int kMaxRemark = 500;

    explicit PayDebtPage(const Asset &debt, QWidget *parent = nullptr);
    ~PayDebtPage() override;

    const Asset &debt() const { return m_debt; }
    bool isDebt() const { return m_debt.stype == 51; }
    bool isBusy() const { return m_busy; }
    const std::optional<Asset> &ownAccount() const { return m_own; }
    const QDateTime &billTime() const { return m_time; }

    PNTextField *amountField() const { return m_amount; }
    PNTextField *interestField() const { return m_interest; }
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
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _chooseAccount();
    void _chooseTime();
    void _toggleImagePanel();
    void dropFocus();
    void rebuildRows();
    void rebuildImageRow();
    void rebuildSaveButton();

    Asset m_debt;
    std::optional<Asset> m_own;
    QDateTime m_time;
    bool m_showTime = false;
    bool m_busy = false;
    bool m_imageOpen = false;
    PayDebtPresenterImpl *m_presenter;

    PNTextField *m_amount = nullptr;
    PNTextField *m_interest = nullptr;
    PNTextField *m_remark = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    ProcessButton *m_save = nullptr;
};
