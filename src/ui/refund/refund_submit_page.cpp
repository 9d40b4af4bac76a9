/*
 * Shows a form that adds or edits the refund of one bill. Two entry points check the bills and
 * open the page; the constructor lays out the lasting fields and empty boxes, which the rebuild
 * methods fill anew when the state behind them changes. The account, and the source bill if it was
 * not passed in, are read from the database shortly after the page starts. Saving goes from the
 * checks, through a currency dialog where one is needed, to the server call; the returned bills
 * are then stored, events are sent and the page closes. Callbacks and code after a wait test a
 * guarded pointer, as the page may close first.
 */
#include "ui/refund/refund_submit_page.h"

#include "core/account/account_manager.h"
#include "core/asset/asset_data_helper.h"
#include "core/bean/json_map.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/network/api/bill_api.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"
#include "core/utils/toast.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
// The currency a refund into the account is booked in: the account's, else the base currency.
QString accountCurrency(const std::optional<Asset> &asset, const QString &base)
{
    return asset ? asset->currency() : base;
}
} // namespace

// ---- opening -------------------------------------------------------------------------------------

void RefundSubmitPage::newRefund(const QWidget *context, const Bill &bill)
{
    if (!AccountManager::instance().checkLogin())
        return;
    if (Bill::isOtherUserBill(&bill)) {
        toast(S::error_can_not_option_other_bill());
        return;
    }
    if (!bill.canRefund()) {
        toast(S::refund_not_support_type());
        return;
    }
    // Without a refund to edit, the constructor takes the clock's time and the account is proposed
    // from the bill itself.
    gotoPage(context, new RefundSubmitPage(bill, std::nullopt));
}

void RefundSubmitPage::editRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill)
{
    // The source bill may be missing here. Both checks on it are then skipped, and the page looks
    // it up later by the id the refund carries.
    if (sourceBill && Bill::isOtherUserBill(&*sourceBill)) {
        toast(S::error_can_not_option_other_bill());
        return;
    }
    if (refund.type != Bill::REFUND) {
        toast(QStringLiteral("wrong refund bill type"));
        return;
    }
    if (sourceBill && !sourceBill->canRefund()) {
        toast(S::refund_not_support_type());
        return;
    }
    gotoPage(context, new RefundSubmitPage(sourceBill, refund));
}

// ---- the page ------------------------------------------------------------------------------------

RefundSubmitPage::RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> editRefund, QWidget *parent)
    : QWidget(parent), m_editBill(std::move(editRefund))
{
    setObjectName(QStringLiteral("refundSubmitPage"));
    // This only stores the bill. Its row is drawn by rebuildSource at the end of the constructor,
    // because the box it goes into does not exist yet.
    if (sourceBill)
        setSourceBill(std::move(*sourceBill));
    // Now is the starting value. An edited refund replaces it with its own time if it has one.
    m_time = Clock::now();
    QList<FileItemPtr> images;
    if (m_editBill) {
        if (m_editBill->time)
            m_time = QDateTime::fromSecsSinceEpoch(*m_editBill->time);
        for (const QString &key : m_editBill->images.value_or(QStringList()))
            images << FileItem::stored(key);
    } else if (m_sourceBill && m_sourceBill->time && *m_sourceBill->time > m_time.toSecsSinceEpoch()) {
        // A new refund must not start before its bill, which is also the picker's first date. If
        // the bill is dated the 10th and today is the 8th, the form starts at the 10th.
        m_time = QDateTime::fromSecsSinceEpoch(*m_sourceBill->time);
    }
    // The panel starts open only when the edited refund brings images along.
    m_imageOpen = !images.isEmpty();
    // The user's setting is asked only when someone is logged in. The flag decides both the text
    // of the time row and whether the picker offers a time of day; m_time itself keeps its time
    // either way.
    m_showTime = AccountManager::instance().isLogin() && UserApiConfigs::isBillTimeOpen();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(isEdit() ? S::refund_title_edit() : S::refund_title_add()));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("refundBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *sourceGroup = new OptionGroup({.title = S::refund_title_source_bill()});
    sourceGroup->setObjectName(QStringLiteral("refundSourceGroup"));
    column->addWidget(sourceGroup);
    m_sourceBox = new QVBoxLayout;
    m_sourceBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_sourceBox);

    auto *infoGroup = new OptionGroup({.title = S::refund_info()});
    infoGroup->setObjectName(QStringLiteral("refundInfoGroup"));
    column->addWidget(infoGroup);
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);

    // The amount and the remark keep their text and focus across rebuilds.
    m_amount = new PNTextField;
    m_amount->setObjectName(QStringLiteral("refundAmountField"));
    QPointer<RefundSubmitPage> self(this);
    // The hint shows what can still be refunded, the same sum getRefundMoney uses when the field
    // is left empty, so what the user sees there is what gets saved.
    auto *amountRow = new OptionEditItem(S::refund_money(), m_amount,
                                         {.focusNode = m_amount,
                                          .lengthLimit = kMaxMoneyLength,
                                          .isMoney = true,
                                          .hintText = formatMoney(refundableRemainder(m_sourceBill)),
                                          .onFieldSubmitted =
                                              [self](const QString &) {
                                                  if (self)
                                                      self->dropFocus();
                                              },
                                          .maxLine = 1});
    amountRow->setObjectName(QStringLiteral("refundAmountRow"));
    m_amountRow = amountRow;
    column->addWidget(amountRow);

    m_remark = new PNTextField;
    m_remark->setObjectName(QStringLiteral("refundRemarkField"));
    auto *remarkRow = new OptionEditItem(S::bill_remark_title(), m_remark,
                                         {.focusNode = m_remark,
                                          .lengthLimit = kMaxRemark,
                                          .hintText = S::common_click_to_input(),
                                          .textInputType = KeyboardType::Text,
                                          .maxLine = 1});
    remarkRow->setObjectName(QStringLiteral("refundRemarkRow"));
    column->addWidget(remarkRow);

    // The images: a row that opens or closes the panel under it; the panel stays while closed,
    // so its uploads go on.
    m_imageRowBox = new QVBoxLayout;
    m_imageRowBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_imageRowBox);
    m_imagePanel = new ImagePanelWidget(images);
    m_imagePanel->setObjectName(QStringLiteral("refundImagePanel"));
    m_imagePanel->setVisible(m_imageOpen);
    // The image row draws its indicator from the panel's state, so each change in the panel needs
    // a new row.
    connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { rebuildImageRow(); });
    column->addWidget(m_imagePanel);

    m_buttonBox = new QVBoxLayout;
    m_buttonBox->setContentsMargins(12, 24, 12, 24);
    column->addLayout(m_buttonBox);
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);

    if (m_editBill) {
        // Written without thousands separators, because getRefundMoney later reads this text back
        // as a number.
        m_amount->setText(formatMoney(m_editBill->money, {.keepInt = true, .withThousands = false}));
        const QString remark = m_editBill->remark.value_or(QString());
        if (!remark.isEmpty())
            m_remark->setText(remark);
    }
    // The rebuilds come last: they need the boxes made above, and rebuildImageRow also reads the
    // image panel.
    rebuildSource();
    rebuildRows();
    rebuildImageRow();
    rebuildSaveButton();
}

RefundSubmitPage::~RefundSubmitPage() = default;

void RefundSubmitPage::onStateStarted()
{
    // An edit shows the refund's own account, while a new refund proposes the account of the
    // source bill. A missing id becomes -1, which the loaders do not look up.
    if (m_editBill) {
        _loadInitAsset(m_editBill->assetid.value_or(-1));
        if (!m_sourceBill && m_editBill->extra)
            _loadInitSourceBill(m_editBill->extra->refundsid.value_or(-1));
    } else if (m_sourceBill) {
        _loadInitAsset(m_sourceBill->assetid.value_or(-1));
    }
}

void RefundSubmitPage::_loadInitAsset(qint64 assetId)
{
    if (assetId < 1)
        return;
    QPointer<RefundSubmitPage> guard(this);
    QTimer::singleShot(kLoadDelayMs, this, [guard, assetId] {
        // The page may have been left during the delay, so its state is asked when the timer
        // fires, not when it is set.
        if (!guard || !guard->isStateStarted())
            return;
        const std::optional<Asset> asset = AssetDao().findById(assetId);
        // An account that is not found leaves the row at its "to select" text, and the refund can
        // still be saved without one.
        if (!asset)
            return;
        guard->m_asset = asset;
        guard->rebuildRows();
    });
}

void RefundSubmitPage::_loadInitSourceBill(qint64 sourceId)
{
    QPointer<RefundSubmitPage> guard(this);
    QTimer::singleShot(kLoadDelayMs, this, [guard, sourceId] {
        if (!guard || !guard->isStateStarted() || sourceId <= 0)
            return;
        std::optional<Bill> bill = BillDao().findById(sourceId, true);
        if (!bill)
            return; // the spinner stays; saving and the date picker say why
        guard->setSourceBill(std::move(*bill));
        guard->rebuildSource();
        // Only the hint is renewed, not the whole field, so an amount the user has typed during
        // the delay stays.
        guard->refreshAmountHint();
    });
}

void RefundSubmitPage::setSourceBill(Bill bill)
{
    bill.isGroupLast = true; // drawn as the end of a group
    m_sourceBill = std::move(bill);
}

double RefundSubmitPage::refundableRemainder(const std::optional<Bill> &source)
{
    if (!source)
        return 0.0;
    const double money = source->money.value_or(0.0);
    const double refunded = source->getTotalRefundMoney();
    // A bill of 100 with 30 refunded leaves 70; with 100 or more refunded the result is 0 and
    // never negative. The subtraction goes through Decimal because plain doubles turn 0.3 - 0.1
    // into 0.19999999999999998.
    return money > refunded ? Decimal::sub(money, refunded) : 0.0;
}

double RefundSubmitPage::getRefundMoney() const
{
    const QString text = m_amount->text().trimmed();
    // Blank text means the user accepts the hint, so the remainder is taken. A typed "0" is not
    // blank: it yields 0, which _onSave then refuses.
    if (!text.isEmpty())
        return string2Double(text);
    return refundableRemainder(m_sourceBill);
}

QWidget *RefundSubmitPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString RefundSubmitPage::rowValue(const char *name) const
{
    // FormParts rows follow the same naming: the label with the value is found under the row's
    // name plus "Value".
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

// ---- parts ---------------------------------------------------------------------------------------

void RefundSubmitPage::rebuildSource()
{
    // Either the bill row or the spinner is shown, never both. Both old widgets are retired and
    // both pointers cleared, since only one of them is assigned again below.
    FormParts::retire(m_sourceRow);
    FormParts::retire(m_sourceSpinner);
    m_sourceRow = nullptr;
    m_sourceSpinner = nullptr;
    if (m_sourceBill) {
        m_sourceRow = buildBillItemRow(0, &*m_sourceBill, Responsive::getItemSlideRatio(this),
                                       {.canClick = false, .withDivider = false});
        m_sourceRow->setObjectName(QStringLiteral("refundSourceRow"));
        m_sourceBox->addWidget(m_sourceRow);
        return;
    }
    m_sourceSpinner = new QWidget;
    m_sourceSpinner->setObjectName(QStringLiteral("refundSourceLoading"));
    m_sourceSpinner->setAutoFillBackground(false);
    auto *center = new QHBoxLayout(m_sourceSpinner);
    center->setContentsMargins(0, 12, 0, 12);
    center->addStretch(1);
    center->addWidget(new PNActivityIndicator(20));
    center->addStretch(1);
    m_sourceBox->addWidget(m_sourceSpinner);
}

void RefundSubmitPage::rebuildRows()
{
    // The account and time rows are replaced together as one block, so any change of either value
    // needs just this call. The amount and remark fields lie outside the block and are not
    // touched.
    FormParts::retire(m_rows);
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto longRow = [&](const char *name, const QString &title, const QString &subtitle, const QString &value,
                             bool chosen, std::function<void()> onTap) {
        column->addWidget(FormParts::valueRow(name, title, subtitle, value, chosen, std::move(onTap)));
    };
    // The handlers may hold the bare page pointer, because the rows are children of the page and
    // go with it.
    longRow("refundAccountRow", S::refund_account(), S::refund_account_hint(),
            m_asset ? m_asset->name.value_or(QString()) : S::common_to_select(), m_asset.has_value(),
            [this] { _chooseAccount(); });
    const qint64 seconds = m_time.toSecsSinceEpoch();
    longRow("refundTimeRow", S::refund_time(), QString(),
            m_showTime ? time2DateTimeNoSecond(seconds) : format2Date(m_time.date()), true, [this] { _chooseTime(); });
    m_rowsBox->addWidget(m_rows);
}

void RefundSubmitPage::rebuildImageRow()
{
    // The indicator is made from the panel and the open flag as they are now. It has to be rebuilt
    // after either changes, which the imagesChanged connection and _toggleImagePanel see to.
    FormParts::retire(m_imageRow);
    auto *row = new ListTileWithLongTrailing(
        {.title = S::bill_image_title(),
         .onTap = [this] { _toggleImagePanel(); },
         .trailingWidgets = {ImagePanelWidget::buildImageIndicator(m_imagePanel, m_imageOpen)}});
    row->setObjectName(QStringLiteral("refundImageRow"));
    m_imageRow = row;
    m_imageRowBox->addWidget(row);
}

void RefundSubmitPage::rebuildSaveButton()
{
    FormParts::retire(m_saveButton);
    // The loading state is passed in at construction, so m_saving must be set before this method
    // is called.
    m_saveButton = new ProcessButton(S::common_save(), [this] { _onSave(); }, {.loading = m_saving});
    m_saveButton->setObjectName(QStringLiteral("refundSaveButton"));
    m_buttonBox->addWidget(m_saveButton);
}

void RefundSubmitPage::refreshAmountHint()
{
    // The hint label is looked up by name inside the amount row; if it is not there, nothing
    // happens.
    if (auto *hint = m_amountRow->findChild<QLabel *>(QStringLiteral("pnEditHint")))
        hint->setText(formatMoney(refundableRemainder(m_sourceBill)));
}

void RefundSubmitPage::dropFocus()
{
    // Focus is cleared only on a widget inside the page; the page itself does not count as its own
    // ancestor.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void RefundSubmitPage::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the page itself, beside the fields, ends the typing; the default
    // handling still follows.
    dropFocus();
    QWidget::mousePressEvent(event);
}

// ---- choices -------------------------------------------------------------------------------------

void RefundSubmitPage::_chooseAccount()
{
    dropFocus();
    // The callback copies this handle before show() is called on it, so its copies have to share
    // their state for close() to reach the sheet. The sheet is closed first and without asking the
    // guard, as it must go even if the page has.
    FormParts::SelfClosingSheet sheet;
    QPointer<RefundSubmitPage> guard(this);
    auto *assets = new ChooseAssetSheetWidget(
        [guard, sheet](const std::optional<Asset> &asset) {
            sheet.close();
            if (guard)
                guard->onAccountChosen(asset);
        },
        {.canChooseNull = true,
         .choosedAssetId = m_asset ? m_asset->assetId.value_or(-1) : -1,
         .title = S::refund_account()});
    assets->setObjectName(QStringLiteral("refundAccountSheet"));
    sheet.show(this, assets);
}

void RefundSubmitPage::onAccountChosen(const std::optional<Asset> &asset)
{
    // The sheet also allows choosing no account. The value is then empty, the row returns to its
    // placeholder and _onSave sends no assetid.
    m_asset = asset;
    rebuildRows();
}

void RefundSubmitPage::_chooseTime()
{
    // The source bill's time is the earliest date the picker offers, so the picker cannot open
    // without the bill. A bill that has no time counts as 0, the start of 1970, which sets hardly
    // any bound.
    if (!m_sourceBill) {
        toast(S::refund_source_bill_not_found());
        return;
    }
    dropFocus();
    FormParts::SelfClosingSheet sheet;
    QPointer<RefundSubmitPage> guard(this);
    auto *picker = new DatePickerWidget({.initialDate = m_time,
                                         .showTime = m_showTime,
                                         .showQuickDays = true,
                                         .onConfirm =
                                             [guard, sheet](const QDateTime &chosen) {
                                                 sheet.close();
                                                 if (guard)
                                                     guard->onTimeChosen(chosen);
                                             },
                                         .onCancel = [sheet] { sheet.close(); },
                                         .firstDate = QDateTime::fromSecsSinceEpoch(m_sourceBill->time.value_or(0))});
    picker->setObjectName(QStringLiteral("refundTimePicker"));
    sheet.show(this, picker, {.compatForPC = true});
}

void RefundSubmitPage::onTimeChosen(const QDateTime &time)
{
    m_time = time;
    rebuildRows();
}

void RefundSubmitPage::_toggleImagePanel()
{
    dropFocus();
    // The flag is turned first, because both the panel's visibility and the new row are taken from
    // it.
    m_imageOpen = !m_imageOpen;
    m_imagePanel->setVisible(m_imageOpen);
    rebuildImageRow();
}

// ---- saving --------------------------------------------------------------------------------------

bool RefundSubmitPage::_checkCurrency()
{
    const QString base = UserApiConfigs::getBaseCurrency();
    // A conversion is needed when the source bill carries currency data or the chosen account is
    // not in the base currency. With base CNY, a plain bill and a CNY account pass at once, while
    // a USD account leads to the dialog.
    const bool sourceInOther = m_sourceBill && m_sourceBill->extra && m_sourceBill->extra->curr;
    if (!sourceInOther && (!m_asset || accountCurrency(m_asset, base) == base))
        return true;
    if (m_currency)
        return true;
    // The dialog answers later, through onCurrencySet, so this attempt to save ends here with
    // false. Once the values are confirmed, the next tap on save finds m_currency set and passes.
    _showSetCurrencyDialog();
    return false;
}

void RefundSubmitPage::_showSetCurrencyDialog()
{
    const QString base = UserApiConfigs::getBaseCurrency();
    CurrencyValues values;
    // The source side is in the base currency unless the bill names its own symbol. The target
    // symbol is filled in only when an account is chosen, and the target and base values start at
    // 0 for the dialog to settle.
    values.srcSymbol = base;
    if (m_sourceBill && m_sourceBill->extra && m_sourceBill->extra->curr && m_sourceBill->extra->curr->ss)
        values.srcSymbol = *m_sourceBill->extra->curr->ss;
    values.srcValue = getRefundMoney();
    values.srcFeeOrCoupon = 0;
    if (m_asset)
        values.targetSymbol = accountCurrency(m_asset, base);
    values.targetValue = 0.0;
    values.baseSymbol = base;
    values.baseValue = 0.0;
    QPointer<RefundSubmitPage> guard(this);
    CurrencyConvertDialog::show(this, Bill::REFUND, m_asset, values, [guard](const CurrencyValues &confirmed) {
        if (guard)
            guard->onCurrencySet(confirmed);
    });
}

void RefundSubmitPage::onCurrencySet(const CurrencyValues &values)
{
    m_currency = values;
    // The sum confirmed in the dialog goes back into the amount field, so the field and the
    // conversion agree when _onSave reads the amount. The separators are left out because the text
    // is parsed again.
    if (values.srcValue)
        m_amount->setText(formatMoney(values.srcValue, {.withThousands = false}));
}

QCoro::Task<> RefundSubmitPage::_onSave()
{
    // Ignores further taps while a request is under way, which would otherwise send the refund
    // twice.
    if (m_saving)
        co_return;
    if (!m_sourceBill) {
        toast(S::refund_source_bill_not_found());
        co_return;
    }
    const double money = getRefundMoney();
    // Written as a negation so that NaN is refused along with zero and negative amounts. An empty
    // field on a fully refunded bill also ends here, since its remainder is 0.
    if (!(money > 0)) {
        m_amount->setFocus(Qt::OtherFocusReason);
        toast(QStringLiteral("请输入退款金额"));
        co_return;
    }
    if (!_checkCurrency())
        co_return;

    JsonMap value;
    value.insert(QStringLiteral("money"), money);
    value.insert(QStringLiteral("time"), m_time.toSecsSinceEpoch());
    const QString remark = m_remark->text().trimmed();
    if (!remark.isEmpty())
        value.insert(QStringLiteral("remark"), remark);
    // The id goes along only when a stored refund is being edited; a new refund is sent without
    // the key.
    if (m_editBill && m_editBill->id)
        value.insert(QStringLiteral("billid"), *m_editBill->id);
    if (m_asset && m_asset->assetId)
        value.insert(QStringLiteral("assetid"), *m_asset->assetId);
    // The keys of the images are part of the request, so saving has to wait until the panel has
    // them ready. The user taps save again afterwards.
    if (!m_imagePanel->isImagePrepared()) {
        toast(S::bill_image_is_uploading());
        co_return;
    }
    const std::optional<QStringList> keys = m_imagePanel->getImageKeys();
    // Unlike the optional keys above, "images" is put in every request, as a null value when the
    // panel gives no list.
    value.insert(QStringLiteral("images"), keys ? QVariant(*keys) : QVariant());
    if (m_currency)
        value.insert(QStringLiteral("currency"), m_currency->toJson());

    // Set after the last check that can turn the save down, so a refused attempt leaves the button
    // usable.
    m_saving = true;
    rebuildSaveButton();
    QPointer<RefundSubmitPage> guard(this);
    const qint64 sourceId = m_sourceBill->id.value_or(-1);
    const APIResult result = co_await BillAPI::refund(AccountManager::instance().userId(), sourceId, value);
    // The guard is tested before anything else, because isStateStarted is a call on the page,
    // which may have been deleted during the wait.
    if (!guard || !isStateStarted())
        co_return; // the page closed meanwhile: nothing changes on the device
    if (!result.isSuccess()) {
        // After a failed call the form keeps its contents, and the button is made anew without its
        // loading state so the user can try again.
        m_saving = false;
        rebuildSaveButton();
        co_return;
    }
    // A reply without a bill list counts as an empty one: no refund is found in it below, so no
    // add or edit event goes out.
    const QList<Bill> bills = result.dataAs<QList<Bill>>() ? *result.dataAs<QList<Bill>>() : QList<Bill>();
    DbError error;
    // If storing fails, the user is told, but the code still goes on to the refresh event and
    // closes the page. The server has accepted the refund by now, and saving again from an open
    // form would send it a second time.
    if (!AssetDataHelper::saveRefund(bills, m_editBill, m_asset, money, &error)) {
        qWarning().noquote() << "======= the refund could not be stored on the device:" << error.message();
        toast(QStringLiteral("保存失败"));
    } else {
        // The refund is the bill of type 20, wherever the reply lists it.
        const auto refund =
            std::find_if(bills.cbegin(), bills.cend(), [](const Bill &bill) { return bill.type == Bill::REFUND; });
        if (refund != bills.cend()) {
            // The event carries the bill as the server returned it, not the form's values, so
            // listeners get the refund with the server's data.
            eventBus().sendEvent(QLatin1String(isEdit() ? Events::billEdit : Events::billAdd),
                                 QVariant::fromValue(*refund));
        }
    }
    // Sent whether or not the bills could be stored, after the database work, so lists that read
    // again see its outcome.
    eventBus().sendEvent(QLatin1String(Events::billMainRefreshLocal));
    // The result is named only to be dropped; nothing here waits for it.
    [[maybe_unused]] auto widget = refreshWidgetKit();
    // Asked once more, because the events above hand control to other code, which may have closed
    // the page.
    if (guard)
        closeRoute(this);
}
