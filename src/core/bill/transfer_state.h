#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"

#include <QObject>

#include <functional>
#include <optional>

class SubmitBillForm;

// The transfer form of bill entry without its widgets: it sets the paying and the receiving
// account (the form's outAssetProvider and inAssetProvider), refuses one account on both sides,
// swaps them, and keeps the repayment mark that a credit card as receiving account sets. After
// every change of either account and every toggle of the mark the page hears the mark.
class TransferState : public QObject
{
    Q_OBJECT
public:
    // The device key that remembers that the repayment tips were shown.
    static inline const QString KEY_HUANKUAN_TIPS = QStringLiteral("sys_credit_huankuan");

    struct Options
    {
        // The receiving account preselected for a new transfer (used when above 0).
        qint64 initInAssetId = -1;
        // The edited bill; none for a new transfer.
        std::optional<Bill> bill;
        // The repayment mark as it now stands.
        std::function<void(bool)> onHuanKuanChanged;
        // Shows the repayment tips dialog (once per device).
        std::function<void()> showHuanKuanTips;
    };

    TransferState(SubmitBillForm &form, Options options, QObject *parent = nullptr);

    bool canHuanKuan() const { return m_canHuanKuan; }
    bool isHuanKuan() const { return m_isHuanKuan; }

    // The preselection, once after the form is first shown: for a new transfer the receiving
    // account initInAssetId; for an edit the bill's paying and then receiving account. An id
    // that finds no account leaves that side as it is.
    void _loadInitAsset();
    // Sets one side; refused ("转入和转出资产不能相同") when the account is the other side's.
    bool _onSetAsset(const std::optional<Asset> &asset, bool isOut);
    // Exchanges the two accounts; the mark follows the new receiving account.
    void _switchAsset();
    void _toggleIsHunaKuan();

private:
    void updateMark(const std::optional<Asset> &target);
    void offerTips();
    void callback();

    SubmitBillForm &m_form;
    Options m_options;
    bool m_canHuanKuan = false;
    bool m_isHuanKuan = false;
};
