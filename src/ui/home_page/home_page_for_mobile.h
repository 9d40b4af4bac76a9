#pragma once

#include "core/eventbus/event_bus.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/main_left_side.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppBarChoseMonthWidget;
class AssetListPage;
class PNAppBar;
class PNFabButton;
class PNRefreshAppBarButton;
class QStackedWidget;

// One cell of the phone's tab bar: an icon above a 10-point label, in the secondary colour
// when selected and in the hint colour otherwise.
class HomePageTabItemWidget : public QWidget
{
    Q_OBJECT
public:
    HomePageTabItemWidget(const QIcon &icon, const QString &label, bool selected, std::function<void()> onTap,
                          QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// The centre cell of the tab bar: a round add button. A tap opens bill entry for a new
// spending bill, a long press for a new income bill.
class HomePageTabAddButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    explicit HomePageTabAddButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 46}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void open(int type);

    class QTimer *m_longPress;
    bool m_longPressed = false;
};

// The phone's bottom tab bar: bills (index 0), the add button, accounts (index 2).
class HomePageTabBar : public QWidget
{
    Q_OBJECT
public:
    HomePageTabBar(int index, std::function<void(int)> onTap, QWidget *parent = nullptr);
    HomePageTabItemWidget *billCell() const { return m_bill; }
    HomePageTabAddButton *addButton() const { return m_add; }
    HomePageTabItemWidget *assetCell() const { return m_asset; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HomePageTabItemWidget *m_bill;
    HomePageTabAddButton *m_add;
    HomePageTabItemWidget *m_asset;
};

// The whole window in the phone arrangement: the app bar with the drawer button, the month
// title or "资产管理" and the actions of the page shown; the month list and, with the accounts
// switch on, the account list behind a tab bar; a floating add button when there is no tab
// bar; the navigation drawer.
class HomePageForMobile : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageForMobile(QWidget *parent = nullptr);
    ~HomePageForMobile() override;

    int pageIndex() const { return m_pageIndex; }
    PNAppBar *appBar() const { return m_appBar; }
    MainBillListForMobile *billList() const { return m_billList; }
    // The account list, made when the accounts page is first shown.
    AssetListPage *assetList() const { return m_assetList; }
    HomePageTabBar *tabBar() const { return m_tabBar; }
    PNFabButton *addButton() const { return m_fab; }
    // The drawer's side; null while the drawer is closed.
    MainLeftSide *drawerSide() const { return m_drawerSide; }
    bool isDrawerOpen() const { return m_drawer; }
    void openDrawer();
    void closeDrawer();

    void _setCurrentPage(int index);
    void _scrollToTop();
    // The drawer's choice: opens the page of the key on top of the home page.
    void _switchPage(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildAppBar();
    void rebuildFab();
    void placeOverlays();
    void onTab(int index);

    int m_pageIndex = 0;
    QStackedWidget *m_pages;
    MainBillListForMobile *m_billList;
    QPointer<AssetListPage> m_assetList;
    QPointer<PNAppBar> m_appBar;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QPointer<HomePageTabBar> m_tabBar;
    QPointer<PNFabButton> m_fab;
    QPointer<QWidget> m_drawer;
    QPointer<MainLeftSide> m_drawerSide;
    EventScope m_events;
};

// The "bills" page on the right of the tablet arrangement in portrait and of the narrow
// landscape arrangement: the app bar with the drawer button, the month title and the calendar
// and statistics actions; the month list and the add button; the navigation drawer, whose pick
// switches the window's navigation as the permanent side does.
class HomePageForTablet : public QWidget
{
    Q_OBJECT
public:
    explicit HomePageForTablet(QWidget *parent = nullptr);

    PNAppBar *appBar() const { return m_appBar; }
    MainBillListForMobile *billList() const { return m_billList; }
    PNFabButton *addButton() const { return m_fab; }
    // The drawer's side; null while the drawer is closed.
    MainLeftSide *drawerSide() const { return m_drawerSide; }
    bool isDrawerOpen() const { return m_drawer; }
    void openDrawer();
    void closeDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildAppBar();
    void rebuildFab();
    void placeFab();

    QPointer<PNAppBar> m_appBar;
    MainBillListForMobile *m_billList;
    QPointer<PNFabButton> m_fab;
    QPointer<QWidget> m_drawer;
    QPointer<MainLeftSide> m_drawerSide;
    EventScope m_events;
};

// The month title of the phone and tablet home pages: the shown month; a pick in its chooser
// becomes the shown month.
AppBarChoseMonthWidget *buildHomeMonthTitle();
