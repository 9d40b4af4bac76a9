/*
 * Draws the phone home page's budget card, a bar with two texts for one month's whole-book budget,
 * and collapses it to no height while the shared switch homeEntryBudgetProvider is off. figures()
 * turns a budget set into texts and a bar ratio without touching a widget, and showFigures() puts
 * the result into the labels, the bar and the accessible name. A change of the switch runs
 * updateVisibility() and, for a card without budgets, a read of the local tables. What is read
 * goes to the enclosing month list or, outside one, straight into this card.
 */
#include "ui/home_page/budget_entry_for_mobile.h"

#include "core/bean/book_config.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/budget/budget_rules.h"
#include "core/db/user_budget_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/action_sheet_popup.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The cards alive: the shared switch state is read again from the stored switch when a card
// comes while none watched it.
int &liveCards()
{
    // The increment in the constructor and the decrement in the destructor must stay paired: a
    // count that no longer returns to 0 would keep the next first card from reading the stored
    // switch.
    static int count = 0;
    return count;
}

// The linear bar of the card: the hint colour at 0.2 as the track, the ratio (the whole bar
// above 1) in the income colour, or in the spending colour above 1.
class BudgetLinearBar : public QWidget
{
public:
    explicit BudgetLinearBar(double ratio, QWidget *parent = nullptr) : QWidget(parent), m_ratio(ratio)
    {
        setObjectName(QStringLiteral("budgetEntryBar"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(100, height()); }
    void setRatio(double ratio)
    {
        m_ratio = ratio;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal r = height() / 2.0;
        QColor track = ThemeManager::current().hintColor;
        track.setAlphaF(0.2);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), r, r);
        // The width is clamped, but the colour below tests the raw ratio: 1.25 fills the whole bar
        // in the spending colour, 0.6 fills 60 % in the income colour, and 0 leaves just the
        // track.
        const double share = qBound(0.0, m_ratio, 1.0);
        if (share <= 0)
            return;
        painter.setBrush(getBillColor(m_ratio > 1 ? 0 : 1));
        painter.drawRoundedRect(QRectF(0, 0, width() * share, height()), r, r);
    }

private:
    double m_ratio;
};
} // namespace

// Works from the limit minus what was spent. Without a whole-book budget both texts say "not set"
// and the ratio stays 0; a whole-book budget without an amount counts as a limit of 0.
BudgetEntryFigures BudgetEntryForMobile::figures(const std::optional<BudgetSetV2> &budgets, int year, int month)
{
    BudgetEntryFigures out;
    const UserBudget *full = budgets ? budgets->getFullBudget() : nullptr;
    if (!full) {
        out.leftText = S::budget_not_set();
        out.rightText = S::budget_not_set();
        return out;
    }
    const double limit = full->money.value_or(0);
    const double used = budgetCardSpent(*budgets);
    const double left = limit - used;
    const bool over = left < 0;
    // The ratio is the share left while within the limit, and spent over limit after an overrun.
    // With a limit of 1000, 400 spent gives 600 / 1000 = 0.6 and 1250 spent gives 1.25; passing 1
    // is what makes the bar change colour. A limit of 0 is kept out of the division.
    if (limit > 0)
        out.ratio = over ? used / limit : left / limit;
    out.leftText = over ? S::budget_money_overflow() + u':' + formatMoney(-left)
                        : S::budget_money_left() + u':' + formatMoney(left);
    out.rightText = S::budget_total_prefix() + u':' + formatMoney(limit);

    const std::optional<Book> &book = BookManager::instance().currentBook();
    const TimeRangeInSec range = BookConfig::getTimeRangeInSec(year, month, book ? book->config : std::nullopt);
    const qint64 nowSec = Clock::nowSeconds();
    // The daily average makes sense just for the running book period, so past and future months go
    // without it. Both ends of the range count as inside.
    if (limit > 0 && nowSec >= range.start && nowSec <= range.end) {
        // Counts 24-hour spans back from the end of the period, the one already begun included:
        // 2.5 days left give 2 + 1 = 3, so 600 left shows an average of 200. After an overrun the
        // average is 0.
        const qint64 days = qint64(std::floor(double(range.end * 1000 - Clock::nowMs()) / kDayMs)) + 1;
        if (days > 0) {
            const double average = over ? 0.0 : std::abs(left / double(days));
            out.leftText += QStringLiteral(" | ") + S::budget_left_average() + u':' + formatMoney(average);
        }
    }
    return out;
}

BudgetEntryForMobile::BudgetEntryForMobile(const MonthBillList &list, QWidget *parent)
    : QWidget(parent), m_year(list.year.value_or(0)), m_month(list.month.value_or(0)), m_budgets(list.budgets)
{
    setObjectName(QStringLiteral("budgetEntryForMobile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Runs before the connect below, so this card's own handler does not see this change; the
    // updateVisibility() that ends the constructor applies the value.
    if (liveCards()++ == 0)
        homeEntryBudgetProvider().setValue(enableBudgetEntry());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);

    auto *card = new PNInkWell;
    m_card = card;
    card->setObjectName(QStringLiteral("budgetEntryCard"));
    card->setSurface([] { return ThemeManager::current().cardColor; }, buildRoundCorner());
    card->setOnTap([this] { gotoPage(this, new BudgetManagePage(m_year, m_month)); });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(S::budget_total());
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(600); });
    top->addWidget(title, 1);
    m_more = new PNButtonBase;
    m_more->setObjectName(QStringLiteral("budgetEntryMore"));
    m_more->addContent(new PNIconView(PNIcons::moreHoriz(), 20, [] { return ThemeManager::current().hintColor; }));
    m_more->setPadding(QMargins(2, 2, 2, 2));
    m_more->setOnPressed([this] { _onMore(); });
    top->addWidget(m_more);
    column->addLayout(top);
    column->addSpacing(8);

    m_figures = figures(m_budgets, m_year, m_month);
    m_bar = new BudgetLinearBar(m_figures.ratio);
    // The card may not be in its final window yet, so showEvent() checks this height again.
    m_bar->setFixedHeight(Responsive::isMobile(this) ? 8 : 10);
    column->addWidget(m_bar);
    column->addSpacing(12);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    m_left = new QLabel;
    m_left->setObjectName(QStringLiteral("budgetEntryLeft"));
    m_right = new QLabel;
    m_right->setObjectName(QStringLiteral("budgetEntryRight"));
    for (QLabel *label : {m_left, m_right})
        applyTextStyle(label, [] { return buildHintTextStyle(); });
    bottom->addWidget(m_left, 1);
    bottom->addWidget(m_right);
    column->addLayout(bottom);
    outer->addWidget(card);
    showFigures();

    // The load comes last because it can make the month list build its rows again and replace this
    // card; nothing after it in the handler may use the card.
    connect(&homeEntryBudgetProvider(), &ChangeNotifier::changed, this, [this] {
        updateVisibility();
        if (homeEntryBudgetProvider().value() && !m_budgets)
            (void)_loadBudgetIfEmpty();
    });
    updateVisibility();
}

void BudgetEntryForMobile::showFigures()
{
    m_figures = figures(m_budgets, m_year, m_month);
    m_left->setText(m_figures.leftText);
    m_right->setText(m_figures.rightText);
    // m_bar is declared as a plain QWidget because the bar's class is local to this source; the
    // cast holds as long as the constructor puts nothing but a BudgetLinearBar there.
    static_cast<BudgetLinearBar *>(m_bar)->setRatio(m_figures.ratio);
    const UserBudget *full = m_budgets ? m_budgets->getFullBudget() : nullptr;
    // Without a whole-book budget both texts are the same, so the accessible name says it once.
    const QString label = full ? QString(S::budget_total() + u' ' + m_figures.leftText + QStringLiteral("  ") +
                                         m_figures.rightText)
                               : QString(S::budget_total() + u' ' + S::budget_not_set());
    m_card->setAccessibleName(label);
}

BudgetEntryForMobile::~BudgetEntryForMobile()
{
    --liveCards();
}

void BudgetEntryForMobile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The bar's height follows the window: 8 on phones, 10 on larger screens.
    const int barHeight = Responsive::isMobile(this) ? 8 : 10;
    if (m_bar->height() != barHeight) {
        m_bar->setFixedHeight(barHeight);
        // The fixed height of the whole widget was worked out with the old bar and has to follow
        // the new one.
        updateVisibility();
    }
}

void BudgetEntryForMobile::updateVisibility()
{
    const bool on = homeEntryBudgetProvider().value();
    // Visibility and margin are set before sizeHint() is asked, since the layout leaves a hidden
    // card out and counts the margin. With the switch off, margin and height both go to 0, so no
    // gap stays in the list.
    m_card->setVisible(on);
    layout()->setContentsMargins(0, on ? 12 : 0, 0, 0);
    setFixedHeight(on ? sizeHint().height() : 0);
}

// Contains no co_await, so the work is done by the time the call returns and the caller can drop
// the task. Whether budgets are missing is tested by the handler in the constructor, not here.
QCoro::Task<> BudgetEntryForMobile::_loadBudgetIfEmpty()
{
    const std::optional<Book> &current = BookManager::instance().currentBook();
    // Without a current book the query runs for the default book's id.
    Book book;
    book.bookid = Book::DEFAULT_BOOK_ID;
    if (current)
        book = *current;
    DateFilter filter;
    filter.setMonthFilter(m_year, m_month, false);
    DbError error;
    const BudgetStat stat = UserBudgetDao().listByDateFilter(CurrentUser::id(), book, filter, &error);
    if (error)
        co_return; // the card stays on "未设置"
    BudgetSetV2 set;
    set.refresh(stat.list, &filter);
    // Kept for a card outside a month list: the climb through the parents then finds no list, and
    // showFigures() below shows this set.
    m_budgets = set;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *list = qobject_cast<MainBillListForMobile *>(w)) {
            // The list builds its rows again, this card among them, with the budgets.
            list->setMonthBudgets(m_year, m_month, set);
            // The list may have replaced this card by now, so leave without touching a member.
            co_return;
        }
    }
    showFigures();
}

void BudgetEntryForMobile::_onMore()
{
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("budgetEntryActions"));
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    auto *hide = new PNButtonBase;
    hide->setObjectName(QStringLiteral("budgetEntryHide"));
    hide->addLabel(S::budget_hide_title(), [] {
        return ThemeManager::current().textTheme.bodyLarge.withColor(ThemeManager::current().textButtonForeground);
    });
    hide->setPadding(QMargins(16, 14, 16, 14));
    // The sheet may be gone when the handler runs; the guarded pointer skips closing it then, and
    // the card is still hidden.
    QPointer<QWidget> sheet(actions);
    hide->setOnPressed([sheet] {
        if (sheet)
            closeRoute(sheet);
        switchBudgetEntry(false);
        // The cards alive listen to this value and collapse through updateVisibility().
        homeEntryBudgetProvider().setValue(false);
    });
    column->addWidget(hide);
    showActionSheetPopup(this, actions, S::common_cancel());
}
