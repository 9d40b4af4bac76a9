/*
 * Builds the phone and the tablet home page around the month bill list, with an app bar, a
 * floating add-bill button and a navigation drawer. Bars and button are not updated in place: a
 * change of month, account, list or asset switch drops the ones it affects and builds new ones
 * from the current state. Button and drawer lie outside the layouts, so the pages place them again
 * by hand after a resize. A pick in the drawer opens a page straight from the phone home, while
 * the tablet home sends the key over the event bus.
 */
#include "ui/home_page/home_page_for_mobile.h"

#include "core/account/account_manager.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/vibrate.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/asset/preview/hide_asset_list_page.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/calendarhub/calendar_hub_page.h"
#include "ui/card/list/card_manage.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "core/account/home_switches.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/main_left_side.h"
#include "ui/search/search_page.h"
#include "ui/settings/settings_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/refresh_buttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The toolkit's tooltip of the button that opens the navigation menu.
const QString kOpenDrawerTooltip = QStringLiteral("打开导航菜单");

// The month is read inside the tap, so the hub opens at the month shown then, not at the one the
// button was built under. The owner is held as a plain pointer and must outlive the button; the
// callers pass the page that holds the bar.
QWidget *buildCalendarAction(QWidget *owner)
{
    QWidget *action = PNAppBar::buildSimpleBarAction(
        [owner] {
            const DateFilter &month = homeTimeProvider();
            gotoPage(owner, new CalendarHubPage(month.year(), month.month()));
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_calendar.png"), .tooltips = S::calendar_hub_title()});
    action->setObjectName(QStringLiteral("homeCalendarAction"));
    return action;
}

QWidget *buildStatAction(QWidget *owner)
{
    QWidget *action = PNAppBar::buildSimpleBarAction(
        [owner] {
            const DateFilter &month = homeTimeProvider();
            gotoPage(owner, new BillStatPage(month.year(), month.month()));
        },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_stat.png"), .tooltips = S::statistics_title()});
    action->setObjectName(QStringLiteral("homeStatAction"));
    return action;
}

// Made without a parent or a position: replaceAddBillFab() gives it its owner and shows it, and
// the page then places it.
PNFabButton *buildAddBillFab(QWidget *owner)
{
    PNFabButton *fab = buildFabButton(
        [owner] {
            vibrate_click();
            SubmitBillPage::open(owner);
        },
        S::add_bill());
    fab->setObjectName(QStringLiteral("homeAddButton"));
    fab->setAccessibleName(S::a11y_add_bill_btn());
    return fab;
}

// Takes a bar out of the page; it goes once the handler that may be running in it has returned.
template <typename T> void dropLater(QPointer<T> &bar)
{
    if (!bar)
        return;
    bar->hide();
    // Losing its parent takes the bar out of the layout at once, so a bar inserted next does not
    // share the space with it until the deletion runs.
    bar->setParent(nullptr);
    bar->deleteLater();
    // The QPointer would clear itself only when the deletion runs; cleared here, it already reads
    // as no bar for the rest of the current handler.
    bar = nullptr;
}

void placeBottomCentre(QWidget *owner, QWidget *fab, int bottom)
{
    if (!fab)
        return;
    // For an owner of 360 by 640, a button of 56 by 56 and a bottom distance of 16, the button
    // lands at x = (360 - 56) / 2 = 152 and y = 640 - 56 - 16 = 568.
    const QSize size = fab->sizeHint();
    fab->setGeometry(
        QRect(QPoint((owner->width() - size.width()) / 2, owner->height() - size.height() - bottom), size));
    // Keeps the button above siblings that were added to the owner after it.
    fab->raise();
}

// Puts a new add-bill button on the owner in place of the old one, when wanted; true when it did.
bool replaceAddBillFab(QWidget *owner, QPointer<PNFabButton> &fab, bool wanted)
{
    // Deleting a null pointer does nothing, and the QPointer reads null afterwards, so an unwanted
    // button simply leaves none behind.
    delete fab.data();
    if (!wanted)
        return false;
    fab = buildAddBillFab(owner);
    fab->setParent(owner);
    // A child given to a parent that is already visible stays hidden until it is shown itself.
    fab->show();
    return true;
}

// The overlays of a home page: the add-bill button at the bottom centre, the open drawer over
// all of the page.
void placeOverlaysOf(QWidget *owner, QWidget *fab, QWidget *drawer)
{
    // The button is raised first and the drawer after it, so the button does not lie on top of an
    // open drawer.
    placeBottomCentre(owner, fab, 16);
    if (drawer) {
        drawer->setGeometry(owner->rect());
        drawer->raise();
    }
}

// Takes the open drawer off its page.
template <typename Side> void closeDrawerOf(QPointer<QWidget> &drawer, QPointer<Side> &side)
{
    if (!drawer)
        return;
    drawer->hide();
    // Deferred because the close can come from the scrim's tap or from a pick in the side, both of
    // them children of the drawer whose handlers are still running. The pointers are cleared at
    // once, so a new drawer can be opened before the old one is gone.
    drawer->deleteLater();
    drawer = nullptr;
    side = nullptr;
}

// The scrim under the open drawer: a tap closes the drawer.
class DrawerScrim : public QWidget
{
public:
    DrawerScrim(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    // An alpha of 0x8A is 138 of 255, so the page beneath shows through at about 46 percent.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x8A)); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The callback runs inside this widget's own event handler, so it must not delete the
        // scrim directly.
        if (event->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The navigation drawer over its owner: the side on the left, at most 304 wide and leaving 56
// of the owner uncovered, over the scrim, which fills the drawer and closes it on a tap.
class HomeDrawer : public QWidget
{
public:
    HomeDrawer(QWidget *owner, std::function<void()> onClose) : QWidget(owner)
    {
        setObjectName(QStringLiteral("homeDrawer"));
        // A child outside the layout, so it can span the whole drawer, the part beneath the side
        // included.
        m_scrim = new DrawerScrim(std::move(onClose), this);
        m_scrim->setObjectName(QStringLiteral("homeDrawerScrim"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Gives the drawer its size before open(), which reads rect() to place the scrim.
        setGeometry(owner->rect());
    }

    // Places the side, made inside the drawer, and shows the drawer over its owner.
    void open(MainLeftSide *side)
    {
        auto *layout = static_cast<QHBoxLayout *>(this->layout());
        // An owner 360 wide gives 304, one of 320 gives 264; below 56 the inner qMax() keeps the
        // width from going negative.
        side->setFixedWidth(qMin(304, qMax(0, parentWidget()->width() - 56)));
        layout->addWidget(side);
        // Takes up the rest of the row, which holds the side at the left edge.
        layout->addStretch(1);
        m_scrim->setGeometry(rect());
        // Keeps the scrim beneath the side, so that a tap on the side does not land on the scrim
        // and close the drawer.
        m_scrim->lower();
        show();
        raise();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_scrim->setGeometry(rect());
    }

private:
    DrawerScrim *m_scrim;
};
} // namespace

AppBarChoseMonthWidget *buildHomeMonthTitle()
{
    // Year and month are handed over as they are now. A pick goes into homeTimeProvider(), and
    // both pages answer its change signal with a new bar, and so with a new title.
    const DateFilter &month = homeTimeProvider();
    return new AppBarChoseMonthWidget(
        {.year = month.year(),
         .month = month.month(),
         .onChanged = [](const DateFilter &, const DateFilter &picked) { homeTimeProvider().copy(&picked, true); },
         .withYear = false,
         .disableLatterMonth = true,
         .showRangeConfig = true});
}

// The selection is fixed for the life of the tab; to show another choice the page builds a new
// HomePageTabBar.
HomePageTabItemWidget::HomePageTabItemWidget(const QIcon &icon, const QString &label, bool selected,
                                             std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_selected(selected), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // A function instead of a fixed colour, so that the icon and the label can ask again and get
    // the colour of the theme current at that time.
    auto colour = [selected] {
        const ThemeData &theme = ThemeManager::current();
        return selected ? theme.scheme.secondary : theme.hintColor;
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(2);
    column->addWidget(new PNIconView(icon, 24, colour), 0, Qt::AlignHCenter);
    auto *text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignHCenter);
    applyTextStyle(text, [colour] {
        TextStyle style = ThemeManager::current().textTheme.bodySmall;
        style.size = 10;
        style.color = colour();
        return style;
    });
    column->addWidget(text);
}

void HomePageTabItemWidget::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores a press, which would pass it on to the parent; accepting it
    // keeps a left press with the tab.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void HomePageTabItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the tab cancels the tap. The callback comes last because it may drop the
    // bar this tab belongs to.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

// Tells a click from a hold by a single-shot timer started on the press. A release before the
// timer fires opens the bill page with type 0; once it has fired, type 1 is already open and the
// release does nothing more.
HomePageTabAddButton::HomePageTabAddButton(QWidget *parent) : QWidget(parent), m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("homeTabAddButton"));
    setAccessibleName(S::a11y_add_bill_btn());
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // Set before the page opens, so a release handled from then on is not taken as a click.
        m_longPressed = true;
        open(1);
    });
}

void HomePageTabAddButton::open(int type)
{
    vibrate_click();
    SubmitBillPage::open(this, {.initType = type});
}

void HomePageTabAddButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Forgets an earlier hold, which would otherwise make the release of this press count as a
    // long one.
    m_longPressed = false;
    m_longPress->start();
}

void HomePageTabAddButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Read before stop(), after which the timer is inactive in either case and a click could not
    // be told from a hold.
    const bool pending = m_longPress->isActive();
    m_longPress->stop();
    if (pending && !m_longPressed && rect().contains(event->position().toPoint()))
        open(0);
}

void HomePageTabAddButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeManager::current().scheme.secondary);
    p.drawEllipse(QRectF(rect()));
    // The plus sits 7 in from each edge. Its pixmap is made for the device pixel ratio, which
    // keeps it sharp on scaled displays.
    const QRect plus = rect().adjusted(7, 7, -7, -7);
    p.drawPixmap(plus, tintedPixmap(PNIcons::add(), plus.size(), devicePixelRatioF(), Qt::white));
}

HomePageTabBar::HomePageTabBar(int index, std::function<void(int)> onTap, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePageTabBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The tabs report 0 and 2. The column between them is the add button, which opens the bill
    // page itself and does not go through onTap.
    m_bill = new HomePageTabItemWidget(PNIcons::asset(QStringLiteral("assets/icons/ic_drawer_home.png")), S::bill(),
                                       index == 0, [onTap] { onTap(0); });
    m_bill->setObjectName(QStringLiteral("homeTabBill"));
    m_add = new HomePageTabAddButton;
    // The add button has a fixed size, so this plain holder takes the column's stretch and centres
    // the button in it; the three columns thus share the width with equal stretch.
    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(m_add, 0, Qt::AlignCenter);
    m_asset = new HomePageTabItemWidget(PNIcons::asset(QStringLiteral("assets/icons/ic_drawer_card.png")),
                                        S::asset_title_short(), index == 2, [onTap] { onTap(2); });
    m_asset->setObjectName(QStringLiteral("homeTabAsset"));
    row->addWidget(m_bill, 1);
    row->addWidget(centre, 1);
    row->addWidget(m_asset, 1);
}

void HomePageTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &theme = ThemeManager::current();
    p.fillRect(rect(), theme.canvasColor);
    // Half a logical unit high, which is one device pixel at a pixel ratio of 2.
    p.fillRect(QRectF(0, 0, width(), 0.5), withOpacity(theme.hintColor, 0.3));
}

HomePageForMobile::HomePageForMobile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePageForMobile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QStackedWidget;
    m_billList = new MainBillListForMobile;
    m_pages->addWidget(m_billList);
    layout->addWidget(m_pages, 1);
    // Each source redoes what depends on it: the asset switch the whole page with its tabs, the
    // month the app bar, and the list's content the add button.
    connect(&assetSwitchProvider(), &ChangeNotifier::changed, this, &HomePageForMobile::rebuild);
    connect(&homeTimeProvider(), &ChangeNotifier::changed, this, &HomePageForMobile::rebuildAppBar);
    connect(m_billList, &MainBillListForMobile::listChanged, this, &HomePageForMobile::rebuildFab);
    // Who is logged in decides the actions and the add button.
    m_events.setContext(this);
    for (const char *name : {Events::accountChange, Events::accountRefresh})
        m_events.add(QString::fromLatin1(name), [this](const QVariant &) {
            rebuildAppBar();
            rebuildFab();
        });
    rebuild();
}

HomePageForMobile::~HomePageForMobile() = default;

void HomePageForMobile::rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const bool assetOn = assetSwitchProvider().value();
    // The account list is made when it is first shown, and kept while the feature is on.
    if (assetOn && !m_assetList && m_pageIndex == 2) {
        // Made on the first visit to tab 2. It joins the stack before startState(), so it has its
        // place in the page when its state starts.
        m_assetList = new AssetListPage;
        m_pages->addWidget(m_assetList);
        m_assetList->startState();
    } else if (!assetOn && m_assetList) {
        // Deleting the page also takes it out of the stack. The index returns to 0 because tab 2
        // no longer has a page to show.
        delete m_assetList.data();
        m_pageIndex = 0;
    }
    // Tab numbers are not stack positions: the asset list is tab 2 but the second page of the
    // stack, so 2 becomes 1, and the bill list is used whenever there is no asset list.
    m_pages->setCurrentIndex(m_pageIndex == 2 && m_assetList ? 1 : 0);
    dropLater(m_tabBar);
    if (assetOn) {
        // Built anew because the tabs take their selection in the constructor; the old bar may be
        // the one whose tap led here, so its deletion is deferred.
        m_tabBar = new HomePageTabBar(m_pageIndex, [this](int index) { onTab(index); });
        layout->addWidget(m_tabBar);
    }
    placeOverlays();
    rebuildAppBar();
    rebuildFab();
}

void HomePageForMobile::rebuildAppBar()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    dropLater(m_appBar);
    QWidget *drawerButton = PNAppBar::buildSimpleBarAction(
        [this] { openDrawer(); },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_drawer.png"), .tooltips = kOpenDrawerTooltip});
    drawerButton->setObjectName(QStringLiteral("homeDrawerButton"));
    QList<QWidget *> actions;
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        auto *refresh = new PNRefreshAppBarButton([this] {
            QPointer<HomePageForMobile> self(this);
            m_refreshButton->startRefresh();
            // The page is a parameter, not a capture: a coroutine keeps its parameters in its own
            // frame, while captures live in the lambda object, which is gone once this click
            // handler returns.
            auto run = [](QPointer<HomePageForMobile> page) -> QCoro::Task<> {
                if (page->m_pageIndex == 2 && page->m_assetList)
                    co_await page->m_assetList->refreshByUser();
                else
                    co_await page->m_billList->refreshByUser();
                // Tested again after the wait, during which the page may have been destroyed or
                // its bar rebuilt.
                if (page && page->m_refreshButton)
                    page->m_refreshButton->stopRefresh();
            };
            (void)run(self);
        });
        refresh->setObjectName(QStringLiteral("homeRefreshButton"));
        m_refreshButton = refresh;
        actions << refresh;
    }
    QWidget *title;
    if (m_pageIndex == 2) {
        // Depends on the login, which is why the account events rebuild the bar as well as the add
        // button.
        if (AccountManager::instance().isLogin()) {
            QWidget *hidden =
                PNAppBar::buildSimpleBarAction([this] { gotoPage(this, new HideAssetListPage); },
                                               {.icon = PNIcons::visibilityOff(), .tooltips = S::asset_title_hide()});
            hidden->setObjectName(QStringLiteral("homeHiddenAssetsAction"));
            actions << hidden;
        }
        QWidget *add = PNAppBar::buildSimpleBarAction(
            [this] {
                // The action is offered without a login too; the check is made at the tap, and the
                // sheet opens only if it passes.
                if (!AccountManager::instance().checkLogin())
                    return;
                showAddAssetSheet(this);
            },
            {.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png"), .tooltips = S::asset_add()});
        add->setObjectName(QStringLiteral("homeAddAssetAction"));
        actions << add;
        auto *label = new QLabel(S::asset_title());
        label->setObjectName(QStringLiteral("homeAssetTitle"));
        label->setTextFormat(Qt::PlainText);
        applyTextStyle(label, [] { return ThemeManager::current().appBarTitleTextStyle; });
        title = label;
    } else {
        actions << buildCalendarAction(this) << buildStatAction(this);
        title = buildHomeMonthTitle();
    }
    m_appBar = new PNAppBar({.leading = drawerButton,
                             .titleWidget = title,
                             .actions = actions,
                             .withDivider = true,
                             .centerTitle = true,
                             .onTap = [this] { _scrollToTop(); }});
    m_appBar->setObjectName(QStringLiteral("homeMobileAppBar"));
    // Position 0 puts the new bar above the pages, although they were added to the layout earlier.
    layout->insertWidget(0, m_appBar);
    // The new bar is the youngest child and so lies on top; placing the overlays again raises an
    // open drawer back over it.
    placeOverlays();
}

void HomePageForMobile::rebuildFab()
{
    // With the asset switch on, the tab bar holds the add button and none floats here. Otherwise a
    // login or a non-empty list is enough; logged out with an empty list there is no button.
    const bool wanted =
        !assetSwitchProvider().value() && (AccountManager::instance().isLogin() || !m_billList->isEmpty());
    if (replaceAddBillFab(this, m_fab, wanted))
        placeOverlays();
}

void HomePageForMobile::placeOverlays()
{
    placeOverlaysOf(this, m_fab, m_drawer);
}

void HomePageForMobile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void HomePageForMobile::onTab(int index)
{
    vibrate_click();
    // A tap on the tab already shown scrolls its page to the top instead of rebuilding anything.
    if (index == m_pageIndex)
        _scrollToTop();
    else
        _setCurrentPage(index);
}

void HomePageForMobile::_setCurrentPage(int index)
{
    // Set before rebuild(), which reads the index to decide whether the asset list has to be made
    // and which page to show.
    m_pageIndex = index;
    rebuild();
}

void HomePageForMobile::_scrollToTop()
{
    // A page in which no scroll area is found is left as it is.
    if (QAbstractScrollArea *area = primaryScrollArea(m_pages->currentWidget()))
        commonScrollToTop(area);
}

void HomePageForMobile::openDrawer()
{
    // closeDrawer() clears m_drawer at once, so this keeps a second drawer from opening over the
    // first without blocking a quick reopening.
    if (m_drawer)
        return;
    auto *drawer = new HomeDrawer(this, [this] { closeDrawer(); });
    // The side is a child of the drawer and is deleted with it; m_drawerSide does not own it.
    m_drawerSide = new MainLeftSide([this](const QString &key) { _switchPage(key); }, drawer);
    drawer->open(m_drawerSide);
    m_drawer = drawer;
}

void HomePageForMobile::closeDrawer()
{
    closeDrawerOf(m_drawer, m_drawerSide);
}

void HomePageForMobile::_switchPage(const QString &key)
{
    QWidget *page = nullptr;
    if (key == NavKeys::baoxiao) {
        page = new BxManagePage(0);
    } else if (key == NavKeys::budgets) {
        const DateFilter &month = homeTimeProvider();
        page = new BudgetManagePage(month.year(), month.month());
    } else if (key == NavKeys::search) {
        page = new SearchPage;
    } else if (key == NavKeys::cards) {
        page = new CardManage;
    } else if (key == NavKeys::installRepeat) {
        page = new RepeatTaskTabPage(0);
    } else if (key == NavKeys::settings) {
        page = new SettingsPage;
    }
    // A key without a page above changes nothing and leaves the drawer open.
    if (!page)
        return;
    // Called from the side's own pick. The drawer is hidden now but deleted later, so the side is
    // still there when this handler returns to it.
    closeDrawer();
    gotoPage(this, page);
}

// A single bill list under the bar, with no tabs and no asset list. The bar's actions do not
// depend on the login, so the account events redo the add button alone.
HomePageForTablet::HomePageForTablet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePageForTablet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_billList = new MainBillListForMobile;
    layout->addWidget(m_billList, 1);
    connect(&homeTimeProvider(), &ChangeNotifier::changed, this, &HomePageForTablet::rebuildAppBar);
    connect(m_billList, &MainBillListForMobile::listChanged, this, &HomePageForTablet::rebuildFab);
    m_events.setContext(this);
    for (const char *name : {Events::accountChange, Events::accountRefresh})
        m_events.add(QString::fromLatin1(name), [this](const QVariant &) { rebuildFab(); });
    // The connections above answer later changes, so the first bar and button are built by hand.
    rebuildAppBar();
    rebuildFab();
}

void HomePageForTablet::rebuildAppBar()
{
    dropLater(m_appBar);
    QWidget *drawerButton = PNAppBar::buildSimpleBarAction(
        [this] { openDrawer(); },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_drawer.png"), .tooltips = kOpenDrawerTooltip});
    drawerButton->setObjectName(QStringLiteral("homeDrawerButton"));
    m_appBar = new PNAppBar({.leading = drawerButton,
                             .titleWidget = buildHomeMonthTitle(),
                             .actions = {buildCalendarAction(this), buildStatAction(this)},
                             .withDivider = true,
                             .centerTitle = true,
                             .onTap = [this] {
                                 if (QAbstractScrollArea *area = primaryScrollArea(m_billList))
                                     commonScrollToTop(area);
                             }});
    m_appBar->setObjectName(QStringLiteral("homeTabletAppBar"));
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_appBar);
}

void HomePageForTablet::rebuildFab()
{
    // The asset switch plays no part here, because this page has no tab bar to hold an add button
    // in its place.
    if (replaceAddBillFab(this, m_fab, AccountManager::instance().isLogin() || !m_billList->isEmpty()))
        placeFab();
}

void HomePageForTablet::placeFab()
{
    placeOverlaysOf(this, m_fab, m_drawer);
}

void HomePageForTablet::openDrawer()
{
    if (m_drawer)
        return;
    // Lets the pick below notice that the page has been destroyed, which a captured plain pointer
    // could not tell.
    QPointer<HomePageForTablet> self(this);
    auto *drawer = new HomeDrawer(this, [this] { closeDrawer(); });
    m_drawerSide = new MainLeftSide(
        [self](const QString &key) {
            // A pick switches the window's navigation as the permanent side does. The switch is
            // sent once the side's own reaction has ended: it may replace this page.
            if (!self || !self->m_drawer)
                return;
            // Clears m_drawer, so a further pick from the side, which lives on until its deferred
            // deletion, is stopped by the test above and sends no second switch.
            self->closeDrawer();
            // The application is the timer's context, not the page, so the switch is still sent if
            // the page goes first. The key is captured by value because the reference need not
            // outlive this call.
            QTimer::singleShot(0, qApp, [key] {
                EventBus::instance().sendEvent(QString::fromLatin1(Events::homePageSwitch), QStringList{key});
            });
        },
        drawer);
    drawer->open(m_drawerSide);
    m_drawer = drawer;
}

void HomePageForTablet::closeDrawer()
{
    closeDrawerOf(m_drawer, m_drawerSide);
}

void HomePageForTablet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
}
