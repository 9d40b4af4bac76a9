/*
 * Keeps two sibling views, the token renewal view and the main window, and shows one of them,
 * chosen in rebuild() by whether the refresher still needs a token. A finished refresh, a retry
 * and a logout lead back to rebuild(), which goes on to layoutMain() to place either the side with
 * its right content or the phone home. The refresher is made in onStateStarted(), so until then
 * both views stay hidden and rebuild() has to cope with a null refresher.
 */
#include "ui/home_page/home_page.h"

#include "core/account/account_manager.h"
#include "core/account/api_host_refresh.h"
#include "core/account/client_configs_refresh.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/kv/kv.h"
#include "core/utils/package_utils.h"
#include "ui/base/base.h"
#include "ui/base/leave_guard.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/main_left_side.h"
#include "ui/home_page/main_right_content.h"
#include "ui/home_page/token_renewal_view.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/upgradekit/upgrade_kit.h"

#include <QPainter>
#include <QTimer>

// Tested from the widest down with inclusive bounds, so a later test may rely on the earlier ones
// having failed; the window's shape counts only below the tablet width.
HomeArrangement homeArrangement(const QSizeF &window)
{
    if (window.width() >= Responsive::kDesktopMinWidth)
        return HomeArrangement::Desktop;
    if (window.width() >= Responsive::kTabletMinWidth)
        return HomeArrangement::Tablet;
    return Responsive::shouldCompatMobile2Pad(window) ? HomeArrangement::NarrowLandscape : HomeArrangement::Phone;
}

HomePage::HomePage(QWidget *parent) : QWidget(parent), m_currentKey(QStringLiteral("bills"))
{
    setObjectName(QStringLiteral("homePage"));
    m_renewal = new TokenRenewalView([this] { onRetry(); }, [this] { onLogout(); }, this);
    m_renewal->hide();
    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("homeMainView"));
    m_main->hide();
    m_side = new MainLeftSide([this](const QString &key) { switchPage(key); }, m_main);
    // Leaving the page on the right through the side (or its shortcuts) asks first when it
    // holds changes not saved.
    m_side->setLeaveCheck([this](std::function<void()> proceed) { leaveAfterAsking(m_right, std::move(proceed)); });
    m_right = new MainRightContentDelegate(m_currentKey, m_main);
}

HomePage::~HomePage()
{
    // Done here because the base destructor runs after HomePage's own members are gone.
    endState();
}

TokenRenewalView *HomePage::renewalView() const
{
    // isVisibleTo() tells whether the view would show if the page did, so the answer also holds
    // while the window itself is hidden.
    return m_renewal->isVisibleTo(this) ? m_renewal : nullptr;
}

QWidget *HomePage::mainView() const
{
    return m_main->isVisibleTo(this) ? m_main : nullptr;
}

namespace {
int &startDutiesDelayForTests()
{
    static int ms = 0;
    return ms;
}
} // namespace

int HomePage::startDutiesDelayMs()
{
    return startDutiesDelayForTests() > 0 ? startDutiesDelayForTests() : kStartDutiesDelayMs;
}

void HomePage::setStartDutiesDelayForTests(int ms)
{
    startDutiesDelayForTests() = ms;
}

void HomePage::onStateStarted()
{
    QTimer::singleShot(startDutiesDelayMs(), this, [this] { _handleUpgradeLog(); });
    // Must exist before rebuild(), which takes a missing refresher as nothing to renew and would
    // show the main window.
    m_refresher = new LoginTokenRefresher(this, this);
    // A logout finishes after its caller has returned: show its outcome when it is there.
    connect(&AccountManager::instance(), &AccountManager::logoutFinished, this, &HomePage::rebuild);
    if (m_refresher->needRefresh())
        m_refresher->startRefreshToken();
    rebuild();
}

void HomePage::_handleUpgradeLog()
{
    // Each duty starts its work and the next one follows without waiting for it.
    if (AccountManager::instance().isLogin() && !KV::getSysBool(kWidgetLaunchKey)) {
        (void)refreshWidgetKit();
        // Set without waiting for the hand-over's result; with nobody logged in it stays unset, so
        // a later start tries again.
        KV::saveSysBool(kWidgetLaunchKey, true);
    }
    (void)refresh_api_host();
    (void)refresh_client_configs(true);
    (void)checkUpgrade();
    // The what-is-new sheet follows the package information, after the duties above started:
    // once per build on this device, the first start of a new installation included. The key is
    // set at once, not when the sheet closes.
    const QString shownKey = kUpgradeLogKeyPrefix + PackageUtils::getPackageInfoCompat().buildNumber;
    if (!KV::getSysBool(shownKey)) {
        showSheet(this, new UpgradeInfoDialog);
        KV::saveSysBool(shownKey, true);
    }
}

QCoro::Task<> HomePage::checkUpgrade()
{
    // The page can be destroyed during the wait below. The guard is tested first, so isVisible()
    // is not called on a page that is gone.
    QPointer<HomePage> guard(this);
    const std::optional<UpgradeVersionInfo> info = co_await UpgradeKit::checkUpgrade();
    if (!guard || !info || !isVisible())
        co_return;
    auto *content = new UpgradeVersionDialog(*info);
    showDialogCard(this, new PNDialogReact({.child = content, .contentPadding = QMargins()}), false, content);
}

void HomePage::onRefreshFinished()
{
    rebuild();
}

void HomePage::onRetry()
{
    // The rebuild after it passes the refresher's failed flag to the view at once, without waiting
    // for onRefreshFinished().
    m_refresher->startRefreshToken();
    rebuild();
}

void HomePage::onLogout()
{
    AccountManager::instance().onLogout();
    rebuild();
}

void HomePage::switchPage(const QString &key)
{
    if (key == m_currentKey)
        return;
    m_currentKey = key;
    // The old content is deleted, not hidden, so its state is lost; the new one stays hidden until
    // layoutMain() places it.
    delete m_right.data();
    m_right = new MainRightContentDelegate(m_currentKey, m_main);
    layoutMain();
}

void HomePage::rebuild()
{
    const bool renewing = m_refresher && m_refresher->needRefresh();
    m_renewal->setVisible(renewing);
    m_main->setVisible(!renewing);
    if (renewing)
        m_renewal->setFailed(m_refresher->failed);
    layoutMain();
}

void HomePage::layoutMain()
{
    const QSizeF window = Responsive::windowSize(this);
    m_arrangement = homeArrangement(window);
    const QRect area = m_main->rect();
    if (m_arrangement == HomeArrangement::Phone) {
        m_side->hide();
        if (m_right)
            m_right->hide();
        if (!m_phone) {
            m_phone = new HomePageForMobile(m_main);
            m_phone->show();
        }
        m_phone->setGeometry(area);
        return;
    }
    // The side is kept across arrangements, the phone home is not: deleting it clears the
    // QPointer, so the next phone layout makes a new one.
    delete m_phone.data();
    int sideWidth = kSideWidth;
    int gap = m_arrangement == HomeArrangement::Desktop ? 0 : 1;
    // For an area 480 wide: (480 - 1) * 3 / 11 = 130.6, so the side gets 131, and the right
    // content starts at 132 and is 348 wide.
    if (m_arrangement == HomeArrangement::NarrowLandscape)
        sideWidth = qRound((area.width() - gap) * 3.0 / 11.0);
    m_side->setGeometry(0, 0, sideWidth, area.height());
    m_side->show();
    if (m_right) {
        m_right->setGeometry(sideWidth + gap, 0, qMax(0, area.width() - sideWidth - gap), area.height());
        m_right->show();
    }
    update();
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_renewal->setGeometry(rect());
    // Comes before layoutMain(), which takes its area from m_main's rect.
    m_main->setGeometry(rect());
    layoutMain();
}

void HomePage::paintEvent(QPaintEvent *)
{
    // The gap between the side and the right content shows the divider colour.
    QPainter p(this);
    const ThemeData &theme = ThemeManager::current();
    p.fillRect(rect(), m_arrangement == HomeArrangement::Desktop ? theme.scaffoldBackgroundColor : theme.dividerColor);
}
