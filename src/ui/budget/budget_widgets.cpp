/*
 * Builds and paints the parts that show spending against a limit: a ring, a bold title, a row for
 * one category and a card for the whole book. The row and the card each lay out their texts and
 * then create a ring from a spent amount and a limit, passing 0 when no limit is stored. Wording
 * and fill come from helpers such as budgetRing, budgetRowSubtitle and budgetCardLine, while this
 * code handles layout, painting and the wiring of callbacks. Text styles and surfaces are passed
 * as functions that read the current theme when called, rather than as fixed values.
 */
#include "ui/budget/budget_widgets.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/money/short_money.h"
#include "core/utils/device_utils.h"
#include "ui/base/decorations.h"
#include "ui/category/category_item.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_slidable_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Shared by the card's corners, the last row's surface and that row's mask, so the fill and the
// clipping keep the same curve.
constexpr qreal kCardRadius = 8;

// A size of 0 or less keeps the theme's own bodySmall size.
TextStyle hintStyle(qreal size = 0)
{
    const ThemeData &t = ThemeManager::current();
    TextStyle s = t.textTheme.bodySmall.withColor(t.hintColor);
    return size > 0 ? s.withSize(size) : s;
}

QLabel *label(const QString &text, std::function<TextStyle()> style, const char *name = nullptr)
{
    auto *l = new QLabel(text);
    // Category names reach this label, so markup typed into a name has to show literally.
    l->setTextFormat(Qt::PlainText);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    applyTextStyle(l, std::move(style));
    return l;
}

Category categoryOf(const UserBudget &budget)
{
    if (budget.category)
        return *budget.category;
    Category placeholder;
    placeholder.name = QStringLiteral("-");
    return placeholder;
}

// Both conditions must hold: a level 2 category whose parent id is missing or 0 is laid out as a
// top-level one.
bool isSecondLevel(const Category &c)
{
    return c.level == 2 && c.parentid.value_or(0) > 0;
}
} // namespace

// ---- ring

BudgetCircleProgressWidget::BudgetCircleProgressWidget(double used, double limit, qreal size, qreal strokeWidth,
                                                       const QString &leftText, const QString &leftOverflowText,
                                                       QWidget *parent)
    : QWidget(parent), m_ring(budgetRing(used, limit, leftText, leftOverflowText)), m_size(size),
      m_strokeWidth(strokeWidth)
{
    setObjectName(QStringLiteral("budgetRing"));
    setFixedSize(sizeHint());
    // The texts are painted rather than held in labels, so assistive tools need them here. This is
    // the full amount, even where the ring shows a short form.
    setAccessibleName(m_ring.label + u' ' + m_ring.amount);
    // Colours are looked up during painting, so a repaint is enough to follow a theme change.
    onThemeChanged(this, [this] { update(); });
}

QSize BudgetCircleProgressWidget::sizeHint() const
{
    const int side = qCeil(m_size);
    return {side, side};
}

// The fill grows from empty over 500 ms on the first show. m_animation stays set afterwards, so
// hiding and showing the ring again does not replay it.
void BudgetCircleProgressWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animation || m_progress >= 1.0)
        return;
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(500);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    m_animation->start();
}

void BudgetCircleProgressWidget::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the stroke would fall outside without this inset. With
    // size 60 and stroke 4 the rectangle is 56 wide starting at 2, and the stroke's outer edge
    // runs from 0 to 60.
    const qreal inset = m_strokeWidth / 2;
    const QRectF arc(inset, inset, m_size - m_strokeWidth, m_size - m_strokeWidth);
    QColor track = theme.hintColor;
    track.setAlphaF(0.15);
    p.setPen(QPen(track, m_strokeWidth * 0.55, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(arc);
    // Until an animation exists, the ring paints at its final fill, for example when rendered
    // without being shown.
    const qreal fill = m_ring.fill * (m_animation ? m_progress : 1.0);
    // Nothing is drawn for a zero fill, because the round cap could leave a dot at the top.
    if (fill > 0) {
        p.setPen(QPen(getBillColor(m_ring.full ? 0 : 1), m_strokeWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 90 * 16 puts the start at the top and the negative span runs clockwise: a fill of
        // 0.25 spans -1440 and ends at three o'clock.
        p.drawArc(arc, 90 * 16, -qRound(fill * 360 * 16));
    }
    const TextStyle style = hintStyle(10);
    p.setFont(style.font(font()));
    p.setPen(style.color);
    const QFontMetricsF fm(p.font());
    const qreal lineHeight = fm.height();
    const QRectF top(0, height() / 2.0 - lineHeight, width(), lineHeight);
    const QRectF bottom(0, height() / 2.0, width(), lineHeight);
    p.drawText(top, Qt::AlignCenter, m_ring.label);
    p.drawText(bottom, Qt::AlignCenter, shownAmount());
}

// Measures with the same size 10 hint font that paintEvent draws with; changing one without the
// other makes the fit test wrong.
QString BudgetCircleProgressWidget::shownAmount() const
{
    // Inside the ring: the amount, or its short form ("3.6k") when the whole one is too wide.
    const QFontMetricsF fm(hintStyle(10).font(font()));
    // The inner diameter: size 60 with stroke 4 leaves 52.
    const qreal room = m_size - 2 * m_strokeWidth;
    if (fm.horizontalAdvance(m_ring.amount) <= room)
        return m_ring.amount;
    const double value = PNMoneyFormatter::string2Double(m_ring.amount);
    // Tried in order, and the first text that fits wins; if neither does, the second is cut with
    // an ellipsis.
    for (const QString &shorter : {shortMoneyText(value), shortMoneyText(value, 0)}) {
        if (fm.horizontalAdvance(shorter) <= room)
            return shorter;
    }
    return fm.elidedText(shortMoneyText(value, 0), Qt::ElideRight, room);
}

// ---- title

BudgetTitleWidget::BudgetTitleWidget(const QString &title, QWidget *parent) : QLabel(title, parent)
{
    setTextFormat(Qt::PlainText);
    applyTextStyle(this, [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16).withWeight(700); });
}

// ---- category row

int BudgetCategoryWidget::leftPadding(const UserBudget &budget)
{
    // A subcategory is indented by the parent row's left margin, icon and spacing, so its icon
    // starts under the parent's name. An icon size of 36 gives 64.
    return isSecondLevel(categoryOf(budget)) ? 16 + getCategoryIconSize() + 12 : 16;
}

BudgetCategoryWidget::BudgetCategoryWidget(UserBudget budget, BudgetCategoryOptions options, QWidget *parent)
    : QWidget(parent), m_budget(std::move(budget))
{
    setObjectName(QStringLiteral("budgetCategoryRow"));
    m_isLast = options.isLast;
    // Read from m_budget, since the budget parameter has already been moved from.
    const Category category = categoryOf(m_budget);
    const bool second = isSecondLevel(category);

    auto *content = new PNInkWell;
    content->setObjectName(QStringLiteral("budgetCategoryContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(leftPadding(m_budget), 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(buildCategoryIconView(category.name.value_or(QString()), category.icon.value_or(QString())));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(category.name.value_or(QString()),
                           [] { return ThemeManager::current().textTheme.bodyMedium; }, "budgetCategoryName"));
    texts->addWidget(label(budgetRowSubtitle(m_budget), [] { return hintStyle(); }, "budgetCategorySubtitle"));
    row->addLayout(texts, 1);
    const bool pad = DeviceUtils::isIpad();
    m_ringView = new BudgetCircleProgressWidget(m_budget.used, m_budget.money.value_or(0), pad ? 72 : 60, pad ? 6 : 4);
    row->addWidget(m_ringView);
    m_content = content;

    CornerRadii radii;
    if (options.isLast)
        radii = {0, 0, kCardRadius, kCardRadius};
    content->setSurface([] { return ThemeManager::current().cardColor; }, radii);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Read-only rows stop here: the callbacks in options are ignored and no slidable is created.
    if (!options.editable) {
        content->setDividers(options.isLast ? 0 : 0.5, 0);
        layout->addWidget(content);
        return;
    }
    // Keeps a category and its subcategories together as one block, with the line after the block.
    // For a parent with two children, the parent and first child get none and the second child
    // gets one, unless it is the last row of the card.
    bool divider;
    if (options.isLast)
        divider = false;
    else if (second)
        divider = m_budget.isLastSub;
    else
        divider = !m_budget.hasSub;
    content->setDividers(0, divider ? 0.5 : 0);
    // The handlers capture this copy and never the row itself, so they do not depend on the row's
    // lifetime.
    const UserBudget b = m_budget;
    if (options.onTap)
        content->setOnTap([onTap = options.onTap, b] { onTap(b); });
    // Both actions are offered even when their callback is empty; pressing one then calls nothing.
    // Edit passes the current limit, or 0 when none is set.
    QList<SlideAction> actions{
        {S::common_edit(), QColor::fromRgba(kEditColor),
         [onEdit = options.onEdit, b, category] {
             if (onEdit)
                 onEdit(b, category, b.money.value_or(0));
         }},
        {S::common_delete(), ThemeManager::current().errorColor,
         [onDelete = options.onDelete, b] {
             if (onDelete)
                 onDelete(b);
         }},
    };
    m_slidable = new PNSlidableRow(content, actions, options.actionExtentRatio);
    m_slidable->setObjectName(QStringLiteral("budgetCategorySlidable"));
    layout->addWidget(m_slidable);
}

// A mask is fixed in widget coordinates, so it has to be rebuilt for each new size.
void BudgetCategoryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The last row is clipped to the card's rounded bottom, action pane included.
    if (m_isLast)
        setMask(QRegion(roundedPath(QRectF(rect()), {0, 0, kCardRadius, kCardRadius}).toFillPolygon().toPolygon()));
}

// ---- whole-book card

FullBudgetWidget::FullBudgetWidget(const BudgetSetV2 &budgetSet, const DateFilter &filter, std::function<void()> onTap,
                                   const std::optional<BookConfig> &config, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fullBudgetCard"));
    auto *outer = new QVBoxLayout(this);
    // The top margin lies outside the card's surface, leaving a gap above it.
    outer->setContentsMargins(0, 12, 0, 0);
    auto *card = new PNInkWell;
    card->setObjectName(QStringLiteral("fullBudgetInk"));
    card->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(kCardRadius));
    // Without a callback the card gets no tap handler.
    if (onTap)
        card->setOnTap(std::move(onTap));
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new BudgetTitleWidget(S::budget_total()));
    // The date line is left out entirely when there is no date text to show.
    if (const auto date = budgetCardDateLine(config, filter))
        texts->addWidget(label(*date, [] { return ThemeManager::current().textTheme.bodySmall; }, "fullBudgetDate"));
    texts->addWidget(
        label(budgetCardLine(budgetSet), [] { return ThemeManager::current().textTheme.bodySmall; }, "fullBudgetLine"));
    row->addLayout(texts, 1);
    // May be null when the book has no overall budget; the ring then gets a limit of 0 but still
    // receives the spent amount. The pointer is used only during construction and not kept.
    const UserBudget *full = budgetSet.getFullBudget();
    const bool pad = DeviceUtils::isIpad();
    m_ringView = new BudgetCircleProgressWidget(budgetCardSpent(budgetSet), full ? full->money.value_or(0) : 0.0,
                                                pad ? 82 : 68, pad ? 8 : 6);
    row->addWidget(m_ringView);
}
