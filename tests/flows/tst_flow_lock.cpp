// The local lock in use: a logged-in user sets a PIN on the settings page, opens a dialog and
// leaves the window inactive past the relock time; the lock then lies over every page and the
// dialog and takes every tap; a wrong PIN is refused, the right one opens the window again with
// the dialog still there.

#include "flow_fixture.h"

#include "core/auth/local_auth.h"
#include "ui/auth/auth_panel_code.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/local_auth_page.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/home_page/main_left_side.h"
#include "ui/settings/settings_page.h"
#include "ui/auth/pin_dots.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_labels.h"

namespace {
constexpr qint64 kStart = 5000000; // monotonic ms

// Whether what lies at the point of the window is the lock or inside it.
bool lockHolds(QWidget *window, QPoint at, QWidget *lock)
{
    QWidget *hit = window->childAt(at);
    return hit && (hit == lock || lock->isAncestorOf(hit));
}
} // namespace

class TstFlowLock : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    void typePin(QWidget *root, const char *prefix, const QString &digits)
    {
        for (const QChar d : digits) {
            QWidget *key = root->findChild<QWidget *>(QString::fromLatin1(prefix) + d);
            QVERIFY2(key, prefix);
            tap(key);
        }
    }

private Q_SLOTS:
    void init()
    {
        Clock::setMonotonicMs(kStart);
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    void setAPinAndComeBackLater()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        MainAppWidget *root = f->app->root();
        QVERIFY(!root->lockPage());

        // Settings, "密码保护", the PIN row, the PIN twice.
        f->tapSideItem(NavKeys::settings);
        SettingsPage *settings = nullptr;
        QTRY_VERIFY((settings = Flow::visibleChild<SettingsPage>(f->home(), QString())));
        LocalAuthCodeSetWidget *setter = nullptr;
        QVERIFY((setter = f->openPinSetter()));
        typePin(setter, "pinCodeKey", QStringLiteral("4821"));
        typePin(setter, "pinCodeKey", QStringLiteral("4821"));
        QTRY_VERIFY(!Flow::visibleChild<LocalAuthCodeSetWidget>(f->window(), QString()));
        QTRY_COMPARE(getSecurityProtectType(), 2);
        QTRY_VERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("4821")));
        QTRY_VERIFY(f->toasts().contains(QStringLiteral("安全验证已开启")));
        QTest::keyClick(f->window(), Qt::Key_Escape); // the option sheet closes
        QTRY_VERIFY(!Flow::visibleChild<SecurityProtectOptionSheet>(f->window(), QString()));
        QVERIFY(settings->findChild<QWidget *>(QStringLiteral("settingsLockPin")));

        // A dialog is open (the theme choice) when the window goes inactive past the relock time.
        QWidget *theme = nullptr;
        QTRY_VERIFY((theme = Flow::visibleText(settings, QStringLiteral("主题设置"))));
        tap(theme);
        QWidget *themeDialog = nullptr;
        QTRY_VERIFY((themeDialog = Flow::visibleChild(f->window(), QStringLiteral("themeAuto"))));
        f->lifecycle->setState(AppLifecycleState::Paused);
        Clock::advanceMs(MainAppWidget::kRelockAfterMs + 1000);
        f->lifecycle->setState(AppLifecycleState::Resumed);

        QPointer<LocalAuthPage> lock = qobject_cast<LocalAuthPage *>(root->lockPage());
        QVERIFY(lock);
        QTRY_VERIFY(lock->isVisible());
        const QRect area = f->window()->rect();
        for (const QPoint at : {area.center(), QPoint(20, 20), QPoint(area.width() - 20, area.height() - 20),
                                themeDialog->mapTo(f->window(), themeDialog->rect().center())})
            QVERIFY2(lockHolds(f->window(), at, lock), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        QVERIFY(themeDialog->isVisible()); // beneath the lock

        // A wrong PIN is refused.
        auto *panel = qobject_cast<AuthPanelCode *>(lock->panel());
        QVERIFY(panel);
        typePin(lock, "authKey", QStringLiteral("1111"));
        QTRY_COMPARE(panel->titleLabel()->text(), QStringLiteral("密码错误，请重新输入"));
        QCOMPARE(panel->dots()->filled(), 0);
        QCOMPARE(root->lockPage(), lock);

        // The right one opens; the dialog is where it was.
        Clock::advanceMs(20);
        typePin(lock, "authKey", QStringLiteral("4821"));
        QTRY_VERIFY(!root->lockPage());
        QVERIFY(!f->nav()->lockLayer());
        QVERIFY(themeDialog->isVisible());
        QTRY_VERIFY(!lock);
        QVERIFY(f->window()->childAt(area.center()));
    }
};

FLOW_MAIN(TstFlowLock)
#include "tst_flow_lock.moc"
