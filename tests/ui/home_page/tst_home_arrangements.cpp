/*
 * Drives the home page in a window at phone, tablet and desktop sizes and checks which arrangement
 * shows and what its side, drawer, tab bar and buttons do. A test builds a HomeWorld with make(),
 * pushes the page with open(), then acts on it by taps, by EventBus events or by setting the shown
 * month in homeTimeProvider(). Where the side is shown, picking an item replaces the page on the
 * right, read through rightPage(); on the phone the page is pushed and read from topPage(). The
 * order make, open, act is required, because the world's home pointer is null until open() has
 * run.
 */
#include "home_fixture.h"

#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "ui/account/account_info_page.h"
#include "ui/account/login_page.h"
#include "ui/account/login_tips_widget.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/book/book_list_page.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/calendarhub/calendar_hub_page.h"
#include "ui/card/list/card_manage.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_left_side.h"
#include "ui/home_page/main_right_content.h"
#include "ui/search/search_page.h"
#include "ui/settings/settings_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/webview/tu_cao_page.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/month_chooser.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

// Tests take plain pointers to widgets inside the world, so these are valid only until the world
// is reset. Where a widget may be deleted during a test, as the tablet page in tabletDrawer, a
// QPointer is used instead.
class TstHomeArrangements : public QObject
{
    Q_OBJECT
    std::unique_ptr<HomeWorld> world;

    // Assigning over a living world would construct the new one before destroying the old, and
    // both would work on the same singletons. A test that needs several worlds therefore resets
    // the old one first.
    void make(QSize size, bool login = true) { world = std::make_unique<HomeWorld>(size, login); }

    // Gives null when the right content is missing or hidden, as on the phone. qobject_cast passes
    // null through, so a QVERIFY on the cast result covers both "no page" and "page of another
    // type".
    QWidget *rightPage() const
    {
        MainRightContentDelegate *right = world->home->rightContent();
        return right && right->isVisible() ? right->page() : nullptr;
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed and returned early, so the next row starts without a window or server of the last
    // one.
    void cleanup() { world.reset(); }

    void arrangementsAndPages_data()
    {
        // Columns are fetched by name and type, so each QFETCH in the test must match its
        // addColumn here. The rows cover both a wide window and a narrow landscape one: 499 x 400
        // still has a side, a slimmer one of 136, while the portrait 375 x 812 has none.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sideWidth"); // 0: no side
        QTest::addColumn<QString>("billsPage");
        QTest::newRow("1200 x 700") << QSize(1200, 700) << 180 << "homePageForPC";
        QTest::newRow("800 x 600") << QSize(800, 600) << 180 << "homePageForPC";
        QTest::newRow("600 x 800") << QSize(600, 800) << 180 << "homePageForTablet";
        QTest::newRow("499 x 400") << QSize(499, 400) << 136 << "homePageForTablet";
        QTest::newRow("375 x 812") << QSize(375, 812) << 0 << "homePageForMobile";
    }
    void arrangementsAndPages()
    {
        QFETCH(QSize, size);
        QFETCH(int, sideWidth);
        QFETCH(QString, billsPage);
        // Every size is reached both from the start and by a resize.
        for (QSize start : {size, QSize(1200, 700) == size ? QSize(375, 812) : QSize(1200, 700)}) {
            // The second start differs from the size under test: 375 x 812 for the 1200 x 700 row,
            // 1200 x 700 for the others. In the first round the resize below changes nothing, in
            // the second it must rebuild the arrangement.
            make(start);
            HomePage *home = world->open();
            world->resize(size);
            if (sideWidth == 0) {
                QVERIFY(home->phoneHome() && home->phoneHome()->isVisible());
                // On the phone the side still exists and is merely hidden, whereas in the other
                // arrangements the phone home is gone altogether and phoneHome() gives null.
                QVERIFY(!home->side()->isVisible());
                QCOMPARE(home->phoneHome()->size(), home->size());
            } else {
                QVERIFY(!home->phoneHome());
                QVERIFY(home->side()->isVisible());
                QCOMPARE(home->side()->width(), sideWidth);
                auto *bills = qobject_cast<MainRightSide *>(rightPage());
                QVERIFY(bills);
                QVERIFY(bills->page());
                QCOMPARE(bills->page()->objectName(), billsPage);
                QVERIFY(bills->page()->isVisible());
                // Below a width of 1100 one pixel separates the side from the right content. At
                // 800 the content starts at 180 + 1 = 181, at 1200 directly at 180.
                const int gap = size.width() >= 1100 ? 0 : 1;
                QCOMPARE(home->rightContent()->geometry().left(), sideWidth + gap);
                // QRect::right() is left + width - 1, so content that reaches the window's edge
                // ends at 799 in a window 800 wide.
                QCOMPARE(home->rightContent()->geometry().right(), size.width() - 1);
            }
            // Ends this world before the next make(), so that two of them never exist at once.
            world.reset();
        }
    }

    void sideLooksFollowTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("mobileLook");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("800 x 600: highlighted tiles")
            << QSize(800, 600) << false
            << QStringList{"bills", "assets", "budgets", "cards", "install_repeat", "settings"};
        // Lists are compared with their order, so a moved item fails as well as a missing one.
        // Search appears in the side at this size, between budgets and cards, and in neither of
        // the other two rows.
        QTest::newRow("600 x 800: search added")
            << QSize(600, 800) << false
            << QStringList{"bills", "assets", "budgets", "search", "cards", "install_repeat", "settings"};
        QTest::newRow("812 x 375: drawn as the drawer")
            << QSize(812, 375) << true
            << QStringList{"bills", "assets", "budgets", "cards", "install_repeat", "settings"};
    }
    void sideLooksFollowTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, mobileLook);
        QFETCH(QStringList, keys);
        make(QSize(1200, 700));
        // The side is taken before the resize and read after it, so the same widget has to change
        // its items and its look. A side replaced by a new one would leave this pointer behind.
        MainLeftSide *side = world->open()->side();
        world->resize(size);
        QCOMPARE(side->itemKeys(), keys);
        QCOMPARE(side->isMobileLook(), mobileLook);
        // Selection and highlight are separate: drawn as the drawer, the side shows no highlight
        // for "bills", although it is the page in view.
        QCOMPARE(side->isHighlighted(QStringLiteral("bills")), !mobileLook);
    }

    void aSelectionSurvivesResizes()
    {
        make(QSize(1200, 700));
        HomePage *home = world->open();
        MainLeftSide *side = home->side();
        tap(side->item(QStringLiteral("cards")));
        QCOMPARE(home->currentPageKey(), QStringLiteral("cards"));
        QVERIFY(qobject_cast<CardManage *>(rightPage()));
        QVERIFY(side->isHighlighted(QStringLiteral("cards")));
        world->resize(QSize(1200, 500)); // short: the side's list scrolls
        QScrollBar *bar = side->scrollArea()->verticalScrollBar();
        // The scroll range is set when the layout has run, which may be after the resize returns,
        // hence the wait. Without a range the scroll position checked at the end would be 0 and
        // prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        QWidget *right = home->rightContent();

        // The way leads through the phone arrangement, where the side is hidden, and ends at the
        // size it started from. Only with the same height again is the scroll range the same, so
        // that the old position can be compared.
        for (QSize size : {QSize(800, 500), QSize(375, 812), QSize(1200, 500)}) {
            world->resize(size);
            QCOMPARE(home->side(), side);
            QCOMPARE(side->selectedKey(), QStringLiteral("cards"));
            QCOMPARE(home->currentPageKey(), QStringLiteral("cards"));
        }
        // Comparing pointers shows that the right content was kept through the phone arrangement
        // and not built anew.
        QCOMPARE(home->rightContent(), right);
        QVERIFY(side->isHighlighted(QStringLiteral("cards")));
        QCOMPARE(bar->value(), scrolled);
    }

    void switchingPages()
    {
        make(QSize(1200, 700));
        HomePage *home = world->open();
        QWidget *bills = rightPage();
        home->switchPage(QStringLiteral("bills"));
        QCOMPARE(rightPage(), bills); // the current key rebuilds nothing

        // Picking the selected item again changes nothing either.
        tap(home->side()->item(QStringLiteral("bills")));
        QCOMPARE(rightPage(), bills);

        // The key travels as the first entry of a list. The checks that follow don't wait, so the
        // page has to be switched before sendEvent returns.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::homePageSwitch), QVariantList{"budgets"});
        QCOMPARE(home->currentPageKey(), QStringLiteral("budgets"));
        auto *budgets = qobject_cast<BudgetManagePage *>(rightPage());
        QVERIFY(budgets);
        const QDate today = Clock::now().date();
        QCOMPARE(budgets->year(), today.year()); // today's calendar month on the right side
        QCOMPARE(budgets->month(), today.month());
        QVERIFY(home->side()->isHighlighted(QStringLiteral("budgets")));

        // The event is sent while budgets is shown, so returning to "bills" is a real change and
        // not the page that was there already.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::bookSwitch));
        QCOMPARE(home->currentPageKey(), QStringLiteral("bills"));
        QVERIFY(qobject_cast<MainRightSide *>(rightPage()));

        tap(home->side()->item(QStringLiteral("settings")));
        QVERIFY(qobject_cast<SettingsPage *>(rightPage()));
        tap(home->side()->item(QStringLiteral("install_repeat")));
        QCOMPARE(rightPage()->objectName(), QStringLiteral("repeatTaskTabPage"));
    }

    void sideHeader_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("page");
        // The user of HomeWorld is named "  Ann  ", so the expected "Ann" also checks that the
        // blanks around a name are cut off. The %1 is filled in by the test, as the number of days
        // depends on the user.
        QTest::newRow("logged in") << true << "Ann"
                                   << "已使用 %1 天"
                                   << "AccountInfoPage";
        QTest::newRow("logged out") << false << "未登录"
                                    << ""
                                    << "LoginPage";
    }
    void sideHeader()
    {
        QFETCH(bool, login);
        QFETCH(QString, name);
        QFETCH(QString, days);
        QFETCH(QString, page);
        make(QSize(1200, 700), login);
        MainLeftSide *side = world->open()->side();
        QCOMPARE(child<QLabel>(side, "mainLeftSideName")->text(), name);
        if (login) {
            std::optional<User> user = AccountManager::instance().user();
            // The number comes from the user's own dayCount() rather than a fixed figure, so this
            // checks the text of the label and not how days are counted.
            days = days.arg(user->dayCount());
        }
        QCOMPARE(child<QLabel>(side, "mainLeftSideDays")->text(), days);
        tap(side->header());
        QCOMPARE(QString::fromLatin1(world->topPage()->metaObject()->className()), page);
        // The account or login page is pushed over the home page, so the item selected in the side
        // stays as it was.
        QCOMPARE(side->selectedKey(), QStringLiteral("bills"));
    }

    void feedbackOpensItsPageAndKeepsTheSelection()
    {
        make(QSize(812, 375));
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = OsKind::Android;
        // Has to come before open(), so that the side is built for Android. Without the fake,
        // sideLooksFollowTheWindow expects no feedback item at this same size.
        DeviceInfo::setInstance(std::move(device));
        HomePage *home = world->open();
        MainLeftSide *side = home->side();
        QVERIFY(side->item(QStringLiteral("feedback")));
        tap(side->item(QStringLiteral("feedback")));
        auto *feedback = qobject_cast<TuCaoPage *>(world->topPage());
        QVERIFY(feedback);
        QCOMPARE(feedback->siteUrl(), QString::fromUtf8(BuildSettings::homeSiteUrl));
        QCOMPARE(side->selectedKey(), QStringLiteral("bills"));
        QCOMPARE(home->currentPageKey(), QStringLiteral("bills"));
        // The device info is set statically and not through the world, so the test takes its fake
        // out itself.
        DeviceInfo::setInstance(nullptr);
    }

    void phoneTabsAndAddButton()
    {
        make(QSize(375, 812));
        HomePageForMobile *phone = world->open()->phoneHome();
        QVERIFY(phone);
        QVERIFY(phone->tabBar());
        QVERIFY(!phone->addButton()); // the tab bar carries the add button
        QVERIFY(child<QWidget>(phone->appBar(), "appBarChoseMonth"));

        tap(phone->tabBar()->assetCell());
        // Index 2 is the asset page and 0 the bill page. The app bar's content changes with the
        // index, which is why its children are looked up again after a switch.
        QCOMPARE(phone->pageIndex(), 2);
        QCOMPARE(child<QLabel>(phone->appBar(), "homeAssetTitle")->text(), QStringLiteral("资产管理"));
        QVERIFY(child<QWidget>(phone->appBar(), "homeHiddenAssetsAction"));
        QVERIFY(phone->tabBar()->assetCell()->isSelected());
        QVERIFY(phone->assetList()->isVisible());

        // The cell of the page shown scrolls instead of switching.
        tap(phone->tabBar()->assetCell());
        QCOMPARE(phone->pageIndex(), 2);
        tap(phone->tabBar()->billCell());
        QCOMPARE(phone->pageIndex(), 0);
        QVERIFY(phone->billList()->isVisible());

        // A tap on the centre opens spending, a long press income.
        tap(phone->tabBar()->addButton());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        QCOMPARE(entry->options().initType, 0);
        world->ui.navigator()->pop();
        QWidget *add = phone->tabBar()->addButton();
        // The button is pressed and held, without a release, until the long press has opened the
        // entry page. tap() would end the press too early and open spending.
        QTest::mousePress(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
        QTRY_VERIFY(qobject_cast<SubmitBillPage *>(world->topPage()));
        QTest::mouseRelease(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
        entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QCOMPARE(entry->options().initType, 1);
        // One page lies below the home page, so 3 is that page, the home page and the income
        // entry. Had the release counted as a tap, a spending entry would make it 4.
        QCOMPARE(world->ui.navigator()->pages().size(), 3); // the release opened nothing more
    }

    void phoneActions()
    {
        make(QSize(375, 812));
        HomePageForMobile *phone = world->open()->phoneHome();
        // A fixed month other than the current one, so a page that ignores the shown month and
        // opens on today's fails the checks below.
        homeTimeProvider().setMonthFilter(2024, 11, true);
        tap(child<QWidget>(phone->appBar(), "homeCalendarAction"));
        auto *calendar = qobject_cast<CalendarHubPage *>(world->topPage());
        QVERIFY(calendar);
        QCOMPARE(calendar->year(), 2024);
        QCOMPARE(calendar->month(), 11);
        // The calendar has to go first, so that the page on top after the next tap is the
        // statistics page.
        world->ui.navigator()->pop();
        tap(child<QWidget>(phone->appBar(), "homeStatAction"));
        auto *stat = qobject_cast<BillStatPage *>(world->topPage());
        QVERIFY(stat);
        QCOMPARE(stat->year(), 2024);
        QCOMPARE(stat->month(), 11);
    }

    void loggedOutPhone()
    {
        make(QSize(375, 812), false);
        HomePageForMobile *phone = world->open()->phoneHome();
        tap(phone->tabBar()->assetCell());
        QVERIFY(!child<QWidget>(phone->appBar(), "homeHiddenAssetsAction"));
        tap(child<QWidget>(phone->appBar(), "homeAddAssetAction"));
        // Nobody is logged in, so adding an asset shows a hint to log in instead of a page. The
        // exact list also rules out a second toast.
        QCOMPARE(world->ui.env.toasts().texts(), QStringList{"请先登录"});
        QCOMPARE(world->ui.navigator()->routes().size(), 2); // nothing opened

        // Without the accounts feature: no tab bar, and no add button while the month is empty.
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        // The phone home is open already and takes up the changed switch on this event.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountRefresh), false);
        QVERIFY(!phone->tabBar());
        // The asset page was shown before, index 2. With its tab gone the phone home must fall
        // back to the bills.
        QCOMPARE(phone->pageIndex(), 0);
        QVERIFY(!phone->addButton());
    }

    void phoneWithoutAccountsHasAnAddButton()
    {
        make(QSize(375, 812));
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        HomePageForMobile *phone = world->open()->phoneHome();
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountRefresh), true);
        QVERIFY(!phone->tabBar());
        // The month is empty here too, as in loggedOutPhone, but a user is logged in, and that is
        // enough for the button.
        QVERIFY(phone->addButton());
        QVERIFY(phone->addButton()->isVisible());
        QCOMPARE(phone->addButton()->toolTip(), QStringLiteral("添加账单"));
        tap(phone->addButton());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        QCOMPARE(entry->options().initType, 0);
        // The phone's button leaves the bill's time open, unlike the desktop's, which presets day
        // and time (see desktopLoggedIn).
        QVERIFY(!entry->options().billTime);

        // Turned on again: the tab bar comes and the floating button goes.
        world->ui.navigator()->pop();
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 1);
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountRefresh), true);
        QVERIFY(phone->tabBar());
        QVERIFY(!phone->addButton());
    }

    void drawerItems_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("budgets") << "budgets"
                                 << "BudgetManagePage";
        QTest::newRow("search") << "search"
                                << "SearchPage";
        QTest::newRow("cards") << "cards"
                               << "CardManage";
        QTest::newRow("install_repeat") << "install_repeat"
                                        << "RepeatTaskTabPage";
        QTest::newRow("settings") << "settings"
                                  << "SettingsPage";
    }
    void drawerItems()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        make(QSize(375, 812));
        HomePageForMobile *phone = world->open()->phoneHome();
        homeTimeProvider().setMonthFilter(2024, 11, true);
        tap(child<QWidget>(phone->appBar(), "homeDrawerButton"));
        QVERIFY(phone->isDrawerOpen());
        MainLeftSide *drawer = phone->drawerSide();
        // The phone's drawer has neither bills nor assets, which are reached by the tab bar
        // instead.
        QCOMPARE(drawer->itemKeys(), (QStringList{"budgets", "search", "cards", "install_repeat", "settings"}));
        QVERIFY(!drawer->isHighlighted(drawer->selectedKey()));
        for (int round = 0; round < 2; ++round) { // the same item again opens its page again
            tap(child<QWidget>(phone->appBar(), "homeDrawerButton"));
            // The drawer's side is asked for again after each opening instead of reusing the
            // pointer from the last round.
            drawer = phone->drawerSide();
            tap(drawer->item(key));
            QCOMPARE(QString::fromLatin1(world->topPage()->metaObject()->className()), page);
            QVERIFY(!phone->isDrawerOpen());
            world->ui.navigator()->pop();
        }
        // The counterpart of switchingPages, where the budgets opened from the permanent side show
        // today's month even though the same key is picked.
        if (key == QLatin1String("budgets")) {
            tap(child<QWidget>(phone->appBar(), "homeDrawerButton"));
            tap(phone->drawerSide()->item(key));
            auto *budgets = qobject_cast<BudgetManagePage *>(world->topPage());
            QCOMPARE(budgets->year(), 2024); // the shown month on the phone
            QCOMPARE(budgets->month(), 11);
        }
    }

    void drawerClosesOnTheScrim()
    {
        make(QSize(375, 812));
        HomePageForMobile *phone = world->open()->phoneHome();
        tap(child<QWidget>(phone->appBar(), "homeDrawerButton"));
        QVERIFY(phone->isDrawerOpen());
        // The point is near the right edge of the 375 wide window, beside the open drawer, so the
        // tap meets the scrim and not an item.
        tap(child<QWidget>(phone, "homeDrawerScrim"), QPoint(360, 400));
        QVERIFY(!phone->isDrawerOpen());
    }

    // The tablet home's app bar opens the drawer; a pick there switches the window's navigation
    // as the permanent side does, the scrim closes it.
    void tabletDrawer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("600 x 800, tablet") << QSize(600, 800);
        QTest::newRow("499 x 400, narrow landscape") << QSize(499, 400);
    }
    void tabletDrawer()
    {
        QFETCH(QSize, size);
        make(size);
        HomePage *home = world->open();
        auto *bills = qobject_cast<MainRightSide *>(rightPage());
        QVERIFY(bills);
        // Picking another page in the drawer replaces the bills page and may delete this one. The
        // QPointer then turns null, which the checks below rely on.
        QPointer<HomePageForTablet> tablet = qobject_cast<HomePageForTablet *>(bills->page());
        QVERIFY(tablet);
        auto *button = child<QWidget>(tablet->appBar(), "homeDrawerButton");
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("打开导航菜单"));
        QCOMPARE(tablet->appBar()->leadingWidget(), button);

        tap(button);
        QVERIFY(tablet->isDrawerOpen());
        MainLeftSide *drawer = tablet->drawerSide();
        QVERIFY(drawer->isVisible());
        QCOMPARE(drawer->itemKeys(), home->side()->itemKeys());
        QCOMPARE(drawer->mapTo(tablet, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(drawer->height(), tablet->height());
        // The drawer is at most 304 wide and leaves at least 56 of the page free. A page of 419,
        // which is 600 less the side and the gap, would allow 363, so 304 is the limit there; the
        // 56 decides on pages narrower than 360.
        QVERIFY(drawer->width() <= qMin(304, tablet->width() - 56));
        QWidget *scrim = child<QWidget>(tablet, "homeDrawerScrim");
        QCOMPARE(scrim->size(), tablet->size());
        // Ten pixels from the right edge is within the strip of at least 56 that the drawer leaves
        // free.
        tap(scrim, QPoint(tablet->width() - 10, tablet->height() / 2));
        QVERIFY(!tablet->isDrawerOpen());
        QCOMPARE(home->currentPageKey(), QStringLiteral("bills"));

        tap(button);
        tap(tablet->drawerSide()->item(QStringLiteral("cards")));
        // Either outcome is right: the page is already deleted together with its drawer, or it
        // still exists with the drawer closed.
        QVERIFY(!tablet || !tablet->isDrawerOpen());
        QTRY_COMPARE(home->currentPageKey(), QStringLiteral("cards"));
        QCOMPARE(home->side()->selectedKey(), QStringLiteral("cards"));
        QVERIFY(qobject_cast<CardManage *>(rightPage()));
        QCOMPARE(world->topPage(), static_cast<QWidget *>(home)); // nothing pushed over the home page

        // Back on the bills page, the drawer's own "主页" changes nothing.
        tap(home->side()->item(QStringLiteral("bills")));
        QTRY_VERIFY(qobject_cast<MainRightSide *>(rightPage()));
        tablet = qobject_cast<HomePageForTablet *>(qobject_cast<MainRightSide *>(rightPage())->page());
        QVERIFY(tablet);
        tap(child<QWidget>(tablet->appBar(), "homeDrawerButton"));
        tap(tablet->drawerSide()->item(QStringLiteral("bills")));
        // Gives a delayed switch time to happen. Checked at once, the key and the page would look
        // unchanged even if a rebuild were still to come.
        QTest::qWait(20);
        QCOMPARE(home->currentPageKey(), QStringLiteral("bills"));
        // The key alone would also match a rebuilt bills page; the living QPointer shows that it
        // is the same one.
        QVERIFY(tablet);
    }

    void monthTitleSetsTheShownMonth()
    {
        make(QSize(375, 812));
        HomePageForMobile *phone = world->open()->phoneHome();
        homeTimeProvider().setMonthFilter(2024, 11, true);
        auto *title = child<AppBarChoseMonthWidget>(phone->appBar(), "appBarChoseMonth");
        QCOMPARE(title->titleLabel()->text(), QStringLiteral("2024-11"));
        tap(title);
        // The chooser is searched for under the navigator, as it opens above the page and not
        // inside the app bar.
        auto *chooser = visibleChild<ChooseMonthWidget>(world->ui.navigator());
        QVERIFY(chooser);
        QVERIFY(chooser->rangeConfigRow());
        QVERIFY(!chooser->fullYearButton());
        tap(chooser->monthTile(3));
        // The month is taken over some time after the tap, so this waits; the year is read once
        // that is done and must still be 2024.
        QTRY_COMPARE(homeTimeProvider().month(), 3);
        QCOMPARE(homeTimeProvider().year(), 2024);
        // The title widget is looked up anew on each try, so the check holds whether the app bar
        // updates it or replaces it.
        QTRY_COMPARE(child<AppBarChoseMonthWidget>(phone->appBar(), "appBarChoseMonth")->titleLabel()->text(),
                     QStringLiteral("2024-03"));
    }

    void desktopLoggedOut()
    {
        make(QSize(1200, 700), false);
        world->open();
        auto *pc = qobject_cast<HomePageForPC *>(qobject_cast<MainRightSide *>(rightPage())->page());
        QVERIFY(pc);
        QVERIFY(visibleChild<LoginTipsWidget>(pc->body()));
        QVERIFY(!pc->bookEntry()->chip());
        QVERIFY(!pc->addButton()); // nobody logged in and an empty month
        QVERIFY(!pc->refreshButton());

        // A bill of the shown month comes in: the add button appears, centred.
        Bill bill;
        bill.id = 7;
        bill.type = 0;
        bill.money = 12;
        // The time must lie in the shown month, which is the current one in a fresh world, or the
        // bill wouldn't join the list and the button wouldn't appear.
        bill.time = Clock::nowSeconds();
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(bill));
        QCOMPARE(pc->data().list().dayList.bills().size(), 1);
        QVERIFY(pc->addButton() && pc->addButton()->isVisible());
        // The button's geometry is relative to its parent, so the parent's position is added to
        // compare with the page. With a page 1020 wide the centre may lie from 508 to 512; the
        // margin absorbs the rounding of integer centres.
        const QRect add = pc->addButton()->geometry().translated(pc->addButton()->parentWidget()->pos());
        QVERIFY(qAbs(add.center().x() - pc->width() / 2) <= 2);
        // Deleted again: gone.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billDelete), QVariant::fromValue(bill));
        QVERIFY(!pc->addButton());

        tap(pc->searchBox());
        QVERIFY(qobject_cast<SearchPage *>(world->topPage()));
    }

    void desktopLoggedIn()
    {
        make(QSize(1200, 700));
        // Set before open(), because the calendar picks today's day when it is built. The entry's
        // time is later compared to the second, so it has to come from this clock.
        Clock::setNowMs(Clock::localDateTime(QDate(2025, 3, 20), QTime(14, 25, 36)).toMSecsSinceEpoch());
        world->open();
        auto *pc = qobject_cast<HomePageForPC *>(qobject_cast<MainRightSide *>(rightPage())->page());
        QVERIFY(pc);
        QVERIFY(!visibleChild<LoginTipsWidget>(pc->body()));
        QVERIFY(pc->billList() && pc->billList()->isVisible());
        QVERIFY(pc->bookEntry()->chip());
        QVERIFY(pc->refreshButton() && pc->refreshButton()->isVisible());
        QVERIFY(pc->addButton() && pc->addButton()->isVisible());
        QCOMPARE(pc->addButton()->toolTip(), QStringLiteral("添加账单"));
        // At the bottom right, the refresh button before the add button.
        const QRect add(pc->addButton()->mapTo(pc, QPoint(0, 0)), pc->addButton()->size());
        // Both edges of the button must lie within 80 pixels of the page's bottom right corner, in
        // contrast to the centred button when nobody is logged in.
        QVERIFY(add.right() > pc->width() - 80);
        QVERIFY(add.bottom() > pc->height() - 80);
        QVERIFY(pc->refreshButton()->mapTo(pc, QPoint(0, 0)).x() < add.left());

        // The calendar selects today's day when it starts in the current month and keeps the
        // selection across months; without a selected day the entry opens on the 1st.
        homeTimeProvider().setMonthFilter(2025, 1, true);
        tap(pc->addButton());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        // The day, 20, comes from the selection made in March, the month from the filter and the
        // time from the clock: together 2025-01-20 14:25:36.
        QCOMPARE(*entry->options().billTime, Clock::localDateTime(QDate(2025, 1, 20), QTime(14, 25, 36)));
        world->ui.navigator()->pop();
        // The 20th is the selected day, and a click on the selected day clears the selection.
        QTest::mouseClick(pc->billList()->calendar()->grid(), Qt::LeftButton, {},
                          pc->billList()->calendar()->grid()->cellRect(20).center());
        QCOMPARE(pc->billList()->selectedDay(), std::nullopt);
        tap(pc->addButton());
        entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        // With no day selected the day falls back to 1, while month and time are made up as
        // before.
        QCOMPARE(*entry->options().billTime, Clock::localDateTime(QDate(2025, 1, 1), QTime(14, 25, 36)));
        world->ui.navigator()->pop();

        tap(pc->statAction());
        auto *stat = qobject_cast<BillStatPage *>(world->topPage());
        QCOMPARE(stat->year(), 2025);
        QCOMPARE(stat->month(), 1);
        world->ui.navigator()->pop();
        tap(pc->bookEntry()->chip());
        QVERIFY(qobject_cast<BookListPage *>(world->topPage()));
    }

    void desktopFollowsBookSwitchWithTheShownMonth()
    {
        make(QSize(1200, 700));
        world->open();
        // February 2020 lies in the past, so the current month below can only come from the book
        // switch putting the filter back.
        homeTimeProvider().setMonthFilter(2020, 2, true);
        EventBus::instance().sendEvent(QString::fromLatin1(Events::bookSwitch));
        const QDate today = Clock::now().date();
        QCOMPARE(homeTimeProvider().year(), today.year());
        QCOMPARE(homeTimeProvider().month(), today.month());
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstHomeArrangements)
#include "tst_home_arrangements.moc"
