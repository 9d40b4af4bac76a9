/*
 * Lets the user convert a bill's amount between two currencies and hands the result to a callback.
 * The constructor completes the currency codes, builds the fields and fills them from a working
 * copy of the values. Typing in one field recalculates another, and a load of currency prices
 * replaces the rate and then the target amount. Loads are coroutines, so they check after each
 * wait that the dialog still exists and compare a generation number to see whether a newer load
 * has started. Confirming checks the fields, works out the base amount, loading prices if needed,
 * then calls back and closes the dialog.
 */
#include "ui/currency/currency_convert_dialog.h"

#include "core/config/user_api_configs.h"
#include "core/currency/currency_convert_rules.h"
#include "core/currency/currency_convertor.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/mvp/notifier.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_widgets.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace CR = CurrencyConvertRules;

namespace {
// Shown when a load brings no source or target currency, and when confirming still finds no base
// amount after loading.
const QString kLoadFailed = QStringLiteral("汇率加载失败");

// Whether a rate is being loaded, shared by the open conversion dialogs; false again once no
// dialog watches it.
struct LoadingProvider
{
    VNotifier<bool> notifier{false};
    // Raised in onStateStarted and lowered in onStateEnded; the flag is reset when it reaches
    // zero.
    int watchers = 0;
};
// The function-local static is built on first use and lives until the program ends, so each dialog
// reaches the same flag.
LoadingProvider &loadingProvider()
{
    static LoadingProvider provider;
    return provider;
}

TextStyle bodyMedium()
{
    return ThemeManager::current().textTheme.bodyMedium;
}

TextStyle bodySmall()
{
    return ThemeManager::current().textTheme.bodySmall;
}

// Turns a missing code into an empty string, so callers can treat "none" and "empty" alike.
QString code(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// An amount field: end-aligned, borderless, one line, the amount rules of its precision.
PNTextField *amountField(const QString &name, TextInputFormatters rules = getInputFormatterForMoney())
{
    auto *field = new PNTextField;
    field->setObjectName(name);
    field->setKeyboardType(KeyboardType::Decimal);
    field->setInputFormatters(std::move(rules));
    field->setLineRange(1, 1);
    field->setProperty("pnField", QStringLiteral("plain"));
    field->setHint(PNMoneyFormatter::getEmptyMoneyHint());
    // Without this a plain text edit would insert a tab character instead of moving to the next
    // field.
    field->setTabChangesFocus(true);
    // The option read here is a copy, so the alignment and the wrap mode take effect only once it
    // is set back on the document.
    QTextOption option = field->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    option.setWrapMode(QTextOption::NoWrap);
    field->document()->setDefaultTextOption(option);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    onThemeChanged(field, [field] {
        const ThemeData &t = ThemeManager::current();
        field->setFont(t.textTheme.bodyMedium.font(field->font()));
        field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 8px 4px; "
                                            "color: %1; }")
                                 .arg(cssRgba(t.textTheme.bodyMedium.color)));
    });
    return field;
}

QWidget *dividerLine()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A bare QWidget does not fill its own background; with this on, the Window colour set below
    // becomes the visible line.
    line->setAutoFillBackground(true);
    onThemeChanged(line, [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().dividerColor);
        line->setPalette(palette);
    });
    return line;
}
// The application dialog of the conversion: as wide as the other dialogs, but never so
// narrow that the three columns of its rows no longer fit (a narrow window on a desktop).
class ConvertDialogCard : public PNDialogReact
{
public:
    static constexpr int kMinCardWidth = 340;
    using PNDialogReact::PNDialogReact;

    // Keeps the standard placement when it is wide enough, otherwise centres a card of its own
    // size. A window 500 wide gives a card 340 wide at x = 80; a window 320 wide gives min(340,
    // 296) = 296 at x = 12. The height is capped so that at least 24 pixels stay free above and
    // below.
    QRect placement(const QSize &window) const override
    {
        const QRect standard = PNDialogReact::placement(window);
        if (standard.width() >= kMinCardWidth)
            return standard;
        const int width = qMin(kMinCardWidth, window.width() - 24);
        const int height = qMin(heightForWidth(width), window.height() - 48);
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    }
};
} // namespace

// The fee is read from m_values, not from the parameter, which has already been moved from; this
// relies on m_values being declared before m_receivedFeeOrCoupon. The signed fee is kept because
// its sign goes into the choice of the row's title, while the field shows the absolute amount.
CurrencyConvertDialog::CurrencyConvertDialog(int billType, std::optional<Asset> asset, CurrencyValues values,
                                             OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent), m_billType(billType), m_asset(std::move(asset)), m_values(std::move(values)),
      m_receivedFeeOrCoupon(m_values.srcFeeOrCoupon), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("currencyConvertDialog"));
    // Values without a base code convert into the user's base currency.
    if (code(m_values.baseSymbol).isEmpty())
        m_values.baseSymbol = UserApiConfigs::getBaseCurrency();
    // Has to run before buildUi, which copies the source and target codes into the choosers.
    _ensureTarget();
    buildUi();

    _refreshValue(m_values.srcValue, m_src);
    if (m_fee)
        _refreshValue(std::abs(m_values.srcFeeOrCoupon), m_fee);
    _refreshValue(m_values.targetValue, m_target);
    // Without a starting rate only a flag is set here; the load itself waits for onStateStarted,
    // when the loading flag is being watched.
    if (const std::optional<double> rate = CR::startRate(m_values))
        refreshPrice(*rate);
    else
        m_loadOnStart = true;
    _refreshTargetHint();
}

// The state is ended here because a virtual call made from a base class destructor would no longer
// reach this class's onStateEnded.
CurrencyConvertDialog::~CurrencyConvertDialog()
{
    endState();
}

// The content is built first because its constructor creates the confirm button, which the card
// then takes as its default button.
RouteHandle CurrencyConvertDialog::show(const QWidget *context, int billType, std::optional<Asset> asset,
                                        CurrencyValues values, OnConfirm onConfirm)
{
    auto *content = new CurrencyConvertDialog(billType, std::move(asset), std::move(values), std::move(onConfirm));
    PNDialogReact::Options options;
    options.child = content;
    auto *card = new ConvertDialogCard(std::move(options));
    card->setDefaultButton(content->confirmButton());
    return showDialogCard(context, card, true, content);
}

// Creates all widgets, wires them and ends with refreshCodes. The fee widgets are made only for a
// non-zero fee or coupon, so m_fee, m_feeChoose and m_feeTitle stay null otherwise and have to be
// checked before use.
void CurrencyConvertDialog::buildUi()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title =
        new StyledLabel(S::currency_convert_title(), [] { return ThemeManager::current().appBarTitleTextStyle; });
    title->setObjectName(QStringLiteral("convertTitle"));
    column->addWidget(title);
    column->addSpacing(4);
    auto *tips = new StyledLabel(S::currency_convert_tips(), bodySmall);
    tips->setWordWrap(true);
    column->addWidget(tips);
    column->addSpacing(8);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 72);
    int row = 0;
    // Each divider takes a grid row of its own across the three columns, and the counter moves
    // past it. Without a fee the source sits in row 1, the rate in row 3, the target in row 5 and
    // the closing line in row 6; a fee row moves the rate, the target and the closing line down by
    // two.
    const auto addDivider = [&] { grid->addWidget(dividerLine(), row++, 0, 1, 3); };
    const auto addRow = [&](QWidget *label, QWidget *field, QWidget *control) {
        addDivider();
        grid->addWidget(label, row, 0, Qt::AlignVCenter | Qt::AlignLeft);
        grid->addWidget(field, row, 1, Qt::AlignVCenter);
        grid->addWidget(control, row, 2, Qt::AlignVCenter | Qt::AlignRight);
        ++row;
    };

    m_src = amountField(QStringLiteral("convertSrcField"));
    m_srcChoose = new CurrencyChooseWidget(
        code(m_values.srcSymbol), [this] { _chooseSrcSymbol(); }, canChangeSrcSymbol());
    m_srcChoose->setObjectName(QStringLiteral("convertSrcChoose"));
    addRow(new StyledLabel(S::amount(), bodyMedium), m_src, m_srcChoose);

    if (m_receivedFeeOrCoupon != 0) {
        m_fee = amountField(QStringLiteral("convertFeeField"));
        // The fee is in the source currency, so its chooser gets no action and only follows the
        // source code.
        m_feeChoose = new CurrencyChooseWidget(code(m_values.srcSymbol), {}, false);
        m_feeChoose->setObjectName(QStringLiteral("convertFeeChoose"));
        m_feeTitle = new StyledLabel(CR::getFeeOrCouponTitle(m_receivedFeeOrCoupon), bodyMedium);
        m_feeTitle->setObjectName(QStringLiteral("convertFeeTitle"));
        addRow(m_feeTitle, m_fee, m_feeChoose);
    }

    m_rate = amountField(QStringLiteral("convertRateField"), getInputFormatterForMoney(8, 20));
    auto *refresh = new PNButtonBase;
    refresh->setObjectName(QStringLiteral("convertRateRefresh"));
    refresh->setSurface({}, 4);
    refresh->setPadding(QMargins(4, 4, 4, 4));
    m_rateIcon = new PNIconView(PNIcons::refresh(), 20, [] { return ThemeManager::current().scheme.secondary; });
    m_rateSpinner = new PNActivityIndicator(20);
    refresh->addContent(m_rateIcon);
    refresh->addContent(m_rateSpinner);
    // The icon and the spinner share one button; onStateStarted swaps them whenever the loading
    // flag changes.
    m_rateSpinner->hide();
    refresh->setOnPressed([this] { _loadCurrency(); });
    m_rateRefresh = refresh;
    addRow(new StyledLabel(S::currency_price(), bodyMedium), m_rate, m_rateRefresh);

    auto *targetTexts = new QWidget;
    auto *targetColumn = new QVBoxLayout(targetTexts);
    targetColumn->setContentsMargins(0, 6, 0, 6);
    targetColumn->setSpacing(2);
    m_targetTitle = new StyledLabel(QString(), bodyMedium);
    m_targetTitle->setObjectName(QStringLiteral("convertTargetTitle"));
    m_targetHint = new StyledLabel(QString(), bodySmall);
    m_targetHint->setObjectName(QStringLiteral("convertTargetHint"));
    m_targetHint->setWordWrap(true);
    // Wrapping together with this limit keeps a long hint from taking the width of the amount
    // column.
    m_targetHint->setMaximumWidth(140);
    targetColumn->addWidget(m_targetTitle);
    targetColumn->addWidget(m_targetHint);
    m_target = amountField(QStringLiteral("convertTargetField"));
    m_targetChoose = new CurrencyChooseWidget(code(m_values.targetSymbol), {}, false);
    m_targetChoose->setObjectName(QStringLiteral("convertTargetChoose"));
    addRow(targetTexts, m_target, m_targetChoose);
    addDivider();
    column->addLayout(grid);

    m_hint = new StyledLabel(QString(), bodySmall);
    m_hint->setObjectName(QStringLiteral("convertHint"));
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addSpacing(6);
    column->addWidget(m_hint);
    column->addSpacing(18);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_cancel = new PNDialogButton(
        S::common_cancel(), [] { return withOpacity(ThemeManager::current().hintColor, 0.1); },
        [] { return ThemeManager::current().textTheme.bodySmall.color; });
    m_cancel->setObjectName(QStringLiteral("convertCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { closeRoute(this); });
    m_confirm = new PNDialogButton(
        S::common_confirm(), [] { return ThemeManager::current().scheme.secondary; }, [] { return QColor(Qt::white); });
    m_confirm->setObjectName(QStringLiteral("convertConfirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { _onConfirm(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);

    // A typed source amount or rate rewrites the target, and a typed target rewrites the rate.
    // Neither handler changes the source amount.
    connect(m_src, &PNTextField::edited, this, [this] { _onSrcValueChanged(); });
    connect(m_rate, &PNTextField::edited, this, [this] { _onSrcValueChanged(); });
    connect(m_target, &PNTextField::edited, this, [this] { _onTargetValueChange(); });
    // A fee or coupon counts only when confirming; the line under the fields follows it.
    if (m_fee)
        connect(m_fee, &PNTextField::edited, this, [this] { _refreshTargetHint(); });
    // Enter moves on to the next field; in the last one it ends the input.
    QList<PNTextField *> order{m_src};
    if (m_fee)
        order << m_fee;
    order << m_rate << m_target;
    for (int i = 0; i < order.size(); ++i) {
        PNTextField *field = order[i];
        PNTextField *next = i + 1 < order.size() ? order[i + 1] : nullptr;
        connect(field, &PNTextField::submitted, this, [field, next] {
            if (next)
                next->setFocus(Qt::TabFocusReason);
            else
                field->clearFocus();
        });
    }
    // Comes last because it writes to the choosers and to the target title and hint, which were
    // created empty above.
    refreshCodes();
}

// Joins the shared loading flag, so a load started by one dialog shows the spinner in every dialog
// that is watching.
void CurrencyConvertDialog::onStateStarted()
{
    LoadingProvider &provider = loadingProvider();
    ++provider.watchers;
    connect(&provider.notifier, &ChangeNotifier::changed, this, [this] {
        const bool loading = loadingProvider().notifier.value();
        m_rateIcon->setVisible(!loading);
        m_rateSpinner->setVisible(loading);
    });
    // The zero timer starts the load from the event loop, after this start step has returned. With
    // the dialog as its context, the call is dropped if the dialog is destroyed first.
    if (m_loadOnStart)
        QTimer::singleShot(0, this, [this] { _loadCurrency(); });
}

// Disconnects first, so this dialog does not react to the reset below. The last watcher has to
// clear the flag: a load whose dialog has gone returns without doing so, and the next dialog would
// otherwise find it still set.
void CurrencyConvertDialog::onStateEnded()
{
    LoadingProvider &provider = loadingProvider();
    disconnect(&provider.notifier, nullptr, this, nullptr);
    if (--provider.watchers <= 0) {
        provider.watchers = 0;
        provider.notifier.setValue(false);
    }
}

bool CurrencyConvertDialog::isLoading() const
{
    return loadingProvider().notifier.value();
}

void CurrencyConvertDialog::setLoading(bool loading)
{
    loadingProvider().notifier.setValue(loading);
}

// The rules take a pointer to the account, null when the bill has none; it points into m_asset, so
// no copy is made.
bool CurrencyConvertDialog::_targetIsBase() const
{
    return CR::targetIsBase(m_asset ? &*m_asset : nullptr, m_values.srcSymbol);
}

bool CurrencyConvertDialog::canChangeSrcSymbol() const
{
    return CR::canChangeSrcSymbol(m_billType);
}

// Works on m_values in place, so refreshCodes has to follow wherever the widgets already exist.
void CurrencyConvertDialog::_ensureTarget()
{
    CR::ensureTarget(m_values, m_billType, m_asset ? &*m_asset : nullptr);
}

// Shows the codes of m_values again and picks the target's title and hint from the bill type and
// from whether the target is the base currency. An empty hint is hidden so that it takes no room
// in the row.
void CurrencyConvertDialog::refreshCodes()
{
    m_srcChoose->setCode(code(m_values.srcSymbol));
    if (m_feeChoose)
        m_feeChoose->setCode(code(m_values.srcSymbol));
    m_targetChoose->setCode(code(m_values.targetSymbol));
    const bool isBase = _targetIsBase();
    m_targetTitle->setText(CR::getTargetTitle(m_billType, isBase));
    const QString hint = CR::getTargetHint(m_billType, isBase);
    m_targetHint->setText(hint);
    m_targetHint->setVisible(!hint.isEmpty());
}

// A null field counts as 0, so m_fee can be passed without a check, as _onConfirm does.
double CurrencyConvertDialog::fieldValue(PNTextField *field) const
{
    return field ? PNMoneyFormatter::string2Double(field->text().trimmed()) : 0.0;
}

void CurrencyConvertDialog::refreshPrice(double rate)
{
    m_rate->setText(CR::rateText(rate));
}

// Ignores a null field. The amounts use the default of two decimals, while the rate goes through
// refreshPrice, which has its own format.
void CurrencyConvertDialog::_refreshValue(std::optional<double> value, PNTextField *field, int decimal)
{
    if (field)
        field->setText(CR::valueText(value, decimal));
}

void CurrencyConvertDialog::_onSrcValueChanged()
{
    m_target->setText(CR::targetText(fieldValue(m_src), fieldValue(m_rate)));
    _refreshTargetHint();
}

// When no rate can be derived from the two amounts, the rate field keeps its text; the line under
// the fields is refreshed either way.
void CurrencyConvertDialog::_onTargetValueChange()
{
    if (const std::optional<double> rate = CR::rateFromTarget(fieldValue(m_src), fieldValue(m_target)))
        refreshPrice(*rate);
    _refreshTargetHint();
}

// Passes the texts as typed rather than parsed numbers, with an empty string standing for a
// missing fee field.
void CurrencyConvertDialog::_refreshTargetHint()
{
    m_hint->setText(CR::targetHint(m_src->text(), m_fee ? m_fee->text() : QString(), m_rate->text()));
}

// Loads the currencies for the current codes and refills the rate and target. Each load takes the
// next generation number: if load 2 starts while load 1 is waiting, load 1 comes back with 1
// against a current 2 and stops, leaving fields and spinner to load 2.
QCoro::Task<> CurrencyConvertDialog::_loadCurrency()
{
    // Taken before the wait because the dialog may be deleted during it; the pointer then becomes
    // null, and no member may be read before it has been checked.
    QPointer<CurrencyConvertDialog> guard(this);
    const int generation = ++m_loadGeneration;
    setLoading(true);
    const LoadedCurrencies loaded = co_await CurrencyConvertor::loadCurrency(
        code(m_values.srcSymbol), code(m_values.targetSymbol), code(m_values.baseSymbol));
    // A dialog that closed, or a load that a newer one overtook, changes nothing.
    if (!guard || generation != m_loadGeneration)
        co_return;
    setLoading(false);
    // A missing base currency is no failure here, since the rate needs only source and target;
    // _onConfirm checks the base itself.
    if (!loaded.source || !loaded.target) {
        toast(kLoadFailed);
        co_return;
    }
    // Kept so that confirming can work out the base amount without another load.
    m_sourceCurrency = loaded.source;
    m_targetCurrency = loaded.target;
    m_baseCurrency = loaded.base;
    // A target without a price gives no rate: the rate field keeps what it shows.
    if (const std::optional<double> rate = CR::rateOf(*loaded.source, *loaded.target))
        refreshPrice(*rate);
    // Runs even when the rate was kept, so the target amount and the hint always match the rate
    // now shown.
    _onSrcValueChanged();
}

// Opens the sheet of the user's ticked currencies. The permission is checked again here because
// the method is public and can be called without the chooser.
void CurrencyConvertDialog::_chooseSrcSymbol()
{
    if (!canChangeSrcSymbol())
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QPointer<CurrencyConvertDialog> guard(this);
    // The callback is created before the sheet it must close, so both share a slot that is filled
    // once the sheet exists. The slot holds a QPointer, which does not own the sheet and becomes
    // null when the sheet is deleted.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    *sheet = new SelectedCurrencyListSheet(S::currency_manage_title(), [guard, sheet](const Currency &currency) {
        if (*sheet)
            closeRoute(*sheet);
        if (!guard)
            return;
        guard->m_values.srcSymbol = currency.symbol;
        // The order matters: the target is settled for the new source first, then the labels show
        // both codes, and the load reads the same codes from m_values. Starting that load also
        // overtakes one still running for the previous source.
        guard->_ensureTarget();
        guard->refreshCodes();
        guard->_loadCurrency();
    });
    showSheet(this, *sheet);
}

QCoro::Task<> CurrencyConvertDialog::_onConfirm()
{
    // Set only while prices load below, so a second press during that wait does not confirm twice.
    if (m_confirming)
        co_return;
    QPointer<CurrencyConvertDialog> guard(this);
    const CR::ConfirmCheck check =
        CR::checkConfirm(m_values, fieldValue(m_src), fieldValue(m_target), fieldValue(m_fee));
    // Messages are shown whether or not the check passed; only the ok flag decides about going on.
    for (const QString &text : check.toasts)
        toast(text);
    if (!check.ok)
        co_return;
    // The work is done on a copy, so m_values stays as it was if confirming stops before the end.
    CurrencyValues values = check.values;
    std::optional<double> base = CR::baseValue(values, m_sourceCurrency, m_baseCurrency);
    if (!base) {
        // The base value needs the source and base prices: they are loaded first, never guessed.
        m_confirming = true;
        // Taking a new generation also overtakes a running _loadCurrency, whose late reply would
        // otherwise rewrite the rate and target after they were read for this confirmation.
        const int generation = ++m_loadGeneration;
        setLoading(true);
        const LoadedCurrencies loaded = co_await CurrencyConvertor::loadCurrency(
            code(values.srcSymbol), code(values.targetSymbol), code(values.baseSymbol));
        if (!guard)
            co_return;
        // Cleared before the returns below, so that the user can confirm again after a failed load
        // or a changed currency.
        m_confirming = false;
        // If a newer load has started meanwhile, the spinner belongs to it and is left on.
        if (generation == m_loadGeneration)
            setLoading(false);
        // A source chosen while the prices loaded asks for a new confirmation.
        if (m_values.srcSymbol != values.srcSymbol || m_values.targetSymbol != values.targetSymbol)
            co_return;
        if (loaded.source && loaded.target) {
            m_sourceCurrency = loaded.source;
            m_targetCurrency = loaded.target;
            m_baseCurrency = loaded.base;
        }
        // Uses this load's own result, not the stored currencies, which may come from an earlier
        // load when this one was incomplete.
        base = CR::baseValue(values, loaded.source, loaded.base);
        if (!base) {
            toast(kLoadFailed);
            co_return;
        }
    }
    values.baseValue = *base;
    m_values = values;
    // The callback gets the finished values before the dialog closes; an empty callback is
    // allowed.
    if (m_onConfirm)
        m_onConfirm(values);
    closeRoute(this);
}
