#pragma once

// What the tests of the lock's pages share: a window with the lock page laid over it as the
// application shell lays it, a stored PIN, the systems and biometric answers of the tests,
// and the hands that tap the keypad and type on the keyboard.

#include "../ui_fixture.h"

#include "core/account/account_manager.h"
#include "core/auth/local_auth.h"
#include "platform/biometrics.h"
#include "platform/device_info.h"
#include "ui/auth/auth_keypad.h"
#include "ui/auth/auth_panel_bio.h"
#include "ui/auth/auth_panel_code.h"
#include "ui/auth/local_auth_page.h"
#include "ui/auth/pin_dots.h"

#include <QPointer>

namespace AuthTest {
inline void useSystem(OsKind os)
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    DeviceInfo::setInstance(std::move(info));
}

inline void logIn(const QString &uid = QStringLiteral("u1"))
{
    User user;
    user.id = uid;
    QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    QVERIFY(QCoro::waitFor(AccountManager::instance().afterLogin()));
}

// Installs scripted biometrics and returns them (the service owns them).
inline FakeBiometrics *useBiometrics(BiometricResult answer = BiometricResult::passed())
{
    auto fake = std::make_unique<FakeBiometrics>();
    FakeBiometrics *biometrics = fake.get();
    biometrics->answer = answer;
    Biometrics::setInstance(std::move(fake));
    return biometrics;
}

// Stores a lock type with the PIN (types 2 and 3) for whoever is logged in.
inline void storeLock(int type, const QString &pin = QStringLiteral("1234"))
{
    QCoro::waitFor(saveSecurityType(type, pin));
}

// Taps the keys of the digits on the keypad.
inline void tapDigits(AuthKeypad *keypad, const QString &digits)
{
    for (const QChar d : digits)
        tap(keypad->digitKey(d.digitValue()));
}

// Types the keys on the window, as the keyboard does: they go to whatever holds the focus.
inline void typeKeys(QWidget &window, const QList<Qt::Key> &keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (const Qt::Key key : keys)
        QTest::keyClick(window.windowHandle(), key, modifiers);
}

// The lock page of a type laid over the window as the shell lays it, recording its results.
struct LockOnWindow
{
    explicit LockOnWindow(UiFixture &ui, int type) : ui(ui)
    {
        page = new LocalAuthPage(type, [this](bool success) { results << success; });
        ui.navigator()->setLockLayer(page);
    }
    ~LockOnWindow()
    {
        if (page) {
            ui.navigator()->setLockLayer(nullptr);
            delete page.data();
        }
    }
    AuthPanelCode *codePanel() const { return qobject_cast<AuthPanelCode *>(page->panel()); }
    AuthPanelBio *bioPanel() const { return qobject_cast<AuthPanelBio *>(page->panel()); }
    // The sheet open over the panel, inside the lock, or null.
    QWidget *sheet() const
    {
        Route *top = page->navigator()->topModal();
        return top ? top->widget() : nullptr;
    }

    UiFixture &ui;
    QPointer<LocalAuthPage> page;
    QList<bool> results;
};
} // namespace AuthTest
