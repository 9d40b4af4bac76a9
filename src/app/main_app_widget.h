#pragma once

#include "platform/gui/app_lifecycle.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class HomePage;

// Identifiers of the quick actions the host offers on the home screen.
namespace QuickActions {
inline const QString addSpend = QStringLiteral("com.dalvimo.pennora.fltand.add_spend");
inline const QString addIncome = QStringLiteral("com.dalvimo.pennora.fltand.add_income");
inline const QString statistics = QStringLiteral("com.dalvimo.pennora.fltand.statics");
} // namespace QuickActions

// The root of the window's content: the home page, and the lock page over every page of the
// window (the navigator's lock layer) while the local lock is set and not passed. The lock is
// asked for at start and whenever the program comes back after more than 60 seconds in the
// background, measured on the monotonic clock.
// It also answers the host's quick actions and opens bill entry at start when the user asked
// for that ("isQuickOpen").
class MainAppWidget : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // Makes the lock page for a lock type. The page reports the outcome of every attempt
    // through the callback (true: passed).
    using LockPageFactory = std::function<QWidget *(int securityType, std::function<void(bool)> onResult)>;

    static constexpr qint64 kRelockAfterMs = 60000;
    static constexpr int kQuickOpenDelayMs = 250;
    static inline const QString kQuickOpenKey = QStringLiteral("isQuickOpen");

    explicit MainAppWidget(LockPageFactory lockPage = {}, QWidget *parent = nullptr);
    ~MainAppWidget() override;

    int securityType() const { return m_securityType; }
    // Monotonic milliseconds at which the program was last known to be in front and unlocked;
    // -1 for never (at start and after a failed unlock).
    qint64 lastActiveMs() const { return m_lastActiveMs; }
    HomePage *homePage() const { return m_homePage; }
    // The lock page shown over the window's pages, or null.
    QWidget *lockPage() const { return m_lockPage; }

    // Whether the lock has to be passed again.
    bool _needAuth() const;
    // The lock page's report of one attempt; the lock type is read again, so a lock switched
    // off from the page lets the page go.
    void _onAuthFinished(bool success);
    // Lays the lock over the window at once when a lock is set (a keyboard shortcut); nothing
    // without one.
    void lockNow();
    // Runs the quick action of the identifier; other identifiers do nothing.
    void _onQuickAction(const QString &identifier);

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void onStateEnded() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void _initQuickActions();
    void _loadBioConfigs();
    // Reads the lock's record of the user now logged in, and shows or drops the lock page when
    // its type differs from the one read before.
    QCoro::Task<> _reloadLock();
    void _loadQuickOpen();
    void didChangeAppLifecycleState(AppLifecycleState state);
    void dropLockPage();

    LockPageFactory m_lockPageFactory;
    int m_securityType = -1;
    qint64 m_lastActiveMs = -1;
    HomePage *m_homePage = nullptr;
    QPointer<QWidget> m_lockPage;
    int m_lockPageType = -1;
    bool m_quickActionsInstalled = false;
    QMetaObject::Connection m_lifecycle;
};

// Whether the debug overlay is shown: the logged-in user is the debug user of the build.
bool showDebugInfo();
