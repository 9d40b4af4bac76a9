#pragma once

#include "core/bean/asset.h"
#include "core/bean/currency.h"
#include "core/bean/currency_values.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class CurrencyChooseWidget;
class PNDialogButton;
class PNTextField;
class QLabel;

// The conversion dialog of bill entry and the refund page: the amount in the source
// currency (with its fee or coupon), the rate, and the amount in the target currency (the
// account's, or the base currency). Rates come from the currency table, and from the server
// when the table lacks one; every field can also be typed. Confirming hands a filled copy of
// the values, with the amount in the base currency, to the callback and closes the dialog;
// the caller's values are never changed.
class CurrencyConvertDialog : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const CurrencyValues &)>;

    // billType: the bill's type (2 transfer and 3 repayment keep their target and source);
    // asset: the account whose currency the bill moves, none for none.
    CurrencyConvertDialog(int billType, std::optional<Asset> asset, CurrencyValues values, OnConfirm onConfirm,
                          QWidget *parent = nullptr);
    ~CurrencyConvertDialog() override;

    // Shows the dialog as the child of an application dialog.
    static RouteHandle show(const QWidget *context, int billType, std::optional<Asset> asset, CurrencyValues values,
                            OnConfirm onConfirm);

    // The working copy.
    const CurrencyValues &values() const { return m_values; }
    bool isLoading() const;
    bool _targetIsBase() const;
    bool canChangeSrcSymbol() const;

    PNTextField *srcField() const { return m_src; }
    PNTextField *feeField() const { return m_fee; } // null without a fee or coupon
    PNTextField *rateField() const { return m_rate; }
    PNTextField *targetField() const { return m_target; }
    CurrencyChooseWidget *srcChooser() const { return m_srcChoose; }
    CurrencyChooseWidget *feeChooser() const { return m_feeChoose; }
    CurrencyChooseWidget *targetChooser() const { return m_targetChoose; }
    QLabel *feeTitleLabel() const { return m_feeTitle; }
    QLabel *targetTitleLabel() const { return m_targetTitle; }
    QLabel *targetHintLabel() const { return m_targetHint; }
    QLabel *hintLabel() const { return m_hint; }
    QWidget *rateRefresh() const { return m_rateRefresh; }
    PNDialogButton *cancelButton() const { return m_cancel; }
    PNDialogButton *confirmButton() const { return m_confirm; }

    // The steps of the dialog, as its controls run them.
    QCoro::Task<> _loadCurrency();
    QCoro::Task<> _onConfirm();
    void _chooseSrcSymbol();

protected:
    void onStateStarted() override;
    void onStateEnded() override;

private:
    void buildUi();
    void _ensureTarget();
    void refreshPrice(double rate);
    void _refreshValue(std::optional<double> value, PNTextField *field, int decimal = 2);
    void _onSrcValueChanged();
    void _onTargetValueChange();
    void _refreshTargetHint();
    void refreshCodes();
    void setLoading(bool loading);
    double fieldValue(PNTextField *field) const;

    int m_billType;
    std::optional<Asset> m_asset;
    CurrencyValues m_values;
    double m_receivedFeeOrCoupon;
    OnConfirm m_onConfirm;
    std::optional<Currency> m_sourceCurrency;
    std::optional<Currency> m_targetCurrency;
    std::optional<Currency> m_baseCurrency;
    bool m_loadOnStart = false;
    int m_loadGeneration = 0;
    bool m_confirming = false;

    PNTextField *m_src = nullptr;
    PNTextField *m_fee = nullptr;
    PNTextField *m_rate = nullptr;
    PNTextField *m_target = nullptr;
    CurrencyChooseWidget *m_srcChoose = nullptr;
    CurrencyChooseWidget *m_feeChoose = nullptr;
    CurrencyChooseWidget *m_targetChoose = nullptr;
    QLabel *m_feeTitle = nullptr;
    QLabel *m_targetTitle = nullptr;
    QLabel *m_targetHint = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_rateRefresh = nullptr;
    QWidget *m_rateIcon = nullptr;
    QWidget *m_rateSpinner = nullptr;
    PNDialogButton *m_cancel = nullptr;
    PNDialogButton *m_confirm = nullptr;
};
