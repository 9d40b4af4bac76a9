/*
 * Builds the card of one task in a single pass from its own copy of the task. The static helpers
 * turn the optional fields into texts, with zero or empty standing in for missing data, and the
 * constructor stacks heading, figures, divider and rule row from top to bottom. The remark, fee
 * and next-run labels are made only when their text is not empty. Nothing updates a card later, so
 * a changed task needs a new one.
 */
#include "ui/cycle/repeattask/repeat_task_item_widget.h"

#include "core/bean/bill.h"
#include "core/cycle/repeat_task_utils.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/cycle/repeattask/repeat_task_detail_page.h"
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/cycle/widget/cycle_item_parts.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kIconSize = 28;

// Takes the bare file name: "menu" becomes assets/icons/menu.svg.
QIcon icon(const char *name)
{
    return PNIcons::asset(QStringLiteral("assets/icons/") + QLatin1String(name) + QStringLiteral(".svg"));
}

QColor hintColor()
{
    return ThemeManager::current().hintColor;
}

using CycleItem::label;

// The heading's icon: the transfer and repayment glyphs, else the category's picture (or the
// plain category glyph when it has none), in the hint colour.
QWidget *taskIcon(const RepeatTask &task)
{
    // A missing type counts as 0 and so takes the category path below.
    const int type = task.type.value_or(0);
    // Alpha 0, so the card's surface shows through behind the glyph.
    const QColor background = QColor(0, 0, 0, 0);
    // These two types ignore a category even when the task has one: 2 gets the swap arrows, 3 the
    // card.
    if (type == 2 || type == 3) {
        return buildCircleImage(kIconSize, background, QString(), hintColor(),
                                type == 2 ? icon("swap_horiz") : icon("credit_card"));
    }
    // The conditional makes a temporary optional, and binding it to a const reference keeps it
    // alive until the function returns.
    const std::optional<Category> &category = task.data ? task.data->category : std::nullopt;
    const QString picture = category ? category->icon.value_or(QString()) : QString();
    return buildCircleImage(kIconSize, background, picture, hintColor(), icon("category"));
}

using CycleItem::DividerLine;

// A small button with a thin outline in the outlined buttons' border colour.
class OutlinedButton : public PNButtonBase
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first so that the outline lies on top of the button's own surface.
        PNButtonBase::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeManager::current().outlinedButtonBorder, 1));
        p.setBrush(Qt::NoBrush);
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the line inside the
        // widget and on whole pixels: on a 32-pixel width the path runs from 0.5 to 31.5. The
        // radius of 4 has to match the one given to setSurface for the menu button.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};
} // namespace

QString RepeatTaskItemWidget::statusText(std::optional<int> status)
{
    return CycleItem::statusText(status, true);
}

QColor RepeatTaskItemWidget::statusColor(std::optional<int> status)
{
    return CycleItem::statusColor(status, true);
}

QString RepeatTaskItemWidget::titleText(const RepeatTask &task)
{
    QString title = Bill::getBillTitle(task.type, false);
    // The test stops at the first missing level, so a task without data, category or name keeps
    // the bare type title.
    if (task.data && task.data->category && task.data->category->name)
        title += u'-' + *task.data->category->name;
    return title;
}

QString RepeatTaskItemWidget::moneyText(const RepeatTask &task)
{
    const double money = task.data ? task.data->money : 0.0;
    const double fee = task.data ? task.data->fee : 0.0;
    // The sign of the fee makes no difference here: money 100 with a fee of 5 or of -5 gives 105.
    // feeText tells the two cases apart.
    return formatMoney(fee == 0 ? money : Decimal::add(money, std::abs(fee)));
}

QString RepeatTaskItemWidget::feeText(const RepeatTask &task)
{
    const double fee = task.data ? task.data->fee : 0.0;
    if (fee == 0)
        return QString();
    // The sign picks the word and the amount is shown without it: 5 gives the fee word and 5, -5
    // the coupon word and 5.
    return u'(' + (fee > 0 ? S::fee() : S::coupon_short()) + formatMoney(std::abs(fee)) + u')';
}

QString RepeatTaskItemWidget::nextRunText(const RepeatTask &task)
{
    // -99 equals neither 0 nor 1, so a task without a status is described as no longer running.
    const int status = task.status.value_or(-99);
    if (status == 0)
        return QString();
    if (status != 1)
        return S::repeattask_not_run_anymore();
    const std::optional<QDateTime> next = getNextRepeatTime(
        task.data ? task.data->repeat : std::nullopt, task.data ? task.data->start.value_or(QString()) : QString());
    // A running task can still lack a next time, when none can be worked out from its rule and
    // start.
    if (!next)
        return S::not_support();
    // Only the day is shown; the time of the next run is dropped.
    const QDate day = next->date();
    return format2Date(day) + u'(' + getWeekInCN(day) + u')' + S::repeattast_next_time_suffix();
}

// The parameter is moved from at once, so the body must read m_task and not task.
RepeatTaskItemWidget::RepeatTaskItemWidget(RepeatTask task, QWidget *parent)
    : PNInkWell(parent), m_task(std::move(task))
{
    setObjectName(QStringLiteral("repeatTaskItem"));
    const BoxDecoration card = buildCardBg();
    setSurface([] { return ThemeManager::current().cardColor; }, card.radii);
    setOnTap([this] { openForm(); });
    setCursor(Qt::PointingHandCursor);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(0);

    // 1. The heading.
    auto *heading = new QHBoxLayout;
    heading->setSpacing(0);
    QWidget *iconView = taskIcon(m_task);
    // Mouse events pass through the icon to the card, so a tap on it opens the form as well.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    heading->addWidget(iconView);
    heading->addSpacing(8);
    // Label styles are given as functions that read the theme when called, not as values fixed
    // while the card is built.
    auto *title = label(
        titleText(m_task), [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16); }, "repeatTaskTitle");
    heading->addWidget(title);
    const QString remark = m_task.data ? m_task.data->remark.value_or(QString()) : QString();
    if (!remark.isEmpty()) {
        heading->addSpacing(6);
        auto *remarkView = new ElidedLabel(remark, [] { return buildHintTextStyle(); });
        remarkView->setObjectName(QStringLiteral("repeatTaskRemark"));
        // The remark takes the spare width and is shortened when that runs out. Without a remark
        // the stretch below fills the same space, so the badge stays at the right edge either way.
        heading->addWidget(remarkView, 1);
    } else {
        heading->addStretch(1);
    }
    heading->addSpacing(8);
    m_badge = new StatusBadgeWidget(statusText(m_task.status), statusColor(m_task.status));
    m_badge->setObjectName(QStringLiteral("repeatTaskBadge"));
    m_badge->setProperty("badgeColor", statusColor(m_task.status));
    heading->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    // 2. The figures.
    column->addSpacing(12);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(label(
        S::repeattask_money(), [] { return buildHintTextStyle(); }, "repeatTaskMoneyCaption"));
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(0);
    const int type = m_task.type.value_or(0);
    // The type is captured by value because the style function outlives this constructor.
    m_money = label(
        moneyText(m_task), [type] { return buildMoneyBoldText(getBillColor(type), 18); }, "repeatTaskMoney");
    amountRow->addWidget(m_money, 0, Qt::AlignBottom);
    const QString fee = feeText(m_task);
    if (!fee.isEmpty()) {
        // feeText is not empty only for a fee other than zero, so false means a coupon here. A fee
        // takes bill colour 0, a coupon bill colour 1.
        const bool isFee = m_task.data && m_task.data->fee > 0;
        m_fee = label(
            fee,
            [isFee] {
                return ThemeManager::current().textTheme.bodyMedium.withSize(14).withColor(getBillColor(isFee ? 0 : 1));
            },
            "repeatTaskFee");
        amountRow->addWidget(m_fee, 0, Qt::AlignBottom);
    }
    amountRow->addStretch(1);
    left->addLayout(amountRow);
    // The amount column gets the spare width, which keeps the count column at the right edge.
    figures->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *countCaption = label(
        S::repeattask_count(), [] { return buildHintTextStyle(); }, "repeatTaskCountCaption");
    countCaption->setAlignment(Qt::AlignRight);
    right->addWidget(countCaption);
    auto *count = label(
        QString::number(m_task.count.value_or(0)),
        [] { return buildMoneyBoldText(ThemeManager::current().textTheme.bodyLarge.color, 18); }, "repeatTaskCount");
    count->setAlignment(Qt::AlignRight);
    right->addWidget(count);
    figures->addLayout(right);
    column->addLayout(figures);

    // 3. The divider.
    column->addSpacing(12);
    column->addWidget(new DividerLine);

    // 4. The rule, the next run and the menu button.
    auto *ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(0, 8, 0, 0);
    ruleRow->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Without data both helpers get nullopt. The rule label is made in every case, unlike the
    // next-run label.
    const QString rule = getRepeatDescription(m_task.data ? m_task.data->repeat : std::nullopt) + u' ' +
                         getRepeatEnd(m_task.data ? m_task.data->end : std::nullopt);
    m_rule = label(
        rule, [] { return buildHintTextStyle(); }, "repeatTaskRule");
    m_rule->setWordWrap(true);
    texts->addWidget(m_rule);
    const QString next = nextRunText(m_task);
    // Empty for status 0; m_next then stays null, and callers of nextRunLabel() have to allow for
    // that.
    if (!next.isEmpty()) {
        m_next = label(
            next, [] { return buildHintTextStyle(); }, "repeatTaskNextRun");
        m_next->setWordWrap(true);
        texts->addWidget(m_next);
    }
    ruleRow->addLayout(texts, 1);
    ruleRow->addSpacing(8);
    auto *menu = new OutlinedButton;
    menu->setObjectName(QStringLiteral("repeatTaskMenuButton"));
    menu->setAccessibleName(S::repeattask_bill_record2());
    menu->setToolTip(S::repeattask_bill_record2());
    // The surface is transparent, so at rest the button shows as its outline and icon.
    menu->setSurface([] { return QColor(0, 0, 0, 0); }, 4);
    menu->setMinimumButtonSize(QSize(32, 28));
    menu->setPadding(QMargins(6, 4, 6, 4));
    menu->addContent(new PNIconView(icon("menu"), 20, [] { return ThemeManager::current().hintColor; }));
    menu->setCursor(Qt::PointingHandCursor);
    menu->setOnPressed([this] { openDetail(); });
    m_menu = menu;
    ruleRow->addWidget(menu, 0, Qt::AlignVCenter);
    column->addLayout(ruleRow);
}

void RepeatTaskItemWidget::openDetail()
{
    // The page gets its own copy of the task, so it does not depend on this card, which goes when
    // the list rebuilds its rows.
    gotoPage(this, new RepeatTaskDetailPage(m_task));
}

void RepeatTaskItemWidget::openForm()
{
    // Passing the task opens the form on it; RepeatTaskListPage::startAdd passes none to begin a
    // new one.
    gotoPage(this, new RepeatTaskSubmitPage(m_task));
}
