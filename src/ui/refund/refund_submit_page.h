#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/currency_values.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class ImagePanelWidget;
class PNTextField;
class ProcessButton;
class QVBoxLayout;

// The refund form: money that came back for a spending, paid into an account of the user's
// choice. A new refund of a spending, or a refund to edit (with its spending when the caller has
// it; otherwise the page reads it). Refunds are made on the server: saving posts the refund and
// stores the bills the server answers (the spending with its refund links and the refund), then
// moves the chosen account's balance. A refusal keeps the page with its input; a reply that
// arrives after the page closed changes nothing on the device.
class RefundSubmitPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // How long after opening the account (and, for an edit without it, the spending) are read.
    static constexpr int kLoadDelayMs = 250;
    static constexpr int kMaxMoneyLength = 12;
    static constexpr int kMaxRemark = 64;

    // A new refund of the spending; refused by toast without a login, for another member's bill
    // and for any bill but a spending.
    static void newRefund(const QWidget *context, const Bill &bill);
    // The refund to edit; sourceBill: the spending it refunds, when known. Refused by toast for
    // another member's spending, a bill that is no refund, and a given bill that is no spending.
    static void editRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill);

    RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> editRefund, QWidget *parent = nullptr);
    ~RefundSubmitPage() override;

    const std::optional<Bill> &sourceBill() const { return m_sourceBill; }
    const std::optional<Bill> &editBill() const { return m_editBill; }
    bool isEdit() const { return m_editBill.has_value(); }
    const std::optional<Asset> &chosenAsset() const { return m_asset; }
    const QDateTime &refundTime() const { return m_time; }
    const std::optional<CurrencyValues> &currencyValues() const { return m_currency; }
    bool isSaving() const { return m_saving; }
    bool isTimeShown() const { return m_showTime; }
    bool isImagePanelOpen() const { return m_imageOpen; }

    // What the spending has left to refund: its money less its refunds, 0 when they reach it.
    static double refundableRemainder(const std::optional<Bill> &source);
    // The amount typed, else the remainder (an empty field refunds what is left).
    double getRefundMoney() const;

    // Rows, for the tests that drive the page as a person does; rebuilt on every change.
    QWidget *row(const char *name) const;
    // The value text a row shows.
    QString rowValue(const char *name) const;
    PNTextField *amountField() const { return m_amount; }
    PNTextField *remarkField() const { return m_remark; }
    ProcessButton *saveButton() const { return m_saveButton; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    // The spending's row, or null while it is read.
    QWidget *sourceRow() const { return m_sourceRow; }

    void _chooseAccount();
    void onAccountChosen(const std::optional<Asset> &asset);
    void _chooseTime();
    void onTimeChosen(const QDateTime &time);
    void _toggleImagePanel();
    QCoro::Task<> _onSave();
    void _showSetCurrencyDialog();
    void onCurrencySet(const CurrencyValues &values);

protected:
    void onStateStarted() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _loadInitAsset(qint64 assetId);
    void _loadInitSourceBill(qint64 sourceId);
    void setSourceBill(Bill bill);
    bool _checkCurrency();
    void dropFocus();
    void rebuildSource();
    void rebuildRows();
    void rebuildImageRow();
    void rebuildSaveButton();
    void refreshAmountHint();

    std::optional<Bill> m_sourceBill;
    std::optional<Bill> m_editBill;
    QDateTime m_time;
    std::optional<Asset> m_asset;
    std::optional<CurrencyValues> m_currency;
    bool m_showTime = false;
    bool m_saving = false;
    bool m_imageOpen = false;

    QVBoxLayout *m_sourceBox = nullptr;
    QWidget *m_sourceRow = nullptr;
    QWidget *m_sourceSpinner = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    QWidget *m_amountRow = nullptr;
    PNTextField *m_amount = nullptr;
    PNTextField *m_remark = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    ProcessButton *m_saveButton = nullptr;
};
