#include "app/main_app_widget.h"

#include "core/account/account_manager.h"
#include "core/auth/local_auth.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "platform/host_channel.h"
#include "ui/base/base.h"
#include "ui/base/navigator.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/home_page/home_page.h"
#include "ui/settings/replaced_bills_page.h"
#include "ui/statistics/bill_stat_page.h"

#include <QDebug>
#include <QResizeEvent>
#include <QTimer>

MainAppWidget::MainAppWidget(LockPageFactory lockPage, QWidget *parent)
    : QWidget(parent), m_lockPageFactory(std::move(lockPage))
{
    setObjectName(QStringLiteral("mainAppWidget"));
}

MainAppWidget::~MainAppWidget()
{
    endState();
    // A lock page laid over the navigator goes with the page that showed it.
    delete m_lockPage.data();
}

BaseState::EventMap MainAppWidget::initEventBus()
{
    EventMap events;
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &) {
        _loadBioConfigs();
        build();
        _reloadLock();
    });
    // Once per sync that replaced changes of this device by another device's.
    events.push_back(replacedBillsNoticeEvent(this));
    return events;
}

void MainAppWidget::onStateStarted()
{
    _initQuickActions();
    _loadBioConfigs();
    if (m_securityType == -1)
        _loadQuickOpen();
    m_lifecycle = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                          &MainAppWidget::didChangeAppLifecycleState);
    build();
}

void MainAppWidget::onStateEnded()
{
    disconnect(m_lifecycle);
    if (m_quickActionsInstalled) {
        HostChannel::instance().setMethodCallHandler({});
        m_quickActionsInstalled = false;
    }
}

void MainAppWidget::_initQuickActions()
{
    if (DeviceUtils::isPCDevice())
        return;
    QPointer<MainAppWidget> self(this);
    QString error;
    m_quickActionsInstalled = HostChannel::instance().setMethodCallHandler(
        [self](const QString &method, const QVariant &argument) {
            qDebug().noquote() << "========_initQuickActions action callback " + method;
            if (self && method == QLatin1String("clickShortcut") && argument.typeId() == QMetaType::QString)
                self->_onQuickAction(argument.toString());
        },
        &error);
    if (!m_quickActionsInstalled)
        qWarning().noquote() << "=========_initQuickActions error:" << error;
}

void MainAppWidget::_onQuickAction(const QString &identifier)
{
    if (identifier == QuickActions::addSpend) {
        SubmitBillPage::open(this);
    } else if (identifier == QuickActions::addIncome) {
        SubmitBillPage::open(this, {.initType = 1});
    } else if (identifier == QuickActions::statistics) {
        if (!AccountManager::instance().checkLogin())
            return;
        const QDate today = Clock::now().date();
        gotoPage(this, new BillStatPage(today.year(), today.month()));
    }
}

void MainAppWidget::lockNow()
{
    _loadBioConfigs(); // the lock may have been set or switched off on the settings page
    if (m_securityType == -1 || m_lockPage)
        return;
    m_lastActiveMs = -1;
    build();
}

void MainAppWidget::_loadBioConfigs()
{
    m_securityType = getSecurityProtectType();
}

QCoro::Task<> MainAppWidget::_reloadLock()
{
    // Until the record of the user now logged in is read, the type is the settings' copy.
    QPointer<MainAppWidget> guard(this);
    co_await loadLocalLock();
    if (!guard)
        co_return;
    const int before = m_securityType;
    _loadBioConfigs();
    if (m_securityType != before)
        build();
}

void MainAppWidget::_loadQuickOpen()
{
    if (!KV::getUserBool(kQuickOpenKey))
        return;
    QTimer::singleShot(kQuickOpenDelayMs, this, [this] { SubmitBillPage::open(this); });
}

bool MainAppWidget::_needAuth() const
{
    return m_lastActiveMs == -1 || Clock::monotonicMs() - m_lastActiveMs > kRelockAfterMs;
}

void MainAppWidget::_onAuthFinished(bool success)
{
    m_lastActiveMs = success ? Clock::monotonicMs() : -1;
    // The lock page's way out may have switched the lock off (with nobody logged in there is no
    // logout to announce it): what is stored decides whether the page stays.
    _loadBioConfigs();
    build();
    if (success)
        _loadQuickOpen();
}

void MainAppWidget::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Resumed:
        // The lock may have been set or switched off on the settings page meanwhile.
        _loadBioConfigs();
        if (_needAuth())
            build();
        else
            m_lastActiveMs = Clock::monotonicMs();
        break;
    case AppLifecycleState::Paused:
        // Time away counts from here, but only for an unlocked program: leaving while the lock
        // page is up must not count as having passed it.
        if (!m_lockPage)
            m_lastActiveMs = Clock::monotonicMs();
        break;
    }
}

void MainAppWidget::build()
{
    if (!m_homePage) {
        m_homePage = new HomePage(this);
        m_homePage->setGeometry(rect());
        m_homePage->show();
        m_homePage->startState();
    }
    const bool locked = m_securityType != -1 && _needAuth();
    if (!locked) {
        dropLockPage();
        return;
    }
    if (m_lockPage && m_lockPageType == m_securityType)
        return;
    dropLockPage();
    if (!m_lockPageFactory) {
        qWarning() << "=========no lock page in this build: the lock cannot be shown";
        return;
    }
    QPointer<MainAppWidget> self(this);
    m_lockPage = m_lockPageFactory(m_securityType, [self](bool success) {
        if (self)
            self->_onAuthFinished(success);
    });
    m_lockPageType = m_securityType;
    if (m_lockPage) {
        // Nothing under the lock takes input, focus included: the lock lies over every page and
        // dialog of the window, those opened while it is up too.
        m_homePage->setEnabled(false);
        Navigator *navigator = Navigator::of(this);
        Q_ASSERT(navigator && navigator->isAncestorOf(this)); // the root page lives in the window's navigator
        navigator->setLockLayer(m_lockPage);
    }
}

void MainAppWidget::dropLockPage()
{
    if (m_homePage)
        m_homePage->setEnabled(true);
    if (!m_lockPage)
        return;
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->lockLayer() == m_lockPage)
        navigator->setLockLayer(nullptr);
    // The page may be reporting from inside one of its own handlers: it goes once that returns.
    m_lockPage->hide();
    m_lockPage->deleteLater();
    m_lockPage = nullptr;
}

void MainAppWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_homePage)
        m_homePage->setGeometry(rect());
}

bool showDebugInfo()
{
    const AccountManager &account = AccountManager::instance();
    return account.isLogin() && account.userId() == QLatin1String(BuildSettings::debugUserId);
}
