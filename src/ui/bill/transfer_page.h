#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bill/transfer_state.h"
#include "ui/widget/pn_ink_well.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ElidedLabel;
class PNSwitchWidget;
class QLabel;
class SubmitBillForm;

// One side of a transfer: the account's icon, name and balance less open installments in a
// rounded card, or the side's name and 0.00 in the hint colour while no account is set. A tap
// or Space opens the account chooser; other keys go on to the entry page (the keypad).
class TransferAssetCard : public PNInkWell
{
    Q_OBJECT
public:
    TransferAssetCard(const QString &emptyName, std::function<void()> onTap, QWidget *parent = nullptr);

    void setAsset(const std::optional<Asset> &asset);
    const std::optional<Asset> &asset() const { return m_asset; }
    // The name as shown (the side's name without an account) and the balance text.
    QString nameText() const;
    QString moneyText() const;
    // Whether the name and the balance are drawn in the hint colour (no account).
    bool isEmpty() const { return !m_asset.has_value(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_emptyName;
    std::optional<Asset> m_asset;
    QWidget *m_iconBox;
    QWidget *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_money;
};

// The form of the transfer tab of bill entry: the paying and the receiving account (the entry
// form's outAssetProvider and inAssetProvider), a button that swaps them, and, when the
// receiving account makes the bill a repayment, the row with the repayment mark. It tells the
// page the mark after every change of either side and every toggle; the page saves with it.
// Made when the page first shows its transfer tab and kept while the user switches tabs.
class TransferPage : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // The receiving account to preselect for a new transfer; -1 when editing.
        qint64 initInAssetId = -1;
        // The edited bill; none for a new transfer.
        std::optional<Bill> bill;
        // The repayment mark as it now stands.
        std::function<void(bool)> onHuanKuanChanged;
    };

    TransferPage(SubmitBillForm &form, Options options, QWidget *parent = nullptr);
    ~TransferPage() override;

    TransferState &state() { return *m_state; }
    TransferAssetCard *fromCard() const { return m_from; }
    TransferAssetCard *toCard() const { return m_to; }
    QWidget *swapButton() const { return m_swap; }
    // The repayment row and its switch; the row is hidden unless the mark can be set.
    QWidget *huanKuanRow() const { return m_huanKuanRow; }
    PNSwitchWidget *huanKuanSwitch() const { return m_switch; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseAsset(bool isOut);
    void showHuanKuanTips();
    void toggleHuanKuan();
    void refresh();

    SubmitBillForm &m_form;
    std::unique_ptr<TransferState> m_state;
    TransferAssetCard *m_from;
    TransferAssetCard *m_to;
    QWidget *m_swap;
    QWidget *m_huanKuanGap;
    PNInkWell *m_huanKuanRow;
    PNSwitchWidget *m_switch;
    QPointer<QWidget> m_chooser;
    bool m_loaded = false;
};
