/*
 * Lets the user view and edit the budgets of a month or a year: one full budget and limits per
 * category. The filter picks the period, the presenter loads and saves, and its answers come back
 * through onGetData and onSaveFinished, which put them into the budget set. Edits change just that
 * set and mark the page as edited until a save succeeds, the edits are discarded, other data
 * arrives or the period changes. Whatever changes the state ends in rebuild, which makes the whole
 * body anew from the set and the flags. Dialogs, sheets and coroutines reach the page through
 * guarded pointers, as it may close before they finish.
 */
#include "ui/budget/budget_manage_page.h"

#include "core/bean/book.h"
#include "core/bean/current_book.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_rules.h"
#include "core/db/user_budget_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/decimal.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/budget/budget_widgets.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/responsive/responsive.h"
#include "ui/statistics/stat_routes.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/precision_limit_formatter.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr qreal kCardRadius = 8;

// The text is set to plain because a label otherwise guesses the format and could read characters
// such as "<" as markup.
QLabel *smallLabel(const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    applyTextStyle(l, [] { return ThemeManager::current().textTheme.bodySmall; });
    return l;
}

std::optional<Book> currentBook()
{
    return BookManager::instance().currentBook();
}

qint64 currentBookId()
{
    return BookManager::instance().currentBookId();
}
} // namespace

BudgetManagePage::BudgetManagePage(int year, int month, QWidget *parent)
    : QWidget(parent), m_year(year), m_month(month), m_presenter(std::make_unique<BudgetManagePresenterImpl>(this))
{
    setObjectName(QStringLiteral("budgetManagePage"));
    // Has to come before the widgets below: the placeholder's title is already made from this
    // filter.
    m_filter.setMonthFilter(year, month, false);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Holds the placeholder and the real page. rebuild switches to the latter once a first answer
    // has arrived, even one without data.
    m_stack = new QStackedWidget;
    root->addWidget(m_stack);

    m_placeholder = new LazyLoadEmptyPage({.title = _getTitle(), .centerTitle = true});
    m_placeholder->setObjectName(QStringLiteral("budgetPlaceholder"));
    m_stack->addWidget(m_placeholder);

    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("budgetMain"));
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_monthTitle = new AppBarChoseMonthWidget({.year = year,
                                               .month = month,
                                               .onChanged =
                                                   [this](const DateFilter &, const DateFilter &newFilter) {
                                                       _onChangeType(newFilter.year(), newFilter.month());
                                                   },
                                               .titleBuilder = [this](int, int) { return _getTitle(); },
                                               .maxYear = Clock::now().date().year() + 1,
                                               .withYear = true,
                                               .disableLatterMonth = false,
                                               .showRangeConfig = false});
    QList<QWidget *> actions;
    // The button exists on a PC only; elsewhere the pointer stays null, so each use of it has to
    // test for that.
    if (DeviceUtils::isPCDevice()) {
        m_refreshButton = new PNRefreshAppBarButton([this] {
            // A press asks the server in any case, even if a period change had just switched to
            // the automatic way of loading.
            m_forceServer = true;
            (void)_doRefresh();
        });
        m_refreshButton->setObjectName(QStringLiteral("budgetRefreshButton"));
        actions << m_refreshButton;
    }
    // Where the page can be closed (opened over another page), its back button asks first; shown
    // in the home page's right side it has nothing to go back to and no back button.
    m_appBar = new PNAppBar({.onImpliedBack = [this] { requestLeave(); },
                             .title = S::budget_manage_title(),
                             .titleWidget = m_monthTitle,
                             .actions = actions,
                             .centerTitle = true,
                             .tapScrollToTop = true});
    column->addWidget(m_appBar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("budgetScroll"));
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport stays unpainted so that the background drawn in paintEvent shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    QPointer<BudgetManagePage> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_doRefresh();
    });
    m_indicator->setObjectName(QStringLiteral("budgetRefreshIndicator"));
    column->addWidget(m_indicator, 1);
    m_stack->addWidget(m_main);

    m_saveButton = new ProcessButton(S::common_save(), [this] { (void)_startSave(); });
    m_saveButton->setObjectName(QStringLiteral("budgetSaveButton"));
    // The button is in no layout: it floats over the scroll area, and placeSaveButton gives it its
    // position.
    m_saveButton->setParent(m_main);
    m_saveButton->hide();
}

BudgetManagePage::~BudgetManagePage()
{
    // Called here and not left to a base class, because the page's own members still exist while
    // this body runs.
    endState();
}

void BudgetManagePage::onStateStarted()
{
    QPointer<BudgetManagePage> self(this);
    // The first load waits for the next turn of the event loop, so it does not run inside the call
    // that started the state.
    QTimer::singleShot(0, this, [self] {
        if (self)
            (void)self->_doRefresh();
    });
}

void BudgetManagePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void BudgetManagePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSaveButton();
}

// Puts the button at the bottom with 12 pixels at either side and 16 below. With a main area of
// 400 by 600 and a button height of 40 it lies at y = 600 - 40 - 16 = 544 and is 376 wide.
void BudgetManagePage::placeSaveButton()
{
    if (!m_saveButton || !m_main)
        return;
    const int h = qMax(m_saveButton->sizeHint().height(), 40);
    m_saveButton->setGeometry(12, m_main->height() - h - 16, m_main->width() - 24, h);
    // Keeps the button above the scroll area, its sibling, which would otherwise be able to cover
    // it.
    m_saveButton->raise();
}

QString BudgetManagePage::_getTitle() const
{
    return budgetPageTitle(m_filter);
}

// Shared by the first load, the pull gesture, the refresh button and a change of period.
// m_forceServer chooses between the user's refresh and the automatic one; the data itself does not
// return here but through onGetData.
QCoro::Task<> BudgetManagePage::_doRefresh()
{
    QPointer<BudgetManagePage> guard(this);
    // A copy, so the request keeps its period if the user switches to another month while it runs.
    DateFilter filter(m_filter);
    if (m_forceServer) {
        if (m_refreshButton && canEdit())
            m_refreshButton->startRefresh();
        co_await m_presenter->refreshByUser(DateFilter(filter), currentBook());
    } else {
        co_await m_presenter->refreshAuto(DateFilter(filter), currentBook());
    }
    if (!guard)
        co_return;
}

// Takes the result of a load. Without a result the set, the edits and m_forceServer stay as they
// are, and the page merely leaves its placeholder.
void BudgetManagePage::onGetData(const std::optional<BudgetStat> &stat, bool fromServer)
{
    m_loaded = true;
    if (!stat) {
        rebuild();
        if (fromServer && m_refreshButton)
            m_refreshButton->stopRefresh();
        return;
    }
    m_set.refresh(stat->list, &m_filter);
    // The automatic load has done its work for this period, so from now on a refresh is taken as
    // the user's wish and goes to the server. _loadList clears this for the next period.
    m_forceServer = true;
    // The set was just replaced, so there are no edits left in it to save.
    m_editing = false;
    rebuild();
    eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
    (void)refreshWidgetKit();
    if (fromServer && m_refreshButton)
        m_refreshButton->stopRefresh();
}

// Ends what _startSave began. A missing or empty list counts as a failed save: the edited state
// stays on, and with it the save button and the changes.
void BudgetManagePage::onSaveFinished(const std::optional<QList<UserBudget>> &list)
{
    m_saving = false;
    m_saveButton->setLoading(false);
    if (list && !list->isEmpty()) {
        m_set.refresh(*list, &m_filter);
        eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
        (void)refreshWidgetKit();
        m_editing = false;
    }
    rebuild();
}

// Switches the period. A month above 0 selects that month, so (2024, 5) is May 2024, while (2024,
// 0) selects the whole year. Edits that were not saved are given up.
void BudgetManagePage::_onChangeType(int year, int month)
{
    if (month > 0)
        m_filter.setMonthFilter(year, month, false);
    else
        m_filter.setYearFilter(year, false);
    m_editing = false;
    m_presenter->markChanged();
    m_monthTitle->setMonth(year, month);
    _loadList();
}

void BudgetManagePage::_loadList()
{
    // Cleared before the load starts, so that the new period goes through the automatic refresh
    // first.
    m_forceServer = false;
    rebuild();
    // A refresh that is already showing is not started a second time; the load for the new period
    // is called directly instead.
    if (m_indicator->isRefreshing())
        (void)_doRefresh();
    else
        m_indicator->showRefresh();
}

// To be called after each change to the set that was accepted. It brings up the save button
// through rebuild and tells the presenter that the state has changed.
void BudgetManagePage::markEdited()
{
    m_editing = true;
    m_presenter->markChanged();
    rebuild();
}

// Reads a typed amount; no value means the input is to be ignored. "12.5" gives 12.5 and "0" gives
// 0, which is a valid answer, while "", "-", "." and an unfinished "0." give none.
std::optional<double> BudgetManagePage::readLimit(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A lone sign or point is not a number (the money field may turn "." into "0.").
    const bool hasDigit = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    if (!hasDigit || trimmed == QLatin1String("0.") || trimmed == QLatin1String("-0."))
        return std::nullopt;
    // NaN serves as the fallback because 0 would look the same as a typed zero, and for a category
    // a zero means deletion.
    const double v = PNMoneyFormatter::string2Double(trimmed, std::nan(""));
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

void BudgetManagePage::_onTapFull()
{
    if (!canEdit())
        return;
    const UserBudget *full = m_set.getFullBudget();
    // The dialog starts with the present limit, or with 0 when there is no full budget yet.
    _inputFullBudgetLimit(full ? full->money.value_or(0) : 0.0);
}

// Sets the full budget, which may not be below the sum of the category limits. With categories
// adding up to 800, an input of 700 is refused with a message and 800 is accepted.
void BudgetManagePage::_inputFullBudgetLimit(double limit)
{
    QPointer<BudgetManagePage> self(this);
    showTextFieldAlertDialog(
        this, S::budget_input_full_limit_title(), QString(), formatMoney(limit),
        [self](const QString &text) {
            if (!self)
                return;
            const std::optional<double> v = readLimit(text);
            if (!v)
                return;
            if (*v >= budgetCategoryLimit(self->m_set)) {
                // The page counts as edited only if the set reports that it took the value.
                if (self->m_set.addFull(UserBudget::newFullBudget(&self->m_filter, *v), *v))
                    self->markEdited();
            } else {
                toast(S::budget_error_full_must_over_category());
            }
        },
        {.inputFormatters = getInputFormatterForMoney(), .keyboardType = KeyboardType::Decimal});
}

void BudgetManagePage::_chooseCategory()
{
    if (!canEdit())
        return;
    QPointer<BudgetManagePage> self(this);
    // The callback has to close a sheet that does not exist yet when the callback is made, so the
    // pointer to it is kept in a shared holder and filled in below.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseCategorySheetWidget(
        S::choose_category(), currentBookId(), 2, 0, [self, sheet](const Category &category, const std::optional<Book> &) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->_inputCategoryLimit(std::nullopt, category, 0);
        });
    chooser->setObjectName(QStringLiteral("budgetCategoryChooser"));
    *sheet = chooser;
    showSheet(this, chooser);
}

// Asks for the limit of a category, both for a new one (no budget, limit 0) and for a change (the
// budget with its present limit). The old limit matters for the sum check below.
void BudgetManagePage::_inputCategoryLimit(const std::optional<UserBudget> &budget, const Category &category,
                                           double limit)
{
    if (!canEdit())
        return;
    QPointer<BudgetManagePage> self(this);
    showTextFieldAlertDialog(
        this, S::budget_input_category_limit_title(), QString(), formatMoney(limit),
        [self, budget, category, limit](const QString &text) {
            if (!self)
                return;
            const std::optional<double> read = readLimit(text);
            if (!read)
                return;
            const double v = *read;
            // Zero or less deletes an existing budget; for a new category there is nothing to
            // delete, so a message is shown.
            if (v <= 0) {
                if (budget)
                    self->_onDeleteBudget(budget);
                else
                    toast(S::budget_error_limit_must_0());
                return;
            }
            const UserBudget *full = self->m_set.getFullBudget();
            // Only the difference is added, because the old limit is already in the sum. With a
            // sum of 500, changing a limit from 100 to 250 gives 500 + 150 = 650, which exceeds a
            // full budget of 600. The decimal helpers are used in place of plain floating-point
            // arithmetic.
            const double delta = Decimal::sub(v, limit);
            const double newSum = Decimal::add(budgetCategoryLimit(self->m_set), delta);
            // Without a full budget this is 0, so the first positive limit already brings up the
            // tip.
            const double wholeLimit = full ? full->money.value_or(0) : 0.0;
            if (newSum > wholeLimit && !self->m_overTotalTipShown) {
                // The tip comes once for each page object. It is a notice and not a refusal: its
                // confirmation goes on to add the category, and later inputs above the full budget
                // are taken without it.
                self->m_overTotalTipShown = true;
                showDialogReact(self, S::common_tips(), S::budget_tips_total_category_over_full(),
                                {.confirmCallback =
                                     [self, category, v] {
                                         if (self)
                                             (void)self->_finalAddCategory(category, v);
                                     },
                                 .confirmText = S::common_i_see(),
                                 .withCancel = false});
                return;
            }
            (void)self->_finalAddCategory(category, v);
        },
        {.inputFormatters = getInputFormatterForMoney(), .keyboardType = KeyboardType::Decimal});
}

// Puts a new budget object into the set for both a new and a changed category. The category's
// statistics are queried for the filter's period before the set receives the budget.
QCoro::Task<> BudgetManagePage::_finalAddCategory(Category category, double limit)
{
    if (limit <= 0)
        co_return;
    UserBudget budget = UserBudget::newCategoryBudget(CurrentUser::id(), currentBookId(),
                                                      UserBudget::buildTypeByFilter(m_filter),
                                                      UserBudget::buildTypeInfo(m_filter), limit, category, 0, 0);
    UserBudgetDao().loadCateBudgetStat(CurrentUser::id(), m_filter, budget);
    if (m_set.addCategory(budget, limit, &m_filter))
        markEdited();
}

void BudgetManagePage::_onDeleteBudget(const std::optional<UserBudget> &budget)
{
    if (!budget || !canEdit())
        return;
    // A deletion is passed to the set as a limit of 0. It is an edit like the others and reaches
    // the server only when the user saves.
    if (m_set.addCategory(*budget, 0, &m_filter))
        markEdited();
}

// Opens the bills behind a category for the period shown. A budget without a category gets the
// general title and an empty category.
void BudgetManagePage::_onClickCategoryBudget(const UserBudget &budget)
{
    const QString title = budget.category ? budget.category->name.value_or(QString()) : S::bill_list_title();
    const std::optional<Book> &book = currentBook();
    const Category category = budget.category.value_or(Category());
    StatBillSheetRequest request;
    request.kind = StatBillSheetRequest::Kind::ByCategory;
    request.title = title;
    request.date.copy(&m_filter, false);
    request.category = category;
    // Bills of sub-categories are included only if the category is a parent.
    request.includeSub = budget.category && budget.category->isParent();
    request.bookConfig = book ? book->config : std::nullopt;
    // The route may give no sheet, in which case the tap has no effect.
    if (QWidget *sheet = StatRoutes::buildBillSheet(request))
        showSheet(this, sheet);
}

QCoro::Task<> BudgetManagePage::_startSave()
{
    if (m_saving || !canEdit())
        co_return;
    // Blocks a second save until onSaveFinished clears it; this method does not reset it after the
    // wait.
    m_saving = true;
    m_saveButton->setLoading(true);
    QPointer<BudgetManagePage> guard(this);
    co_await m_presenter->saveBudget(m_set.budgets(), DateFilter(m_filter), currentBook());
    if (!guard)
        co_return;
}

bool BudgetManagePage::hasUnsavedChanges() const
{
    return m_editing && canEdit();
}

// The way out for the back button. The page closes only when the helper lets the callback run, so
// unsaved edits can hold it back.
void BudgetManagePage::requestLeave()
{
    QPointer<BudgetManagePage> self(this);
    leaveAfterAsking(this, [self] {
        if (self)
            closeRoute(self);
    });
}

// Asks whether to save, and runs proceed only after a discard or a successful save. A dialog that
// is still open is not joined by a second one.
void BudgetManagePage::askBeforeLeaving(std::function<void()> proceed)
{
    if (m_leaveDialog.isOpen())
        return;
    QPointer<BudgetManagePage> self(this);
    m_leaveDialog = showLeaveQuestion(this, {.title = QStringLiteral("保存修改？"),
                                             .message = QStringLiteral("预算的修改还没有保存，离开后将不会保留。"),
                                             .namePrefix = QStringLiteral("budgetLeave"),
                                             .onDiscard =
                                                 [self, proceed] {
                                                     if (!self)
                                                         return;
                                                     // Cleared before going on, because hasUnsavedChanges
                                                     // would otherwise still report the edits and the
                                                     // question could come up again.
                                                     self->m_editing = false;
                                                     if (proceed)
                                                         proceed();
                                                 },
                                             .onSave =
                                                 [self, proceed] {
                                                     if (self)
                                                         (void)self->saveAndLeave(proceed);
                                                 }});
}

// Saves first and leaves only if nothing is unsaved afterwards. _startSave returns no result, so
// the edited flag, which onSaveFinished clears on success, tells how it went. If another save is
// already running, _startSave returns at once and the page stays.
QCoro::Task<> BudgetManagePage::saveAndLeave(std::function<void()> proceed)
{
    QPointer<BudgetManagePage> guard(this);
    co_await _startSave();
    // A save the server refused keeps the page and its changes (the reason was shown).
    if (!guard || hasUnsavedChanges())
        co_return;
    if (proceed)
        proceed();
}

// The share of a category row given to its actions, larger on narrow screens. It follows the size
// of the window, not of the page, which may fill just one side of it. It is read in rebuild, so a
// new window size counts from the next rebuild on.
qreal BudgetManagePage::actionExtentRatio() const
{
    const QSizeF size = window() ? QSizeF(window()->size()) : QSizeF(this->size());
    if (Responsive::isDesktop(size))
        return 0.2;
    if (Responsive::isMobile(size))
        return 0.5;
    return 0.3;
}

// The card that adds a category when tapped. If rows follow, its lower corners are square and it
// gets a dividing line, so header and rows look like one card; alone, it is rounded on all
// corners.
QWidget *BudgetManagePage::buildCategoryHeader(bool rowsFollow)
{
    auto *wrap = new QWidget;
    auto *outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(0, 12, 0, 0);
    auto *card = new PNInkWell;
    card->setObjectName(QStringLiteral("budgetCategoryHeader"));
    card->setSurface([] { return ThemeManager::current().cardColor; },
                     rowsFollow ? CornerRadii{kCardRadius, kCardRadius, 0, 0} : CornerRadii::all(kCardRadius));
    card->setDividers(0, rowsFollow ? 0.5 : 0);
    QPointer<BudgetManagePage> self(this);
    card->setOnTap([self] {
        if (self)
            self->_chooseCategory();
    });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new BudgetTitleWidget(S::budget_category()));
    // The first entry of the list is not a category row, so a total makes sense only from two
    // entries on.
    if (m_set.budgets().size() > 1)
        texts->addWidget(
            smallLabel(S::total() + u':' + formatMoney(budgetCategoryLimit(m_set)), "budgetCategoryTotal"));
    texts->addWidget(smallLabel(S::budget_category_empty_tips()));
    row->addLayout(texts, 1);
    row->addWidget(new PNIconView(PNIcons::add(), 24, [] { return ThemeManager::current().hintColor; }));
    outer->addWidget(card);
    return wrap;
}

QWidget *BudgetManagePage::buildTips()
{
    auto *tips = new QWidget;
    tips->setObjectName(QStringLiteral("budgetTips"));
    auto *column = new QVBoxLayout(tips);
    // The large bottom margin lets the last tip be scrolled clear of the save button, which covers
    // the lower edge of the page.
    column->setContentsMargins(0, 12, 0, 108);
    column->setSpacing(4);
    // A desktop has no swipe: the actions of a category are behind its right-click menu.
    const QString actionsTip = DeviceUtils::isPCDevice() ? QStringLiteral("- 右键点击分类可以编辑") : S::budget_tip_1();
    for (const QString &line : QStringList{S::common_tips() + u':', actionsTip, S::budget_tip_2(),
                                S::budget_tip_parent_sub(), S::budget_tip_copy(), S::budget_tip_5()})
        column->addWidget(smallLabel(line));
    return tips;
}

// Makes the page match the set, the filter and the flags. Before the first answer it updates just
// the title and the buttons, as the body is not shown yet.
void BudgetManagePage::rebuild()
{
    m_stack->setCurrentWidget(m_loaded ? m_main : static_cast<QWidget *>(m_placeholder));
    m_monthTitle->setMonth(m_filter.year(), m_filter.month());
    if (m_refreshButton)
        m_refreshButton->setVisible(canEdit() && !m_editing);
    const bool showSave = m_editing && canEdit();
    m_saveButton->setVisible(showSave);
    m_saveButton->setLoading(m_saving);
    if (!m_loaded)
        return;

    QPointer<BudgetManagePage> self(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("budgetBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    column->addWidget(new FullBudgetWidget(
        m_set, m_filter,
        [self] {
            if (self)
                self->_onTapFull();
        },
        currentBook() ? currentBook()->config : std::nullopt));
    const QList<UserBudget> &budgets = m_set.budgets();
    const qsizetype n = budgets.size();
    column->addWidget(buildCategoryHeader(n > 1));
    const qreal ratio = actionExtentRatio();
    // Starts at 1 to skip the first entry, which is not drawn as a category row. With three
    // entries two rows are made, and the one at index 2 is marked as the last.
    for (qsizetype i = 1; i < n; ++i) {
        column->addWidget(new BudgetCategoryWidget(
            budgets.at(i), {.editable = canEdit(),
                            .isLast = i == n - 1,
                            .onDelete =
                                [self](const UserBudget &b) {
                                    if (self)
                                        self->_onDeleteBudget(b);
                                },
                            .onEdit =
                                [self](const UserBudget &b, const Category &c, double limit) {
                                    if (self)
                                        self->_inputCategoryLimit(b, c, limit);
                                },
                            .onTap =
                                [self](const UserBudget &b) {
                                    if (self)
                                        self->_onClickCategoryBudget(b);
                                },
                            .actionExtentRatio = ratio}));
    }
    if (!m_set.isEmpty())
        column->addWidget(buildTips());
    column->addStretch(1);

    // Read before the old body is taken out, because the scroll bar loses its range and value
    // along with it.
    const int position = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(body);
    m_body = body;
    QScrollArea *scroll = m_scroll;
    // The new body has not been laid out yet and the scroll bar would cut the value to a range
    // that is too small, so the position is restored one turn of the event loop later.
    QTimer::singleShot(0, scroll, [scroll, position] { scroll->verticalScrollBar()->setValue(position); });
    // The button's height comes from its size hint, so its place is worked out again after the
    // changes above.
    placeSaveButton();
}
