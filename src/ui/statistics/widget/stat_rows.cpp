/*
 * Builds the heads and rows of the statistics cards. The head and the detail rows are separate
 * widgets sharing the column stretches 2:3:3:3, and square corners where they meet make them read
 * as one card. Text styles and surface colours are passed as functions that read the current theme
 * when called, not as fixed values. A category row derives both its share text and its bar from
 * the same value and total, but each has its own lower limit.
 */
#include "ui/statistics/widget/stat_rows.h"

#include "core/i18n/s.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "ui/base/decorations.h"
#include "ui/category/category_item.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString money(double value)
{
    MoneyFormat format;
    format.currencySign = CurrencySigns::getCommonCurrencySign();
    return formatMoney(value, format);
}

QLabel *columnLabel(const QString &text, Qt::Alignment align, bool bold)
{
    auto *l = new QLabel(text);
    // The text can be a category name; under QLabel's default format, a name that looks like
    // markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align | Qt::AlignVCenter);
    applyTextStyle(l, [bold] {
        TextStyle s = ThemeManager::current().textTheme.bodyMedium;
        return bold ? s.withWeight(700) : s;
    });
    return l;
}

// A block painted in the card colour with the given corners and an optional line below.
class CardBlock : public PNInkWell
{
public:
    CardBlock(CornerRadii radii, qreal bottomLine)
    {
        setSurface([] { return ThemeManager::current().cardColor; }, radii);
        setDividers(0, bottomLine);
    }
};
} // namespace

QLabel *buildStatTitle(const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("statTitle"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    applyTextStyle(l, [] { return ThemeManager::current().textTheme.titleMedium.withWeight(700); });
    return l;
}

QWidget *buildStatTitleLayout(const QString &title, const QString &headerTitle, const QString &subtitle)
{
    auto *block = new CardBlock(CornerRadii{6, 6, 0, 0}, 0.5);
    block->setObjectName(QStringLiteral("statTitleLayout"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildStatTitle(title));
    column->addSpacing(4);
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle);
        sub->setObjectName(QStringLiteral("statTitleSubtitle"));
        sub->setTextFormat(Qt::PlainText);
        sub->setAlignment(Qt::AlignCenter);
        applyTextStyle(sub, [] { return buildHintTextStyle(); });
        column->addWidget(sub);
        column->addSpacing(12);
    }
    auto *heads = new QHBoxLayout;
    heads->setContentsMargins(0, 12, 16, 12);
    // An empty headerTitle falls back to the date label. The stretches here have to change
    // together with those in StatDetailRowWidget.
    heads->addWidget(columnLabel(headerTitle.isEmpty() ? S::date() : headerTitle, Qt::AlignHCenter, true), 2);
    heads->addWidget(columnLabel(S::income(), Qt::AlignRight, true), 3);
    heads->addWidget(columnLabel(S::spend(), Qt::AlignRight, true), 3);
    heads->addWidget(columnLabel(S::balance(), Qt::AlignRight, true), 3);
    column->addLayout(heads);
    return block;
}

StatDetailRowWidget::StatDetailRowWidget(const QString &title, double income, double spend, double balance,
                                         std::function<void()> onTap, bool isLast, bool isAverage, QWidget *parent)
    : PNInkWell(parent), m_balance(balance)
{
    setObjectName(QStringLiteral("statDetailRow"));
    // The average row closes the card even when isLast is false: it gets the rounded bottom
    // corners and no line.
    const bool closes = isLast || isAverage;
    setSurface([] { return ThemeManager::current().cardColor; }, closes ? CornerRadii{0, 0, 6, 6} : CornerRadii());
    setDividers(0, closes ? 0 : 0.5);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 12, 12);
    m_labels << columnLabel(title, Qt::AlignHCenter, false) << columnLabel(money(income), Qt::AlignRight, false)
             << columnLabel(money(spend), Qt::AlignRight, false)
             << columnLabel((balance > 0 ? QStringLiteral("+") : QString()) + money(balance), Qt::AlignRight, false);
    // Replaces the plain style that columnLabel gave this label. The function captures this and
    // reads m_balance, which the initialiser list has already set.
    applyTextStyle(m_labels[3], [this] { return ThemeManager::current().textTheme.bodyMedium.withColor(balanceColor()); });
    row->addWidget(m_labels[0], 2);
    row->addWidget(m_labels[1], 3);
    row->addWidget(m_labels[2], 3);
    row->addWidget(m_labels[3], 3);
    if (onTap)
        setOnTap(std::move(onTap));
}

QStringList StatDetailRowWidget::texts() const
{
    QStringList out;
    for (QLabel *l : m_labels)
        out << l->text();
    return out;
}

QColor StatDetailRowWidget::balanceColor() const
{
    return getBillColor(m_balance > 0 ? 1 : 0);
}

QString CategoryStatWidget::shareText(double value, double total)
{
    // A total of 0 or less counts as share 0, which avoids the division and gives " <2%".
    const double share = total > 0 ? value / total : 0.0;
    if (share < 0.02)
        return QStringLiteral(" <2%");
    // Rounds to two decimals of a percent: 1 of 3 is 0.33333, times 10000 and rounded is 3333,
    // divided by 100 is 33.33.
    const double percent = std::round(share * 100 * 100) / 100;
    QString text = QString::number(percent, 'f', 2);
    // Drops trailing zeros but keeps one decimal: 12.50 becomes 12.5, and 12.00 stops at 12.0
    // because it then ends in ".0".
    while (text.endsWith(u'0') && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return u' ' + text + u'%';
}

qreal CategoryStatWidget::barFraction(double value, double total)
{
    const double share = total > 0 ? value / total : 0.0;
    // A share of 0.004 is drawn as 0.01 so that a sliver stays visible, while 0.25 is used as it
    // is. A value larger than the total is capped at a full bar.
    return share < 0.005 ? 0.01 : qMin(1.0, share);
}

// The colour depends on kind and index alone, so the caller's index decides which palette colour
// the icon and the bar share.
CategoryStatWidget::CategoryStatWidget(const CategoryStat &row, int kind, double value, double total, int index,
                                       bool isLast, std::function<void(const CategoryStat &, int)> onTap,
                                       QWidget *parent)
    : PNInkWell(parent), m_color(statColorAt(kind, index))
{
    setObjectName(QStringLiteral("categoryStatRow"));
    setSurface([] { return ThemeManager::current().cardColor; }, isLast ? CornerRadii{0, 0, 8, 8} : CornerRadii());
    // Without a category the constructor stops here: m_share and m_value stay null, the fraction
    // stays 0 and onTap is not installed, so a tap does not report this row.
    if (!row.category) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        m_name = columnLabel(QStringLiteral("出错了"), Qt::AlignLeft, false);
        layout->addWidget(m_name);
        return;
    }
    const Category &c = *row.category;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    CategoryIconViewOptions icon;
    // Drawn as selected so that the icon takes selectedColor, the row's palette colour.
    icon.isSelected = true;
    icon.selectedColor = m_color;
    icon.withSub = row.hasSubList();
    layout->addWidget(buildCategoryIconView(c.name.value_or(QString()), c.icon.value_or(QString()), icon));
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *line = new QHBoxLayout;
    m_name = columnLabel(c.name.value_or(QString()), Qt::AlignLeft, false);
    m_share = new QLabel(shareText(value, total));
    m_share->setTextFormat(Qt::PlainText);
    applyTextStyle(m_share, [] { return buildHintTextStyle(); });
    m_value = columnLabel(money(value), Qt::AlignRight, false);
    line->addWidget(m_name);
    // The stretch gives the share label the spare width, which keeps the share next to the name
    // and pushes the value to the right edge.
    line->addWidget(m_share, 1);
    line->addWidget(m_value);
    column->addLayout(line);
    m_fraction = barFraction(value, total);
    column->addWidget(buildLinearPercentView(m_fraction, m_color));
    layout->addLayout(column, 1);
    if (onTap) {
        // The handler runs after the constructor has returned, when the caller's row may be gone,
        // so it keeps its own copy.
        const CategoryStat copy = row;
        setOnTap([onTap = std::move(onTap), copy, index] { onTap(copy, index); });
    }
}

QString CategoryStatWidget::nameText() const
{
    return m_name ? m_name->text() : QString();
}

QString CategoryStatWidget::share() const
{
    // Null for a row without a category, which then reports an empty share; valueText() does the
    // same.
    return m_share ? m_share->text() : QString();
}

QString CategoryStatWidget::valueText() const
{
    return m_value ? m_value->text() : QString();
}

qreal CategoryStatWidget::fraction() const
{
    return m_fraction;
}
