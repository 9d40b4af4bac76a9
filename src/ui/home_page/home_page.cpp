#include "ui/home_page/home_page.h"

#include "core/account/account_manager.h"
#include "core/account/api_host_refresh.h"
#include "core/account/client_configs_refresh.h"
#include "ui/home_page/token_renewal_view.h"

#include <QTimer>

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePage"));
    m_renewal = new TokenRenewalView([this] { onRetry(); }, [this] { onLogout(); }, this);
    m_renewal->hide();
    // The home arrangements fill this frame; the navigation and the bill lists come with them.
    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("homeMainView"));
    m_main->hide();
}

HomePage::~HomePage()
{
    endState();
}

TokenRenewalView *HomePage::renewalView() const
{
    return m_renewal->isVisibleTo(this) ? m_renewal : nullptr;
}

QWidget *HomePage::mainView() const
{
    return m_main->isVisibleTo(this) ? m_main : nullptr;
}

void HomePage::onStateStarted()
{
    QTimer::singleShot(kStartDutiesDelayMs, this, [this] { _handleUpgradeLog(); });
    m_refresher = new LoginTokenRefresher(this, this);
    // A logout finishes after its caller has returned: show its outcome when it is there.
    connect(&AccountManager::instance(), &AccountManager::logoutFinished, this, &HomePage::rebuild);
    if (m_refresher->needRefresh())
        m_refresher->startRefreshToken();
    rebuild();
}

void HomePage::_handleUpgradeLog()
{
    refresh_api_host();
    refresh_client_configs(true);
}

void HomePage::onRefreshFinished()
{
    rebuild();
}

void HomePage::onRetry()
{
    m_refresher->startRefreshToken();
    rebuild();
}

void HomePage::onLogout()
{
    AccountManager::instance().onLogout();
    rebuild();
}

void HomePage::rebuild()
{
    const bool renewing = m_refresher && m_refresher->needRefresh();
    m_renewal->setVisible(renewing);
    m_main->setVisible(!renewing);
    if (renewing)
        m_renewal->setFailed(m_refresher->failed);
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_renewal->setGeometry(rect());
    m_main->setGeometry(rect());
}
