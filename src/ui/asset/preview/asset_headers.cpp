/*
 * Turns an account statistic into the headers and group rows of an account list, and a single
 * account into an information sheet. The text functions come first: they choose between an amount,
 * a waiting text and an empty string, depending on whether exchange rates are still needed, and
 * the widgets put their results into labels. Figures are formatted once, in the constructors, so a
 * changed statistic or fold state calls for newly built widgets. Taps lead out through sheets,
 * dialogs, page routes or a callback handed in by the caller. Their handlers hold copies of what
 * they show, since the statistic is only borrowed during construction.
 */
#include "ui/asset/preview/asset_headers.h"

#include "core/account/account_manager.h"
#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/currency_set_detail_sheet.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Corner size shared by the debt and loan tiles and the group rows, so that they match.
constexpr qreal kCorner = 8;

// Takes the style as a function, not a finished value, so each call reads the theme current at
// that moment.
QLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    // QLabel guesses the format by default and would render text that looks like markup; plain
    // text shows it literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget *thinDivider()
{
    auto *line = new PNInkWell;
    line->setDividers(0.5, 0);
    // The fixed height gives the 0.5 line a full unit to be drawn in; with no content, the widget
    // has nothing else to hold it open.
    line->setFixedHeight(1);
    return line;
}

QString baseMoney(double value)
{
    return formatMoney(value, {.currencySign = CurrencyHelper::getBaseCurrencySign()});
}
} // namespace

// ---- texts -----------------------------------------------------------------------------

QString AssetHeaderTexts::netAssets(const AssetStat &stat)
{
    // Has no check for missing rates, unlike the two totals below, so an amount appears here even
    // while they show the waiting text.
    return baseMoney(stat.getLeft());
}

QString AssetHeaderTexts::totalMoney(const AssetStat &stat)
{
    return stat.needConvertCurrency() ? S::currency_converting() : baseMoney(stat.getTotalMoney());
}

QString AssetHeaderTexts::totalDebt(const AssetStat &stat)
{
    return stat.needConvertCurrency() ? S::currency_converting() : baseMoney(stat.getTotalDebt());
}

QString AssetHeaderTexts::totalDebtDetail(const AssetStat &stat)
{
    // Does not check for missing rates itself; the top header calls it only once no conversion is
    // pending. The line break puts the two parts on separate lines of the dialog.
    return S::credit_card_title() + QStringLiteral(": ") + baseMoney(stat.getTotalCredit()) + QLatin1Char('\n') +
           S::title_total_debt() + QStringLiteral(": ") + baseMoney(stat.debtLeft);
}

QString AssetHeaderTexts::debtLoanValue(double value)
{
    // Only an exact zero gets the word. A value of -12.5 is formatted as 12.5, because the tile's
    // caption already tells borrowed from lent, and a tiny remainder such as 0.001 still goes
    // through formatMoney.
    if (value == 0)
        return QStringLiteral("无");
    return formatMoney(qAbs(value));
}

QString AssetHeaderTexts::groupSum(const AssetStat &stat, const AssetItem &group)
{
    if (stat.needConvertCurrency())
        return QString();
    // A group without a currency set counts as 0 and still shows a formatted amount; the empty
    // text is kept for missing rates.
    const double sum = group.currencySet ? group.currencySet->getMoneyInBase(stat.currencyMap) : 0.0;
    return formatMoney(sum, {.currencySign = CurrencyHelper::getCommonCurrencySign()});
}

// ---- top header ------------------------------------------------------------------------

namespace {
// Wraps the item in a tappable surface. The layout makes the tile the item's parent, so the item
// is deleted together with the tile.
PNInkWell *headerTile(HeaderItemWidget *item)
{
    auto *tile = new PNInkWell;
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(item);
    return tile;
}
} // namespace

AssetTopHeaderWidget::AssetTopHeaderWidget(const AssetStat &stat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetTopHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(4);
    column->addWidget(plainLabel(S::net_assets(), [] { return ThemeManager::current().textTheme.bodySmall; }));
    m_net = plainLabel(AssetHeaderTexts::netAssets(stat), [] { return buildMoneyBoldText(QColor(), 22); });
    m_net->setObjectName(QStringLiteral("assetNet"));
    column->addWidget(m_net);

    auto *halves = new QHBoxLayout;
    halves->setSpacing(12);
    m_money = new HeaderItemWidget(S::asset_total_amount(), AssetHeaderTexts::totalMoney(stat));
    m_moneyTile = headerTile(m_money);
    m_moneyTile->setObjectName(QStringLiteral("assetTotalMoney"));
    // With a single currency no handler is set. The sums and the rates are copied into the handler
    // because stat may be gone by the time of the tap. Missing sums become an empty set, while the
    // rates stay optional and may be absent when the sheet opens.
    if (stat.hasMultipleCurrency()) {
        const AssetCurrencySet money = stat.moneySet.value_or(AssetCurrencySet());
        const std::optional<CurrencyMap> map = stat.currencyMap;
        m_moneyTile->setOnTap([this, money, map] {
            showSheet(this, new CurrencySetDetailSheet(
                                S::currency_convert_detail_title(), S::currency_update_tips(), [] {}, money, map));
        });
    }
    m_debt = new HeaderItemWidget(S::asset_total_debt(), AssetHeaderTexts::totalDebt(stat));
    m_debtTile = headerTile(m_debt);
    m_debtTile->setObjectName(QStringLiteral("assetTotalDebt"));
    // While rates are missing the tile gets no handler, so the breakdown can't appear beside a
    // total that is still waiting. The text is built now and kept, which makes it agree with the
    // total shown.
    if (!stat.needConvertCurrency()) {
        const QString detail = AssetHeaderTexts::totalDebtDetail(stat);
        m_debtTile->setOnTap([this, detail] {
            showDialogReact(this, S::asset_total_debt(), detail,
                            {.confirmText = S::common_close(), .withCancel = false});
        });
    }
    halves->addWidget(m_moneyTile, 1);
    halves->addWidget(m_debtTile, 1);
    column->addLayout(halves);
}

QLabel *AssetTopHeaderWidget::moneyLabel() const
{
    return m_money->valueLabel();
}

QLabel *AssetTopHeaderWidget::debtLabel() const
{
    return m_debt->valueLabel();
}

void AssetTopHeaderWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, rect(), buildCardBg());
}

// ---- borrowed and lent -----------------------------------------------------------------

namespace {
// The stype given here is passed on to the debt and loan page, so caption, value and stype must
// belong together.
PNInkWell *debtLoanTile(const QString &caption, double value, int stype, const char *name)
{
    auto *tile = new PNInkWell;
    tile->setObjectName(QString::fromLatin1(name));
    tile->setSurface([] { return ThemeManager::current().cardColor; }, buildRoundCorner({.size = kCorner}));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(2);
    column->addWidget(plainLabel(caption, [] { return ThemeManager::current().textTheme.bodySmall; }));
    auto *amount = plainLabel(AssetHeaderTexts::debtLoanValue(value), [] { return buildMoneyBoldText(); });
    amount->setObjectName(QStringLiteral("assetDebtLoanValue"));
    column->addWidget(amount);
    tile->setOnTap([tile, stype] {
        // Checked again on each tap, because the login can end after the header was built.
        if (!AccountManager::instance().checkLogin())
            return;
        gotoPage(tile, AssetRoutes::debtLoanHomePage(stype, 0));
    });
    return tile;
}
} // namespace

QWidget *buildDebtLoanTopHeader(const QWidget *context, const AssetStat &stat)
{
    Q_UNUSED(context)
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("assetDebtLoanHeader"));
    // Logged out, the caller still gets a valid widget, of size 0 by 0, and can place it without a
    // null check.
    if (!AccountManager::instance().isLogin()) {
        header->setFixedSize(0, 0);
        return header;
    }
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // 51 opens the page for the borrowed total and 52 the one for the lent total; swapping them
    // would open the wrong list. Equal stretch gives both tiles the same share of the width.
    row->addWidget(debtLoanTile(S::title_total_debt(), stat.debtLeft, 51, "assetDebtTile"), 1);
    row->addWidget(debtLoanTile(S::title_total_loan(), stat.loanLeft, 52, "assetLoanTile"), 1);
    return header;
}

// ---- group rows ------------------------------------------------------------------------

AssetGroupCommonWidget::AssetGroupCommonWidget(const AssetStat &stat, const AssetItem &item, bool folded,
                                               std::function<void()> onTap, QWidget *parent)
    : PNInkWell(parent), m_type(item.type), m_folded(folded)
{
    setObjectName(QStringLiteral("assetGroup"));
    // Unfolded, the lower corners stay square so that the rows beneath join on without a gap.
    setSurface([] { return ThemeManager::current().cardColor; },
               folded ? buildRoundCorner({.size = kCorner}) : buildRoundCorner({.onlyTop = true, .size = kCorner}));
    setMinimumHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(6);
    m_title = plainLabel(AssetStat::groupTitle(item.type),
                         [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    m_title->setObjectName(QStringLiteral("assetGroupTitle"));
    row->addWidget(m_title, 1);
    m_sum = plainLabel(AssetHeaderTexts::groupSum(stat, item),
                       [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    m_sum->setObjectName(QStringLiteral("assetGroupSum"));
    row->addWidget(m_sum);
    // Tested before the callback is moved away below. Without a callback there is neither arrow
    // nor tap, and arrow() returns null. A tap does not change m_folded here; the callback has to
    // bring about the new state.
    if (onTap) {
        m_arrow = new ArrowIndicator(QColor(), folded ? PNIcons::arrowRight() : PNIcons::arrowDown());
        m_arrow->setObjectName(folded ? QStringLiteral("assetGroupArrowRight") : QStringLiteral("assetGroupArrowDown"));
        row->addWidget(m_arrow);
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
    }
}

AssetInstallmentWidget::AssetInstallmentWidget(double total, QWidget *parent) : PNInkWell(parent)
{
    setObjectName(QStringLiteral("assetInstallment"));
    // Returns before anything is built: the row collapses to height 0, takes no tap handler, and
    // moneyLabel() stays null.
    if (total <= 0) {
        setFixedHeight(0);
        return;
    }
    setSurface([] { return ThemeManager::current().cardColor; });
    setDividers(0.5, 0);
    setMinimumHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(new AssetIconWidget(QString(), QStringLiteral("assets/icons/ic_asset_installment.png")));
    row->addWidget(plainLabel(S::installment_total(), [] { return ThemeManager::current().textTheme.bodyMedium; }), 1);
    // The total arrives positive and is negated for display: 1200 is formatted as -1200.
    m_money =
        plainLabel(formatMoney(-total), [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(500); });
    m_money->setObjectName(QStringLiteral("assetInstallmentMoney"));
    row->addWidget(m_money);
    setOnTap([this] { gotoPage(this, AssetRoutes::repeatTaskTabPage(0)); });
    setCursor(Qt::PointingHandCursor);
}

AssetGroupCreditWidget::AssetGroupCreditWidget(const AssetStat &stat, const AssetItem &item, bool folded,
                                               double installTotal, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("assetGroupCredit"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new AssetGroupCommonWidget(stat, item, folded, std::move(onTap));
    column->addWidget(m_header);
    // Folded, no installment row is created and installmentRow() returns null. Unfolded, the row
    // exists even for a total of 0, but with no height.
    if (!folded) {
        m_installment = new AssetInstallmentWidget(installTotal);
        column->addWidget(m_installment);
    }
}

// ---- information sheet -----------------------------------------------------------------

AssetInfoSheet::AssetInfoSheet(const Asset &asset, std::function<void()> onDelete, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetInfoSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 4, 8, 4);
    titleRow->addWidget(
        plainLabel(S::asset_detail_title(), [] { return ThemeManager::current().textTheme.titleMedium; }), 1);
    m_close = PNAppBar::buildSimpleBarAction([this] { closeRoute(this); },
                                             {.icon = PNIcons::close(), .tooltips = S::common_close()});
    m_close->setObjectName(QStringLiteral("assetInfoClose"));
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);
    column->addWidget(thinDivider());

    // The button only runs the callback, if there is one; deleting the account and closing the
    // sheet are left to it.
    auto *button = PNAlertButton::createSmall(S::asset_delete_title(), [this, onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
    button->setObjectName(QStringLiteral("assetInfoDelete"));
    m_delete = button;
    column->addWidget(AppTheme::buildListTitle(S::common_option(), QString(), {.trailingWidget = button}));

    // Records each row as it is added to the layout, so rows() matches the order on screen. It
    // captures locals by reference and must not outlive the constructor.
    const auto addRow = [&](const QString &title, const QString &value) {
        m_rows.append({title, value});
        column->addWidget(AppTheme::buildListTitle(title, value));
    };
    // The bank row needs one of these two stype values as well as a stored bank; extra is tested
    // before it is dereferenced.
    if ((asset.stype == 12 || asset.stype == 21) && asset.extra && asset.extra->bank)
        addRow(QStringLiteral("银行"), *asset.extra->bank);
    // A missing opening balance is mapped to the unknown marker, so one comparison leaves the row
    // out in both cases.
    if (asset.extra &&
        asset.extra->initmoney.value_or(AssetExtra::UNKNOWN_INIT_MONEY) != AssetExtra::UNKNOWN_INIT_MONEY)
        addRow(QStringLiteral("创建时金额"), formatMoney(asset.extra->initmoney));
    // Only 1 reads as yes; any other value reads as no.
    addRow(S::account_in_count(), asset.incount == 1 ? S::common_yes() : S::common_no());
    // Without a creation time, 0 is passed, so the row is still shown, with the text for time 0.
    addRow(S::repeattast_sort_time(), time2DateTime(asset.createtime.value_or(0)));
}

void AssetInfoSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().cardColor);
}

void buildAssetInfoSheet(const QWidget *context, const Asset &asset, std::function<void()> onDelete)
{
    showSheet(context, new AssetInfoSheet(asset, std::move(onDelete)));
}
