#pragma once

#include "core/bean/asset.h"
#include "core/debt/debt_presenters.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class ExcludeSemanticsSwitch;
class ImagePanelWidget;
class PNTextField;
class ProcessButton;
class QVBoxLayout;

// The debt form: a new debt (money borrowed, 51) or loan (money lent, 52) with its amount,
// remark, receipt pictures and the own account the money went through, or the edit of an
// existing one's name, dates and counting. Debts are made on the server: the page posts the
// debt and the presenter stores what comes back.
class SubmitLoanPage : public QWidget, public BaseState, public SubmitLoanView
{
    Q_OBJECT
public:
    static constexpr int kMaxName = 16;
    static constexpr int kMaxMoney = 12;
    static constexpr int kMaxRemark = 500;

    static SubmitLoanPage *newLoan(int stype) { return new SubmitLoanPage(stype, std::nullopt); }
    static SubmitLoanPage *editLoan(const Asset &debt) { return new SubmitLoanPage(debt.stype.value_or(51), debt); }

    SubmitLoanPage(int stype, std::optional<Asset> debt, QWidget *parent = nullptr);
    ~SubmitLoanPage() override;

    bool isEdit() const { return m_debt.has_value(); }
    bool isDebt() const { return m_stype == 51; }
    bool isBusy() const { return m_busy; }
    const std::optional<Asset> &ownAccount() const { return m_own; }
    QDate startDate() const { return m_start; }
    const std::optional<QDate> &endDate() const { return m_end; }
    bool inCount() const { return m_inCount; }

    PNTextField *nameField() const { return m_name; }
    PNTextField *amountField() const { return m_amount; }
    PNTextField *remarkField() const { return m_remark; }
    ProcessButton *saveButton() const { return m_save; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    // A row by object name, and the value text it shows.
    QWidget *row(const char *name) const;
    QString rowValue(const char *name) const;

    void onAccountChosen(const std::optional<Asset> &asset);
    void onStartChosen(const QDate &date);
    void onEndChosen(const QDate &date);
    void setInCount(bool on);
    QCoro::Task<> _onSave();
    void onSubmit(bool success) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _chooseAccount();
    void _chooseDate(bool start);
    void _toggleImagePanel();
    void dropFocus();
    void rebuildRows();
    void rebuildImageRow();
    void rebuildSaveButton();

    int m_stype;
    std::optional<Asset> m_debt;
    std::optional<Asset> m_own;
    QDate m_start;
    std::optional<QDate> m_end;
    bool m_inCount = true;
    bool m_busy = false;
    bool m_imageOpen = false;
    SubmitLoanPresenterImpl *m_presenter;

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
    ExcludeSemanticsSwitch *m_switch = nullptr;
};
