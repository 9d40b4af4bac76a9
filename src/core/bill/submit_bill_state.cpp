/*
 * Runs one bill entry page: it fills the form from the parameters or the edited bill, steers the
 * one keypad between amount, fee and coupon, then checks and stores the bill. start() has to come
 * first, as it fills the form and makes the keypad, whose callbacks lead to onInputChanged() and
 * _onSave(). A save passes the checks of its type, then store(), then _afterSaveBill(), which
 * syncs, announces the bill and resets or closes the page. The methods share their values through
 * m_form, and at most one of the fee and coupon inputs is meant to be open. The view may be null
 * and is tested before each use.
 */
#include "core/bill/submit_bill_state.h"

#include "core/bean/current_book.h"
#include "core/bill/bill_saver.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"

#include <cmath>

namespace {

bool isTransferType(int type)
{
    return type == Bill::TRANSFER || type == Bill::CREDIT_REPAY;
}

// The fee input belongs to transfers and repayments, the coupon to every type but income.
bool feeApplies(int type)
{
    return isTransferType(type);
}

bool couponApplies(int type)
{
    return type != Bill::INCOME;
}

// The category type of a page type: income 1, spending and reimbursement 0.
int cateTypeOf(int type)
{
    return type == Bill::INCOME ? 1 : 0;
}

// A money text without group separators: 2 decimals, or none for a whole value with keepInt.
QString plainMoney(double value, bool keepInt = false)
{
    // These texts go into the keypad and are evaluated again as expressions, so they carry no
    // separators: 1234.5 becomes "1234.50", not "1,234.50".
    MoneyFormat f;
    f.withThousands = false;
    f.keepInt = keepInt;
    return formatMoney(value, f);
}

// The pointer leads into the optional passed in, so it holds only as long as that optional lives
// and keeps its value. Pass a form value or a named variable, not a temporary.
const Asset *ptr(const std::optional<Asset> &asset)
{
    return asset ? &*asset : nullptr;
}

} // namespace

SubmitBillState::SubmitBillState(SubmitBillParams params, SubmitBillView *view, QObject *parent)
    : QObject(parent), m_params(std::move(params)), m_view(view), m_form(std::make_unique<SubmitBillForm>()),
      m_editBill(m_params.editBill), m_initType(m_params.initType)
{
    // The default lookup reads the local table and finishes without waiting; it is a coroutine
    // because _processBillTime() awaits whatever lookup is set.
    m_dayLookup = [](QString userId, qint64 dayStart) -> QCoro::Task<std::optional<Bill>> {
        co_return BillDao().findLastBillOfDay(userId, dayStart);
    };
}

SubmitBillState::~SubmitBillState() = default;

void SubmitBillState::close()
{
    // From here on _onSave() refuses to save and a bill time still being looked up is dropped.
    m_closed = true;
}

bool SubmitBillState::showAsset() const
{
    return CurrentUser::isLogin() && m_assetOn;
}

// ---- start ------------------------------------------------------------------------------------

void SubmitBillState::start()
{
    double total = 0;
    double feeOrCoupon = 0;
    // An invalid time stands for "none given" and becomes the current time further down.
    QDateTime billTime = m_params.billTime.value_or(QDateTime());
    m_initBookId = CurrentBook::id();
    QString remark;
    if (m_editBill) {
        const Bill &bill = *m_editBill;
        m_initType = bill.type.value_or(Bill::SPEND);
        remark = bill.remark.value_or(QString());
        total = bill.getBillTotalMoney();
        // One signed number holds either value: above 0 it is a fee, below 0 a coupon. The end of
        // start() splits it again, so -5 leaves the fee at 0 and puts 5.00 into the coupon.
        feeOrCoupon = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
        if (bill.time)
            billTime = Clock::fromSeconds(*bill.time);
        m_initBookId = bill.bookId;
        m_form->imageKeys.set(bill.images.value_or(QStringList()), false);
        m_form->currencyValueProvider.refresh(CurrencyValues::fromBill(bill));
    }
    m_form->billTypeProvider.set(m_initType, false);
    m_form->dateNotifier.set(billTime.isValid() ? billTime : Clock::now(), false);
    m_form->imageCheckNotifier.set(false, false);
    m_form->billFlagNotifier.set(m_editBill && m_editBill->extra ? m_editBill->extra->flag : 0, false);
    m_form->remark.set(remark, false);
    m_form->selectBookProvider.set(CurrentBook::book(), false);

    m_couponOn = UserApiConfigs::isCouponOpen();
    m_billFlagOn = UserApiConfigs::isBillFlagOpen();
    m_billTimeOn = UserApiConfigs::isBillTimeOpen();
    if (CurrentUser::isLogin()) {
        m_assetOn = UserApiConfigs::isAssetOpen();
        m_billImageOn = UserApiConfigs::isBillImageOpen();
        // Looks at the type set above to decide whether an initial account applies, so it cannot
        // move before that.
        _onConfigOpenAsset();
    }
    // Without accounts there is no transfer tab: a transfer asked for starts as spending.
    if (!isEdit() && m_initType == Bill::TRANSFER && !showAsset()) {
        m_initType = Bill::SPEND;
        m_form->billTypeProvider.set(m_initType, false);
    }
    _loadInitBook();

    CalculatePanelState::Options keys;
    // The keypad's callbacks hold a guarded pointer, so a call that comes after this object is
    // gone does nothing.
    QPointer<SubmitBillState> self(this);
    keys.onSave = [self](bool again, double value) {
        if (self)
            self->_onSave(again, value);
    };
    keys.onInputChanged = [self](double value, const QString &text) {
        if (self)
            self->onInputChanged(value, text);
    };
    // An edit is saved once; going on with another bill is offered for new bills only.
    keys.againEnabled = !isEdit();
    keys.initValue = total;
    m_keypad = std::make_unique<CalculatePanelState>(std::move(keys));

    // The three texts are set first and the keypad then takes the amount's text, as the page opens
    // with neither fee nor coupon being edited.
    m_form->feeValueProvider.set(plainMoney(feeOrCoupon > 0 ? feeOrCoupon : 0));
    m_form->couponValueProvider.set(plainMoney(feeOrCoupon < 0 ? std::abs(feeOrCoupon) : 0));
    m_form->moneyProvider.set(plainMoney(total));
    m_keypad->setInputText(m_form->moneyProvider.value());
}

// ---- tabs and type ----------------------------------------------------------------------------

QStringList SubmitBillState::tabTitles() const
{
    // An edited bill has a single tab named after its type, so it cannot be moved to another type
    // by changing tabs.
    if (isEdit()) {
        switch (m_initType) {
        case Bill::INCOME:
            return {S::income()};
        case Bill::TRANSFER:
        case Bill::CREDIT_REPAY:
            return {QStringLiteral("转账/还款")};
        default:
            return {S::spend()};
        }
    }
    QStringList titles{S::spend(), S::income()};
    if (showAsset())
        titles << S::tranfser();
    return titles;
}

int SubmitBillState::initialTabIndex() const
{
    if (isEdit())
        return 0;
    if (m_initType == Bill::INCOME)
        return 1;
    // The third tab exists only while accounts are shown; start() has already turned a new
    // transfer into spending when they are not.
    if (m_initType == Bill::TRANSFER)
        return 2;
    return 0;
}

QString SubmitBillState::title() const
{
    return isEdit() ? S::title_edit_bill() : QString();
}

void SubmitBillState::_onPageChange(int index)
{
    // The positions are those tabTitles() gives a new bill: 0 spending, 1 income, 2 transfer.
    _onBillTypeChanged(index == 1 ? Bill::INCOME : index == 2 ? Bill::TRANSFER : Bill::SPEND);
}

void SubmitBillState::_onBillTypeChanged(int type)
{
    m_form->billTypeProvider.set(type);
    // An input whose chip the type hides is closed; its text stays.
    if (!feeApplies(type))
        _closeFee();
    if (!couponApplies(type))
        _closeCoupon();
}

// Returns whether the choice was accepted. A refusal leaves the type as it was, so the caller has
// to set its control back.
bool SubmitBillState::onBaoxiaoSelected(bool selected)
{
    if (selected && m_editBill && m_editBill->hasRefunded()) {
        toast(QStringLiteral("已退款的账单，不能标记为报销"));
        return false;
    }
    _onBillTypeChanged(selected ? Bill::BAOXIAO : Bill::SPEND);
    return true;
}

void SubmitBillState::onBillFlagConfirmed(bool flagSwitchOn, int bits)
{
    m_form->billFlagNotifier.set(bits);
    m_billFlagOn = flagSwitchOn;
}

// ---- keypad, fee and coupon -------------------------------------------------------------------

void SubmitBillState::onInputChanged(double value, const QString &text)
{
    // The keypad serves three inputs, and the open one receives the text. A bill has a fee or a
    // coupon but not both, so typing one sets the other to "0".
    if (m_form->feeCheckProvider.value()) {
        m_form->feeValueProvider.set(text);
        m_form->couponValueProvider.set(QStringLiteral("0"));
    } else if (m_form->couponCheckProvider.value()) {
        m_form->couponValueProvider.set(text);
        m_form->feeValueProvider.set(QStringLiteral("0"));
    } else {
        m_form->moneyProvider.set(text);
        // The conversion values are changed on a copy and put back only if the new amount made a
        // difference to them.
        std::optional<CurrencyValues> values = m_form->currencyValueProvider.value();
        if (values && CurrencyValues::onSrcValueChange(&*values, value))
            m_form->currencyValueProvider.refresh(values);
    }
}

void SubmitBillState::onFeeChipTap()
{
    // The flag is flipped first; _switchTransfee() then acts on the new state.
    m_form->feeCheckProvider.set(!m_form->feeCheckProvider.value());
    _switchTransfee();
}

void SubmitBillState::onCouponChipTap()
{
    // The explanation appears once per user: the mark is stored before it is shown.
    if (!KV::getUserBool(KEY_COUPON_TIPS)) {
        KV::saveUserBool(KEY_COUPON_TIPS, true);
        if (m_view)
            m_view->showCouponTips();
    }
    m_form->couponCheckProvider.set(!m_form->couponCheckProvider.value());
    _switchCoupon();
}

void SubmitBillState::_switchTransfee()
{
    if (m_form->feeCheckProvider.value()) {
        if (m_keypad)
            m_keypad->setInputText(m_form->feeValueProvider.value());
        if (m_view)
            m_view->showFeeLine();
        // The coupon's flag is cleared directly and not through _closeCoupon(), which would give
        // the keypad back to the amount and hide the line just shown.
        m_form->couponCheckProvider.set(false);
    } else {
        // The tap has already cleared the flag, and _closeFee() does nothing for a closed input.
        // Raising it again without notifying lets the normal closing run.
        m_form->feeCheckProvider.set(true, false);
        _closeFee();
    }
}

// Mirrors _switchTransfee() with the roles exchanged, including the flag raised quietly before
// closing.
void SubmitBillState::_switchCoupon()
{
    if (m_form->couponCheckProvider.value()) {
        if (m_keypad)
            m_keypad->setInputText(m_form->couponValueProvider.value());
        if (m_view)
            m_view->showFeeLine();
        m_form->feeCheckProvider.set(false);
    } else {
        m_form->couponCheckProvider.set(true, false);
        _closeCoupon();
    }
}

void SubmitBillState::_closeFee()
{
    // Only an open input hands the keypad back to the amount: closing a closed one must not
    // take the keypad from the other input.
    if (!m_form->feeCheckProvider.value())
        return;
    m_form->feeCheckProvider.set(false);
    if (m_keypad)
        m_keypad->setInputText(m_form->moneyProvider.value());
    if (m_view)
        m_view->hideFeeLine();
}

void SubmitBillState::_closeCoupon()
{
    if (!m_form->couponCheckProvider.value())
        return;
    m_form->couponCheckProvider.set(false);
    if (m_keypad)
        m_keypad->setInputText(m_form->moneyProvider.value());
    if (m_view)
        m_view->hideFeeLine();
}

void SubmitBillState::setImagePanelOpen(bool open, const std::optional<QStringList> &keys)
{
    // The keys count only when the panel closes; closing without keys keeps the images chosen so
    // far.
    if (!open && keys)
        m_form->imageKeys.set(*keys);
    m_form->imageCheckNotifier.set(open);
    // Opening the panel ends fee or coupon entry, so the keypad is back on the amount afterwards.
    if (open) {
        _closeCoupon();
        _closeFee();
    }
}

double SubmitBillState::feeValue() const
{
    // The text is a keypad expression and has to be evaluated. A fee typed before the type was
    // changed counts as 0 while the new type has none.
    return feeApplies(m_form->billTypeProvider.value())
               ? CalculatePanelState::calculateValue(m_form->feeValueProvider.value())
               : 0.0;
}

double SubmitBillState::couponValue() const
{
    return couponApplies(m_form->billTypeProvider.value())
               ? CalculatePanelState::calculateValue(m_form->couponValueProvider.value())
               : 0.0;
}

double SubmitBillState::getTotalMoney() const
{
    return CalculatePanelState::calculateValue(m_form->moneyProvider.value());
}

// Joins both inputs into the signed form that start() reads from a stored bill: a fee of 3 gives
// 3, a coupon of 5 gives -5. If both were above 0, the fee would win.
double SubmitBillState::getFeeOrCoupon() const
{
    const double fee = feeValue();
    if (fee > 0)
        return fee;
    const double coupon = couponValue();
    if (coupon > 0)
        return -coupon;
    return 0;
}

QString SubmitBillState::getFeeOrCouponHint() const
{
    const bool feeOpen = m_form->feeCheckProvider.value();
    // With neither input open the hint is worked out for the coupon.
    return getFeeOrCouponHint(m_form->billTypeProvider.value(), getTotalMoney(), feeOpen ? feeValue() : couponValue(),
                              feeOpen);
}

QString SubmitBillState::getFeeOrCouponHint(int billType, double t, double v, bool feeOpen)
{
    if (billType == Bill::INCOME)
        return QString();
    if (isTransferType(billType)) {
        // A fee reduces what arrives, a coupon what leaves: for 100 with 2, the fee gives 100 out
        // and 98 in, the coupon 98 out and 100 in.
        double out = t;
        double in = t;
        if (feeOpen) {
            in = t - v;
        } else {
            if (t - v < 0)
                return S::bill_coupon_can_not_than_total_money();
            out = t - v;
        }
        if (!(t > 0) || !(v > 0))
            return feeOpen ? S::fee_for_transfer_hint() : S::coupon_hint_transfer();
        return S::transfer_out_real() + formatMoney(out) + QStringLiteral(", ") + S::transfer_in() + formatMoney(in);
    }
    // Spending knows only the coupon, so an open fee input falls back to the general hint. With
    // 100 and a coupon of 20 the last line shows 80.
    if (feeOpen || !(v > 0) || !(t > 0))
        return S::coupon_hint_spend();
    if (t - v < 0)
        return S::bill_coupon_can_not_than_total_money();
    return S::spend_real() + formatMoney(t - v);
}

// ---- saving -----------------------------------------------------------------------------------

bool SubmitBillState::_onSave(bool again, double value)
{
    // The keypad's value may belong to the fee or coupon being edited, so the amount is read from
    // the form instead.
    Q_UNUSED(value);
    // One save at a time, and none once a save has closed the page (a held Enter repeats).
    if (m_saving || m_closed)
        return false;
    const int type = m_form->billTypeProvider.value();
    // Written as a negation so that a result that is not a number is refused along with 0 and
    // negative amounts.
    if (!(getTotalMoney() > 0)) {
        toastError(isTransferType(type) ? QStringLiteral("请输入转出金额") : S::alert_no_money());
        return false;
    }
    if (type == Bill::SPEND || type == Bill::INCOME || type == Bill::BAOXIAO)
        return saveSpendOrIncome(type, again);
    if (isTransferType(type))
        return saveTransfer(again);
    toastError(QStringLiteral("不支持的账单类型"));
    return false;
}

// Takes the signed value of getFeeOrCoupon(). Equality passes: for a total of 100, a coupon of 100
// is accepted and one of 100.01 is not.
bool SubmitBillState::checkFeeOrCoupon(double x, double total)
{
    if (x < 0 && -x > total) {
        toast(S::bill_coupon_can_not_than_total_money());
        return false;
    }
    if (x > 0 && x > total) {
        toast(S::bill_fee_can_not_than_total_money());
        return false;
    }
    return true;
}

bool SubmitBillState::saveSpendOrIncome(int type, bool again)
{
    const int cateType = cateTypeOf(type);
    // The choice is looked up by book and category type, so one made for another book does not
    // count here.
    const std::optional<Category> category = m_form->chooseCategoryProvider(cateType).get(selectedBookId(), cateType);
    if (!category) {
        toastError(QStringLiteral("请选择一个分类"));
        return false;
    }
    // A missing conversion opens the currency dialog and ends this attempt; the user saves again
    // after confirming it.
    if (!_checkCurrency())
        return false;
    const double total = getTotalMoney();
    const double x = getFeeOrCoupon();
    if (!checkFeeOrCoupon(x, total))
        return false;
    BillSaveRequest request;
    request.pageType = type;
    request.category = category;
    // The account the page started with goes along, so the saver gets both the former and the
    // present one.
    request.oldAccount = m_oldAsset;
    return store(std::move(request), again);
}

bool SubmitBillState::saveTransfer(bool again)
{
    const std::optional<Asset> &out = m_form->outAssetProvider.value();
    const std::optional<Asset> &in = m_form->inAssetProvider.value();
    if (!out) {
        toast(S::error_no_transfer_out_asset());
        return false;
    }
    if (!in) {
        toast(S::error_no_transfer_in_asset());
        return false;
    }
    // Compared by id, since two records of one account may differ in other fields.
    if (out->assetId == in->assetId) {
        toast(S::transfer_asset_can_not_same());
        return false;
    }
    if (!_checkCurrency())
        return false;
    if (!checkFeeOrCoupon(getFeeOrCoupon(), getTotalMoney()))
        return false;
    BillSaveRequest request;
    request.pageType = m_form->billTypeProvider.value();
    request.huanKuan = m_huanKuan;
    return store(std::move(request), again);
}

// Adds what both kinds of bill have in common. The callers have done their checks by now; nothing
// is checked again here.
bool SubmitBillState::store(BillSaveRequest request, bool again)
{
    request.total = getTotalMoney();
    request.feeOrCoupon = getFeeOrCoupon();
    request.currencyExtra =
        CurrencyValues::getCurrencyExtra(request.pageType, ptr(m_form->outAssetProvider.value()),
                                         m_form->currencyValueProvider.value(), UserApiConfigs::getBaseCurrency());
    request.editBill = m_editBill;
    request.account = m_form->outAssetProvider.value();
    // A receiving account chosen on the transfer tab stays in the form after a change of type, so
    // it is passed on for transfers and repayments only.
    if (isTransferType(request.pageType))
        request.inAccount = m_form->inAssetProvider.value();
    request.bookId = selectedBookId();
    request.timeSec = m_form->dateNotifier.value().toSecsSinceEpoch();
    request.remark = m_form->remark.value();
    request.imageKeys = m_form->imageKeys.value();
    request.flag = m_form->billFlagNotifier.value();

    m_saving = true;
    // This object may be gone when the save returns, so no member is touched before the guard is
    // tested. The saving mark is then cleared on failure as well, which lets the user try again.
    QPointer<SubmitBillState> guard(this);
    const std::optional<Bill> saved = BillSaver::save(request);
    if (!guard)
        return false;
    m_saving = false;
    if (!saved)
        return false;
    _afterSaveBill(again, *saved);
    return true;
}

// True means the save may go on. Otherwise the dialog is opened with the account's currency, or
// the base currency if no account is chosen.
bool SubmitBillState::_checkCurrency()
{
    const int type = m_form->billTypeProvider.value();
    const std::optional<Asset> &account = m_form->outAssetProvider.value();
    if (!CurrencyValues::needConvert(type, ptr(account), ptr(m_form->inAssetProvider.value()),
                                     m_form->currencyValueProvider.value()))
        return true;
    onChooseCurrency(account ? account->currency() : UserApiConfigs::getBaseCurrency());
    return false;
}

void SubmitBillState::_afterSaveBill(bool again, const Bill &bill)
{
    const bool wasEdit = isEdit();
    QPointer<SubmitBillState> guard(this);
    {
        // Not waited for; the run goes on by itself.
        [[maybe_unused]] auto sync = dataSyncer().startSync();
    }
    eventBus().sendEvent(QLatin1String(wasEdit ? Events::billEdit : Events::billAdd), QVariant::fromValue(bill));
    // Listeners run during the event and one of them may end the page, so the guard is tested
    // before the members are used again.
    if (!guard)
        return;
    if (again) {
        _resetAllState();
        toast(QStringLiteral("记录成功"));
    } else {
        // Marked closed before the view is asked to close, so a repeated key press meanwhile does
        // not save a second bill.
        m_closed = true;
        if (m_view)
            m_view->closePage();
    }
    // Uses no member, so it can follow closePage() even if that destroyed this object.
    [[maybe_unused]] auto widget = refreshWidgetKit();
}

// Clears what belongs to a single bill. Type, account, book and category are left alone, so the
// next bill starts from the same choices.
void SubmitBillState::_resetAllState()
{
    m_editBill.reset();
    m_form->moneyProvider.set(QStringLiteral("0"));
    m_form->feeValueProvider.set(QStringLiteral("0"));
    m_form->couponValueProvider.set(QStringLiteral("0"));
    // The next bill is dated one second later, 10:00:00 becoming 10:00:01, so it does not share
    // its time with the one just saved.
    m_form->dateNotifier.set(m_form->dateNotifier.value().addSecs(1));
    m_form->remark.set(QString());
    m_form->imageKeys.set(QStringList());
    m_form->imageCheckNotifier.set(false);
    m_form->currencyValueProvider.refresh(std::nullopt);
}

// ---- bill time --------------------------------------------------------------------------------

QString SubmitBillState::printDate(const QDateTime &time, bool withTimeOfDay, const QDateTime &now)
{
    // Both times are brought into the app's zone first, because the day names depend on where
    // midnight falls.
    const QDateTime t = time.toTimeZone(Clock::zone());
    const QDate today = now.toTimeZone(Clock::zone()).date();
    // Midnights are made from calendar dates and not by subtracting 86400 seconds, as a day with a
    // clock change is shorter or longer. For one day back the span runs from yesterday's midnight
    // to today's.
    auto midnight = [](const QDate &day) { return Clock::localDateTime(day); };
    auto within = [&](int daysBack) {
        return t > midnight(today.addDays(-daysBack)) && t < midnight(today.addDays(1 - daysBack));
    };
    QString text;
    if (within(0))
        text = QStringLiteral("今天");
    else if (within(1))
        text = QStringLiteral("昨天");
    else if (within(2))
        text = QStringLiteral("前天");
    else if (t.date().year() == today.year())
        text = t.toString(QStringLiteral("MM-dd"));
    else
        text = t.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTimeOfDay)
        text += u' ' + t.toString(QStringLiteral("HH:mm"));
    return text;
}

QString SubmitBillState::printDate() const
{
    return printDate(m_form->dateNotifier.value(), m_billTimeOn, Clock::now());
}

QCoro::Task<void> SubmitBillState::onDatePicked(QDateTime picked)
{
    // Each pick takes a new number, also one that needs no lookup. If a second pick comes while
    // the first waits, the first wakes with 1 against 2 and is dropped.
    const quint64 generation = ++m_timeGeneration;
    // The picked time is kept as it is when the page shows times of day or the day is today. For
    // another day only the date was meant, so a time is looked up.
    if (m_billTimeOn || picked.toTimeZone(Clock::zone()).date() == Clock::now().date()) {
        m_form->dateNotifier.set(picked);
        co_return;
    }
    QPointer<SubmitBillState> guard(this);
    const QDateTime result = co_await _processBillTime(picked);
    // A lookup overtaken by a newer pick, or ending after the page closed, is dropped.
    if (!guard || m_closed || generation != m_timeGeneration)
        co_return;
    m_form->dateNotifier.set(result);
}

QCoro::Task<QDateTime> SubmitBillState::_processBillTime(QDateTime picked)
{
    const QDate day = picked.toTimeZone(Clock::zone()).date();
    const qint64 dayStart = Clock::toSeconds(day);
    // Copied into the coroutine, since this object may be destroyed while the lookup is awaited.
    // Nothing after the wait uses a member.
    const DayLookup lookup = m_dayLookup;
    const std::optional<Bill> last = co_await lookup(CurrentUser::id(), dayStart);
    // Puts the new bill just after the last one of that day: a last bill at 18:30:00 gives
    // 18:30:02. A day without bills keeps the picked time.
    if (last && last->time && *last->time > 0)
        co_return Clock::fromSeconds(*last->time + 2);
    co_return picked;
}

// ---- account and book -------------------------------------------------------------------------

void SubmitBillState::_onConfigOpenAsset()
{
    if (!CurrentUser::isLogin())
        return;
    // The edited bill's own account comes before the parameters. An account given by them is used
    // only for a new bill that is neither a transfer nor a repayment.
    if (m_editBill && m_editBill->assetid.value_or(-1) > 0) {
        _loadInitAsset(*m_editBill->assetid);
        return;
    }
    const int type = m_form->billTypeProvider.value();
    if (!m_editBill && m_params.initAssetId.value_or(-1) > 0 &&
        (type == Bill::SPEND || type == Bill::INCOME || type == Bill::BAOXIAO))
        _loadInitAsset(*m_params.initAssetId);
}

void SubmitBillState::_loadInitAsset(qint64 assetId)
{
    const std::optional<Asset> found = AssetDao().findById(assetId);
    if (!found)
        return;
    m_oldAsset = found;
    // Counts as chosen by hand, so picking a category later does not replace it with a suggestion.
    m_chosenByHand = true;
    _onSetAsset(m_oldAsset, true);
}

// Sets the paying account, or clears it when none is given. An account of another user is refused
// and the form stays unchanged.
bool SubmitBillState::_onSetAsset(const std::optional<Asset> &asset, bool isInit)
{
    if (asset && asset->userId.value_or(QString()) != CurrentUser::id()) {
        toast(QStringLiteral("资产错误!!!"));
        return false;
    }
    m_form->outAssetProvider.set(asset);
    const std::optional<Asset> &in = m_form->inAssetProvider.value();
    // A transfer needs two different accounts, so choosing the receiving one as payer empties the
    // receiving side.
    if (asset && in && in->assetId == asset->assetId)
        m_form->inAssetProvider.set(std::nullopt);
    // While the page is being filled, the conversion values come from the edited bill and must not
    // be recalculated.
    if (!isInit) {
        std::optional<CurrencyValues> values = m_form->currencyValueProvider.value();
        if (values && CurrencyValues::onSrcAssetChange(ptr(asset), &*values))
            m_form->currencyValueProvider.refresh(values);
    }
    return true;
}

void SubmitBillState::_showChooseAssetSheet()
{
    if (m_editBill && m_editBill->hasBaoxiaoed()) {
        toast(QStringLiteral("已经报销账单，暂不支持修改资产"));
        return;
    }
    const std::optional<Asset> &current = m_form->outAssetProvider.value();
    const QString title =
        m_form->billTypeProvider.value() == Bill::INCOME ? S::choose_asset_for_income() : S::choose_asset_for_outcome();
    // -1 tells the chooser that no account is selected yet.
    if (m_view)
        m_view->openAssetChooser(title, current ? current->assetId.value_or(-1) : -1);
}

void SubmitBillState::onAssetChosen(const std::optional<Asset> &asset)
{
    // Choosing no account is a decision too, and it also stops the suggestions.
    m_chosenByHand = true;
    _onSetAsset(asset);
}

// Suggests the account last used with the category, for a new bill while accounts are shown and
// the user has not chosen one.
void SubmitBillState::_loadAssetByChooseCategory(const std::optional<Category> &category)
{
    if (!category || m_chosenByHand || isEdit() || !showAsset())
        return;
    // The number returned is used as an account id, whatever the method's name says; below 1 there
    // is nothing to suggest.
    const qint64 id = BillDao().findLastBillByCategory(CurrentUser::id(), *category);
    std::optional<Asset> asset;
    if (id >= 1) {
        asset = AssetDao().findById(id);
        if (asset && asset->status == 2)
            asset.reset();
    }
    // Also runs with no account, so a suggestion made for the previous category does not linger.
    _onSetAsset(asset);
}

// If the bill's own book is not found, the current book that start() has set remains selected.
void SubmitBillState::_loadInitBook()
{
    const std::optional<Book> &current = CurrentBook::book();
    if (!CurrentUser::isLogin() || m_initBookId == CurrentBook::id()) {
        m_form->selectBookProvider.set(current);
        return;
    }
    // An edited bill of another book stays in its own book while that book is stored.
    if (const std::optional<Book> own = BookDao().findById(m_initBookId))
        m_form->selectBookProvider.set(own);
}

// Falls back to the current book when none is selected or the selected one has no id, so a save
// has a book id to use.
qint64 SubmitBillState::selectedBookId() const
{
    const std::optional<Book> &book = m_form->selectBookProvider.value();
    if (book && book->bookid)
        return *book->bookid;
    return CurrentBook::id();
}

// ---- currency ---------------------------------------------------------------------------------

bool SubmitBillState::onCurrencyChipTap()
{
    const int type = m_form->billTypeProvider.value();
    const std::optional<CurrencyValues> &values = m_form->currencyValueProvider.value();
    const std::optional<Asset> &out = m_form->outAssetProvider.value();
    // Values confirmed earlier are opened again for changing, before the accounts are looked at.
    if (values && values->srcSymbol) {
        if (m_view)
            m_view->openCurrencyDialog(type, out, *values);
        return true;
    }
    if (isTransferType(type)) {
        const std::optional<Asset> &in = m_form->inAssetProvider.value();
        if (!out) {
            toast(S::error_no_transfer_out_asset());
            return true;
        }
        if (!in) {
            toast(S::error_no_transfer_in_asset());
            return true;
        }
        // The one case answered with false: both accounts are in the base currency, so there is
        // nothing to convert.
        if (out->isBaseCurrency() && in->isBaseCurrency()) {
            toast(S::no_need_currency_convert());
            return false;
        }
        onChooseCurrency(out->currency());
        return true;
    }
    if (m_view)
        m_view->openCurrencyListSheet();
    return true;
}

void SubmitBillState::onChooseCurrency(const QString &srcSymbol)
{
    const int type = m_form->billTypeProvider.value();
    const double amount = getTotalMoney();
    const double fee = feeValue();
    const double coupon = couponValue();
    const std::optional<Asset> &out = m_form->outAssetProvider.value();
    // For a transfer the currencies come from the two accounts and srcSymbol is not used; for
    // other bills it names the source currency.
    CurrencyValues values =
        isTransferType(type)
            ? CurrencyValues::fromTransfer(ptr(out), ptr(m_form->inAssetProvider.value()), amount, fee, coupon)
            : CurrencyValues::fromNonTransfer(srcSymbol, ptr(out), amount, fee, coupon);
    // A coupon is kept as a negative number, as in getFeeOrCoupon(): 5 becomes -5, which
    // _onSetCurrency() later reads by its sign.
    if (coupon != 0)
        values.srcFeeOrCoupon = -coupon;
    if (m_view)
        m_view->openCurrencyDialog(type, out, values);
}

void SubmitBillState::_onSetCurrency(const CurrencyValues &values)
{
    m_form->currencyValueProvider.refresh(values);
    m_form->moneyProvider.set(plainMoney(values.srcValue.value_or(0.0), true));
    // The sign decides which input receives the amount: -5 fills the coupon with "5". At 0 both
    // texts stay as they are.
    if (values.srcFeeOrCoupon > 0)
        m_form->feeValueProvider.set(plainMoney(values.srcFeeOrCoupon, true));
    else if (values.srcFeeOrCoupon < 0)
        m_form->couponValueProvider.set(plainMoney(std::abs(values.srcFeeOrCoupon), true));
    // The keypad exists only after start(); without it the form values alone are updated.
    if (!m_keypad)
        return;
    // The keypad goes on editing the value it edits now.
    if (m_form->feeCheckProvider.value())
        m_keypad->setInputText(m_form->feeValueProvider.value());
    else if (m_form->couponCheckProvider.value())
        m_keypad->setInputText(m_form->couponValueProvider.value());
    else
        m_keypad->setInputText(plainMoney(values.srcValue.value_or(0.0)));
}
