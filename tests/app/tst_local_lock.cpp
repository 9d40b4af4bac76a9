// The local lock with the real application shell: the program started as main() starts it
// (so the lock page is the one start-up passes), and the root state with the lock pages for
// the biometric types. Driven with the keyboard and taps in an offscreen window; time away is
// measured on the test clock.

#include "../ui/auth/auth_fixture.h"
#include "app_fixture.h"

#include "app/app_startup.h"
#include "app/app_window.h"
#include "app/main_app.h"
#include "app/main_app_widget.h"
#include "core/auth/pin_digest.h"
#include "core/kv/kv.h"
#include "platform/credential_store.h"
#include "ui/auth/auth_text_button.h"
#include "ui/auth/local_auth_error_sheet.h"
#include "ui/base/base.h"
#include "ui/home_page/home_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QSignalSpy>

using namespace AuthTest;

namespace {
constexpr qint64 kStart = 7000000; // monotonic ms at the start of each test

// Whether the widget at the middle of the window's content is the lock page or inside it.
bool lockCoversTheMiddle(Navigator *navigator, QWidget *lock)
{
    QWidget *hit = navigator->childAt(navigator->rect().center());
    return hit && (hit == lock || lock->isAncestorOf(hit));
}
} // namespace

class TstLocalLock : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

    std::unique_ptr<MainApp> start()
    {
        KV::close();
        StartupOptions options; // no lock page given: start-up's own
        options.openSettings = [this] { KV::initWithFile(f->env.settingsPath()); };
        auto app = QCoro::waitFor(startApp(std::move(options)));
        if (app)
            (void)QTest::qWaitForWindowExposed(app->window());
        return app;
    }

    // A user whose session the program restores at start, with a lock stored.
    void storeUserWithLock(int type, const QString &pin)
    {
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"u1\"}"));
        QCoro::waitFor(f->env.credentials().write(AccountManager::kTokenKeyPrefix + QStringLiteral("u1"),
                                                  QStringLiteral("tok")));
        AppFixture::quietStartDuties(QStringLiteral("u1"));
        KV::saveSysInt(QStringLiteral("u1_securityProtect"), type);
        KV::saveSysString(QStringLiteral("u1_securityPinCode"), PinDigest::make(pin));
    }

    void awayFor(qint64 gapMs)
    {
        f->lifecycle->setState(AppLifecycleState::Paused);
        Clock::advanceMs(gapMs);
        f->lifecycle->setState(AppLifecycleState::Resumed);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AppFixture>();
        AppFixture::quietStartDuties();
        Clock::setMonotonicMs(kStart);
    }
    void cleanup() { f.reset(); }

    // A user with a PIN lock starts the program: the lock covers the home page; letters are
    // ignored, a wrong PIN shows the failure title, the PIN typed on the digit row unlocks.
    // Away longer than the relock time, the lock comes back over whatever route is open.
    void aPinLockAtStart()
    {
        storeUserWithLock(2, QStringLiteral("4821"));
        const auto app = start();
        QVERIFY(app);
        MainAppWidget *root = app->root();
        Navigator *navigator = app->window()->navigator();
        auto *lock = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(lock);
        QCOMPARE(lock->securityType(), 2);
        QCOMPARE(navigator->lockLayer(), lock);
        QVERIFY(lockCoversTheMiddle(navigator, lock));
        QVERIFY(!root->homePage()->isEnabled());
        auto *panel = qobject_cast<AuthPanelCode *>(lock->panel());
        QVERIFY(panel);
        QTRY_VERIFY(panel->keypad()->hasFocus());

        typeKeys(*app->window(), {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R});
        QCOMPARE(panel->dots()->filled(), 0);
        typeKeys(*app->window(), {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1});
        QTRY_COMPARE(panel->titleLabel()->text(), QStringLiteral("密码错误，请重新输入"));
        QCOMPARE(panel->dots()->filled(), 0);
        QCOMPARE(root->lockPage(), lock); // still locked

        Clock::advanceMs(20);
        typeKeys(*app->window(), {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1});
        QTRY_VERIFY(!root->lockPage());
        QVERIFY(!navigator->lockLayer());
        QVERIFY(root->homePage()->isEnabled());
        QCOMPARE(root->lastActiveMs(), kStart + 20);

        // A sheet is open when the program goes away for longer than the relock time.
        auto *content = new QWidget;
        const RouteHandle sheet = showSheet(root, content);
        Clock::advanceMs(1000);
        awayFor(MainAppWidget::kRelockAfterMs + 1);
        auto *again = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(again);
        QVERIFY(lockCoversTheMiddle(navigator, again));
        QVERIFY(sheet.isOpen()); // still there, beneath the lock
        auto *panelAgain = qobject_cast<AuthPanelCode *>(again->panel());
        QCOMPARE(panelAgain->titleLabel()->text(), QStringLiteral("请输入安全密码来解锁"));
        QTRY_VERIFY(panelAgain->keypad()->hasFocus());
        typeKeys(*app->window(), {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1});
        QTRY_VERIFY(!root->lockPage());
        QVERIFY(sheet.isOpen());
    }

    // Back within the relock time, no lock.
    // An edit of the settings file does not switch the lock off: the first start moves the lock
    // into the credential store, and the next start reads it there whatever the file says.
    void anEditedSettingsFileLeavesTheLockOn_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("type set to none") << "none";
        QTest::newRow("type removed") << "removed";
    }
    void anEditedSettingsFileLeavesTheLockOn()
    {
        QFETCH(QString, edit);
        storeUserWithLock(2, QStringLiteral("4821"));
        {
            const auto app = start();
            QVERIFY(app);
            QVERIFY(app->root()->lockPage());
        }
        // Nothing in the file to search for the PIN.
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
        if (edit == u"none")
            KV::saveSysInt(QStringLiteral("u1_securityProtect"), -1);
        else
            KV::removeSys(QStringLiteral("u1_securityProtect"));

        const auto app = start();
        QVERIFY(app);
        auto *lock = qobject_cast<LocalAuthPage *>(app->root()->lockPage());
        QVERIFY(lock);
        QCOMPARE(lock->securityType(), 2);
        auto *panel = qobject_cast<AuthPanelCode *>(lock->panel());
        QTRY_VERIFY(panel->keypad()->hasFocus());
        typeKeys(*app->window(), {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1});
        QTRY_VERIFY(!app->root()->lockPage());
    }

    void backWithinTheRelockTime()
    {
        storeUserWithLock(2, QStringLiteral("4821"));
        const auto app = start();
        typeKeys(*app->window(), {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1});
        QTRY_VERIFY(!app->root()->lockPage());
        awayFor(MainAppWidget::kRelockAfterMs);
        QVERIFY(!app->root()->lockPage());
    }

    // A lock set or switched off while the program runs counts from the next time away on,
    // without a new start.
    void aLockChangedWhileRunningCountsAfterTimeAway()
    {
        storeUserWithLock(-1, QString());
        KV::removeSys(QStringLiteral("u1_securityPinCode"));
        const auto app = start();
        MainAppWidget *root = app->root();
        QVERIFY(!root->lockPage());

        storeLock(2, QStringLiteral("4821"));
        awayFor(MainAppWidget::kRelockAfterMs + 1);
        QVERIFY(qobject_cast<LocalAuthPage *>(root->lockPage()));
        typeKeys(*app->window(), {Qt::Key_4, Qt::Key_8, Qt::Key_2, Qt::Key_1});
        QTRY_VERIFY(!root->lockPage());

        storeLock(-1);
        awayFor(MainAppWidget::kRelockAfterMs + 1);
        QVERIFY(!root->lockPage());
    }

    // The error sheet's logout leaves the user logged out, the lock type -1 and the home page
    // visible.
    void theErrorSheetLogsOut()
    {
        storeUserWithLock(2, QStringLiteral("4821"));
        const auto app = start();
        MainAppWidget *root = app->root();
        auto *lock = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(lock);
        auto *panel = qobject_cast<AuthPanelCode *>(lock->panel());
        tap(panel->keypad()->extraKey());
        auto *sheet = lock->findChild<LocalAuthErrorSheet *>();
        QVERIFY(sheet);
        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);
        tap(sheet->logoutButton());
        QVERIFY(finished.count() == 1 || finished.wait());

        QVERIFY(!AccountManager::instance().isLogin());
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(-1));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
        QCOMPARE(getSecurityProtectType(), -1);
        QCOMPARE(root->securityType(), -1);
        QTRY_VERIFY(!root->lockPage());
        QVERIFY(!app->window()->navigator()->lockLayer());
        QVERIFY(root->homePage()->isVisible());
        QVERIFY(root->homePage()->isEnabled());
        QCOMPARE(app->window()->navigator()->pages().last(), static_cast<QWidget *>(root));
    }

    // Types 1 and 3 on an iPhone with scripted biometrics, under the root state with the lock
    // page of start-up: the check starts by itself once after the panel shows; "重新验证" (or the
    // extra key) runs it again; after a cancel the keypad still unlocks; a pass removes the page.
    void biometricLocks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("passAtOnce");
        QTest::newRow("biometrics, cancelled first") << 1 << false;
        QTest::newRow("biometrics, passed") << 1 << true;
        QTest::newRow("pin and biometrics, cancelled first") << 3 << false;
        QTest::newRow("pin and biometrics, passed") << 3 << true;
    }
    void biometricLocks()
    {
        QFETCH(int, type);
        QFETCH(bool, passAtOnce);
        useSystem(OsKind::IOS);
        logIn();
        AppFixture::quietStartDuties(QStringLiteral("u1"));
        FakeBiometrics *biometrics =
            useBiometrics(passAtOnce ? BiometricResult::passed() : BiometricResult::failed());
        storeLock(type, QStringLiteral("4821"));
        QCOMPARE(getSecurityProtectType(), type);

        ThemeManager theme;
        AppWindow window;
        window.resize(375, 812);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *root = new MainAppWidget(&LocalAuthPage::create);
        window.navigator()->push(root);
        auto *lock = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(lock);
        QCOMPARE(lock->securityType(), type);
        QVERIFY(biometrics->reasons.isEmpty()); // not before the panel has been shown a while

        if (passAtOnce) {
            QTRY_VERIFY(!root->lockPage());
            QCOMPARE(biometrics->reasons.size(), 1);
            QVERIFY(root->homePage()->isEnabled());
            return;
        }
        QTRY_COMPARE(biometrics->reasons.size(), 1);
        QCOMPARE(f->env.toasts().texts(), QStringList{QStringLiteral("指纹/面部识别验证不成功")});
        QTest::qWait(300);
        QCOMPARE(biometrics->reasons.size(), 1); // once only
        QCOMPARE(root->lockPage(), lock);

        if (type == 1) {
            auto *panel = qobject_cast<AuthPanelBio *>(lock->panel());
            QVERIFY(panel);
            tap(panel->retryButton());
            QTRY_COMPARE(biometrics->reasons.size(), 2);
            QCOMPARE(root->lockPage(), lock);
            biometrics->answer = BiometricResult::passed();
            tap(panel->retryButton());
        } else {
            auto *panel = qobject_cast<AuthPanelCode *>(lock->panel());
            QVERIFY(panel);
            tap(panel->keypad()->extraKey());
            QTRY_COMPARE(biometrics->reasons.size(), 2);
            QCOMPARE(root->lockPage(), lock);
            tapDigits(panel->keypad(), QStringLiteral("4821"));
        }
        QTRY_VERIFY(!root->lockPage());
        QVERIFY(root->homePage()->isEnabled());
    }

    // A PIN lock set with nobody logged in: the way out switches it off and the page goes,
    // though there is no logout to announce it.
    void theErrorSheetWithNobodyLoggedIn()
    {
        KV::saveSysInt(QStringLiteral("securityProtect"), 2);
        KV::saveSysString(QStringLiteral("securityPinCode"), PinDigest::make(QStringLiteral("4821")));
        const auto app = start();
        MainAppWidget *root = app->root();
        auto *lock = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(lock);
        tap(qobject_cast<AuthPanelCode *>(lock->panel())->keypad()->extraKey());
        auto *sheet = lock->findChild<LocalAuthErrorSheet *>();
        QVERIFY(sheet);
        tap(sheet->logoutButton());
        QTRY_VERIFY(!root->lockPage());
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(getSecurityCode().isEmpty());
        QVERIFY(root->homePage()->isEnabled());
    }
};

QTEST_MAIN(TstLocalLock)
#include "tst_local_lock.moc"
