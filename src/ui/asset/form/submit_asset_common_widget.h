#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_diff_params.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "ui/base/base_state.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class OptionItem;
class OptionEditItem;
class PNSwitchWidget;
class PNTextField;
class ProcessButton;
class QHBoxLayout;
class ElidedLabel;
class QLabel;

// The account form of funds, credit cards, prepaid cards and investments: a new account of the
// type (and bank) chosen in the type sheet, or an edited account. It checks its fields, takes a
// card's open installments out of the debt the user enters, lets the user decide through the
// balance adjustment whether a changed balance of an edited account becomes a bill, and saves
// through the server first: the bill the server made ("bill.add") and the returned account
// ("asset.submit") are stored and announced, and the form closes. A failed save keeps the form.
class SubmitAssetCommonWidget : public QWidget, public BaseState
{
    Q_OBJECT
public:
    SubmitAssetCommonWidget(std::optional<AssetType> assetType, std::optional<Bank> bank,
                            std::optional<Asset> asset = std::nullopt, QWidget *parent = nullptr);
    // The form of a new account of the type (and bank).
    static SubmitAssetCommonWidget *newAsset(const AssetType &type, const std::optional<Bank> &bank);
    // The form editing the account.
    static SubmitAssetCommonWidget *editAsset(const Asset &asset);

    // The settings page the multi-currency tips open; registered at start-up (it lives higher up).
    static void setSettingsPage(std::function<QWidget *()> factory);

    bool isEditing() const { return m_asset.has_value(); }
    const std::optional<Asset> &editedAsset() const { return m_asset; }
    const AssetType &currentType() const { return m_type; }
    const std::optional<Bank> &currentBank() const { return m_bank; }
    std::optional<double> installDebt() const { return m_installDebt; }
    bool inCount() const { return m_inCount; }
    bool isSaving() const { return m_saving; }
    int stateDay() const { return m_stateDay; }
    int payDay() const { return m_payDay; }
    bool stateIn() const { return m_stateIn; }
    const QString &currency() const { return m_currency; }
    bool isCredit() const;

    PNTextField *nameField() const { return m_name; }
    PNTextField *limitField() const { return m_limit; }
    // The balance field shown for the current type.
    PNTextField *balanceField() const;
    OptionItem *typeRow() const { return m_typeRow; }
    ElidedLabel *typeText() const { return m_typeText; }
    QWidget *installRow() const { return m_installRow; }
    QLabel *installText() const { return m_installText; }
    OptionItem *stateDayRow() const { return m_stateDayRow; }
    OptionItem *payDayRow() const { return m_payDayRow; }
    OptionItem *stateInRow() const { return m_stateInRow; }
    PNSwitchWidget *stateInSwitch() const { return m_stateInSwitch; }
    OptionItem *currencyRow() const { return m_currencyRow; }
    QLabel *currencyText() const { return m_currencyText; }
    OptionItem *inCountRow() const { return m_inCountRow; }
    PNSwitchWidget *inCountSwitch() const { return m_inCountSwitch; }
    ProcessButton *saveButton() const { return m_save; }

    // What the rows do.
    void _chooseAssetAddType();
    void _chooseDate(bool stateDay);
    void _onClickCurrency();
    void _onSave();
    // A type (and bank) chosen in the type sheet.
    void setType(const AssetType &type, const std::optional<Bank> &bank);
    void setDay(bool stateDay, int day);
    void setCurrency(const QString &code);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildBody();
    void _initAssetType();
    QCoro::Task<> _loadTotalInstall();
    void _beforeSubmit(std::optional<AssetDiffParams> params);
    QCoro::Task<> _submitAsset(Asset asset, std::optional<AssetDiffParams> params);
    void setSaving(bool saving);
    void updateTypeRow();
    void updateCreditRows();
    void updateDayRow(bool stateDay);
    void updateCurrencyRow();
    void openCurrencyChooser();

    std::optional<Asset> m_asset;
    AssetType m_type;
    std::optional<Bank> m_bank;
    double m_oldBalance = 0;
    std::optional<double> m_installDebt;
    bool m_installLoading = false;
    bool m_inCount = true;
    bool m_saving = false;
    int m_stateDay = -1;
    int m_payDay = -1;
    bool m_stateIn = false;
    QString m_currency;

    PNTextField *m_name = nullptr;
    PNTextField *m_limit = nullptr;
    PNTextField *m_balanceCredit = nullptr;
    PNTextField *m_balanceCommon = nullptr;
    OptionItem *m_typeRow = nullptr;
    QHBoxLayout *m_typeTrailing = nullptr;
    ElidedLabel *m_typeText = nullptr;
    QWidget *m_typeIcon = nullptr;
    OptionEditItem *m_limitRow = nullptr;
    OptionEditItem *m_balanceCreditRow = nullptr;
    OptionEditItem *m_balanceCommonRow = nullptr;
    QWidget *m_installRow = nullptr;
    QLabel *m_installText = nullptr;
    QWidget *m_creditGroup = nullptr;
    OptionItem *m_stateDayRow = nullptr;
    OptionItem *m_payDayRow = nullptr;
    QHBoxLayout *m_stateDayTrailing = nullptr;
    QHBoxLayout *m_payDayTrailing = nullptr;
    OptionItem *m_stateInRow = nullptr;
    PNSwitchWidget *m_stateInSwitch = nullptr;
    OptionItem *m_currencyRow = nullptr;
    QLabel *m_currencyText = nullptr;
    QWidget *m_currencyArrow = nullptr;
    OptionItem *m_inCountRow = nullptr;
    PNSwitchWidget *m_inCountSwitch = nullptr;
    ProcessButton *m_save = nullptr;
};
