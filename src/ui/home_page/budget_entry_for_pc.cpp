/*
 * Builds the two budget blocks of the desktop home from the shown month's list: a card with a
 * month ring, joined by a daily ring during the running book month, and a table of the budgets
 * with their total. Both widgets listen to the shared home data and run rebuild() when it changes;
 * the table does so on a theme change too. The numbers are worked out apart from the widgets, in
 * figures() and buildRows(). The card is thrown away and made anew on a rebuild, while the table
 * keeps its cells if the rows have the same shape. The cells carry the table's text, and its
 * paintEvent() draws fills and lines beneath them from the cells' positions.
 */
#include "ui/home_page/budget_entry_for_pc.h"

#include "core/book/book_manager.h"
#include "core/budget/budget_rules.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "ui/base/decorations.h"
#include "ui/budget/budget_widgets.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/main_left_side.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

namespace {
constexpr qreal kTableRadius = 12;
// The header and the money rows of buildRows() have this many cells; a cell beyond it would get no
// label, so change them together.
constexpr int kColumns = 5;

QLabel *smallText(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodySmall; });
    return label;
}

// A ring above its line of text.
QWidget *ringColumn(BudgetCircleProgressWidget *ring, QLabel *text)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    return column;
}

// The card surface behind the budget card: its top corners rounded, a button kept in its
// top-right corner.
class RoundTopCard : public QWidget
{
public:
    using QWidget::QWidget;

    // The button is placed by hand, outside the card's layout, so it takes no room from the rings
    // and has to be placed again on a resize.
    void setCornerButton(QWidget *button)
    {
        m_corner = button;
        placeCorner();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, QRectF(rect()), buildCardBgRoundTop());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeCorner();
    }

private:
    void placeCorner()
    {
        if (!m_corner)
            return;
        const QSize size = m_corner->sizeHint();
        // Flush with the top and right edges: in a card 400 wide, a button whose hint is 42 wide
        // sits at x = 358. Raising it keeps it above the ring columns that share the card.
        m_corner->setGeometry(QRect(QPoint(width() - size.width(), 0), size));
        m_corner->raise();
    }

    QPointer<QWidget> m_corner;
};

// A cell of the budget table: 12 beside its text where its column has room, down to 4 in a
// narrow column. A column asks only for its widest unbreakable text and the narrow padding, so
// the table fits a narrow dashboard column instead of widening it (and with it the column).
class TableCell : public QLabel
{
public:
    static constexpr int kPadding = 12;
    static constexpr int kNarrowPadding = 4;

    // A cell is made inside its table: a label styled before it joins a window is polished again
    // there, and the application's style sheet then drops its colour. The table shows its cells
    // again when the look changes (showCell), with styles of the new look.
    TableCell(const BudgetTableCell &cell, QWidget *table) : QLabel(cell.text, table)
    {
        setTextFormat(Qt::PlainText);
        // A narrow column breaks a long text rather than widen the table.
        setWordWrap(true);
        // Ignored keeps the text's size hint out of the column width, so the minimum set by
        // followFont() is what the cell asks for. Height for width lets a wrapped text make its
        // row taller.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setContentsMargins(kPadding, 6, kPadding, 6);
        setAlignment(cell.textAlign | Qt::AlignVCenter);
        setTextStyle(this, cell.style);
        // Comes after text, style and margins, because it measures with them.
        followFont();
    }

    // Shows another cell of the same place: the table of another month or after a change.
    void showCell(const BudgetTableCell &cell)
    {
        setAlignment(cell.textAlign | Qt::AlignVCenter);
        setTextStyle(this, cell.style);
        // A changed font gets to followFont() through changeEvent(), so here just a new text needs
        // measuring.
        if (text() != cell.text) {
            setText(cell.text);
            followFont();
        }
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            followFont();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void followFont()
    {
        const QMargins margins = contentsMargins();
        // The hint of a wrapping label is its widest unbreakable piece plus the current margins.
        // Taking the margins off makes the result independent of the padding in force: a hint of
        // 74 with 12 on both sides leaves 50, and the minimum becomes 50 + 8 = 58.
        const int unbreakable = minimumSizeHint().width() - margins.left() - margins.right();
        setMinimumWidth(unbreakable + 2 * kNarrowPadding);
        fit();
    }
    void fit()
    {
        // Half the room beside the unwrapped text, kept between 4 and 12. In a cell 100 wide, a
        // text of 60 leaves 40 and gets 12, a text of 84 leaves 16 and gets 8, and a text of 98 or
        // more gets 4 and may wrap.
        const int free = width() - qCeil(fontMetrics().horizontalAdvance(text()));
        const int padding = qBound(kNarrowPadding, free / 2, kPadding);
        // New margins make the layout work again, so an unchanged padding is left alone.
        if (padding != contentsMargins().left())
            setContentsMargins(padding, 6, padding, 6);
    }
};

// The style is taken from the theme at the time of the call. Rows built earlier keep the old look
// until buildRows() runs again.
TextStyle tableStyle(qreal size, int weight, std::optional<QColor> color = std::nullopt)
{
    TextStyle style = ThemeManager::current().textTheme.bodyMedium.withSize(size).withWeight(weight);
    return color ? style.withColor(*color) : style;
}
} // namespace

// ---- card

BudgetEntryForPCFigures BudgetEntryForPC::figures(const MonthBillList &list, const std::optional<BookConfig> &config)
{
    BudgetEntryForPCFigures out;
    // A month without budgets returns with shown unset, which makes rebuild() collapse the widget.
    if (!list.hasBudget())
        return out;
    out.shown = true;
    const UserBudget *full = list.budgets->getFullBudget();
    out.limit = full ? full->money.value_or(0) : 0;
    // Without a whole-book budget, or with a limit of 0, the spending is left at 0 as well, and
    // the card is still shown.
    out.used = full && out.limit > 0 ? budgetCardSpent(*list.budgets) : 0;

    // The book month of the list: the daily ring follows the book period, not the calendar month.
    const TimeRangeInSec range = BookConfig::getTimeRangeInSec(list.year.value_or(0), list.month.value_or(0), config);
    const qint64 now = Clock::nowSeconds();
    // Outside the book month, both ends of which count as inside, the month figures go out alone
    // and the daily ring is left off. A list without year or month ends here too.
    if (!list.year || !list.month || now < range.start || now > range.end)
        return out;
    out.daily = true;
    // A day without a group in the list leaves today's spending untouched.
    if (const auto row = list.dayList.getGroupIndex(now))
        out.todaySpend = list.dayList.groupAt(*row)->getTotalSpend();
    const QDate today = Clock::fromSeconds(now).date();
    const QDate last = Clock::fromSeconds(range.end).date();
    // Counts calendar dates with today included: on the 28th of a period ending on the 30th this
    // gives 2 + 1 = 3, so 600 left of the limit allows 200 a day.
    out.days = int(today.daysTo(last)) + 1;
    // With the limit reached or passed nothing is left to share out, so no allowance is set.
    if (out.days > 0 && out.used < out.limit)
        out.dailyAllowance = (out.limit - out.used) / out.days;
    return out;
}

BudgetCircleProgressWidget *BudgetEntryForPC::_buildCirclePercent(const QWidget *context, double used, double limit,
                                                                  qreal size, qreal strokeWidth,
                                                                  const QString &leftText,
                                                                  const QString &leftOverflowText)
{
    Q_UNUSED(context);
    // Empty texts fall back to the month's wording; the daily ring passes its own.
    return new BudgetCircleProgressWidget(used, limit, size, strokeWidth,
                                          leftText.isEmpty() ? S::budget_month_left() : leftText,
                                          leftOverflowText.isEmpty() ? S::budget_month_overflow() : leftOverflowText);
}

BudgetEntryForPC::BudgetEntryForPC(QWidget *parent) : QWidget(parent), m_data(homeDataProvider())
{
    setObjectName(QStringLiteral("budgetEntryForPC"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(m_data.get(), &ChangeNotifier::changed, this, &BudgetEntryForPC::rebuild);
    rebuild();
}

void BudgetEntryForPC::rebuild()
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    m_figures = figures(m_data->list(), book ? book->config : std::nullopt);
    // Deleting the card takes its rings, texts and gear button with it, so the member pointers to
    // them are stale until the lines below set them again. Outside the book month the daily pair
    // is not set again; test m_figures.daily before using it.
    delete m_card.data();
    if (!m_figures.shown) {
        layout()->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) of a month without budgets pins both minimum and maximum, so both have to
    // be lifted or the new card would stay squeezed to nothing.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    layout()->setContentsMargins(0, 12, 0, 0);

    auto *card = new RoundTopCard;
    card->setObjectName(QStringLiteral("budgetEntryForPCCard"));
    m_card = card;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(0);
    // Equal stretches before, between and after the rings spread two of them evenly and centre a
    // single one.
    row->addStretch(1);
    if (m_figures.daily) {
        // Measures today's spending against the daily allowance, whereas the month ring below
        // measures the month's spending against the whole limit.
        m_dailyRing = _buildCirclePercent(this, m_figures.todaySpend, m_figures.dailyAllowance, 72, 8,
                                          S::budget_today_left(), S::budget_today_overflow());
        m_dailyRing->setObjectName(QStringLiteral("budgetDailyRing"));
        m_dailyText = smallText(S::budget_left_average() + u' ' + formatMoney(m_figures.dailyAllowance),
                                "budgetDailyText");
        row->addWidget(ringColumn(m_dailyRing, m_dailyText), 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    m_monthRing = _buildCirclePercent(this, m_figures.used, m_figures.limit);
    m_monthRing->setObjectName(QStringLiteral("budgetMonthRing"));
    m_monthText = smallText(S::budget_total() + u' ' + formatMoney(m_figures.limit), "budgetMonthText");
    row->addWidget(ringColumn(m_monthRing, m_monthText), 0, Qt::AlignVCenter);
    row->addStretch(1);

    // A child of the card but not part of its row: setCornerButton() keeps it in the corner, and
    // it goes when the card is deleted.
    auto *gear = new PNButtonBase(card);
    gear->setObjectName(QStringLiteral("budgetEntrySettings"));
    gear->setToolTip(S::budget_total());
    gear->setCursor(Qt::PointingHandCursor);
    gear->setSurface({}, 8);
    gear->setPadding(QMargins(12, 12, 12, 12));
    gear->addContent(new PNIconView(PNIcons::settings(), 18, [] { return ThemeManager::current().hintColor; }));
    gear->setOnPressed([] {
        // The page is switched by an event, so the card needs no pointer to the navigation.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::homePageSwitch), QVariantList{NavKeys::budgets});
    });
    m_settings = gear;
    card->setCornerButton(gear);
    layout()->addWidget(card);
}

// ---- table

QList<BudgetTableRow> BudgetCategoryListTableWidget::buildRows(const QList<UserBudget> &budgets)
{
    // Gives the header, then the category budgets in their given order, then the total; no budgets
    // give no rows, not even a header. The money cells follow the header's order: name, number of
    // bills, limit, spent, difference.
    QList<BudgetTableRow> rows;
    if (budgets.isEmpty())
        return rows;
    const QColor spendColor = getBillColor(0);
    BudgetTableRow header{BudgetTableRow::Kind::Header, {}};
    const TextStyle headerStyle = tableStyle(14, 700);
    header.cells.append(BudgetTableCell{QStringLiteral("分类"), Qt::AlignCenter, headerStyle});
    for (const QString &text :
         {QStringLiteral("账单数"), QStringLiteral("预算"), QStringLiteral("实际支出"), QStringLiteral("差额")})
        header.cells.append(BudgetTableCell{text, Qt::AlignRight, headerStyle});
    rows.append(header);

    const auto moneyRow = [&](const QString &name, const UserBudget &budget, BudgetTableRow::Kind kind) {
        const int weight = kind == BudgetTableRow::Kind::Total ? 700 : 400;
        const TextStyle plain = tableStyle(12, weight);
        const double limit = budget.money.value_or(0);
        const double difference = limit - budget.used;
        BudgetTableRow row{kind, {}};
        row.cells.append(BudgetTableCell{name, Qt::AlignCenter, plain});
        row.cells.append(BudgetTableCell{QString::number(budget.count), Qt::AlignRight, plain});
        row.cells.append(BudgetTableCell{formatMoney(limit), Qt::AlignRight, plain});
        row.cells.append(BudgetTableCell{formatMoney(budget.used), Qt::AlignRight, plain});
        // The spending colour starts at a difference of 0, not below it: a limit of 500 with 500
        // spent is already coloured, with 499 spent it is plain.
        row.cells.append(BudgetTableCell{formatMoney(difference), Qt::AlignRight,
                                         difference > 0 ? plain : tableStyle(12, weight, spendColor)});
        return row;
    };
    const UserBudget *full = nullptr;
    for (const UserBudget &budget : budgets) {
        // The whole-book budget is held back for the last row wherever it stands in the list. The
        // first one found counts; further ones are dropped and do not show up as category rows.
        if (budget.isFull()) {
            if (!full)
                full = &budget;
            continue;
        }
        // A budget without a category shows "-", one whose category has no name an empty cell.
        const QString name = budget.category ? budget.category->name.value_or(QString()) : QStringLiteral("-");
        rows.append(moneyRow(name, budget, BudgetTableRow::Kind::Budget));
    }
    if (full)
        rows.append(moneyRow(S::budget_total(), *full, BudgetTableRow::Kind::Total));
    return rows;
}

BudgetCategoryListTableWidget::BudgetCategoryListTableWidget(QWidget *parent)
    : QWidget(parent), m_data(homeDataProvider())
{
    setObjectName(QStringLiteral("budgetCategoryListTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_data.get(), &ChangeNotifier::changed, this, &BudgetCategoryListTableWidget::rebuild);
    // The rows hold finished styles with the colours of the theme they were built under, so a new
    // theme needs new rows.
    onThemeChanged(this, [this] { rebuild(); });
}

// Gives null before the first table, for a place outside the grid and for an empty place, so
// callers can ask without checking the range but must test the result.
QLabel *BudgetCategoryListTableWidget::cellLabel(int row, int column) const
{
    if (!m_grid || row < 0 || row >= m_grid->rowCount() || column < 0 || column >= m_grid->columnCount())
        return nullptr;
    QLayoutItem *item = m_grid->itemAtPosition(row, column);
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

void BudgetCategoryListTableWidget::rebuild()
{
    const MonthBillList &list = m_data->list();
    QList<BudgetTableRow> rows = list.hasBudget() ? buildRows(list.budgets->budgets()) : QList<BudgetTableRow>();
    // A table of the same rows and columns (another month of the same budgets, a changed bill)
    // keeps its cells and shows the new figures in them: making the cells again (each a
    // label styled anew) held the window for tens of milliseconds at every change.
    const auto sameShape = [this](const QList<BudgetTableRow> &next) {
        // Has to run while m_rows still holds the rows on screen. Names and amounts are not
        // compared, since showCell() rewrites them; an empty list counts as a different shape so
        // that the table gets removed below.
        if (!m_grid || next.isEmpty() || next.size() != m_rows.size())
            return false;
        for (qsizetype r = 0; r < next.size(); ++r) {
            if (next[r].kind != m_rows[r].kind || next[r].cells.size() != m_rows[r].cells.size())
                return false;
        }
        return true;
    };
    if (sameShape(rows)) {
        m_rows = std::move(rows);
        for (int r = 0; r < m_rows.size(); ++r) {
            const QList<BudgetTableCell> &cells = m_rows[r].cells;
            for (int c = 0; c < cells.size() && c < kColumns; ++c) {
                // TableCell has no Q_OBJECT, hence the dynamic_cast.
                if (auto *cell = dynamic_cast<TableCell *>(cellLabel(r, c)))
                    cell->showCell(cells[c]);
            }
        }
        // Fills and lines belong to this widget and not to the cells, so a new divider colour
        // shows after a repaint here.
        update();
        return;
    }
    m_rows = std::move(rows);
    delete m_table.data();
    // The grid layout died with its table. cellLabel() and paintEvent() test this pointer, so it
    // must not be left dangling.
    m_grid = nullptr;
    if (m_rows.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    // Undoes the fixed height of 0 from an earlier empty month, which had set both limits.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("budgetTableGrid"));
    m_table = table;
    layout()->addWidget(table);
    m_grid = new QGridLayout(table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    // Equal stretches share the width evenly as long as no cell's minimum width demands more.
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnStretch(c, 1);
    for (int r = 0; r < m_rows.size(); ++r) {
        const QList<BudgetTableCell> &cells = m_rows[r].cells;
        for (int c = 0; c < cells.size() && c < kColumns; ++c) {
            m_grid->addWidget(new TableCell(cells[c], table), r, c);
        }
    }
    update();
}

void BudgetCategoryListTableWidget::paintEvent(QPaintEvent *)
{
    if (!m_grid || m_rows.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor divider = ThemeManager::current().dividerColor;
    // Half a pixel inside the edge, so that the one-pixel line lies fully within the widget: a
    // width of 200 gives 0.5 to 199.5.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Where the cells are, read from their labels (the grid's own cell geometry leaves out the
    // height that wrapped texts take).
    const auto rowRect = [this](int r) {
        QRect row;
        for (int c = 0; c < kColumns; ++c) {
            if (const QLabel *label = cellLabel(r, c))
                row = row.united(label->geometry());
        }
        // The labels' places are relative to the table, while the painter works in this widget, so
        // the table's own offset is added.
        return QRectF(row).translated(m_table->pos());
    };
    QPainterPath clip;
    clip.addRoundedRect(outer, kTableRadius, kTableRadius);
    p.save();
    // Keeps the row fills from showing outside the table's rounded corners.
    p.setClipPath(clip);
    for (int r = 0; r < m_rows.size(); ++r) {
        const BudgetTableRow::Kind kind = m_rows[r].kind;
        // Category rows keep the background; the header is filled with the divider colour and the
        // total with the same at 0.3.
        if (kind == BudgetTableRow::Kind::Budget)
            continue;
        const QColor fill = kind == BudgetTableRow::Kind::Header ? divider : withOpacity(divider, 0.3);
        p.fillPath(roundedPath(rowRect(r), CornerRadii{kTableRadius, kTableRadius, 0, 0}), fill);
    }
    // The clip ends before the outline is drawn, as it runs along the middle of that line and
    // would cut off its outer half.
    p.restore();

    // Every border in the divider colour: the rounded outline, then the lines between rows and
    // between columns.
    p.setPen(QPen(divider, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, kTableRadius, kTableRadius);
    // Starts at 1 because the outline already marks the top of the first row; the column lines
    // below start at 1 for the same reason at the left edge.
    for (int r = 1; r < m_rows.size(); ++r) {
        const double y = rowRect(r).top();
        p.drawLine(QPointF(outer.left(), y), QPointF(outer.right(), y));
    }
    for (int c = 1; c < kColumns; ++c) {
        // The header row's cells give the places for the full height, since the rows share the
        // grid's columns.
        const QLabel *label = cellLabel(0, c);
        if (!label)
            continue;
        const double x = label->geometry().left() + m_table->pos().x();
        p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
    }
}
