/*
 * Shows the form for adding or editing an account, checks the input and sends it to the server.
 * m_type drives the layout: the rows are built once, and updateCreditRows shows those that fit a
 * card or another account. The choosers answer through setType, setDay and setCurrency, which
 * store the value and refresh the rows that depend on it. For an edited account, onStateStarted
 * looks up the catalogue type and, for a card, the installment debt. _onSave checks the input and
 * may open AssetDiffPage in between; _submitAsset then stores the server's answer and announces it
 * on the event bus.
 */
#include "ui/asset/form/submit_asset_common_widget.h"

#include "core/asset/asset_form_rules.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/installment_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/network/api/asset_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/utils/decimal.h"
#include "core/utils/toast.h"
#include "ui/asset/diff/asset_diff_page.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <memory>

namespace {
// Length limit shared by the credit limit and both balance fields.
constexpr int kMoneyMax = 12;
// Wait before _loadTotalInstall reads the installments. The form can be closed during it, so the
// coroutine checks that the form still exists afterwards.
constexpr int kInstallDelayMs = 250;

// A static inside a function is created on first use, so setSettingsPage does not depend on the
// order in which globals are set up. The factory is empty until then, and _onClickCurrency tests
// it before calling.
std::function<QWidget *()> &settingsFactory()
{
    static std::function<QWidget *()> factory;
    return factory;
}

// The default argument is an empty function, which is replaced here by the theme's hint colour.
QWidget *arrow(std::function<QColor()> color = {})
{
    if (!color)
        color = [] { return ThemeManager::current().hintColor; };
    return new PNIconView(PNIcons::arrowRight(), 16, std::move(color));
}

TextStyle secondaryStyle()
{
    const ThemeData &t = ThemeManager::current();
    return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
}

// The bank's name wins over the type's, and the fixed names by number come last. They matter for
// an edited account before its catalogue row is found: type 2 then gives "信用卡账户", and a missing or
// unknown number gives "--".
QString typeName(const AssetType &type, const std::optional<Bank> &bank)
{
    if (bank && bank->name && !bank->name->isEmpty())
        return *bank->name;
    if (type.name && !type.name->isEmpty())
        return *type.name;
    switch (type.type.value_or(0)) {
    case 1:
        return QStringLiteral("资金账户");
    case 2:
        return QStringLiteral("信用卡账户");
    case 3:
        return QStringLiteral("充值账户");
    case 4:
        return QStringLiteral("投资理财");
    case 5:
        return QStringLiteral("债务");
    default:
        return QStringLiteral("--");
    }
}

// takeAt returns null once the layout is empty, which ends the loop. It also hands the item over
// to the caller, and deleting an item does not delete its widget, so both are released here.
void clearLayout(QHBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleted later and not at once, because the clear button of a day row gets here from its
        // own click handler and has to outlive it.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// The box owns the layout. The caller gets both: the box goes into the row, and the layout is kept
// for filling it.
QWidget *boxWith(QHBoxLayout **layout)
{
    auto *box = new QWidget;
    *layout = new QHBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(4);
    return box;
}
} // namespace

SubmitAssetCommonWidget *SubmitAssetCommonWidget::newAsset(const AssetType &type, const std::optional<Bank> &bank)
{
    return new SubmitAssetCommonWidget(type, bank);
}

// No type or bank is passed, as the constructor takes the type from the account and _initAssetType
// finds the bank.
SubmitAssetCommonWidget *SubmitAssetCommonWidget::editAsset(const Asset &asset)
{
    return new SubmitAssetCommonWidget(std::nullopt, std::nullopt, asset);
}

void SubmitAssetCommonWidget::setSettingsPage(std::function<QWidget *()> factory)
{
    settingsFactory() = std::move(factory);
}

// The order matters here. The state is set first, because buildBody reads m_stateIn and m_inCount
// for its switches. The texts and the update methods come last, because they write to widgets that
// buildBody creates.
SubmitAssetCommonWidget::SubmitAssetCommonWidget(std::optional<AssetType> assetType, std::optional<Bank> bank,
                                                 std::optional<Asset> asset, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset)), m_currency(UserApiConfigs::getBaseCurrency())
{
    setObjectName(QStringLiteral("submitAssetCommonWidget"));
    // A new account is counted in the totals by default. An edited one is counted only when the
    // stored value is exactly 1.
    m_inCount = m_asset ? m_asset->incount == 1 : true;
    // Kept unchanged while the form is open, as the starting point for the balance comparison in
    // _onSave. An account without an amount counts as 0.
    m_oldBalance = m_asset ? m_asset->money.value_or(0.0) : 0.0;
    if (!m_asset) {
        m_type = assetType.value_or(AssetType());
        m_bank = std::move(bank);
    } else {
        // The type made from the account itself until the catalogue look-up.
        m_type.icon = m_asset->icon;
        // With the number set already, isCredit() is right for the first layout, before the
        // catalogue has been read.
        m_type.type = m_asset->type;
        m_type.stype = m_asset->stype;
        if (m_asset->creditInfo) {
            m_stateDay = m_asset->creditInfo->statedate;
            m_payDay = m_asset->creditInfo->paydate;
            m_stateIn = m_asset->creditInfo->statein == 1;
        }
        // The account's own currency goes first, and the base currency stands in when it has none.
        m_currency = m_asset->ownCurrency().value_or(UserApiConfigs::getBaseCurrency());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // No bank is passed to typeName, so the title names the type even when a bank was picked.
    const QString title = m_asset ? QStringLiteral("修改资产") : QStringLiteral("添加资产-") + typeName(m_type, {});
    layout->addWidget(AppTheme::buildAppBar(title));
    // Like the other forms: full width on narrow windows, a centred column on wide ones.
    QWidget *body = buildBody();
    // The builder hands back the one body made above and does not build another, because the
    // member pointers refer to the widgets in it.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);

    m_name->setText(m_asset ? m_asset->name.value_or(QString()) : QString());
    // A card's debt field stays empty here. _loadTotalInstall fills it, since the shown figure
    // also includes the installment debt, which is not known yet.
    if (m_asset && !isCredit())
        m_balanceCommon->setText(AssetFormRules::editMoneyText(m_oldBalance));
    if (m_asset && m_asset->creditInfo)
        m_limit->setText(AssetFormRules::editMoneyText(m_asset->creditInfo->limit));
    updateTypeRow();
    updateCreditRows();
    updateDayRow(true);
    updateDayRow(false);
    updateCurrencyRow();
}

// The answer comes from m_type and not from the stored account, so it changes as soon as setType
// has run.
bool SubmitAssetCommonWidget::isCredit() const
{
    return m_type.type.value_or(0) == AssetFormRules::kTypeCredit;
}

// The hidden balance field can still hold text from before a change of type, so saving has to read
// the balance through this method.
PNTextField *SubmitAssetCommonWidget::balanceField() const
{
    return isCredit() ? m_balanceCredit : m_balanceCommon;
}

// The rows for cards and for other accounts are all built, and updateCreditRows hides those that
// do not apply. Typed text therefore survives a change of type.
QWidget *SubmitAssetCommonWidget::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    column->addWidget(new OptionGroup({.title = S::group_title_account_info()}));

    // The type.
    QWidget *typeBox = boxWith(&m_typeTrailing);
    m_typeRow =
        new OptionItem(S::account_type(), {.onTap = [this] { _chooseAssetAddType(); }, .trailingWidget = typeBox});
    m_typeRow->setObjectName(QStringLiteral("assetTypeRow"));
    column->addWidget(m_typeRow);

    // The name.
    m_name = new PNTextField;
    m_name->setObjectName(QStringLiteral("assetNameField"));
    // Enter moves to the first money field in view: the limit for a card, the balance otherwise.
    // The type is asked when Enter is pressed, as it may have changed since the row was built.
    column->addWidget(new OptionEditItem(
        QStringLiteral("账户名称"), m_name,
        {.focusNode = m_name,
         .lengthLimit = AssetFormRules::kNameMax,
         .hintText = S::common_click_to_input(),
         .onFieldSubmitted = [this](const QString &) { (isCredit() ? m_limit : m_balanceCommon)->setFocus(); },
         .textInputType = KeyboardType::Text,
         .maxLine = 1}));

    // The limit of a credit card.
    m_limit = new PNTextField;
    m_limit->setObjectName(QStringLiteral("assetLimitField"));
    m_limitRow = new OptionEditItem(S::account_credit_limit(), m_limit,
                                    {.focusNode = m_limit,
                                     .lengthLimit = kMoneyMax,
                                     .isMoney = true,
                                     .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                     .onFieldSubmitted = [this](const QString &) { m_balanceCredit->setFocus(); },
                                     .maxLine = 1});
    column->addWidget(m_limitRow);

    // The balance: a card's debt, or the account's balance.
    m_balanceCredit = new PNTextField;
    m_balanceCredit->setObjectName(QStringLiteral("assetDebtField"));
    m_balanceCreditRow = new OptionEditItem(S::account_credit_debt(), m_balanceCredit,
                                            {.subTitleText = S::account_credit_debt_hint(),
                                             .focusNode = m_balanceCredit,
                                             .lengthLimit = kMoneyMax,
                                             .isMoney = true,
                                             .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                             // The last field: Enter saves, the form's one action.
                                             .onFieldSubmitted = [this](const QString &) { _onSave(); },
                                             .textInputType = KeyboardType::SignedDecimal,
                                             .maxLine = 1});
    column->addWidget(m_balanceCreditRow);
    m_balanceCommon = new PNTextField;
    m_balanceCommon->setObjectName(QStringLiteral("assetBalanceField"));
    // Signed input allows a balance below zero. This is the last text field of an account that is
    // not a card, so Enter saves here too.
    m_balanceCommonRow = new OptionEditItem(S::account_money(), m_balanceCommon,
                                            {.focusNode = m_balanceCommon,
                                             .lengthLimit = kMoneyMax,
                                             .isMoney = true,
                                             .hintText = PNMoneyFormatter::getEmptyMoneyHint(),
                                             .onFieldSubmitted = [this](const QString &) { _onSave(); },
                                             .textInputType = KeyboardType::SignedDecimal,
                                             .maxLine = 1});
    column->addWidget(m_balanceCommonRow);

    // The open installments of an edited card.
    m_installText = new StyledLabel(QString(), [] { return ThemeManager::current().textTheme.bodyMedium; });
    m_installText->setObjectName(QStringLiteral("assetInstallText"));
    m_installRow = new OptionItem(QStringLiteral("已有分期欠款"), {.trailingWidget = m_installText});
    m_installRow->setObjectName(QStringLiteral("assetInstallRow"));
    column->addWidget(m_installRow);

    // The billing days of a card.
    m_creditGroup = new QWidget;
    auto *credit = new QVBoxLayout(m_creditGroup);
    credit->setContentsMargins(0, 0, 0, 0);
    credit->setSpacing(0);
    credit->addWidget(new OptionGroup({.title = S::group_title_account_info()}));
    m_stateDayRow = new OptionItem(S::account_state_date(), {.onTap = [this] { _chooseDate(true); },
                                                             .trailingWidget = boxWith(&m_stateDayTrailing)});
    m_stateDayRow->setObjectName(QStringLiteral("assetStateDayRow"));
    credit->addWidget(m_stateDayRow);
    m_payDayRow = new OptionItem(
        S::account_pay_date(), {.onTap = [this] { _chooseDate(false); }, .trailingWidget = boxWith(&m_payDayTrailing)});
    m_payDayRow->setObjectName(QStringLiteral("assetPayDayRow"));
    credit->addWidget(m_payDayRow);
    // The switch and a tap on its row both change m_stateIn and then set the switch from it, so
    // the two agree whichever is used. The member is read only when the function is called, after
    // it has been assigned.
    m_stateInSwitch = new ExcludeSemanticsSwitch(m_stateIn, [this](bool on) {
        m_stateIn = on;
        m_stateInSwitch->setValue(on);
    });
    m_stateInSwitch->setObjectName(QStringLiteral("assetStateInSwitch"));
    m_stateInRow = new OptionItem(S::account_state_date_incount(), {.subTitle = S::account_state_date_incount_hint(),
                                                                    .onTap =
                                                                        [this] {
                                                                            m_stateIn = !m_stateIn;
                                                                            m_stateInSwitch->setValue(m_stateIn);
                                                                        },
                                                                    .trailingWidget = m_stateInSwitch});
    m_stateInRow->setObjectName(QStringLiteral("assetStateInRow"));
    credit->addWidget(m_stateInRow);
    column->addWidget(m_creditGroup);

    column->addSpacing(12);
    // The currency.
    QHBoxLayout *currencyLayout = nullptr;
    QWidget *currencyBox = boxWith(&currencyLayout);
    // The colours tell whether a currency can be chosen: the secondary colour when multi-currency
    // is open, the hint colour when a tap leads to the guide instead. The setting is read each
    // time the style is asked for.
    m_currencyText = new StyledLabel(QString(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(UserApiConfigs::isMultiCurrencyOpen() ? t.scheme.secondary
                                                                                      : t.hintColor);
    });
    m_currencyText->setObjectName(QStringLiteral("assetCurrencyText"));
    currencyLayout->addWidget(m_currencyText);
    m_currencyArrow = arrow([] {
        const ThemeData &t = ThemeManager::current();
        return UserApiConfigs::isMultiCurrencyOpen() ? t.scheme.secondary : t.hintColor;
    });
    currencyLayout->addWidget(m_currencyArrow);
    m_currencyRow = new OptionItem(
        S::asset_currency(),
        {.subTitle = S::asset_currency_hint(), .onTap = [this] { _onClickCurrency(); }, .trailingWidget = currencyBox});
    m_currencyRow->setObjectName(QStringLiteral("assetCurrencyRow"));
    column->addWidget(m_currencyRow);

    // Counted in the totals.
    m_inCountSwitch = new ExcludeSemanticsSwitch(m_inCount, [this](bool on) {
        m_inCount = on;
        m_inCountSwitch->setValue(on);
    });
    m_inCountSwitch->setObjectName(QStringLiteral("assetInCountSwitch"));
    m_inCountRow = new OptionItem(S::account_in_count(), {.subTitle = S::account_in_count_hint(),
                                                          .onTap =
                                                              [this] {
                                                                  m_inCount = !m_inCount;
                                                                  m_inCountSwitch->setValue(m_inCount);
                                                              },
                                                          .trailingWidget = m_inCountSwitch});
    m_inCountRow->setObjectName(QStringLiteral("assetInCountRow"));
    column->addWidget(m_inCountRow);

    m_save = new ProcessButton(S::common_save(), [this] { _onSave(); });
    m_save->setObjectName(QStringLiteral("assetSaveButton"));
    auto *buttonBox = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(16, 32, 16, 0);
    buttonLayout->addWidget(m_save);
    column->addWidget(buttonBox);
    column->addStretch(1);
    return body;
}

// A new account got its type and bank from the caller and has no installments to load, so there is
// nothing to look up.
void SubmitAssetCommonWidget::onStateStarted()
{
    if (!m_asset)
        return;
    QPointer<SubmitAssetCommonWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_initAssetType();
    });
    // The task is dropped on purpose: a QCoro task starts at once and runs on without being
    // awaited.
    if (isCredit())
        (void)_loadTotalInstall();
}

// Replaces the provisional type with the catalogue entry whose type and stype both equal the
// account's. Without a match the provisional type stays, and the row goes on showing the account's
// icon.
void SubmitAssetCommonWidget::_initAssetType()
{
    const QList<AssetTypeWrapper> rows = AssetTypeDao().listAll();
    std::optional<AssetType> match;
    for (const AssetTypeWrapper &row : rows) {
        if (row.type && row.type->type == m_asset->type && row.type->stype == m_asset->stype) {
            match = row.type;
            break;
        }
    }
    if (!match)
        return;
    // The account's icon is what leads back to its bank. If several banks share the icon, the
    // first one is taken; if none has it, the method returns before changing either the type or
    // the bank.
    if (match->needBank() && m_asset->icon && !m_asset->icon->isEmpty()) {
        const QList<Bank> banks = BankDao().listAll({QStringLiteral("icon")}, {*m_asset->icon});
        if (banks.isEmpty())
            return;
        m_type = *match;
        m_bank = banks.first();
    } else {
        m_type = *match;
    }
    updateTypeRow();
}

// Needs m_asset, which both callers check. setType can ask for the debt each time a card type is
// picked, but it is loaded once. As the debt is optional, a loaded 0 differs from not loaded and
// also stops a second run, which would overwrite a balance typed in the meantime.
QCoro::Task<> SubmitAssetCommonWidget::_loadTotalInstall()
{
    if (m_installLoading || m_installDebt)
        co_return;
    m_installLoading = true;
    QPointer<SubmitAssetCommonWidget> guard(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kInstallDelayMs));
    // The form can be destroyed during the wait, so no member may be used between the co_await and
    // this test.
    if (!guard)
        co_return;
    m_installLoading = false;
    const QList<Installment> plans = InstallmentDao().listByAsset(CurrentUser::id(), m_asset->assetId.value_or(0));
    const double debt = AssetFormRules::installmentDebt(plans);
    m_installDebt = debt;
    // The field shows the whole debt: installments of 300 and a stored balance of 1200 fill it
    // with the text for 1500. _onSave passes the installment part to the rules again for this
    // reason.
    m_balanceCredit->setText(AssetFormRules::editMoneyText(Decimal::add(debt, m_oldBalance)));
    updateCreditRows();
}

void SubmitAssetCommonWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// A press that reaches the form itself, and not one of its fields, ends text input.
void SubmitAssetCommonWidget::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// The trailing part is thrown away and built anew, so m_typeIcon and m_typeText are valid only
// until the next call.
void SubmitAssetCommonWidget::updateTypeRow()
{
    clearLayout(m_typeTrailing);
    QString icon;
    // The bank's icon counts only for a type that needs a bank. If the chosen source has no icon,
    // an edited account falls back to its own, and a new one passes an empty name on to
    // buildAssetIcon.
    if (m_type.needBank() && m_bank)
        icon = m_bank->icon.value_or(QString());
    else
        icon = m_type.icon.value_or(QString());
    if (icon.isEmpty() && m_asset)
        icon = m_asset->icon.value_or(QString());
    m_typeIcon = buildAssetIcon(16, icon);
    m_typeTrailing->addWidget(m_typeIcon);
    auto *text = new ElidedLabel(typeName(m_type, m_bank), secondaryStyle, Qt::AlignRight);
    text->setObjectName(QStringLiteral("assetTypeText"));
    m_typeTrailing->addWidget(text, 1);
    m_typeText = text;
    m_typeTrailing->addWidget(arrow());
    // The visible label can be cut short on a narrow row, so the full name is also given to screen
    // readers.
    m_typeRow->setAccessibleDescription(typeName(m_type, m_bank));
}

void SubmitAssetCommonWidget::updateCreditRows()
{
    const bool credit = isCredit();
    // The entered balance goes with the row that shows it.
    PNTextField *from = credit ? m_balanceCommon : m_balanceCredit;
    // A change from an ordinary account to a card takes a typed 120 along to the debt field,
    // provided that field is empty. Text already there is kept, so going back and forth between
    // types does not overwrite it.
    PNTextField *to = credit ? m_balanceCredit : m_balanceCommon;
    if (!from->text().isEmpty() && to->text().isEmpty())
        to->setText(from->text());
    m_limitRow->setVisible(credit);
    m_balanceCreditRow->setVisible(credit);
    m_balanceCommonRow->setVisible(!credit);
    m_creditGroup->setVisible(credit);
    // A loaded debt of 0 hides the row just as a debt that is not loaded does.
    const bool showInstall = credit && m_asset && m_installDebt && *m_installDebt != 0;
    if (m_installDebt) {
        MoneyFormat format;
        format.withThousands = true;
        m_installText->setText(formatMoney(*m_installDebt, format));
    }
    m_installRow->setVisible(showInstall);
}

// stateDay selects one of two rows that work alike: true for the statement day, false for the
// payment day. It decides the layout, the value and the object names.
void SubmitAssetCommonWidget::updateDayRow(bool stateDay)
{
    QHBoxLayout *layout = stateDay ? m_stateDayTrailing : m_payDayTrailing;
    const int day = stateDay ? m_stateDay : m_payDay;
    clearLayout(layout);
    // A day above 0 counts as chosen, and the number is padded to two digits, so day 5 reads
    // "每月05日". Anything else shows the hint and an arrow.
    if (day > 0) {
        auto *text = new StyledLabel(QStringLiteral("每月%1日").arg(day, 2, 10, QLatin1Char('0')), secondaryStyle);
        text->setObjectName(stateDay ? QStringLiteral("assetStateDayText") : QStringLiteral("assetPayDayText"));
        layout->addWidget(text);
        // The -1 lies outside the chosen range, so the row it rebuilds shows the hint again.
        auto *clear = PNSecondaryButton::createSmall(
            [this, stateDay] { setDay(stateDay, -1); },
            new PNIconView(PNIcons::close(), 14, [] { return ThemeManager::current().hintColor; }));
        clear->setObjectName(stateDay ? QStringLiteral("assetStateDayClear") : QStringLiteral("assetPayDayClear"));
        layout->addWidget(clear);
    } else {
        auto *text = new StyledLabel(S::common_to_select(),
                                     [] { return buildHintTextStyle(ThemeManager::current().hintColor, 14); });
        text->setObjectName(stateDay ? QStringLiteral("assetStateDayText") : QStringLiteral("assetPayDayText"));
        layout->addWidget(text);
        layout->addWidget(arrow());
    }
}

void SubmitAssetCommonWidget::updateCurrencyRow()
{
    m_currencyText->setText(m_currency);
    // The label's colour depends on the multi-currency setting, which can change while the form is
    // open, so the colour is refreshed along with the text.
    static_cast<StyledLabel *>(m_currencyText)->restyle();
    m_currencyArrow->update();
}

void SubmitAssetCommonWidget::setType(const AssetType &type, const std::optional<Bank> &bank)
{
    m_type = type;
    // A bank left over from the former type has to go, because typeName would still prefer its
    // name over that of the new type.
    m_bank = type.needBank() ? bank : std::nullopt;
    updateTypeRow();
    updateCreditRows();
    // An ordinary account turned into a card needs its installment debt as well. This comes after
    // updateCreditRows, and the loaded figure then takes the place of the balance carried over
    // there.
    if (isCredit() && m_asset)
        (void)_loadTotalInstall();
}

void SubmitAssetCommonWidget::setDay(bool stateDay, int day)
{
    (stateDay ? m_stateDay : m_payDay) = day;
    updateDayRow(stateDay);
}

void SubmitAssetCommonWidget::setCurrency(const QString &code)
{
    m_currency = code;
    updateCurrencyRow();
}

void SubmitAssetCommonWidget::_chooseAssetAddType()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The callback needs a handle that showSheet returns only after the sheet was made. Both sides
    // share this object: it is captured now and filled below, before the user can choose.
    auto handle = std::make_shared<RouteHandle>();
    QPointer<SubmitAssetCommonWidget> self(this);
    auto *sheet = new ChooseAssetTypeSheetWidget(
        S::title_choose_asset_type(), [self, handle](const AssetType &type, const std::optional<Bank> &bank) {
            handle->close();
            if (self)
                self->setType(type, bank);
        });
    *handle = showSheet(this, sheet, {.compatForPC = true, .isFullHeight = true});
}

void SubmitAssetCommonWidget::_chooseDate(bool stateDay)
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    auto handle = std::make_shared<RouteHandle>();
    QPointer<SubmitAssetCommonWidget> self(this);
    // Read before the sheet opens. A value of 0 or less is passed on as no day at all, matching
    // the test in updateDayRow.
    const int day = stateDay ? m_stateDay : m_payDay;
    auto *sheet = new ChooseDateSheet(
        [self, handle, stateDay](int chosen) {
            handle->close();
            if (self)
                self->setDay(stateDay, chosen);
        },
        stateDay ? S::asset_choose_state_date() : S::asset_choose_pay_date(),
        day > 0 ? std::optional<int>(day) : std::nullopt, 31);
    sheet->setObjectName(QStringLiteral("assetDaySheet"));
    *handle = showSheet(this, sheet);
}

// There are three ways from here. With multi-currency off, a guide offers the settings page. A new
// account goes straight to the chooser. An edited account gets a warning first, and its currency
// stays as it is unless that is confirmed and a currency is then picked.
void SubmitAssetCommonWidget::_onClickCurrency()
{
    if (!UserApiConfigs::isMultiCurrencyOpen()) {
        // onCancel gets no sheet as an argument, unlike onConfirm, so it reaches the sheet through
        // this shared pointer, filled once the sheet exists.
        auto sheetRef = std::make_shared<QPointer<QWidget>>();
        QPointer<SubmitAssetCommonWidget> self(this);
        TipsSheetButtons buttons;
        buttons.confirmText = S::asset_currency_open_confirm();
        buttons.cancelText = S::common_cancel();
        // The guide closes first, then the settings page opens from the form. If no factory was
        // set, the guide just closes.
        buttons.onConfirm = [self](QWidget *sheet) {
            closeRoute(sheet);
            if (self && settingsFactory())
                gotoPage(self, settingsFactory()());
        };
        buttons.onCancel = [sheetRef] {
            if (*sheetRef)
                closeRoute(*sheetRef);
        };
        auto *tips = new IndexTipsListSheet(S::common_tips(),
                                            QStringList{S::asset_currency_guide_1(), S::asset_currency_guide_2(),
                                                        S::asset_currency_guide_3(), S::asset_currency_change_alert()},
                                            std::move(buttons));
        tips->setObjectName(QStringLiteral("assetCurrencyTips"));
        *sheetRef = tips;
        showSheet(this, tips);
        return;
    }
    if (!m_asset) {
        openCurrencyChooser();
        return;
    }
    QPointer<SubmitAssetCommonWidget> self(this);
    DialogReactOptions options;
    options.confirmText = S::asset_currency_change_confirm();
    options.themeColor = ThemeManager::current().errorColor;
    options.confirmCallback = [self] {
        if (self)
            self->openCurrencyChooser();
    };
    showDialogReact(this, S::common_tips(), S::asset_currency_change_alert(), std::move(options));
}

// Reached directly for a new account and from the confirmed warning for an edited one, so it asks
// nothing itself.
void SubmitAssetCommonWidget::openCurrencyChooser()
{
    auto handle = std::make_shared<RouteHandle>();
    QPointer<SubmitAssetCommonWidget> self(this);
    auto *sheet = new SelectedCurrencyListSheet(S::asset_currency_choose(), [self, handle](const Currency &currency) {
        handle->close();
        if (self)
            self->setCurrency(currency.symbol.value_or(QString()));
    });
    sheet->setObjectName(QStringLiteral("assetCurrencySheet"));
    *handle = showSheet(this, sheet);
}

// Input that fails the check stops here with a message, and the focus goes to the name when that
// is the cause. Otherwise the account is submitted at once or, when the balance change calls for
// it, after the user has answered on AssetDiffPage.
void SubmitAssetCommonWidget::_onSave()
{
    if (m_saving)
        return;
    AssetFormRules::SaveInput input;
    input.type = m_type.type.value_or(0);
    input.nameText = m_name->text();
    input.limitText = m_limit->text();
    input.balanceText = balanceField()->text();
    // The debt field includes the installments, so the rules need this part to work out the
    // balance to store. It is empty as long as no debt was loaded.
    input.installDebt = m_installDebt;
    const AssetFormRules::SaveCheck check = AssetFormRules::checkSave(input);
    if (!check.ok()) {
        if (check.error == AssetFormRules::SaveCheck::Error::Name)
            m_name->setFocus();
        toast(check.message);
        return;
    }
    const auto change =
        AssetFormRules::balanceChange(m_asset.has_value(), m_oldBalance, m_installDebt, check.storedBalance);
    QPointer<SubmitAssetCommonWidget> self(this);
    // Runs at once or later from the adjustment page, so it holds a guarded pointer and its own
    // copy of the check. Name, balance and limit are the checked values; type, days, currency and
    // switches are read from the form when it runs. m_saving is tested again because a save may
    // have begun in between.
    auto finish = [self, check](std::optional<AssetDiffParams> params) {
        if (!self || self->m_saving)
            return;
        AssetFormRules::AccountValues values;
        values.edited = self->m_asset;
        values.userId = CurrentUser::id();
        values.name = check.name;
        values.storedBalance = check.storedBalance;
        values.inCount = self->m_inCount;
        values.currency = self->m_currency;
        values.multiCurrencyOpen = UserApiConfigs::isMultiCurrencyOpen();
        values.type = self->m_type;
        values.bank = self->m_bank;
        values.limit = check.limit;
        values.stateDay = self->m_stateDay;
        values.payDay = self->m_payDay;
        values.stateIn = self->m_stateIn;
        (void)self->_submitAsset(AssetFormRules::buildAccount(values), std::move(params));
    };
    if (change) {
        // m_saving is not set yet, so a user who goes back from this page without answering
        // returns to a form that can still be saved. Answering "no" does submit the account, only
        // without bill parameters.
        gotoPage(this, new AssetDiffPage(change->oldBalance, change->newBalance, finish));
        return;
    }
    finish(std::nullopt);
}

// The flag and the button's loading state are changed together here, so the button shows progress
// exactly while _onSave refuses another start.
void SubmitAssetCommonWidget::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

// Account and parameters are taken by value: the caller's temporaries are gone once the coroutine
// is suspended, while its own copies live on in its frame.
QCoro::Task<> SubmitAssetCommonWidget::_submitAsset(Asset asset, std::optional<AssetDiffParams> params)
{
    QPointer<SubmitAssetCommonWidget> guard(this);
    // This runs before the caller gets control back, since the task starts at once, so a second
    // save is already refused while the request is on its way.
    setSaving(true);
    const APIResult result = co_await AssetAPI::submit(CurrentUser::id(), asset, {}, params);
    if (result.isSuccess()) {
        // What the server stored is kept on the device even when the form is gone by now.
        const auto *saved = result.dataAs<SubmitAssetWrapper>();
        // Both the bill and the account are written to the database before their events go out, so
        // a listener that reads the database finds the new rows. The bill comes first.
        if (saved && saved->bindBill) {
            BillDao().saveAll({*saved->bindBill});
            eventBus().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(*saved->bindBill));
        }
        // If the answer holds no account, the submitted one goes out with the event and the
        // database write is skipped.
        const Asset stored = saved && saved->asset ? *saved->asset : asset;
        if (saved && saved->asset)
            AssetDao().saveFromServer(stored);
        eventBus().sendEvent(QString::fromLatin1(Events::assetSubmit), QVariant::fromValue(stored));
        // m_saving stays true on this path, so a form that is closing cannot submit a second time.
        if (guard)
            closeRoute(guard);
        co_return;
    }
    // After a failure the form stays open with everything that was entered, and the button works
    // again for another try.
    if (guard)
        setSaving(false);
}
