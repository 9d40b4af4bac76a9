/*
 * Shows one month's bills as two widgets, a mobile one that loads its own data and a desktop one
 * that draws the shared home data. In the mobile list a refresh goes through the presenter, comes
 * back in onGetData() and is stored in HomePageData, whose change signal runs rebuild(). Bill
 * events patch that data in place, while most wider changes start a new load for the month in
 * homeTimeProvider(). The desktop list has no presenter: it redraws when the shared data changes
 * and hands a pull to the callback it was given.
 */
#include "ui/home_page/main_bill_list.h"

#include "core/account/account_manager.h"
#include "core/bean/stat_set.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/date_utils.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "ui/account/login_tips_widget.h"
#include "ui/base/base.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/home_page/baoxiao_entry_widget.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/main_bill_list_top_header.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/weekly/weekly_entry_helper.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/refresh_buttons.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
QHash<HeadItem, MainBillListForMobile::HeadRowBuilder> &headRowBuilders()
{
    static QHash<HeadItem, MainBillListForMobile::HeadRowBuilder> builders;
    return builders;
}

std::optional<Bill> billOf(const QVariant &payload)
{
    // An event may come without a bill; the handlers then skip their patches.
    if (!payload.canConvert<Bill>())
        return std::nullopt;
    return payload.value<Bill>();
}

// Patches the weekly card's data with a bill event and reloads the card when it was touched.
void patchWeeklyEntry(bool (WeeklyEntryData::*patch)(const Bill &), const Bill &bill)
{
    // The weekly data may still be null, and then there is nothing to patch. The patch returns
    // whether it touched the data, so an unrelated bill causes no reload.
    const std::shared_ptr<WeeklyEntryData> &data = weeklyEntryDataProvider().data();
    if (data && ((*data).*patch)(bill))
        weeklyEntryParamProvider().refresh();
}

QWidget *buildEmptyText()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("mainBillListEmptyText"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 108, 0, 108);
    column->setSpacing(0);
    const QString css = QStringLiteral("color: %1;").arg(ThemeManager::current().hintColor.name(QColor::HexArgb));
    for (const QString &text : {S::main_bill_empty_title(), S::main_bill_empty_hint()}) {
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(css);
        column->addWidget(label);
        if (text == S::main_bill_empty_title())
            column->addSpacing(8);
    }
    return box;
}

// Opens entry for a new spending 2 s after the newest bill of the day group at the row.
void openEntryForGroup(const QWidget *context, const MonthBillList &list, int row)
{
    const AbsBillGroup *group = list.dayList.groupAt(row);
    // A row that yields no group is ignored. The cast below is unchecked and relies on the month's
    // list being grouped by day.
    if (!group)
        return;
    const auto *day = static_cast<const BillGroupDay *>(group);
    SubmitBillPage::open(context, {.billTime = Clock::fromSeconds(day->time() + 2), .initType = 0});
}
} // namespace

// A second builder for the same kind replaces the first. Registering redraws nothing by itself:
// the builder is used from the next rebuild() on.
void MainBillListForMobile::registerHeadRow(HeadItem kind, HeadRowBuilder builder)
{
    headRowBuilders().insert(kind, std::move(builder));
}

// The list owns its HomePageData, unlike the desktop one. The signals are connected and the first
// rebuild() is done before startState(), so the widgets and data that the event handlers use exist
// by then.
MainBillListForMobile::MainBillListForMobile(QWidget *parent)
    : QWidget(parent), m_data(std::make_shared<HomePageData>()), m_presenter(new RangeBillListPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("mainBillListForMobile"));
    // Before the first result: an empty month of the current calendar month.
    const QDate today = Clock::now().date();
    m_data->updateBillList(MonthBillList(today.year(), today.month()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("mainBillListForMobileList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    m_head = new QWidget;
    auto *head = new QVBoxLayout(m_head);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    column->addWidget(m_head);
    m_list = new BillListView;
    m_list->setObjectName(QStringLiteral("mainBillListForMobileRows"));
    // The outer scroll area moves the head, rows and footer together, so this view never scrolls
    // itself: rebuild() fixes its height to that of all its rows.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_list, &BillListView::groupClicked, this, &MainBillListForMobile::openEntryForDay);
    column->addWidget(m_list);
    m_footer = new ResponsiveListFooter(false);
    column->addWidget(m_footer);
    // Takes up the spare height when the month is shorter than the viewport, which keeps the rows
    // at the top.
    column->addStretch(1);
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false); // the scroll area turned it on
    // The lambda only returns the task and is no coroutine itself, so its capture need not outlive
    // the call.
    m_indicator = new PNRefreshIndicator(m_scroll, [this]() -> QCoro::Task<> { return refreshByUser(); });
    layout->addWidget(m_indicator);

    connect(m_data.get(), &ChangeNotifier::changed, this, &MainBillListForMobile::rebuild);
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, &MainBillListForMobile::onLifecycle);
    rebuild();
    startState();
}

MainBillListForMobile::~MainBillListForMobile()
{
    // Ends the state while the members still exist, as the event handlers capture this and use
    // m_data and m_presenter.
    endState();
}

const MonthBillList &MainBillListForMobile::list() const
{
    return m_data->list();
}

bool MainBillListForMobile::isEmpty() const
{
    return m_data->list().isEmpty();
}

void MainBillListForMobile::onStateStarted()
{
    // The first load once the list has been drawn; from then on it follows the shown month.
    QTimer::singleShot(0, this, [this] { (void)_autoRefresh(false, true); });
}

BaseState::EventMap MainBillListForMobile::initEventBus()
{
    EventMap events;
    auto refresh = [this](const QVariant &) { (void)_autoRefresh(false); };
    events.emplace_back(QString::fromLatin1(Events::billAdd), [this](const QVariant &payload) {
        // Called before the payload is looked at, so the presenter hears of the change even when
        // the event carries no bill. Edit and delete keep the same order.
        m_presenter->localChanged();
        if (const auto bill = billOf(payload)) {
            m_data->append(*bill);
            patchWeeklyEntry(&WeeklyEntryData::add, *bill);
        }
    });
    events.emplace_back(QString::fromLatin1(Events::billEdit), [this](const QVariant &payload) {
        m_presenter->localChanged();
        if (const auto bill = billOf(payload)) {
            m_data->update(*bill);
            patchWeeklyEntry(&WeeklyEntryData::update, *bill);
        }
    });
    events.emplace_back(QString::fromLatin1(Events::billDelete), [this](const QVariant &payload) {
        m_presenter->localChanged();
        const auto bill = billOf(payload);
        if (!bill)
            return;
        // Only a delete has this extra step, and only when remove() returns true.
        if (m_data->remove(*bill))
            m_presenter->refreshWidget(homeTimeProvider());
        // Patched whatever remove() returned, since a week can reach outside the shown month: with
        // May shown, a bill of 1 June can belong to the week of 31 May.
        patchWeeklyEntry(&WeeklyEntryData::remove, *bill);
    });
    // The payload decides how to load: true forces a refresh through the indicator, while false or
    // an empty payload loads quietly.
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &payload) {
        (void)_autoRefresh(payload.toBool());
        homeEntryBudgetProvider().setValue(enableBudgetEntry());
        weeklyEntryParamProvider().refresh();
    });
    events.emplace_back(QString::fromLatin1(Events::categoryDelete), refresh);
    events.emplace_back(QString::fromLatin1(Events::categoryUpdate), refresh);
    events.emplace_back(QString::fromLatin1(Events::billMainRefreshLocal), refresh);
    // Redraws from the data already held, with no load.
    events.emplace_back(QString::fromLatin1(Events::billMainRefreshUi), [this](const QVariant &) { rebuild(); });
    events.emplace_back(QString::fromLatin1(Events::billMainRefreshForce),
                        [this](const QVariant &) { (void)_autoRefresh(true); });
    // An upload that only took this device's changes up: their rows are taken again in place
    // (their status); after one that brought other devices' versions, the month is read again.
    events.emplace_back(QString::fromLatin1(Events::billOnSyncSuccess), [this](const QVariant &payload) {
        // The type must match exactly. A list such as {4, 9} has just those rows read again; any
        // other payload, an empty one included, reloads the month.
        if (payload.metaType() != QMetaType::fromType<QList<qint64>>()) {
            (void)_autoRefresh(false);
            return;
        }
        m_presenter->localChanged();
        m_data->reread(payload.value<QList<qint64>>());
    });
    // No load is started here: resetMonth() notifies, and the connection made in onGetData() after
    // the first result turns that into _autoRefresh().
    events.emplace_back(QString::fromLatin1(Events::bookSwitch), [](const QVariant &) {
        resetMonth();
        homeEntryBudgetProvider().setValue(enableBudgetEntry());
        weeklyEntryParamProvider().refresh();
    });
    events.emplace_back(QString::fromLatin1(Events::bookRangeChanged), [](const QVariant &) { resetMonth(); });
    return events;
}

QCoro::Task<> MainBillListForMobile::refreshByUser()
{
    QPointer guard(this);
    // Passes a copy of the filter, so the request keeps its month even if the user moves to
    // another one while it is awaited.
    co_await m_presenter->startRefresh(DateFilter(homeTimeProvider()), true, false);
    if (!guard)
        co_return;
}

QCoro::Task<> MainBillListForMobile::_autoRefresh(bool force, bool isInitRefresh)
{
    // A forced refresh is started through the indicator, whose callback is refreshByUser(). That
    // path passes its own flags, so isInitRefresh has no effect here.
    if (force) {
        m_indicator->showRefresh();
        co_return;
    }
    QPointer guard(this);
    co_await m_presenter->startRefresh(DateFilter(homeTimeProvider()), false, isInitRefresh);
    if (!guard)
        co_return;
}

// Takes the presenter's result. Without a list the shown month stays as it is, and a first load
// that brings none leaves m_loaded unset.
void MainBillListForMobile::onGetData(std::optional<MonthBillList> list, bool fromLocal)
{
    if (!list)
        return;
    if (!fromLocal)
        weeklyEntryParamProvider().refresh(); // the server may have brought bills of the week
    // Runs once, at the first month received, so the filter is connected a single time. m_loaded
    // must be set before the data is updated, because the rebuild() that follows adds head rows
    // only when it is set.
    if (!m_loaded) {
        m_loaded = true;
        connect(&homeTimeProvider(), &ChangeNotifier::changed, this, [this] { (void)_autoRefresh(false); });
    }
    m_data->updateBillList(std::move(*list));
}

void MainBillListForMobile::setMonthBudgets(int year, int month, BudgetSetV2 budgets)
{
    // Budgets can arrive after the list has moved on: those of March are dropped when April is
    // held. The check uses the month held in the data, not the one in the filter.
    const MonthBillList &shown = m_data->list();
    if (shown.year != year || shown.month != month)
        return;
    m_data->setBudgets(std::move(budgets));
}

void MainBillListForMobile::onLifecycle(AppLifecycleState state)
{
    if (state == AppLifecycleState::Paused) {
        m_pausedAtMs = Clock::nowMs();
        return;
    }
    // Reloads when the day has changed since the pause: paused at 23:50 and back at 00:10 reloads,
    // back at 23:55 does not. The timer is bound to this, so it does not fire after the list is
    // destroyed.
    if (m_pausedAtMs > 0 && !isSameDay2(Clock::now().date(), Clock::fromMs(m_pausedAtMs).date()))
        QTimer::singleShot(500, this, [this] { (void)_autoRefresh(false); });
}

void MainBillListForMobile::rebuild()
{
    const MonthBillList &month = m_data->list();
    // Direct children only, since each row deletes its own children; a recursive search would
    // return those too and they would be deleted twice.
    qDeleteAll(m_head->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_headRows.clear();
    auto add = [this](HeadItem kind, QWidget *row) {
        // A builder may return null to leave its card out.
        if (!row)
            return;
        m_head->layout()->addWidget(row);
        m_headRows.append({kind, row});
    };
    const bool login = AccountManager::instance().isLogin();
    const qsizetype n = month.size();
    if (m_loaded) {
        // Logged out with no bills shows the welcome row alone. Logged out with 2 bills shows the
        // cards with the login tips among them; logged in with none shows the cards and the empty
        // text.
        if (!login && n == 0) {
            add(HeadItem::Welcome, new LoginTipsWidget);
        } else {
            for (HeadItem kind : {HeadItem::HeaderCard, HeadItem::LoginTips, HeadItem::BudgetCard,
                                  HeadItem::WeeklyCard}) {
                if (kind == HeadItem::LoginTips && login)
                    continue;
                if (kind == HeadItem::LoginTips) {
                    add(kind, buildLoginTips(this));
                    continue;
                }
                // A kind without a registered builder gives an empty one and is skipped, except
                // the header card, which has a default made from the month's bills alone.
                if (const HeadRowBuilder builder = headRowBuilders().value(kind))
                    add(kind, builder(month));
                else if (kind == HeadItem::HeaderCard)
                    add(kind, new MainBillListTopHeaderMobile(
                                  MonthBillList(month.year, month.month, month.dayList.bills())));
            }
            const StatSet &total = month.dayList.total();
            if (total.baoxiaoTotal > 0)
                add(HeadItem::BaoXiaoCard, new BaoXiaoEntryWidget(total.baoxiaoTotal, total.baoxiaoPending));
            if (n == 0)
                add(HeadItem::EmptyText, buildEmptyText());
        }
    }

    // Points at the day list but shares ownership of m_data, so the model reads the month without
    // a copy and keeps it alive.
    const std::shared_ptr<const AbsRangeBillList> rows(m_data, &m_data->list().dayList);
    m_list->setSlideRatio(Responsive::getItemSlideRatio(this));
    m_list->billModel()->setList(rows);
    // Read after setList(), as the height depends on the new rows. With no rows it is 0 and the
    // view is hidden.
    const int height = m_list->billModel()->totalHeight();
    m_list->setFixedHeight(height);
    m_list->setVisible(height > 0);
    // Emitted last, so receivers find the new head rows and the final height.
    Q_EMIT listChanged();
}

void MainBillListForMobile::openEntryForDay(int row)
{
    openEntryForGroup(this, m_data->list(), row);
}

// Reads the shared home data and never loads it; whoever creates the list supplies onRefresh for
// that.
MainBillListForPC::MainBillListForPC(OnRefresh onRefresh, QWidget *parent)
    : QWidget(parent), m_data(homeDataProvider()), m_onRefresh(std::move(onRefresh))
{
    setObjectName(QStringLiteral("mainBillListForPC"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(12, 12, 12, 0);
    rows->setSpacing(0);
    m_calendar = new CalendarDataDashBoard(m_data, [this](int year, int month, int day) {
        scrollToDay(year, month, day);
    });
    rows->addWidget(m_calendar);
    rows->addSpacing(12);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("mainBillListEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 64, 0, 64);
    empty->setSpacing(0);
    auto *picture = new QLabel;
    picture->setPixmap(PNIcons::asset(QStringLiteral("assets/guide/no_data.svg")).pixmap(80, 80));
    picture->setAlignment(Qt::AlignCenter);
    empty->addWidget(picture);
    empty->addSpacing(24);
    auto *title = new QLabel(S::main_bill_empty_title());
    title->setObjectName(QStringLiteral("mainBillListEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeManager::current().hintColor.name(QColor::HexArgb)));
    empty->addWidget(title);
    rows->addWidget(m_empty);

    m_list = new BillListView;
    m_list->setObjectName(QStringLiteral("mainBillListForPCList"));
    m_list->setProperty("pnPrimaryScroll", true);
    m_list->billModel()->setFirstGroupTopMargin(0);
    m_list->setSlideRatio(0.8);
    connect(m_list, &BillListView::groupClicked, this, &MainBillListForPC::openEntryForDay);
    // This view takes the remaining height and scrolls its own rows, while the calendar above
    // stays in place.
    rows->addWidget(m_list, 1);
    {
        // The list footer's space, as the list's last row.
        ResponsiveListFooter footer(true);
        // The footer is built only to be measured and is gone at the end of the block; the model
        // keeps its height as space after the last row.
        m_footerSpace = footer.sizeHint().height();
        m_list->billModel()->setFooterHeight(m_footerSpace);
    }
    m_indicator = new PNRefreshIndicator(column, [this]() -> QCoro::Task<> { return pullToRefresh(); });
    layout->addWidget(m_indicator);

    connect(m_data.get(), &ChangeNotifier::changed, this, &MainBillListForPC::rebuild);
    rebuild();
}

void MainBillListForPC::rebuild()
{
    // The model reads the month held by the shared home data, kept alive with it.
    const std::shared_ptr<const AbsRangeBillList> list(m_data, &m_data->list().dayList);
    m_list->billModel()->setList(list);
    const bool empty = m_data->list().isEmpty();
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

std::optional<int> MainBillListForPC::selectedDay() const
{
    // The calendar reports 0 or less when no day is selected.
    const int day = m_calendar->selectedDay();
    return day > 0 ? std::optional<int>(day) : std::nullopt;
}

std::optional<QDate> MainBillListForPC::getSelectedDate() const
{
    const std::optional<int> day = selectedDay();
    if (!day)
        return std::nullopt;
    // The month comes from the shared filter, which can be ahead of the loaded data while a new
    // month is on its way.
    const DateFilter &shown = homeTimeProvider();
    const QDate date = CalendarDataDashBoard::dateOfCell(shown.year(), shown.month(), *day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void MainBillListForPC::scrollToDay(int year, int month, int day)
{
    const QDate date = CalendarDataDashBoard::dateOfCell(year, month, day);
    if (!date.isValid())
        return;
    const std::optional<qsizetype> row = m_data->list().dayList.getGroupIndex(Clock::toSeconds(date));
    // A day without bills has no group, so the list stays where it is.
    if (!row)
        return;
    const QModelIndex index = m_list->billModel()->index(int(*row));
    QScrollBar *bar = m_list->verticalScrollBar();
    // visualRect() is relative to the viewport, so the bar's value is added to get the position in
    // the list. At value 300 with the row at 250 the sum is 550, cut to 500 if that is the
    // maximum.
    const int target = qBound(bar->minimum(), bar->value() + m_list->visualRect(index).top(), bar->maximum());
    // With no start value the animation begins at the bar's current position. It belongs to the
    // bar, so it goes with it if the list is destroyed midway.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(600);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainBillListForPC::setButtons(QWidget *buttons)
{
    // Giving the same widget again must do nothing, as the delete below would destroy the widget
    // being set. Null just removes the old buttons.
    if (m_buttons == buttons)
        return;
    delete m_buttons.data();
    m_buttons = buttons;
    if (buttons) {
        // Placed in the outer layout below the indicator, so the buttons do not scroll; the list
        // becomes their parent and owns them.
        layout()->addWidget(buttons);
        buttons->show();
    }
}

void MainBillListForPC::scrollToTop()
{
    commonScrollToTop(m_list);
}

QCoro::Task<> MainBillListForPC::pullToRefresh()
{
    const qint64 now = Clock::nowMs();
    // Counts from the last accepted pull, as a refused one does not move the mark. After a pull at
    // 10000 ms, one at 11500 is refused and one at 12000 runs.
    if (now - m_lastPullMs < 2000) {
        toast(S::toast_alert_too_frequency());
        co_return;
    }
    m_lastPullMs = now;
    if (m_onRefresh)
        co_await m_onRefresh();
}

void MainBillListForPC::openEntryForDay(int row)
{
    openEntryForGroup(this, m_data->list(), row);
}
