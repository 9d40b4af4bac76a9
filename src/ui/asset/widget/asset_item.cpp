/*
 * Builds the rows of the account lists: a common row, a credit card row with a credit bar and a
 * payment hint, and an optional wrapper with swipe actions. The short buildAssetItem picks the row
 * class by account type, and the longer one calls it and wraps the result. A row is a snapshot: it
 * copies the account and computes its texts once in the constructor, so a changed account needs a
 * new row. Text styles are passed as functions so that they can be evaluated again later.
 */
#include "ui/asset/widget/asset_item.h"

#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/decorations.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_slidable_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr qreal kCorner = 8;

TextStyle nameStyle(qreal size)
{
    return ThemeManager::current().textTheme.bodyMedium.withSize(size);
}

TextStyle moneyStyle()
{
    return ThemeManager::current().textTheme.bodyMedium.withWeight(500);
}

QLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The name in one line, filling the row, followed by the tag of an account not counted.
QHBoxLayout *nameRow(const Asset &asset, ElidedLabel *name)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Ignoring the label's own width keeps a long name from widening the row; it takes the space
    // left over, and the tag and balance stay visible.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    // Only the value 1 means counted; any other value brings the tag.
    if (asset.incount != 1)
        row->addWidget(buildNotIncountLabel(), 0, Qt::AlignVCenter);
    return row;
}
} // namespace

AbsAssetWidget::AbsAssetWidget(const Asset &asset, AssetCallback onTap, QWidget *parent)
    : PNInkWell(parent), m_asset(asset)
{
    setObjectName(QStringLiteral("pnAssetRow"));
    setAccessibleName(asset.name.value_or(QString()));
    const CornerRadii radii =
        asset.isGroupLast ? buildRoundCorner({.onlyBottom = true, .size = kCorner}) : CornerRadii();
    setSurface([] { return ThemeManager::current().cardColor; }, radii);
    setDividers(0.5, 0);
    // Without a callback no tap handler is installed. The handler passes the row's own copy, so
    // the caller's account need not outlive the constructor.
    if (onTap)
        setOnTap([this, onTap = std::move(onTap)] { onTap(m_asset); });
}

AssetCommonWidget::AssetCommonWidget(const Asset &asset, AssetCallback onTap, QWidget *parent)
    : AbsAssetWidget(asset, std::move(onTap), parent)
{
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(new AssetIconWidget(asset.icon.value_or(QString())), 0, Qt::AlignVCenter);
    m_name = new ElidedLabel(asset.name.value_or(QString()), [] { return nameStyle(16); });
    m_name->setObjectName(QStringLiteral("pnAssetName"));
    row->addLayout(nameRow(asset, m_name), 1);
    m_money = plainLabel(CurrencyHelper::getAssetMoneyFormat(asset), moneyStyle);
    m_money->setObjectName(QStringLiteral("pnAssetMoney"));
    row->addWidget(m_money, 0, Qt::AlignVCenter);
}

AssetCreditWidget::PayText AssetCreditWidget::payText(double moneyWithInstallments,
                                                      const std::optional<CreditInfo> &credit,
                                                      std::optional<qint64> lastPayTime, const QDate &today)
{
    // Debt is a negative balance. This test comes first, so a card at zero or in credit reads as
    // free of debt even when no pay day is set.
    if (moneyWithInstallments >= 0)
        return {S::asset_credit_no_debt(), false};
    // Missing credit information and a pay day that is not set are treated alike: both end in an
    // empty text that is not urgent.
    const int payDay = credit ? credit->paydate : -1;
    if (payDay <= 0)
        return {};
    if (Asset::isHasPay(payDay, lastPayTime, today.month(), today.year()))
        return {S::asset_credit_has_pay(), false};
    // A pay day already past this month counts toward the next one by adding this month's length.
    // On the 28th of a 30-day month, pay day 5 gives 5 + 30 - 28 = 7 days; on the 18th, pay day 20
    // gives 2.
    const int days = payDay < today.day() ? payDay + getLastDateOfMonth(today.year(), today.month()) - today.day()
                                          : payDay - today.day();
    QString text;
    switch (days) {
    case 0:
        text = S::asset_pay_today();
        break;
    case 1:
        text = S::asset_pay_tomorrow();
        break;
    case 2:
        text = S::asset_pay_day2();
        break;
    default:
        text = QString::number(days) + S::asset_pay_day_x();
    }
    // Urgency does not follow the wording: 3 days uses the general text with a number yet is
    // urgent, while 4 days is not.
    return {text, days <= 3};
}

AssetCreditWidget::Credit AssetCreditWidget::credit(double moneyWithInstallments,
                                                    const std::optional<CreditInfo> &credit)
{
    // A missing credit record becomes -1 and so falls under the same test as a limit of zero,
    // which also keeps the division below away from zero.
    const double limit = credit ? credit->limit : -1.0;
    if (limit <= 0)
        return {};
    // The balance is negative when money is owed, so adding it lowers the limit. A limit of 10000
    // with -2500 leaves 7500 and a bar of 0.75, which shows what is left, not what is used. With
    // +500 the amount is 10500 but the bar stops at 1.0. With -12000 the result is below zero: 0
    // is reported, with a full bar and the over flag.
    const double available = limit + moneyWithInstallments;
    if (available < 0)
        return {true, 0.0, 1.0, true};
    return {true, available, qMin(1.0, available / limit), false};
}

AssetCreditWidget::AssetCreditWidget(const Asset &asset, AssetCallback onTap, QWidget *parent)
    : AbsAssetWidget(asset, std::move(onTap), parent)
{
    // The bar, the payment text and the available credit use this figure, while the balance label
    // shows the stored money. The two can differ for a card with installments.
    const double withInstallments = asset.getMoneyWithInstalment();
    const QString sign = CurrencyHelper::getAssetSign(&asset);
    const Credit left = credit(withInstallments, asset.creditInfo);
    const PayText pay = payText(withInstallments, asset.creditInfo, asset.lastPayTime, Clock::now().date());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new AssetIconWidget(asset.icon.value_or(QString())), 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    row->addLayout(lines, 1);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_name = new ElidedLabel(asset.name.value_or(QString()), [] { return nameStyle(16); });
    m_name->setObjectName(QStringLiteral("pnAssetName"));
    first->addLayout(nameRow(asset, m_name), 1);
    m_money = plainLabel(formatMoney(asset.money, {.currencySign = sign}), moneyStyle);
    m_money->setObjectName(QStringLiteral("pnAssetMoney"));
    first->addWidget(m_money);
    lines->addLayout(first);

    m_bar = new LinearPercentView(left.fraction, left.over ? getBillColor(0) : QColor());
    m_bar->setFixedHeight(4);
    lines->addWidget(m_bar);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    // Copied into a local so that the style function holds a plain value; the colour itself is
    // looked up when the style is evaluated.
    const bool urgent = pay.urgent;
    m_pay = plainLabel(pay.text, [urgent] { return buildHintTextStyle(urgent ? getBillColor(0) : QColor()); });
    m_pay->setObjectName(QStringLiteral("pnCreditPay"));
    second->addWidget(m_pay, 1);
    const QString availableText = left.hasLimit ? S::asset_credit_available() + QStringLiteral(":") +
                                                      formatMoney(left.available, {.currencySign = sign})
                                                : S::asset_credit_no_limit();
    m_available = plainLabel(availableText, [] {
        const ThemeData &t = ThemeManager::current();
        return buildHintTextStyle(t.hintColor);
    });
    m_available->setObjectName(QStringLiteral("pnCreditAvailable"));
    second->addWidget(m_available);
    lines->addLayout(second);
}

QWidget *buildNotIncountLabel()
{
    auto *tag = new PNLabelWidget(S::asset_not_count());
    tag->setObjectName(QStringLiteral("pnNotIncount"));
    return tag;
}

// The row is created without a parent, so the caller has to place it in a layout or a parent to
// give it an owner.
AbsAssetWidget *buildAssetItem(const QWidget *context, const Asset &asset, AssetCallback onTap)
{
    Q_UNUSED(context) // the swipe actions of the account list read the window's class from it
    if (asset.type == 2)
        return new AssetCreditWidget(asset, std::move(onTap));
    return new AssetCommonWidget(asset, std::move(onTap));
}

QWidget *buildAssetItem(const QWidget *context, const Asset &asset, AssetCallback onTap, AssetItemActions actions)
{
    AbsAssetWidget *row = buildAssetItem(context, asset, std::move(onTap));
    if (!actions.hideCallback && !actions.sortCallback)
        return row;
    QList<SlideAction> pane;
    // Appends an action only when its callback is set, so the order of the calls below is the
    // order in the pane. The account is captured by value because the actions run long after the
    // reference has ended.
    const auto add = [&pane, &asset](const QString &label, const QColor &color, const AssetCallback &callback) {
        if (callback)
            pane.append({label, color, [callback, asset] { callback(asset); }});
    };
    // These colours are read once, when the pane is built, unlike the text styles of the row,
    // which are functions.
    const ThemeData &theme = ThemeManager::current();
    add(S::common_edit(), QColor(0xFFFF9138), actions.editCallback);
    add(S::common_delete(), theme.scheme.error, actions.deleteCallback);
    // The label changes for any status other than 0, whereas the wider pane below is chosen for
    // status 2 alone.
    add(asset.status != 0 ? S::asset_cancel_hide() : S::asset_hide(), theme.hintColor, actions.hideCallback);
    add(S::common_sort(), theme.scheme.secondary, actions.sortCallback);
    auto *slidable = new PNSlidableRow(row, pane, Responsive::getAssetItemSlideRatio(context, asset.status == 2));
    slidable->setObjectName(QStringLiteral("pnAssetSlidable"));
    return slidable;
}
