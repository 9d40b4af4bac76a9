/*
 * Picks and hosts the page for the right side of the window. The delegate maps its navigation key
 * to one page at construction and keeps it for its lifetime. For the bills key that page is a
 * further container, which follows the window size and swaps the home page inside it when the size
 * calls for another kind.
 */
#include "ui/home_page/main_right_content.h"

#include "core/utils/clock.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base_state.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/card/list/card_manage.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/main_left_side.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_watcher.h"
#include "ui/search/search_page.h"
#include "ui/settings/settings_page.h"

#include <QVBoxLayout>

// Landscape moves a width one step up: 800 wide gives Tablet in portrait but Desktop in landscape,
// and 450 gives None or Tablet. From 1100 on, the orientation no longer matters.
BillsPageKind billsPageKind(const QSizeF &window)
{
    const qreal w = window.width();
    const bool landscape = Responsive::shouldCompatMobile2Pad(window);
    if (w >= Responsive::kDesktopMinWidth)
        return BillsPageKind::Desktop;
    if (w >= Responsive::kTabletMinWidth)
        return landscape ? BillsPageKind::Desktop : BillsPageKind::Tablet;
    return landscape ? BillsPageKind::Tablet : BillsPageKind::None;
}

MainRightSide::MainRightSide(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainRightSide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    new WindowSizeFollower(this, [this](const QSizeF &window) { follow(window); });
    follow(Responsive::windowSize(this));
}

void MainRightSide::follow(const QSizeF &window)
{
    const BillsPageKind kind = billsPageKind(window);
    // The same kind keeps the existing page and its state through a resize. The flag lets the
    // first call pass, since m_kind starts as None, which is also a possible result.
    if (m_followed && kind == m_kind)
        return;
    m_followed = true;
    m_kind = kind;
    // Deleting the page also takes it out of the layout and clears the QPointer, so page() returns
    // null when the new kind is None.
    delete m_page.data();
    if (kind == BillsPageKind::Desktop)
        m_page = new HomePageForPC;
    else if (kind == BillsPageKind::Tablet)
        m_page = new HomePageForTablet;
    if (m_page)
        layout()->addWidget(m_page);
}

MainRightContentDelegate::MainRightContentDelegate(const QString &key, QWidget *parent) : QWidget(parent), m_key(key)
{
    setObjectName(QStringLiteral("mainRightContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (key == NavKeys::bills) {
        m_page = new MainRightSide;
    } else if (key == NavKeys::assets) {
        m_page = new AssetListPage;
    } else if (key == NavKeys::baoxiao) {
        m_page = new BxManagePage(0);
    } else if (key == NavKeys::budgets) {
        // The month is taken once, when the page is made; the delegate does not follow a later
        // change of date.
        const QDate today = Clock::now().date();
        m_page = new BudgetManagePage(today.year(), today.month());
    } else if (key == NavKeys::search) {
        m_page = new SearchPage;
    } else if (key == NavKeys::cards) {
        m_page = new CardManage;
    } else if (key == NavKeys::settings) {
        m_page = new SettingsPage;
    } else if (key == NavKeys::installRepeat) {
        m_page = new RepeatTaskTabPage(0);
    } else {
        // Keys without a page here, feedback among them, get an empty widget, so m_page is not
        // null below.
        m_page = new QWidget;
    }
    layout->addWidget(m_page);
    // Pages with event handlers run them while they are shown here, as on the navigator.
    if (auto *state = dynamic_cast<BaseState *>(m_page))
        state->startState();
}
