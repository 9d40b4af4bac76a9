/*
 * Lays out the transfer form and keeps it in step with the entry form. The chosen accounts live in
 * the form's two providers and the repayment mark in TransferState, so the widgets only show
 * copies. A tap on a card, the swap button or the repayment row changes the state and then runs
 * refresh(), which reads everything back. A change of either provider from elsewhere ends in
 * refresh() too. The state has to be made before the first refresh(), and the preselection waits
 * until the page is shown.
 */
#include "ui/bill/transfer_page.h"

#include "core/bill/submit_bill_form.h"
#include "core/config/vibrate.h"
#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 24;
constexpr qreal kCardRadius = 32;
constexpr char kSwitchIcon[] = "assets/icons/ic_switch_account.png";

// The rounded card of the account sides and the repayment row: the card colour inside a
// border in the divider colour, corners of 32 (at most half the height).
void shapeCard(PNInkWell *card)
{
    // Given as a function rather than a colour, so that the current theme is read whenever the
    // surface asks for it.
    card->setSurface([] { return ThemeManager::current().cardColor; });
    card->setSurfaceShape({CornerRadii::all(kCardRadius), buildDivider(1)});
}

// Where no account is set: an empty circle in the hint colour.
class EmptyAssetIcon : public QWidget
{
public:
    EmptyAssetIcon()
    {
        setFixedSize(kIconSize, kIconSize);
        // A tap on the circle has to reach the card underneath, which runs the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor hint = ThemeManager::current().hintColor;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(hint, 0.2), 1));
        p.setBrush(withOpacity(hint, 0.1));
        // The pen is 1 wide and centred on the outline, so the ellipse is drawn half a pixel
        // inside the widget: at size 24 it runs from 0.5 to 23.5 and its stroke just fills 0 to
        // 24.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

TextStyle hintOr(const TextStyle &style, bool hint)
{
    return hint ? style.withColor(ThemeManager::current().hintColor) : style;
}
} // namespace

// ---- one side

TransferAssetCard::TransferAssetCard(const QString &emptyName, std::function<void()> onTap, QWidget *parent)
    : PNInkWell(parent), m_emptyName(emptyName)
{
    shapeCard(this);
    setOnTap(std::move(onTap));
    // As high with an account as without one (the icon's height and the margins).
    setMinimumHeight(16 + kIconSize + 16);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // The icon gets a box of its own, so that setAsset can replace the icon or hide the box while
    // the row keeps its order: box, name, balance.
    m_iconBox = new QWidget(this);
    m_iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *iconLayout = new QHBoxLayout(m_iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_iconBox, 0, Qt::AlignVCenter);
    // The style is a function of isEmpty(), so it follows m_asset each time the label is restyled.
    m_money = new StyledLabel(QString(), [this] { return hintOr(buildMoneyBoldText(), isEmpty()); });
    m_money->setObjectName(QStringLiteral("transferAssetMoney"));
    m_money->setTextFormat(Qt::PlainText);
    m_money->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_money, 0, Qt::AlignVCenter);
    // Makes the first icon and name label. It comes last because setAsset also writes to m_money
    // and needs both layouts.
    setAsset(std::nullopt);
}

// Makes a new icon and a new name label on every call and reuses the balance label. m_asset is set
// first, since the texts and the styles are all worked out from it.
void TransferAssetCard::setAsset(const std::optional<Asset> &asset)
{
    m_asset = asset;
    auto *iconLayout = static_cast<QHBoxLayout *>(m_iconBox->layout());
    // Deleting a widget also takes it out of its layout. On the first call the pointer is null and
    // the delete does nothing.
    delete m_icon;
    m_icon = asset ? buildAssetIcon(kIconSize, asset->icon.value_or(QString())) : new EmptyAssetIcon;
    iconLayout->addWidget(m_icon);
    // An icon without any width hides the box, so that the row leaves no gap of 12 before the
    // name. Both tests are needed: EmptyAssetIcon has no size hint of its own, but its fixed size
    // gives it a minimum width of 24.
    m_iconBox->setVisible(m_icon->sizeHint().width() > 0 || m_icon->minimumWidth() > 0);

    auto *row = static_cast<QHBoxLayout *>(layout());
    delete m_name;
    m_name = new ElidedLabel(
        nameText(), [this] { return hintOr(ThemeManager::current().textTheme.bodyMedium.withSize(16), isEmpty()); });
    m_name->setObjectName(QStringLiteral("transferAssetName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text's own width is ignored, so a long name cannot widen the card; the label takes what
    // the icon and the balance leave and elides the rest.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the old name gone the balance has moved up to index 1, so inserting there puts the name
    // back between the icon box and the balance.
    row->insertWidget(1, m_name, 1, Qt::AlignVCenter);

    m_money->setText(moneyText());
    // The balance label is kept from call to call, so its colour has to be worked out again when
    // an account is set or cleared.
    static_cast<StyledLabel *>(m_money)->restyle();
    setAccessibleName(nameText() + QLatin1Char(' ') + moneyText());
    update();
}

// The side's name stands in only for a missing account; an account that has no name gives an empty
// text.
QString TransferAssetCard::nameText() const
{
    return m_asset ? m_asset->name.value_or(QString()) : m_emptyName;
}

QString TransferAssetCard::moneyText() const
{
    if (!m_asset)
        return formatMoney(0.0);
    // The balance carries the sign of the account's own currency, while the 0.00 of an empty side
    // is formatted without one.
    return formatMoney(m_asset->getMoneyWithInstalment(), {.currencySign = CurrencyHelper::getAssetSign(&*m_asset)});
}

void TransferAssetCard::keyPressEvent(QKeyEvent *event)
{
    // Enter saves the bill (the page's keypad); only Space opens the chooser.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        event->accept();
        tap();
        return;
    }
    // An ignored key event goes on to the parent widget. The repeats of a held Space end here too,
    // so holding it down opens one chooser.
    event->ignore();
}

void TransferAssetCard::resizeEvent(QResizeEvent *event)
{
    PNInkWell::resizeEvent(event);
    // The radius depends on the height and is set again on each resize: a card 56 high gets 28,
    // one 80 high gets the full 32.
    setSurfaceShape({CornerRadii::all(qMin(kCardRadius, height() / 2.0)), buildDivider(1)});
}

// ---- the form

TransferPage::TransferPage(SubmitBillForm &form, Options options, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("transferPage"));
    // The callbacks below hold this guarded pointer, which turns null when the page is destroyed,
    // so a late call does nothing.
    QPointer<TransferPage> self(this);
    TransferState::Options stateOptions;
    stateOptions.initInAssetId = options.initInAssetId;
    stateOptions.bill = options.bill;
    stateOptions.onHuanKuanChanged = std::move(options.onHuanKuanChanged);
    stateOptions.showHuanKuanTips = [self] {
        if (self)
            self->showHuanKuanTips();
    };
    m_state = std::make_unique<TransferState>(form, std::move(stateOptions));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    // This stretch and the one after the last row share the spare height and keep the form
    // centred.
    column->addStretch(1);

    m_from = new TransferAssetCard(S::from_asset(), [self] {
        if (self)
            self->chooseAsset(true);
    });
    m_from->setObjectName(QStringLiteral("transferFromCard"));
    column->addWidget(m_from);

    auto *swap = new PNInkWell;
    swap->setObjectName(QStringLiteral("transferSwap"));
    swap->setFixedSize(50, 50);
    // Half of the button's 50, which makes its shape a circle.
    swap->setSurface([] { return QColor(Qt::transparent); }, CornerRadii::all(25));
    swap->setOnTap([self] {
        if (!self)
            return;
        self->m_state->_switchAsset();
        self->refresh();
    });
    auto *swapLayout = new QHBoxLayout(swap);
    swapLayout->setContentsMargins(0, 0, 0, 0);
    auto *swapIcon =
        new PNIconView(PNIcons::asset(QLatin1String(kSwitchIcon)), 20, [] { return FontConfigs::getTextColorMain(); });
    swapIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    swapLayout->addWidget(swapIcon, 0, Qt::AlignCenter);
    m_swap = swap;
    column->addWidget(swap, 0, Qt::AlignHCenter);

    m_to = new TransferAssetCard(S::target_asset(), [self] {
        if (self)
            self->chooseAsset(false);
    });
    m_to->setObjectName(QStringLiteral("transferToCard"));
    column->addWidget(m_to);

    // The gap is a widget and not layout spacing, so that refresh() can hide it along with the
    // repayment row.
    m_huanKuanGap = new QWidget;
    m_huanKuanGap->setFixedHeight(50);
    column->addWidget(m_huanKuanGap);

    m_huanKuanRow = new PNInkWell;
    m_huanKuanRow->setObjectName(QStringLiteral("transferHuanKuanRow"));
    shapeCard(m_huanKuanRow);
    m_huanKuanRow->setOnTap([self] {
        if (self)
            self->toggleHuanKuan();
    });
    m_huanKuanRow->setAccessibleName(S::transfer_mark_as_huankuan());
    auto *rowLayout = new QHBoxLayout(m_huanKuanRow);
    rowLayout->setContentsMargins(16, 8, 16, 8);
    rowLayout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new StyledLabel(S::transfer_mark_as_huankuan(),
                                  [] { return ThemeManager::current().textTheme.bodyMedium.withSize(16); });
    title->setObjectName(QStringLiteral("transferHuanKuanTitle"));
    auto *hint = new StyledLabel(S::transfer_mark_as_huankuan_hint(), [] { return buildHintTextStyle(); });
    hint->setObjectName(QStringLiteral("transferHuanKuanHint"));
    hint->setWordWrap(true);
    for (QLabel *label : {static_cast<QLabel *>(title), static_cast<QLabel *>(hint)}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    rowLayout->addLayout(texts, 1);
    // The switch's new value is ignored: the state holds the mark, and refresh() sets the switch
    // from it after the toggle.
    m_switch = new ExcludeSemanticsSwitch(false, [self](bool) {
        if (self)
            self->toggleHuanKuan();
    });
    m_switch->setObjectName(QStringLiteral("transferHuanKuanSwitch"));
    rowLayout->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addWidget(m_huanKuanRow);
    column->addStretch(1);

    // The page's own account choice (the account chip) changes the paying side too.
    connect(&form.outAssetProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    // Having the page as context, both connections end when it is destroyed, so a form that lives
    // longer cannot call into it.
    connect(&form.inAssetProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    // Fills the cards from the providers and settles whether the repayment row is visible before
    // the page is first shown.
    refresh();
}

TransferPage::~TransferPage() = default;

void TransferPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    // Show events come again whenever the page is shown anew. The flag is set before the timer
    // starts, so a second one arriving before the timer fires does not queue another preselection.
    m_loaded = true;
    // The preselection runs once, after the form's first frame.
    QPointer<TransferPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_state->_loadInitAsset();
        self->refresh();
    });
}

void TransferPage::chooseAsset(bool isOut)
{
    vibrate_click();
    QPointer<TransferPage> self(this);
    auto *chooser = new ChooseAssetSheetWidget(
        [self, isOut](const std::optional<Asset> &asset) {
            if (!self)
                return;
            // The sheet closes first, so that the tips dialog and toasts stand over the page.
            if (self->m_chooser)
                closeRoute(self->m_chooser);
            self->m_state->_onSetAsset(asset, isOut);
            self->refresh();
        },
        {.title = isOut ? S::transfer_choose_out_asset() : S::transfer_choose_in_asset()});
    // The callback closes the sheet through this pointer, so it is set before the sheet is shown.
    // It turns null if the sheet is deleted in another way, and then there is nothing to close.
    m_chooser = chooser;
    showSheet(this, chooser);
}

void TransferPage::showHuanKuanTips()
{
    showDialogReact(this, S::common_tips(), S::transfer_huankuan_tips(),
                    {.confirmText = S::common_i_see(), .withCancel = false});
}

// Shared by the row's tap and the switch. The state decides what the toggle does, and the switch
// shows the result only through refresh().
void TransferPage::toggleHuanKuan()
{
    m_state->_toggleIsHunaKuan();
    refresh();
}

// Only reads from the providers and the state, so running it twice for one change gives the same
// picture.
void TransferPage::refresh()
{
    m_from->setAsset(m_form.outAssetProvider.value());
    m_to->setAsset(m_form.inAssetProvider.value());
    const bool can = m_state->canHuanKuan();
    m_huanKuanGap->setVisible(can);
    m_huanKuanRow->setVisible(can);
    // Set even while the row is hidden, so that the switch is right when the row appears.
    m_switch->setValue(m_state->isHuanKuan());
}
