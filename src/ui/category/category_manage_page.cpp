/*
 * Shows and edits the category tree of one book, with a tab per type under a shared app bar. The
 * page builds a tab when it is first needed; each tab reads its list from the device, draws it,
 * and may then ask the server for a newer one. Menu actions go through a dialog or chooser to a
 * coroutine that calls the presenter, and the list is then read again, either directly or through
 * a category event. A generation counter decides whether a server answer may still replace the
 * list. Code that runs later holds the tab in a QPointer, because the user can leave at any time.
 */
#include "ui/category/category_manage_page.h"

#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/category/cate_sort_page.h"
#include "ui/category/category_delete_check_page.h"
#include "ui/category/category_item.h"
#include "ui/billview/bill_routes.h"
#include "ui/category/category_submit_page.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/lazy_tab_stack.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
// Counted from onStateStarted; until it has passed and the list is read, the tab shows the
// placeholder that rebuild() adds.
constexpr int kFirstLoadDelayMs = 250;

// An option of a category menu: closes the menu first, then runs the action.
struct MenuBuilder
{
    // Shared because the options are built before the dialog exists: their callbacks copy the
    // pointer, and show() fills in the handle it points to.
    std::shared_ptr<RouteHandle> handle = std::make_shared<RouteHandle>();
    QList<QWidget *> rows;

    explicit MenuBuilder(const QString &title) { rows << new PNSimpleDialogTitle(title); }
    void add(const QString &text, std::function<void()> action)
    {
        auto *option = new PNSimpleDialogOption(
            text,
            [handle = handle, action = std::move(action)] {
                // The menu goes first so that the page, sheet or dialog opened by the action does
                // not appear while the menu is still open.
                handle->close();
                action();
            },
            true);
        rows << option;
    }
    // Call it once, after the last add(): it appends the cancel row and hands the rows over, so a
    // later add() would not reach the dialog.
    void show(const QWidget *context)
    {
        rows << new PNSimpleDialogOptionCancel;
        *handle = showSimpleDialog(context, rows);
    }
};

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

} // namespace

// ---- one tab

CageManageSinglePageState::CageManageSinglePageState(int type, Book book, RefreshState refreshState, QWidget *parent)
    : AbsPageViewSubState(parent), m_type(type), m_book(std::move(book)), m_refreshState(std::move(refreshState))
{
    setObjectName(type == 0 ? QStringLiteral("categoryTabSpend") : QStringLiteral("categoryTabIncome"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // m_loaded is still false here, so this adds just the placeholder.
    rebuild();
}

CageManageSinglePageState::~CageManageSinglePageState()
{
    // Done in the destructor body, while the members that the event handlers use still exist.
    endState();
}

// Update and reorder events carry the type as a number, so just the tab of that type reloads. The
// delete event sent by _doDelete carries a list of id and type, which toInt() could not compare,
// so its handler reloads whatever the payload. The handlers pass false and thus read the device
// without asking the server.
BaseState::EventMap CageManageSinglePageState::initEventBus()
{
    return {
        {QString::fromLatin1(Events::categoryUpdate),
         [this](const QVariant &payload) {
             if (payload.toInt() == m_type)
                 _loadData(false);
         }},
        {QString::fromLatin1(Events::categoryReorder),
         [this](const QVariant &payload) {
             if (payload.toInt() == m_type)
                 _loadData(false);
         }},
        {QString::fromLatin1(Events::categoryDelete), [this](const QVariant &) { _loadData(false); }},
    };
}

void CageManageSinglePageState::onStateStarted()
{
    QPointer<CageManageSinglePageState> self(this);
    // With the tab as context object, the timer's callback is dropped if the tab is destroyed
    // within the delay.
    QTimer::singleShot(kFirstLoadDelayMs, this, [self] {
        if (self)
            self->_loadData(true);
    });
}

// Draws what the device holds before any request, so the user need not wait for the server. With
// force, an empty list also forces the refresh past the throttle, while a filled one leaves the
// decision to _onRefresh. The returned task is not awaited: a QCoro task starts at once and runs
// on by itself.
void CageManageSinglePageState::_loadData(bool force)
{
    ++m_generation; // a server answer asked for before this read is older than it
    m_list = m_presenter.loadList(m_book.bookid.value_or(Book::DEFAULT_BOOK_ID), m_type);
    m_loaded = true;
    rebuild();
    if (force)
        _onRefresh(m_list.isEmpty());
}

QCoro::Task<> CageManageSinglePageState::_onRefresh(bool force)
{
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    // needRefresh is asked last, and just for an unforced refresh of an unshared book. With
    // membercount 2 the request goes out each time; with membercount 1 it goes out when
    // needRefresh says so.
    if (!force && m_book.membercount <= 1 && !ManagePresenter::needRefresh(bookId, m_type))
        co_return;
    // Example: this refresh takes generation 4, then a category event calls _loadData, which makes
    // it 5. When the answer arrives, 4 differs from 5 and the answer is dropped, so it cannot undo
    // the newer local list.
    const int generation = ++m_generation;
    // Counts overlapping refreshes. With two running the count is 2; the first to end leaves 1 and
    // reports nothing, the second leaves 0 and reports the end.
    ++m_refreshing;
    if (m_refreshState)
        m_refreshState(true);
    QPointer<CageManageSinglePageState> guard(this);
    // A local presenter lives in the coroutine frame, so it outlasts the tab if that is deleted
    // during the wait; m_presenter would not.
    ManagePresenter presenter;
    const auto lists = co_await presenter.refresh(bookId, m_type);
    if (!guard)
        co_return;
    // Must come before the generation check: a dropped answer has ended too, and without this the
    // count would never return to 0 and the refreshing state would stay on.
    if (--m_refreshing == 0 && m_refreshState)
        m_refreshState(false);
    if (generation != m_generation) {
        qDebug() << "category tab: a newer load started; this answer is dropped";
        co_return;
    }
    const QList<Category> &list = m_type == 0 ? lists.first : lists.second;
    // An empty answer leaves the shown list as it is.
    if (!list.isEmpty()) {
        m_list = list;
        rebuild();
    }
}

void CageManageSinglePageState::forceRefresh()
{
    // The indicator exists once the first list has been drawn; before that the refresh is started
    // directly.
    if (m_indicator)
        m_indicator->showRefresh();
    else
        _onRefresh(true);
}

// Expansion is kept by id and not in the row, because rebuild() replaces the rows. An open
// category therefore stays open across reloads.
void CageManageSinglePageState::_onClickParentItem(const Category &category)
{
    const qint64 id = category.id.value_or(0);
    if (m_expanded.contains(id))
        m_expanded.remove(id);
    else
        m_expanded.insert(id);
    rebuild();
}

// The actions copy the category, since a reload may replace m_list while the menu is open. They
// also check the tab again, as it may be gone by the time an option is tapped.
void CageManageSinglePageState::_onParentOption(const Category &category)
{
    QPointer<CageManageSinglePageState> self(this);
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    MenuBuilder menu(category.name.value_or(QString()));
    menu.add(S::common_edit(), [self, bookId, category] {
        if (self)
            gotoPage(self, new CategorySubmitPage(bookId, self->m_type, category, std::nullopt));
    });
    menu.add(S::common_sort(), [self, bookId] {
        // Without a parent the sort page is opened for the first-level categories; _onSubOption
        // passes the parent to sort its sub-categories.
        if (self)
            gotoPage(self, new CateSortPage(bookId, self->m_type, std::nullopt));
    });
    menu.add(S::common_delete(), [self, category] {
        if (self)
            self->_beforeDeleteCheck(category);
    });
    menu.add(S::category_move_to_level2(), [self, category] {
        if (self)
            self->_changeLevel(category);
    });
    menu.add(S::category_option_stat(), [self, category] {
        if (self)
            BillRoutes::openCategoryStatPage(self, category);
    });
    menu.show(this);
}

void CageManageSinglePageState::_onSubOption(const Category &parent, const Category &sub)
{
    QPointer<CageManageSinglePageState> self(this);
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    MenuBuilder menu(sub.name.value_or(QString()));
    // A single sub-category has no order to change, so sorting is offered from two on.
    if (parent.getSubListCount() > 1) {
        menu.add(S::common_sort(), [self, bookId, parent, sub] {
            if (self)
                gotoPage(self, new CateSortPage(bookId, sub.type.value_or(self->m_type), parent));
        });
    }
    menu.add(S::common_edit(), [self, bookId, sub] {
        if (self)
            gotoPage(self, new CategorySubmitPage(bookId, self->m_type, sub, std::nullopt));
    });
    menu.add(S::common_delete(), [self, sub] {
        if (self)
            self->_beforeDeleteCheck(sub);
    });
    menu.add(S::category_move_to_level1(), [self, sub] {
        if (self)
            self->_changeLevel(sub);
    });
    menu.add(S::category_move_to_other_parent(), [self, sub] {
        if (self)
            self->_moveSubCategory(sub);
    });
    menu.add(S::category_option_stat(), [self, sub] {
        if (self)
            BillRoutes::openCategoryStatPage(self, sub);
    });
    menu.show(this);
}

// Works in both directions. A first-level category needs a new parent, picked in a chooser; a
// sub-category just needs a confirmation. A level 2 category without a positive parent id matches
// neither case, and nothing happens.
void CageManageSinglePageState::_changeLevel(const Category &category)
{
    QPointer<CageManageSinglePageState> self(this);
    if (category.isParent()) {
        // There are just two levels, so moving a parent down would leave its sub-categories on a
        // third.
        if (category.getSubListCount() > 0) {
            toast(QStringLiteral("此分类下有二级分类，所以不能直接变更为二级分类"));
            return;
        }
        // The category itself is never offered as its own parent.
        auto sheet = std::make_shared<QPointer<QWidget>>();
        // The callback must close the sheet it belongs to, which does not exist yet when the
        // callback is made. Both share a holder that is filled right after construction, and its
        // QPointer turns null if the sheet is deleted first.
        auto *chooser = new ChooseCategorySheetWidget(
            QStringLiteral("给") + quoted(category.name.value_or(QString())) + QStringLiteral("选择一个一级分类"),
            category.bookId.value_or(Book::DEFAULT_BOOK_ID), 1, category.type.value_or(m_type),
            [self, sheet, category](const Category &chosen, const std::optional<Book> &) {
                if (*sheet)
                    closeRoute(*sheet);
                if (self)
                    self->_doChangeLevel(category, chosen.id.value_or(0));
            },
            {category.id.value_or(0)});
        *sheet = chooser;
        showSheet(this, chooser);
        return;
    }
    if (category.level == 2 && category.parentid.value_or(0) > 0) {
        showDialogReact(this, S::common_tips(), S::category_move_to_level1_msg(), {.confirmCallback = [self, category] {
                            // Here -1 stands for no parent: the category moves up to the first
                            // level.
                            if (self)
                                self->_doChangeLevel(category, -1);
                        }});
    }
}

// Keeps the category on level 2 and changes just its parent. The present parent goes into the
// excluded ids, since choosing it would change nothing.
void CageManageSinglePageState::_moveSubCategory(const Category &category)
{
    QPointer<CageManageSinglePageState> self(this);
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseCategorySheetWidget(
        QStringLiteral("给") + quoted(category.name.value_or(QString())) + QStringLiteral("选择新的一级分类"),
        category.bookId.value_or(Book::DEFAULT_BOOK_ID), 1, category.type.value_or(m_type),
        [self, sheet, category](const Category &chosen, const std::optional<Book> &) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->_doMoveSubCategory(category, chosen.id.value_or(0));
        },
        {category.parentid.value_or(0)});
    *sheet = chooser;
    showSheet(this, chooser);
}

// The common path of both moves. The category is taken by value because the coroutine goes on
// after the caller's copy is gone.
QCoro::Task<> CageManageSinglePageState::runMove(Category category, qint64 newParentId, bool changeLevel)
{
    const RouteHandle loading = showLoadingDialog(this, true);
    QPointer<CageManageSinglePageState> guard(this);
    ManagePresenter presenter;
    const qint64 id = category.id.value_or(0);
    std::optional<Category> moved;
    if (changeLevel)
        moved = co_await presenter.changeLevel(id, newParentId);
    else
        moved = co_await presenter.moveSubCategory(id, newParentId);
    // Closed before the checks, so the loading dialog also goes away when the move failed or the
    // tab no longer exists.
    loading.close();
    if (!guard || !moved)
        co_return;
    // Reads the device again without a server request. It also raises the generation, so a refresh
    // begun before the move cannot bring back the old tree.
    _loadData(false);
}

QCoro::Task<> CageManageSinglePageState::_doChangeLevel(Category category, qint64 newParentId)
{
    return runMove(std::move(category), newParentId, true);
}

QCoro::Task<> CageManageSinglePageState::_doMoveSubCategory(Category category, qint64 newParentId)
{
    return runMove(std::move(category), newParentId, false);
}

// Refuses first a parent that still has sub-categories, then any category whose editable is not 1;
// just what passes both gets the confirmation dialog. Nothing is deleted here: confirming leads to
// _doDeleteCheck.
void CageManageSinglePageState::_beforeDeleteCheck(const Category &category)
{
    if (category.isParent() && category.getSubListCount() > 0) {
        toast(QStringLiteral("此分类下有二级分类，所以不能直接删除"));
        return;
    }
    if (category.editable != 1) {
        toast(QStringLiteral("抱歉，这是默认分类，不能删除"));
        return;
    }
    QPointer<CageManageSinglePageState> self(this);
    showDialogReact(this, S::common_delete(), S::category_delete_msg(),
                    {.confirmCallback =
                         [self, category] {
                             if (self)
                                 self->_doDeleteCheck(category);
                         },
                     .themeColor = ThemeManager::current().errorColor});
}

// Asks the presenter what still depends on the category and either deletes it at once or opens the
// check page.
QCoro::Task<> CageManageSinglePageState::_doDeleteCheck(Category category)
{
    const RouteHandle loading = showLoadingDialog(this, true);
    QPointer<CageManageSinglePageState> guard(this);
    ManagePresenter presenter;
    const std::optional<DeleteCategoryCheckResult> result = co_await presenter.deleteCheck(category.id.value_or(0));
    loading.close();
    if (!guard)
        co_return;
    // Deletes directly just when the check answered and both numbers are below 1. With count 0 and
    // other 2, or with no answer at all, the check page opens instead.
    if (result && result->count < 1 && result->other < 1) {
        co_await _doDelete(category.id.value_or(0), category.type.value_or(m_type));
        co_return;
    }
    gotoPage(this, new CategoryDeleteCheckPage(category, result));
}

QCoro::Task<> CageManageSinglePageState::_doDelete(qint64 id, int type)
{
    const RouteHandle loading = showLoadingDialog(this, true);
    QPointer<CageManageSinglePageState> guard(this);
    ManagePresenter presenter;
    const bool deleted = co_await presenter.deleteCategory(id, -1);
    loading.close();
    // The list is not touched here; the event makes the tabs reload. It is sent even if this tab
    // has gone meanwhile, which works because id and type are the coroutine's own copies.
    if (deleted)
        eventBus().sendEvent(QString::fromLatin1(Events::categoryDelete), QVariantList{id, type});
    (void)guard;
}

// Finds the row by object name and the categoryId property, so the row builder must set both. The
// pointer holds until the next rebuild(), which discards the rows.
QWidget *CageManageSinglePageState::rowOf(qint64 categoryId) const
{
    if (!m_content)
        return nullptr;
    for (QWidget *row : m_content->findChildren<QWidget *>(QStringLiteral("categoryManageItem"))) {
        if (row->property("categoryId").toLongLong() == categoryId)
            return row;
    }
    return nullptr;
}

// Draws the whole list anew from m_list and m_expanded, so callers change those first and then
// call this. The scroll area and its indicator are made once and kept; just the body inside them
// is replaced.
void CageManageSinglePageState::rebuild()
{
    if (!m_loaded) {
        if (!m_content) {
            m_content = new LazyLoadEmptyPage();
            m_root->addWidget(m_content);
        }
        return;
    }
    QPointer<CageManageSinglePageState> self(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("categoryTabBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Category &category : std::as_const(m_list)) {
        column->addWidget(buildCategoryItemForManage(
            category, m_expanded.contains(category.id.value_or(0)),
            [self](const Category &c) {
                if (self)
                    self->_onClickParentItem(c);
            },
            [self](const Category &c) {
                if (self)
                    self->_onParentOption(c);
            },
            [self](const Category &parent, const Category &sub) {
                if (self)
                    self->_onSubOption(parent, sub);
            }));
    }
    if (m_list.isEmpty())
        column->addWidget(buildDefaultEmpty(QMargins(0, 48, 0, 48)));
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);

    if (!m_indicator) {
        if (m_content) {
            // deleteLater() waits for the event loop; hiding the placeholder now keeps it from
            // sharing the layout with the list until then.
            m_content->hide();
            m_content->deleteLater();
        }
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("categoryTabScroll"));
        scroll->setProperty("pnPrimaryScroll", true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        m_indicator = new PNRefreshIndicator(scroll, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->_onRefresh(true);
        });
        m_indicator->setObjectName(QStringLiteral("categoryRefreshIndicator"));
        m_root->addWidget(m_indicator);
    }
    auto *scroll = static_cast<QScrollArea *>(m_indicator->child());
    const int position = scroll->verticalScrollBar() ? scroll->verticalScrollBar()->value() : 0;
    body->setAutoFillBackground(false);
    // setWidget() would delete the old body at once. A rebuild is often started by a tap on one of
    // its rows, whose handler is still running, so the body is taken out first and deleted later.
    if (QWidget *old = scroll->takeWidget())
        old->deleteLater();
    scroll->setWidget(body);
    m_content = body;
    // The scroll bar's range follows the new body only after layout. Set now, a position of 600
    // could be cut to the range of that moment, so it is restored on the next turn of the event
    // loop; a list that became shorter still limits it.
    QTimer::singleShot(0, scroll, [scroll, position] { scroll->verticalScrollBar()->setValue(position); });
}

// ---- the page

CategoryManagePage::CategoryManagePage(int initialTab, Book book, QWidget *parent)
    : QWidget(parent), m_initialTab(initialTab), m_book(std::move(book))
{
    setObjectName(QStringLiteral("categoryManagePage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_segments = new SwitchButton({S::spend(), S::income()}, 0, [this](int index) { _onPageChange(index); });
    m_segments->setObjectName(QStringLiteral("categorySegments"));
    QList<QWidget *> actions;
    if (DeviceUtils::isPCDevice()) {
        // Made on desktops only; elsewhere the pointer stays null, so its users must allow for
        // that. It has to exist before ensureTab(0), which hands it to the tab's refresh reporter.
        m_refreshButton = new PNRefreshAppBarButton([this] {
            if (CageManageSinglePageState *current = tab(m_currentTab))
                current->forceRefresh();
        });
        m_refreshButton->setObjectName(QStringLiteral("categoryRefreshButton"));
        actions << m_refreshButton;
    }
    QWidget *help = PNAppBar::buildSimpleBarAction([this] { showSheet(this, new CategoryGuideSheet); },
                                                   {.icon = PNIcons::help(), .tooltips = S::common_help()});
    help->setObjectName(QStringLiteral("categoryHelpAction"));
    actions << help;
    QWidget *sort = PNAppBar::buildSimpleBarAction(
        [this] {
            // m_currentTab is read at the tap, so the sort page opens for the tab then shown. The
            // add button below works the same way.
            gotoPage(this, new CateSortPage(m_book.bookid.value_or(Book::DEFAULT_BOOK_ID), m_currentTab, std::nullopt));
        },
        {.icon = PNIcons::sort(), .tooltips = S::common_sort()});
    sort->setObjectName(QStringLiteral("categorySortAction"));
    actions << sort;
    m_appBar = AppTheme::buildAppBar(QString(), {.actions = actions,
                                                 .centerTitle = true,
                                                 .tapScrollToTop = true,
                                                 .titleWidget = m_segments,
                                                 .withDivider = true});
    root->addWidget(m_appBar);

    m_pages = buildLazyTabStack(QStringLiteral("categoryPages"), 2);
    root->addWidget(m_pages, 1);

    auto *bar = new PNInkWell;
    bar->setObjectName(QStringLiteral("categoryBottomBar"));
    bar->setSurface([] { return ThemeManager::current().cardColor; });
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 12);
    auto *add = new PNButtonCommon(
        S::category_title_add(),
        [this] {
            gotoPage(this, new CategorySubmitPage(m_book.bookid.value_or(Book::DEFAULT_BOOK_ID), m_currentTab,
                                                  std::nullopt, std::nullopt));
        },
        PNIcons::add());
    add->setObjectName(QStringLiteral("categoryAddButton"));
    row->addWidget(add);
    root->addWidget(bar);

    // Comes last because it needs m_pages and the refresh button.
    ensureTab(0);
}

CategoryManagePage::~CategoryManagePage()
{
    endState();
}

// The page is built on tab 0, and another initial tab is selected once the event loop runs again.
// A value other than 0 or 1 is ignored by _onPageChange, which leaves the spending tab.
void CategoryManagePage::onStateStarted()
{
    if (m_initialTab == 0)
        return;
    QPointer<CategoryManagePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_onPageChange(self->m_initialTab);
    });
}

void CategoryManagePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// Gives null for a type outside 0 and 1 as well as for a tab not built yet, so callers must check.
CageManageSinglePageState *CategoryManagePage::tab(int type) const
{
    return type == 0 || type == 1 ? m_tabs[type].data() : nullptr;
}

// Returns the tab and builds it on first use. The index must be 0 or 1, as it goes into m_tabs
// unchecked; _onPageChange tests it beforehand.
CageManageSinglePageState *CategoryManagePage::ensureTab(int index)
{
    if (m_tabs[index])
        return m_tabs[index];
    auto *tab = new CageManageSinglePageState(index, m_book, tabRefreshReporter(m_refreshButton));
    placeLazyTab(m_pages, index, tab, m_currentTab);
    m_tabs[index] = tab;
    return tab;
}

void CategoryManagePage::_onPageChange(int index)
{
    // Choosing the current tab again does nothing, provided that it has been built.
    if (index < 0 || index > 1 || (index == m_currentTab && m_tabs[index]))
        return;
    // Set before ensureTab(), which passes it on when it places a new tab.
    m_currentTab = index;
    ensureTab(index);
    m_pages->setCurrentIndex(index);
    // Needed when the change did not come from a tap on the control, as with the initial tab.
    m_segments->setSelectedIndex(index);
    // One button serves both tabs, so a switch sets it back to its idle look.
    if (m_refreshButton)
        m_refreshButton->updateRefreshState(false);
}

// ---- the guide

CategoryGuideSheet::CategoryGuideSheet(QWidget *parent)
    : AbsListSheetState<QPair<QString, QString>>({.title = QStringLiteral("操作指南")}, parent)
{
    setObjectName(QStringLiteral("categoryGuideSheet"));
}

// The rows are fixed texts, delivered through the sheet's local loading step. The two overrides
// below give no server rows and report that no refresh is needed.
QCoro::Task<std::optional<QList<QPair<QString, QString>>>> CategoryGuideSheet::loadFromDB()
{
    co_return QList<QPair<QString, QString>>{
        {QStringLiteral("二级分类"), QStringLiteral("分类支持两级，点开一级可以在下面添加二级")},
        {QStringLiteral("排序/修改"), QStringLiteral("点击右上角按钮可以进行排序，单击分类可修改")},
        {QStringLiteral("保持简洁"),
         QStringLiteral("建议分类不要设置太详细，二级分类非必须，如果设置分类太多，会增加操作复杂度")},
    };
}

QCoro::Task<std::optional<QList<QPair<QString, QString>>>> CategoryGuideSheet::loadFromAPI()
{
    co_return std::nullopt;
}

QCoro::Task<bool> CategoryGuideSheet::needRefresh(QList<QPair<QString, QString>>)
{
    co_return false;
}

QWidget *CategoryGuideSheet::buildItem(const QPair<QString, QString> &row, int)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("categoryGuideItem"));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    auto *title = new StyledLabel(row.first, [] { return ThemeManager::current().textTheme.titleMedium.withSize(16); });
    // Shown as plain text, so that no character in it is read as markup.
    title->setTextFormat(Qt::PlainText);
    auto *text = new StyledLabel(row.second, [] { return ThemeManager::current().textTheme.bodySmall.withSize(14); });
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    return tile;
}
