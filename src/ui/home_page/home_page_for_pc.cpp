/*
 * Builds the desktop home page: an app bar with the current book, statistics and search, above a
 * body that holds login tips or, when logged in, a dashboard beside the month list. Loads start
 * from bus events, a change of the shown month, the refresh controls and a timer at start; they
 * run through the presenter, come back in onGetData and go into the shared HomePageData, whose
 * change signal updates the widgets. Added, edited and deleted bills are applied to that shared
 * data directly. The body has to be built before the floating buttons, because their place depends
 * on whether a month list exists.
 */
#include "ui/home_page/home_page_for_pc.h"

#include "core/account/account_manager.h"
#include "core/bean/bill.h"
#include "core/bean/book.h"
#include "core/book/book_manager.h"
#include "core/config/vibrate.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "ui/account/login_tips_widget.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/book/book_list_page.h"
#include "ui/home_page/budget_compare_chart.h"
#include "ui/home_page/budget_entry_for_pc.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/main_dash_board.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/search/search_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Bus payloads are untyped. A payload that holds no Bill gives nullopt, so the bill handlers can
// leave the list alone and still tell the presenter about the change.
std::optional<Bill> billOf(const QVariant &payload)
{
    if (!payload.canConvert<Bill>())
        return std::nullopt;
    return payload.value<Bill>();
}

// A rounded box of 28 × 28 in light grey: the cover of a book without a picture.
class PureCover : public QWidget
{
public:
    // The same 28 × 28 size and radius of 6 as the picture cover in the chip, so the book name
    // starts at the same place with either kind.
    PureCover() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};
} // namespace

// The layout has to exist before rebuild, which adds the chip through layout().
BookEntryForPC::BookEntryForPC(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookEntryForPC"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    rebuild();
    startState();
}

// Ended in this destructor, while the object is still a BookEntryForPC: virtual calls still reach
// its overrides and the members its handlers use still exist.
BookEntryForPC::~BookEntryForPC()
{
    endState();
}

BaseState::EventMap BookEntryForPC::initEventBus()
{
    EventMap events;
    // A submitted book matters here only if it is the one on the chip. A book without an id is
    // compared as DEFAULT_BOOK_ID, so editing the default book still renews the name and cover.
    events.emplace_back(QString::fromLatin1(Events::bookSubmit), [this](const QVariant &payload) {
        if (!payload.canConvert<Book>())
            return;
        const Book book = payload.value<Book>();
        if (BookManager::instance().isCurrentBook(book.bookid.value_or(Book::DEFAULT_BOOK_ID)))
            rebuild();
    });
    // Being logged in is a condition for having a chip at all, so an account change can add or
    // remove it.
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &) { rebuild(); });
    // The chip names the book the next bill goes to: it follows every switch of the current book.
    events.emplace_back(QString::fromLatin1(Events::bookSwitch), [this](const QVariant &) { rebuild(); });
    return events;
}

// Replaces the chip rather than updating it. The old one goes first, so the early return for a
// logged-out user or a missing current book leaves the entry empty.
void BookEntryForPC::rebuild()
{
    delete m_chip.data();
    const std::optional<Book> &book = BookManager::instance().currentBook();
    if (!AccountManager::instance().isLogin() || !book)
        return;
    auto *chip = new PNInkWell;
    chip->setObjectName(QStringLiteral("bookEntryChip"));
    chip->setCursor(Qt::PointingHandCursor);
    // Colours and text styles are given as functions, not values, so the current theme can be
    // asked again instead of being fixed when the chip is built.
    chip->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (book->isPureCover()) {
        row->addWidget(new PureCover);
    } else {
        auto *cover = new NetworkCoverImage(book->getCover(), 6);
        cover->setFixedSize(28, 28);
        row->addWidget(cover);
    }
    row->addSpacing(8);
    auto *name = new QLabel(book->name.value_or(QString()));
    name->setObjectName(QStringLiteral("bookEntryName"));
    name->setTextFormat(Qt::PlainText);
    applyTextStyle(name, [] { return ThemeManager::current().textTheme.bodySmall; });
    row->addWidget(name);
    row->addWidget(new PNIconView(PNIcons::arrowDown(), 16, [] { return ThemeManager::current().hintColor; }));
    row->addSpacing(12);
    chip->setOnTap([chip] { gotoPage(chip, new BookListPage(1)); });
    // The chip's surface and tap area should not include the gap around it, so the 12 above and
    // below and the 16 on the right belong to a wrapper.
    auto *holder = new QWidget;
    auto *margins = new QVBoxLayout(holder);
    margins->setContentsMargins(0, 12, 16, 12);
    margins->addWidget(chip);
    m_chip = chip;
    layout()->addWidget(holder);
    // rebuild deletes just the chip; this connection removes its wrapper too, which would
    // otherwise stay in the layout as an empty margin box after each rebuild.
    connect(chip, &QObject::destroyed, holder, &QObject::deleteLater);
}

namespace {
// The card under the budget table: its bottom corners rounded, 12 around the table; hidden
// with the table.
class BudgetTableCard : public QWidget
{
public:
    explicit BudgetTableCard(BudgetCategoryListTableWidget *table) : m_data(homeDataProvider()), m_table(table)
    {
        setObjectName(QStringLiteral("budgetTableCard"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(table);
        // After the table's own handler, which is connected first.
        connect(m_data.get(), &ChangeNotifier::changed, this, [this] { follow(); });
        follow();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, QRectF(rect()), buildCardBgRoundBottom());
    }

private:
    // Without rows the whole card goes, not just the table: its margins alone would still paint a
    // box 24 high (12 + 12).
    void follow() { setVisible(!m_table->rows().isEmpty()); }

    // Shared ownership keeps the data alive for as long as the card listens to it.
    std::shared_ptr<HomePageData> m_data;
    BudgetCategoryListTableWidget *m_table;
};
} // namespace

// Stacks the cards in one scrolling column. The refresh callback is moved into the indicator
// around the scroll area, so a pull there runs whatever the owner passed in.
MainDashBoardPage::MainDashBoardPage(std::function<QCoro::Task<>()> onRefresh, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainDashBoardPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the viewport's width; otherwise it would keep its own size and the
    // cards would not stretch with the window.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 12, 12, 0);
    rows->setSpacing(0);
    m_summary = new MainRangeSummaryDashBoard;
    rows->addWidget(m_summary);
    rows->addSpacing(12);
    m_dailyBars = new DailyBarChartDashBoard;
    rows->addWidget(m_dailyBars);
    rows->addSpacing(12);
    m_pie = new CategoryPieChartDashBoard;
    rows->addWidget(m_pie);
    m_budgetEntry = new BudgetEntryForPC;
    rows->addWidget(m_budgetEntry);
    m_compareChart = new BudgetCategoryCompareChart;
    rows->addWidget(m_compareChart);
    m_budgetTable = new BudgetCategoryListTableWidget;
    // The table is constructed before its card, which is what puts the table's change handler
    // ahead of the card's: direct connections run in the order they were made.
    rows->addWidget(new BudgetTableCard(m_budgetTable));
    rows->addWidget(new ResponsiveListFooter(false));
    // Takes the spare height when the window is taller than the content, so the cards stay
    // together at the top.
    rows->addStretch(1);
    m_scroll->setWidget(column);
    column->setAutoFillBackground(false); // the scroll area turned it on
    layout->addWidget(new PNRefreshIndicator(m_scroll, std::move(onRefresh)));
}

HomePageForPC::HomePageForPC(QWidget *parent)
    : QWidget(parent), m_data(homeDataProvider()), m_presenter(new RangeBillListPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("homePageForPC"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bookEntry = new BookEntryForPC;
    m_statAction = PNAppBar::buildSimpleBarAction(
        [this] {
            // The month is read at the tap, so the statistics open on the month shown then, not
            // the one shown when the page was built.
            const DateFilter &month = homeTimeProvider();
            gotoPage(this, new BillStatPage(month.year(), month.month()));
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_stat.png"), .tooltips = S::statistics_title()});
    m_statAction->setObjectName(QStringLiteral("homeStatAction"));
    auto *statHolder = new QWidget;
    auto *statRow = new QHBoxLayout(statHolder);
    statRow->setContentsMargins(0, 0, 16, 0);
    statRow->addWidget(m_statAction);

    auto *search = new PNInkWell;
    search->setObjectName(QStringLiteral("homeSearchBox"));
    search->setCursor(Qt::PointingHandCursor);
    search->setSurface([] { return ThemeManager::current().scaffoldBackgroundColor; }, CornerRadii::all(8));
    auto *searchRow = new QHBoxLayout(search);
    // The wide right margin makes the box look like an input field: 12, the icon of 16, a gap of
    // 4, the text, then 96 of empty surface.
    searchRow->setContentsMargins(12, 0, 96, 0);
    searchRow->setSpacing(4);
    searchRow->addWidget(
        new PNIconView(PNIcons::search(), 16, [] { return ThemeManager::current().textTheme.bodySmall.color; }));
    auto *searchText = new QLabel(S::common_search());
    searchText->setTextFormat(Qt::PlainText);
    applyTextStyle(searchText, [] { return ThemeManager::current().textTheme.bodySmall; });
    searchRow->addWidget(searchText);
    search->setOnTap([this] { gotoPage(this, new SearchPage); });
    m_searchBox = search;
    auto *searchHolder = new QWidget;
    auto *searchMargins = new QVBoxLayout(searchHolder);
    searchMargins->setContentsMargins(0, 12, 16, 12);
    searchMargins->addWidget(search);

    m_appBar = new PNAppBar({.automaticallyImplyLeading = false,
                             .titleWidget = m_bookEntry,
                             .actions = {statHolder, searchHolder},
                             .withDivider = true,
                             .onTap = [this] { _scrollToTop(); }});
    layout->addWidget(m_appBar);
    // Holds index 1 under the app bar until rebuildBody puts the first body there and removes it.
    layout->addStretch(1);
    rebuildBody();
    rebuildFloatingButtons();
    // New data can change whether there is an add button: a logged-out user gets one only while
    // the list has bills.
    connect(m_data.get(), &ChangeNotifier::changed, this, &HomePageForPC::rebuildFloatingButtons);
    // With this page as the context, the connection ends with the page, though the month provider
    // is shared. The returned task is dropped on purpose: a QCoro task starts at once and runs on
    // without being awaited.
    connect(&homeTimeProvider(), &ChangeNotifier::changed, this, [this] { (void)_autoRefresh(false); });
    startState();
}

HomePageForPC::~HomePageForPC()
{
    endState();
}

BaseState::EventMap HomePageForPC::initEventBus()
{
    EventMap events;
    auto refresh = [this](const QVariant &) { (void)_autoRefresh(false); };
    events.emplace_back(QString::fromLatin1(Events::accountRefresh), [this](const QVariant &) { rebuild(); });
    // Widgets are rebuilt first, so the refresh that may follow starts the indicator on the new
    // button. A payload that does not convert to true changes the widgets without a load.
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &payload) {
        rebuild();
        if (payload.toBool())
            (void)_autoRefresh(false);
    });
    // The presenter hears of the change even when the payload has no bill. With one, the shared
    // list is changed here without starting a load; edit and delete follow the same pattern.
    events.emplace_back(QString::fromLatin1(Events::billAdd), [this](const QVariant &payload) {
        m_presenter->localChanged();
        if (const auto bill = billOf(payload))
            m_data->append(*bill);
    });
    events.emplace_back(QString::fromLatin1(Events::billEdit), [this](const QVariant &payload) {
        m_presenter->localChanged();
        if (const auto bill = billOf(payload))
            m_data->update(*bill);
    });
    events.emplace_back(QString::fromLatin1(Events::billDelete), [this](const QVariant &payload) {
        m_presenter->localChanged();
        // The presenter's refreshWidget runs only if remove reports success.
        if (const auto bill = billOf(payload); bill && m_data->remove(*bill))
            m_presenter->refreshWidget(homeTimeProvider());
    });
    events.emplace_back(QString::fromLatin1(Events::categoryDelete), refresh);
    events.emplace_back(QString::fromLatin1(Events::categoryUpdate), refresh);
    events.emplace_back(QString::fromLatin1(Events::billMainRefreshLocal), refresh);
    events.emplace_back(QString::fromLatin1(Events::billMainRefreshForce),
                        [this](const QVariant &) { (void)_autoRefresh(true); });
    // An upload that only took this device's changes up: their rows are taken again in place
    // (their status); after one that brought other devices' versions, the month is read again.
    events.emplace_back(QString::fromLatin1(Events::billOnSyncSuccess), [this](const QVariant &payload) {
        // The exact type is compared, so an empty payload or another kind of list takes the full
        // reload.
        if (payload.metaType() != QMetaType::fromType<QList<qint64>>()) {
            (void)_autoRefresh(false);
            return;
        }
        m_presenter->localChanged();
        m_data->reread(payload.value<QList<qint64>>());
    });
    // Neither this handler nor the next starts a load itself; one follows when the month provider
    // signals a change, through the connection made in the constructor.
    events.emplace_back(QString::fromLatin1(Events::bookSwitch), [](const QVariant &) { resetMonth(); });
    events.emplace_back(QString::fromLatin1(Events::bookRangeChanged), [](const QVariant &) { resetMonth(); });
    return events;
}

// The page is the timer's context, so the load is dropped if the page is destroyed before the
// event loop gets to it.
void HomePageForPC::onStateStarted()
{
    // The first load once the page has been drawn.
    QTimer::singleShot(0, this, [this] { (void)_autoRefresh(false, true); });
}

// The result does not come back through the await but through onGetData, which also stops the
// indicator. The month is copied, so a switch during the load does not alter the running request.
// The page may be destroyed while suspended: code added after the await must stay behind the guard
// check.
QCoro::Task<> HomePageForPC::_autoRefresh(bool force, bool isInitRefresh)
{
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    QPointer guard(this);
    co_await m_presenter->startRefresh(DateFilter(homeTimeProvider()), force, isInitRefresh);
    if (!guard)
        co_return;
}

// An empty result still stops the indicator but leaves the list already shown in place.
void HomePageForPC::onGetData(std::optional<MonthBillList> list, bool fromLocal)
{
    Q_UNUSED(fromLocal);
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
    if (list)
        m_data->updateBillList(std::move(*list));
}

void HomePageForPC::_scrollToTop()
{
    if (m_billList)
        m_billList->scrollToTop();
}

void HomePageForPC::rebuild()
{
    rebuildBody();
    rebuildFloatingButtons();
}

// Does nothing while the login state is unchanged, so repeated account events keep the scroll
// position and the widgets. After a real change the floating buttons must be rebuilt too, as
// rebuild does.
void HomePageForPC::rebuildBody()
{
    const bool login = AccountManager::instance().isLogin();
    if (m_body && login == m_bodyForLogin)
        return;
    delete m_body.data();
    m_bodyForLogin = login;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QWidget *body;
    if (!login) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto *tips = new LoginTipsWidget;
        tips->setAutoFillBackground(false);
        scroll->setWidget(tips);
        // Repeated because setWidget turns the fill back on.
        tips->setAutoFillBackground(false);
        body = scroll;
    } else {
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(12, 0, 0, 0);
        row->setSpacing(0);
        // Refreshes asked for by the user pass force as true; those that follow from local events
        // or a month change pass false.
        m_dashBoard = new MainDashBoardPage([this]() -> QCoro::Task<> { return _autoRefresh(true); });
        // Stretch 5 to 3: a page 1212 wide leaves 1200 after the left margin, so 750 for the
        // dashboard and 450 for the list if their minimum sizes allow it.
        row->addWidget(m_dashBoard, 5);
        m_billList = new MainBillListForPC([this]() -> QCoro::Task<> { return _autoRefresh(true); });
        row->addWidget(m_billList, 3);
    }
    body->setObjectName(QStringLiteral("homePageForPCBody"));
    // Index 0 is the app bar. On the first call the items become bar, body, stretch, and the
    // stretch at 2 is removed below; later the old body has already left the layout, so nothing is
    // at 2.
    layout->insertWidget(1, body, 1);
    // The stretch that held the place before the first body goes.
    if (QLayoutItem *item = layout->itemAt(2); item && item->spacerItem())
        delete layout->takeAt(2);
    m_body = body;
    // A newly added sibling lies on top, so buttons floating over the page have to be lifted above
    // the new body.
    if (m_fabs)
        m_fabs->raise();
}

// Three cases: logged out with an empty list, no buttons; logged out with bills, the add button
// floating over the page; logged in, a strip handed to the month list.
void HomePageForPC::rebuildFloatingButtons()
{
    delete m_fabs.data();
    const bool login = AccountManager::instance().isLogin();
    if (!login && m_data->list().isEmpty())
        return;
    // Beside the month list the buttons stand side by side in a strip under it, so that they
    // never cover a row; over the login tips the add button floats at the bottom centre.
    const bool underList = login && m_billList;
    // The strip starts without a parent because setButtons hands it to the list; the floating box
    // belongs to the page.
    auto *fabs = new QWidget(underList ? nullptr : this);
    fabs->setObjectName(QStringLiteral("homePageForPCFabs"));
    QBoxLayout *column =
        underList ? static_cast<QBoxLayout *>(new QHBoxLayout(fabs)) : static_cast<QBoxLayout *>(new QVBoxLayout(fabs));
    column->setContentsMargins(underList ? QMargins(12, 12, 16, 16) : QMargins(0, 0, 0, 0));
    column->setSpacing(12);
    // Pushes the buttons to the right end of the strip.
    if (underList)
        column->addStretch(1);
    // Offered only to a logged-in user, and only where DeviceUtils reports no refresh indicator.
    // Elsewhere there may be no such button, hence the checks before it is started or stopped.
    if (login && !DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshFloatingActionButton([this] {
            vibrate_click();
            (void)_autoRefresh(true);
        });
        column->addWidget(m_refreshButton, 0, Qt::AlignHCenter);
    }
    m_addButton = buildFabButton(
        [this] {
            vibrate_click();
            SubmitBillPage::open(this, {.billTime = newBillTime()});
        },
        S::add_bill());
    m_addButton->setObjectName(QStringLiteral("homeAddButton"));
    column->addWidget(m_addButton, 0, Qt::AlignHCenter);
    m_fabs = fabs;
    if (underList) {
        m_billList->setButtons(fabs);
        return;
    }
    // Placed before being shown, so it does not appear in the corner first. The explicit show is
    // needed because a child added to a visible parent stays hidden.
    placeFloatingButtons();
    fabs->show();
    fabs->raise();
}

// Leaves the strip alone, since its parent is not the page. The floating box is centred 16 above
// the bottom: on a page of 1000 × 700, a box of 56 × 56 goes to x = (1000 - 56) / 2 = 472 and y =
// 700 - 56 - 16 = 628.
void HomePageForPC::placeFloatingButtons()
{
    if (!m_fabs || m_fabs->parentWidget() != this)
        return;
    const QSize size = m_fabs->sizeHint();
    const int margin = 16;
    m_fabs->setGeometry(QRect(QPoint((width() - size.width()) / 2, height() - size.height() - margin), size));
}

// The floating box is in no layout, so it has to be moved by hand at each resize.
void HomePageForPC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButtons();
}

// Takes the day selected in the list, or the first of the shown month, with the present time of
// day cut to whole seconds. With month 3 shown and no day selected, a tap at 14:05:09.321 gives
// the 1st of month 3 at 14:05:09.
QDateTime HomePageForPC::newBillTime() const
{
    const DateFilter &month = homeTimeProvider();
    const std::optional<QDate> selected = m_billList ? m_billList->getSelectedDate() : std::nullopt;
    const QDate date = selected.value_or(QDate(month.year(), month.month(), 1));
    const QTime now = Clock::now().time();
    return Clock::localDateTime(date, QTime(now.hour(), now.minute(), now.second()));
}
