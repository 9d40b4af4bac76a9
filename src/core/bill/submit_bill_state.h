#pragma once

#include "core/bean/bill.h"
#include "core/bill/calculate_panel_state.h"
#include "core/bill/submit_bill_form.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

struct BillSaveRequest;

// How bill entry opens: a new bill (preset with a time, a type and accounts) or a bill to edit.
struct SubmitBillParams
{
    std::optional<QDateTime> billTime;       // bill time of a new bill; now when none
    std::optional<Bill> editBill;            // the bill to edit; its presence selects edit mode
    std::optional<qint64> initAssetId;       // account preselected for a new spending or income bill
    int initType = 0;                        // type of a new bill: 0 spending, 1 income, 2 transfer
    std::optional<qint64> transferInAssetId; // receiving account preselected for a new transfer
};

// What the entry page does for its state: the widgets, sheets and dialogs. Every call has a
// default that does nothing, so a test plays only the parts it checks.
class SubmitBillView
{
public:
    virtual ~SubmitBillView() = default;
    // A save without "again" is done: the page leaves.
    virtual void closePage() {}
    // The fee or coupon input line slides in or out.
    virtual void showFeeLine() {}
    virtual void hideFeeLine() {}
    // The account chooser sheet, no account allowed, the account with the id marked.
    virtual void openAssetChooser(const QString &title, qint64 selectedAssetId)
    {
        Q_UNUSED(title);
        Q_UNUSED(selectedAssetId);
    }
    // The conversion dialog on the values; a confirmation calls _onSetCurrency.
    virtual void openCurrencyDialog(int billType, const std::optional<Asset> &account, const CurrencyValues &values)
    {
        Q_UNUSED(billType);
        Q_UNUSED(account);
        Q_UNUSED(values);
    }
    // The sheet of the user's selected currencies; a choice calls onChooseCurrency.
    virtual void openCurrencyListSheet() {}
    // The coupon tips sheet (once per user).
    virtual void showCouponTips() {}
};

// The bill entry page without its widgets (the state of SubmitBillPage): where the form's first
// values come from, which tabs it has, how the type changes, where the keypad's text goes (the
// amount, the fee or the coupon), the checks and the save with its balances and events, the bill
// time, the account and book choice, and the currency conversion.
class SubmitBillState : public QObject
{
    Q_OBJECT
public:
    // The per-user key that remembers that the coupon tips were shown.
    static inline const QString KEY_COUPON_TIPS = QStringLiteral("coupon_tips_show");

    // The latest synced bill of the day that starts at dayStart (seconds), of the user or of
    // nobody, in the current book. The default reads the bill table.
    using DayLookup = std::function<QCoro::Task<std::optional<Bill>>(QString userId, qint64 dayStart)>;

    explicit SubmitBillState(SubmitBillParams params, SubmitBillView *view = nullptr, QObject *parent = nullptr);
    ~SubmitBillState() override;

    SubmitBillForm &form() { return *m_form; }
    // Created by start().
    CalculatePanelState &keypad() { return *m_keypad; }
    bool isEdit() const { return m_editBill.has_value(); }
    const std::optional<Bill> &editBill() const { return m_editBill; }

    // The page's start: the first values of the form, the switches, the initial account and the
    // selected book, then the texts of the amount, fee and coupon (the keypad gets the amount's).
    void start();
    // The page is gone: late lookups and further saves are ignored.
    void close();
    bool isClosed() const { return m_closed; }

    // ---- switches read at start

    bool couponOn() const { return m_couponOn; }
    bool billFlagOn() const { return m_billFlagOn; }
    bool billTimeOn() const { return m_billTimeOn; }
    bool billImageOn() const { return m_billImageOn; }
    // Accounts are shown for a logged-in user with the accounts switch on.
    bool showAsset() const;

    // ---- tabs and type

    QStringList tabTitles() const;
    int initialTabIndex() const;
    // The title of the app bar in edit mode ("修改账单"); empty for a new bill.
    QString title() const;
    // A swipe to the page of the index (1 income, 2 transfer, else spending).
    void _onPageChange(int index);
    void _onBillTypeChanged(int type);
    // The reimbursement chip: selected makes the bill type 5, deselected 0. Refused on an
    // edited bill that has refunds; false then.
    bool onBaoxiaoSelected(bool selected);

    // The flag dialog's confirmation: the bits, and whether the flag chip stays (the bill-flag
    // switch as the dialog left it).
    void onBillFlagConfirmed(bool flagSwitchOn, int bits);

    // ---- keypad, fee and coupon

    // The keypad's text after a change: into the fee, the coupon or the amount.
    void onInputChanged(double value, const QString &text);
    // The chips' taps: flip the input's flag, then open or close it.
    void onFeeChipTap();
    void onCouponChipTap();
    void _switchTransfee();
    void _switchCoupon();
    void _closeFee();
    void _closeCoupon();
    // The image panel opens (the fee and coupon inputs close) or closes with the panel's keys.
    void setImagePanelOpen(bool open, const std::optional<QStringList> &keys = std::nullopt);
    // The hint under the fee or coupon title.
    QString getFeeOrCouponHint() const;
    static QString getFeeOrCouponHint(int billType, double total, double value, bool feeOpen);
    // The fee (> 0) or coupon (< 0) that a save stores for the page's type; 0 for none.
    double getFeeOrCoupon() const;
    double getTotalMoney() const;

    // ---- saving

    // The keypad's save keys. True when the bill was stored; false when a check refused it, a
    // conversion must be entered first, the write failed, or a save runs or has closed the page.
    bool _onSave(bool again, double value);
    void onHuanKuanChanged(bool mark) { m_huanKuan = mark; }
    bool huanKuan() const { return m_huanKuan; }

    // ---- bill time

    // The date chip's text for the time, by today's date of now.
    static QString printDate(const QDateTime &time, bool withTimeOfDay, const QDateTime &now);
    QString printDate() const;
    // The picker's confirmation: the bill time becomes the picked value, or for another day
    // without times of day two seconds after that day's latest synced bill.
    QCoro::Task<void> onDatePicked(QDateTime picked);
    QCoro::Task<QDateTime> _processBillTime(QDateTime picked);
    void setDayLookup(DayLookup lookup) { m_dayLookup = std::move(lookup); }

    // ---- account and book

    void _onConfigOpenAsset();
    void _loadInitAsset(qint64 assetId);
    // Makes the account the page's account; refused ("资产错误!!!") for another user's.
    bool _onSetAsset(const std::optional<Asset> &asset, bool isInit = false);
    // The account chip's tap: the chooser, unless the edited bill is reimbursed.
    void _showChooseAssetSheet();
    // The chooser's choice (an account or none).
    void onAssetChosen(const std::optional<Asset> &asset);
    // A category grid's choice suggests the account of the category's latest synced bill.
    void _loadAssetByChooseCategory(const std::optional<Category> &category);
    void _loadInitBook();
    const std::optional<Asset> &oldAsset() const { return m_oldAsset; }
    bool assetChosenByHand() const { return m_chosenByHand; }
    // The selected book's id, else the current book's (-1 without one).
    qint64 selectedBookId() const;

    // ---- currency

    // The currency chip's tap. False when the transfer's accounts need no conversion ("无需转换
    // 汇率"), so the page leaves its focus as it is.
    bool onCurrencyChipTap();
    // Starts a conversion from the source code: the dialog opens on the page's values.
    void onChooseCurrency(const QString &srcSymbol);
    // A confirmed conversion.
    void _onSetCurrency(const CurrencyValues &values);

private:
    bool saveSpendOrIncome(int type, bool again);
    bool saveTransfer(bool again);
    bool _checkCurrency();
    bool checkFeeOrCoupon(double x, double total);
    bool store(BillSaveRequest request, bool again);
    void _afterSaveBill(bool again, const Bill &bill);
    void _resetAllState();
    double feeValue() const;
    double couponValue() const;

    SubmitBillParams m_params;
    SubmitBillView *m_view;
    std::unique_ptr<SubmitBillForm> m_form;
    std::unique_ptr<CalculatePanelState> m_keypad;
    std::optional<Bill> m_editBill;
    int m_initType = 0;
    qint64 m_initBookId = -1;
    std::optional<Asset> m_oldAsset;
    bool m_chosenByHand = false;
    bool m_huanKuan = false;
    bool m_couponOn = false;
    bool m_billFlagOn = false;
    bool m_billTimeOn = false;
    bool m_assetOn = false;
    bool m_billImageOn = false;
    bool m_saving = false;
    bool m_closed = false;
    quint64 m_timeGeneration = 0;
    DayLookup m_dayLookup;
};
