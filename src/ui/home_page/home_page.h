#pragma once

#include "core/account/login_token_refresher.h"
#include "ui/base/base_state.h"

#include <QWidget>

class TokenRenewalView;

// The home of the window, under every other page. While a logged-in user holds no session
// token it renews the token and shows the renewal view; otherwise the home arrangement.
// One second after it starts it refreshes the API host and the client configuration.
class HomePage : public QWidget, public BaseState, public ITokenRefreshView
{
    Q_OBJECT
public:
    static constexpr int kStartDutiesDelayMs = 1000;

    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    LoginTokenRefresher *refresher() const { return m_refresher; }
    // The renewal view while it is shown, else null.
    TokenRenewalView *renewalView() const;
    // The home arrangement while it is shown, else null.
    QWidget *mainView() const;

    void onRefreshFinished() override;

protected:
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void _handleUpgradeLog();
    void onRetry();
    void onLogout();

    LoginTokenRefresher *m_refresher = nullptr;
    TokenRenewalView *m_renewal = nullptr;
    QWidget *m_main = nullptr;
};
