/*
 * Shows the categories of one type as rows of cells in a scroll area and sends the user's choice
 * to a ChooseCategoryState. Clicks and Space go to the state, which holds the list, the choice and
 * the open parent. The page then draws by rebuild(), which replaces the whole scroll content
 * instead of patching cells. A rebuild waits until the list is loaded and the page is visible.
 * m_columns and m_keyIndex tie drawing and keyboard together: a cell's index is its row times the
 * columns plus its column. Callbacks that may run late hold a QPointer to the page and check it
 * first.
 */
#include "ui/bill/choose_category_page.h"

#include "core/bill/submit_bill_form.h"
#include "core/config/user_api_configs.h"
#include "ui/category/category_item.h"
#include "ui/category/category_submit_page.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_grid_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rounded box of the sub-categories with the arrow slot row above it.
class SubPanel : public QWidget
{
public:
    // The column is the open parent's place in its row and decides where the arrow points; the
    // side margin must equal the one buildSubPanel() gives the layout, or the cells leave the
    // painted box.
    SubPanel(int columns, int column, int sideMargin, QWidget *parent = nullptr)
        : QWidget(parent), m_columns(columns), m_column(column), m_side(sideMargin)
    {
    }
    // Height of the strip kept free for the arrow; paintEvent() starts the box below it and
    // buildSubPanel() adds it to the top margin.
    static constexpr int kArrow = 12;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = ThemeManager::current();
        QColor c = theme.hintColor;
        c.setAlphaF(theme.dark ? 0.25 : 0.1);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The side margin comes off twice: a panel 400 wide with a margin of 16 gets a box 368
        // wide starting at x = 16.
        const QRectF box(m_side, kArrow, width() - 2.0 * m_side, height() - kArrow);
        p.drawRoundedRect(box, 12, 12);
        // The arrow under the open parent's column.
        const double slot = double(width()) / qMax(1, m_columns);
        // Slots span the full panel width because the parent row above has no side margins. At 400
        // wide with 5 columns a slot is 80, so column 2 has its centre at 200.
        const double cx = slot * (m_column + 0.5);
        QPolygonF arrow;
        // The base reaches half a pixel into the box so that no gap shows between the two shapes.
        arrow << QPointF(cx - 7, kArrow + 0.5) << QPointF(cx, 2) << QPointF(cx + 7, kArrow + 0.5);
        p.drawPolygon(arrow);
    }

private:
    int m_columns;
    int m_column;
    int m_side;
};

} // namespace

// The state needs its source and callbacks first, then the scroll area must exist, because
// rebuild() writes into it; the load starts last.
ChooseCategoryPage::ChooseCategoryPage(SubmitBillForm &form, int cateType, qint64 initCateId,
                                       std::function<void(const std::optional<Category> &)> onChoose,
                                       QWidget *parent, CategorySource *source)
    : QWidget(parent), m_form(form), m_cateType(cateType)
{
    setObjectName(cateType == 1 ? QStringLiteral("chooseCategoryIncome") : QStringLiteral("chooseCategorySpend"));
    setFocusPolicy(Qt::StrongFocus);
    // Without a source from the caller the page owns one. m_ownSource is declared before m_state,
    // so it is destroyed after the state that refers to it.
    if (!source) {
        m_ownSource = std::make_unique<PresenterCategorySource>();
        source = m_ownSource.get();
    }
    ChooseCategoryState::Options options;
    options.cateType = cateType;
    options.initCateId = initCateId;
    // The book is looked up at each call, so the state sees a later change of book; -1 stands for
    // no book or a book without an id. The form is captured by reference and must outlive the
    // state.
    options.bookId = [&form] {
        const auto &book = form.selectBookProvider.value();
        return book ? book->bookid.value_or(-1) : qint64(-1);
    };
    options.onChoose = std::move(onChoose);
    QPointer<ChooseCategoryPage> self(this);
    options.rebuild = [self] {
        if (self)
            self->rebuild();
    };
    options.expandSubList = UserApiConfigs::isExpandSubList();
    m_state = std::make_unique<ChooseCategoryState>(form.chooseCategoryProvider(cateType), *source, options);
    m_state->listenToCategoryEvents();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chooseCategoryScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    // A change of book goes to the state, a change of the form's choice only redraws. Both may
    // arrive during the first load, when rebuild() still returns at once.
    connect(&form.selectBookProvider, &ChangeNotifier::changed, this, [this] { (void)m_state->onBookChanged(); });
    connect(&form.chooseCategoryProvider(cateType), &ChangeNotifier::changed, this, [this] { rebuild(); });
    firstLoad();
}

// The coroutine can resume after the page is deleted, so the pointer is taken before the wait and
// checked before a member is touched again.
QCoro::Task<void> ChooseCategoryPage::firstLoad()
{
    QPointer<ChooseCategoryPage> self(this);
    co_await m_state->_initCategoryList();
    if (!self)
        co_return;
    rebuild();
}

ChooseCategoryPage::~ChooseCategoryPage()
{
    // Closed here, while the page's members still exist.
    m_state->close();
}

// The first matching window kind wins, in the order small phone, desktop, tablet, and none gives
// Other. A window of zero height uses the ratio 1.0 instead of dividing by zero.
ChooseCategoryState::Layout ChooseCategoryPage::layout() const
{
    const QSizeF window = Responsive::windowSize(this);
    ChooseCategoryState::Window kind = ChooseCategoryState::Window::Other;
    if (Responsive::isSmallPhone(window))
        kind = ChooseCategoryState::Window::SmallPhone;
    else if (Responsive::isDesktop(window))
        kind = ChooseCategoryState::Window::Desktop;
    else if (Responsive::isTablet(window))
        kind = ChooseCategoryState::Window::Tablet;
    const bool landscape = window.width() > window.height();
    return ChooseCategoryState::layoutFor(kind, landscape,
                                          window.height() > 0 ? window.width() / window.height() : 1.0);
}

void ChooseCategoryPage::rebuild()
{
    if (!m_state->isLoaded())
        return;
    // The grid is made where it shows: its columns follow the window, which a page still being
    // built (or a hidden tab of it) does not have yet.
    if (!isVisible()) {
        // showEvent() reads this flag and does the rebuild that was put off.
        m_buildWhenShown = true;
        return;
    }
    m_buildWhenShown = false;
    const ChooseCategoryState::Layout shape = layout();
    // Kept for the key handling and for resizeEvent(), which compares it with the columns a new
    // size would give.
    m_columns = shape.columns;
    const QList<Category> &list = m_state->list();
    // A shorter list pulls the marked cell back to its end: index 9 in a list of 4 becomes 3, and
    // an empty list gives 0.
    if (m_keyIndex >= list.size())
        m_keyIndex = qMax(0, int(list.size()) - 1);
    const int scrollY = m_scroll->verticalScrollBar()->value();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("chooseCategoryContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    // These point into the content that setWidget() deletes below, so they are emptied before the
    // new rows fill them.
    m_rowGrids.clear();
    m_subGrid = nullptr;
    const QColor selectedColor = getBillColor(m_cateType, ThemeManager::current().dark);
    const auto rows = ChooseCategoryState::rows(list, shape.columns);
    const std::optional<OpenedCategoryNode> &node = m_state->openNode();
    QPointer<ChooseCategoryPage> self(this);
    for (int r = 0; r < rows.size(); ++r) {
        auto *grid = new PNGridView(GridShape{.columns = shape.columns, .aspectRatio = shape.aspectRatio});
        grid->setObjectName(QStringLiteral("categoryRow%1").arg(r));
        QList<QWidget *> cells;
        for (int c = 0; c < rows[r].size(); ++c) {
            const Category &category = rows[r][c];
            const ChooseCategoryState::CellLook look = m_state->parentCell(category);
            // Only the displayed copy takes the state's name and icon; the callbacks keep the
            // original category.
            Category shown = category;
            shown.name = look.name;
            shown.icon = look.icon;
            const int row = r;
            CategoryItemForSelectOptions options;
            options.longPressCallback = [self, category] {
                if (!self)
                    return;
                gotoPage(self, new CategorySubmitPage(category.bookId.value_or(-1), self->m_cateType, std::nullopt,
                                                      category));
            };
            QWidget *cell = buildCategoryItemForSelect(
                r * shape.columns + c, shown, look.selected,
                [self, category, row, c](const Category &, int) {
                    if (!self)
                        return;
                    // A click moves the keyboard mark too. The index is set before the state hears
                    // of the click, so a rebuild during that call already uses it.
                    self->m_keyIndex = row * self->m_columns + c;
                    self->m_state->_onClickParent(category, row, c);
                },
                selectedColor, options);
            cell->setObjectName(QStringLiteral("categoryCell_%1").arg(category.id.value_or(0)));
            cells << cell;
        }
        grid->setCells(cells);
        for (QWidget *cell : cells)
            cell->setParent(grid), cell->show();
        column->addWidget(grid);
        m_rowGrids << grid;
        // The panel goes in right after its parent's row; a closed node or a parent without
        // sub-categories adds nothing.
        if (node && !node->isClosed() && node->row == r && node->category->getSubListCount() > 0)
            column->addWidget(buildSubPanel(*node, shape));
    }
    column->addStretch(1);
    // The mark is a child of the content but in no layout, so it can lie over a cell. Each rebuild
    // makes a new one, as the old one goes with the old content, and clicks pass through it.
    m_keyMark = new QWidget(content);
    m_keyMark->setObjectName(QStringLiteral("categoryKeyMark"));
    m_keyMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_keyMark->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 8px; background: transparent;")
                                 .arg(selectedColor.name()));
    m_keyMark->hide();
    m_scroll->setWidget(content); // deletes the previous content
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(scrollY);
    // The new cells have no final geometry until the layout has run, so the mark is placed on the
    // next turn of the event loop.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->placeKeyMark();
    });
}

// Uses the same column count and ratio as the parent rows and records its grid in m_subGrid. The
// caller places the returned panel in the content's layout.
QWidget *ChooseCategoryPage::buildSubPanel(const OpenedCategoryNode &node, const ChooseCategoryState::Layout &shape)
{
    const bool small = Responsive::isSmallPhone(this);
    const int side = small ? 8 : 16;
    auto *panel = new SubPanel(shape.columns, node.column, side);
    panel->setObjectName(QStringLiteral("categorySubPanel"));
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(side, SubPanel::kArrow + 4, side, 4);
    auto *grid = new PNGridView(GridShape{.columns = shape.columns, .aspectRatio = shape.aspectRatio});
    grid->setObjectName(QStringLiteral("categorySubGrid"));
    const QColor selectedColor = getBillColor(m_cateType, ThemeManager::current().dark);
    QList<QWidget *> cells;
    QPointer<ChooseCategoryPage> self(this);
    const QList<Category> subs = node.category->subList.value_or(QList<Category>());
    for (int i = 0; i < subs.size(); ++i) {
        const Category sub = subs[i];
        CategoryItemForSelectOptions options;
        options.withRipple = false;
        // The index counts within the panel only. A click here leaves m_keyIndex alone, since the
        // arrow keys move over first-level cells.
        QWidget *cell = buildCategoryItemForSelect(
            i, sub, m_state->isSubSelected(sub),
            [self, sub](const Category &, int) {
                if (self)
                    self->m_state->_onClickSub(sub);
            },
            selectedColor, options);
        cell->setObjectName(QStringLiteral("categoryCell_%1").arg(sub.id.value_or(0)));
        cells << cell;
    }
    grid->setCells(cells);
    for (QWidget *cell : cells)
        cell->setParent(grid), cell->show();
    box->addWidget(grid);
    m_subGrid = grid;
    return panel;
}

// Safe to repeat after each change of focus, index or content: it either moves the mark onto the
// cell or hides it.
void ChooseCategoryPage::placeKeyMark()
{
    if (!m_keyMark)
        return;
    // Turns the index back into a place: index 7 with 5 columns is row 1, column 2. Zero columns,
    // before the first build, must not divide.
    const int row = m_columns > 0 ? m_keyIndex / m_columns : 0;
    const int col = m_columns > 0 ? m_keyIndex % m_columns : 0;
    if (!hasFocus() || row >= m_rowGrids.size()) {
        m_keyMark->hide();
        return;
    }
    PNGridView *grid = m_rowGrids[row];
    const QList<QWidget *> cells = grid->cells();
    if (col >= cells.size()) {
        m_keyMark->hide();
        return;
    }
    QWidget *cell = cells[col];
    // The cell's position is relative to its grid while the mark lives in the content, hence the
    // mapping.
    const QRect r(cell->mapTo(m_content, QPoint(0, 0)), cell->size());
    m_keyMark->setGeometry(r.adjusted(2, 2, -2, -2));
    m_keyMark->show();
    m_keyMark->raise();
    m_scroll->ensureWidgetVisible(cell, 0, 8);
}

void ChooseCategoryPage::keyPressEvent(QKeyEvent *event)
{
    const int count = m_state->isLoaded() ? int(m_state->list().size()) : 0;
    // Ctrl and Alt combinations are passed up, which lets the entry page see Ctrl+Tab.
    if (count == 0 || m_columns <= 0 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    int next = m_keyIndex;
    switch (event->key()) {
    case Qt::Key_Left:
        next = qMax(0, m_keyIndex - 1);
        break;
    case Qt::Key_Right:
        next = qMin(count - 1, m_keyIndex + 1);
        break;
    case Qt::Key_Up:
        // Up stays put in the first row: with 5 columns, 7 goes to 2 but 3 remains 3.
        next = m_keyIndex - m_columns >= 0 ? m_keyIndex - m_columns : m_keyIndex;
        break;
    case Qt::Key_Down:
        // Down stops at the last cell: with 12 cells and 5 columns, 8 would give 13 and becomes
        // 11.
        next = qMin(count - 1, m_keyIndex + m_columns);
        break;
    case Qt::Key_Space: {
        // A copy, so the category stays valid if the click changes the list.
        const Category category = m_state->list().at(m_keyIndex);
        m_state->_onClickParent(category, m_keyIndex / m_columns, m_keyIndex % m_columns);
        placeKeyMark();
        return;
    }
    default:
        QWidget::keyPressEvent(event); // the page hands the rest to the keypad
        return;
    }
    m_keyIndex = next;
    placeKeyMark();
}

void ChooseCategoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a new column count needs other rows; a resize that keeps it keeps the widgets.
    if (m_state->isLoaded() && layout().columns != m_columns)
        rebuild();
}

void ChooseCategoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_buildWhenShown)
        rebuild();
}

void ChooseCategoryPage::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    placeKeyMark();
}

void ChooseCategoryPage::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    placeKeyMark();
}
