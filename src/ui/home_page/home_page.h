#pragma once

#include "core/account/login_token_refresher.h"
#include "ui/base/base_state.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/main_right_content.h"

#include <QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class MainLeftSide;
class TokenRenewalView;

// The arrangement of the main window for the window's size: desktop from 1100 wide, tablet
// from 500, and below 500 the side and the right content side by side in landscape, the phone
// home page in portrait.
enum class HomeArrangement { Desktop, Tablet, NarrowLandscape, Phone };
HomeArrangement homeArrangement(const QSizeF &window);

// The home of the window, under every other page. While a logged-in user holds no session
// token it renews the token and shows the renewal view; otherwise the main window in the
// arrangement of the window's size: the navigation side and the page of the current key on
// the right, or the phone home page. The one navigation side moves between the arrangements
// with its selection and scroll position. One second after it starts it runs the start
// duties: the what-is-new sheet once per build, the first hand-over to the home-screen gadget,
// the API host and client configuration refreshes and the upgrade check.
class HomePage : public QWidget, public BaseState, public ITokenRefreshView
{
    Q_OBJECT
public:
    static constexpr int kStartDutiesDelayMs = 1000;
    // The wait before the start duties: kStartDutiesDelayMs, unless a test chose another (0
    // goes back to kStartDutiesDelayMs).
    static int startDutiesDelayMs();
    static void setStartDutiesDelayForTests(int ms);
    static constexpr int kSideWidth = 180;
    static inline const QString kWidgetLaunchKey = QStringLiteral("refresh_widget_when_launch_v2");
    static inline const QString kUpgradeLogKeyPrefix = QStringLiteral("show_upgrade_log_");

    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    LoginTokenRefresher *refresher() const { return m_refresher; }
    // The renewal view while it is shown, else null.
    TokenRenewalView *renewalView() const;
    // The main window while it is shown, else null.
    QWidget *mainView() const;

    HomeArrangement arrangement() const { return m_arrangement; }
    const QString &currentPageKey() const { return m_currentKey; }
    // The navigation side of the row arrangements (kept while the phone home is shown).
    MainLeftSide *side() const { return m_side; }
    // The right content of the row arrangements.
    MainRightContentDelegate *rightContent() const { return m_right; }
    // The phone home page while the phone arrangement is shown, else null.
    HomePageForMobile *phoneHome() const { return m_phone; }

    // The navigation's choice: shows the page of the key on the right. The current key again
    // changes nothing.
    void switchPage(const QString &key);

    void onRefreshFinished() override;

protected:
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void layoutMain();
    void _handleUpgradeLog();
    QCoro::Task<> checkUpgrade();
    void onRetry();
    void onLogout();

    LoginTokenRefresher *m_refresher = nullptr;
    TokenRenewalView *m_renewal = nullptr;
    QWidget *m_main = nullptr;
    MainLeftSide *m_side = nullptr;
    QPointer<MainRightContentDelegate> m_right;
    QPointer<HomePageForMobile> m_phone;
    QString m_currentKey;
    HomeArrangement m_arrangement = HomeArrangement::Desktop;
};
