// The lock page and its unlock panels in an offscreen window, driven with taps and keys: the
// PIN panel's keypad, keyboard, failure title and checks; the biometric checks of types 1 and
// 3 with scripted biometrics; the error sheet; and the delayed steps of a panel that is gone.

#include "auth_fixture.h"

#include "core/config/local_configs.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "platform/credential_store.h"
#include "platform/haptics.h"
#include "ui/auth/auth_text_button.h"
#include "ui/auth/local_auth_error_sheet.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace AuthTest;

namespace {
QStringList g_messages;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

const QString kTitle = QStringLiteral("请输入安全密码来解锁");
const QString kFailed = QStringLiteral("密码错误，请重新输入");
const QString kBioFailed = QStringLiteral("指纹/面部识别验证不成功");

QColor titleColor(AuthPanelCode *panel)
{
    return panel->titleLabel()->palette().color(QPalette::WindowText);
}
} // namespace

class TstAuthPanels : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;

private Q_SLOTS:
    void init() { ui = std::make_unique<UiFixture>(); }
    void cleanup() { ui.reset(); }

    void theLockPageCoversTheWindowWithItsPanel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("panel");
        QTest::newRow("biometrics") << 1 << QStringLiteral("authPanelBio");
        QTest::newRow("pin") << 2 << QStringLiteral("authPanelCode");
        QTest::newRow("pin and biometrics") << 3 << QStringLiteral("authPanelCode");
        QTest::newRow("none") << -1 << QStringLiteral("authPanelNone");
        QTest::newRow("a stray value") << 9 << QStringLiteral("authPanelNone");
    }
    void theLockPageCoversTheWindowWithItsPanel()
    {
        QFETCH(int, type);
        QFETCH(QString, panel);
        LockOnWindow lock(*ui, type);
        QCOMPARE(lock.page->panel()->objectName(), panel);
        QCOMPARE(lock.page->geometry(), ui->navigator()->rect());
        QVERIFY(lock.page->panel()->isVisible());
        // The picture beneath, blurred, at half size.
        QCOMPARE(lock.page->background().size(), ui->navigator()->size() / 2);
        if (auto *code = lock.codePanel()) {
            QCOMPARE(code->withBio(), type == 3);
            QCOMPARE(code->titleLabel()->text(), kTitle);
            QCOMPARE(code->dots()->filled(), 0);
            QCOMPARE(code->keypad()->extraKey()->content(),
                     type == 3 ? AuthKeyButton::Content::Picture : AuthKeyButton::Content::Help);
            QCOMPARE(code->failedLink() != nullptr, type == 3);
            if (code->failedLink())
                QCOMPARE(code->failedLink()->text(), QStringLiteral("无法验证?"));
            QVERIFY(code->keypad()->hasFocus()); // a desktop keyboard types on it at once
        }
        if (auto *bio = lock.bioPanel()) {
            QCOMPARE(bio->retryButton()->text(), QStringLiteral("重新验证"));
            QCOMPARE(bio->failedButton()->text(), QStringLiteral("无法验证?"));
            QVERIFY(child<QLabel>(bio, "authBioTips"));
            QCOMPARE(child<QLabel>(bio, "authBioTips")->text(), QStringLiteral("请验证你的指纹或面部来解锁"));
        }
    }

    void keypadGapsFollowTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("gap");
        QTest::newRow("phone") << 375 << 16;
        QTest::newRow("tablet") << 800 << 24;
        QTest::newRow("desktop") << 1200 << 32;
    }
    void keypadGapsFollowTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, gap);
        ui->window.resize(width, 812);
        LockOnWindow lock(*ui, 2);
        QTRY_COMPARE(lock.codePanel()->keypad()->gap(), gap);
        AuthKeypad *keypad = lock.codePanel()->keypad();
        // The keys move once the layout has taken the new gap.
        QTRY_COMPARE(keypad->digitKey(2)->x() - keypad->digitKey(1)->x(), AuthKeyButton::kDiameter + gap);
        QTRY_COMPARE(keypad->digitKey(4)->y() - keypad->digitKey(1)->y(), AuthKeyButton::kDiameter + gap);
    }

    // The PIN panel's states on its keypad: a wrong PIN empties the entry and turns the title
    // into the failure text in the error colour, kept while the right PIN is typed, until it
    // matches; a fifth digit is ignored; the digits are only ever marks.
    void theKeypadUnlocksWithThePin()
    {
        storeLock(2, QStringLiteral("1234"));
        LockOnWindow lock(*ui, 2);
        AuthPanelCode *panel = lock.codePanel();
        AuthKeypad *keypad = panel->keypad();
        const QColor plain = titleColor(panel);

        tapDigits(keypad, QStringLiteral("12"));
        QCOMPARE(panel->dots()->filled(), 2);
        tap(keypad->deleteKey());
        QCOMPARE(panel->dots()->filled(), 1);
        tapDigits(keypad, QStringLiteral("999"));
        QCOMPARE(panel->dots()->filled(), 4);
        QVERIFY(panel->entry().isChecking());
        tapDigits(keypad, QStringLiteral("5")); // a fifth digit waits for nothing
        QTRY_VERIFY(!panel->entry().isChecking());
        QCOMPARE(panel->dots()->filled(), 0);
        QCOMPARE(panel->titleLabel()->text(), kFailed);
        QCOMPARE(titleColor(panel), ThemeManager::current().errorColor);
        QVERIFY(lock.results.isEmpty()); // a wrong PIN is not reported

        tapDigits(keypad, QStringLiteral("123"));
        QCOMPARE(panel->titleLabel()->text(), kFailed); // still, while typing again
        tapDigits(keypad, QStringLiteral("4"));
        QTRY_COMPARE(lock.results, QList<bool>{true});
        QCOMPARE(panel->dots()->filled(), 4); // the display stays full
        QVERIFY(plain != ThemeManager::current().errorColor);

        tapDigits(keypad, QStringLiteral("1")); // nothing more once unlocked
        tap(keypad->deleteKey());
        QCOMPARE(panel->dots()->filled(), 4);
        QCOMPARE(lock.results, QList<bool>{true});
    }

    // The fourth digit's check runs off the UI thread: the window keeps drawing, and keys
    // typed meanwhile count for nothing.
    void keysWaitForTheCheck()
    {
        storeLock(2, QStringLiteral("1234"));
        LockOnWindow lock(*ui, 2);
        AuthPanelCode *panel = lock.codePanel();
        tapDigits(panel->keypad(), QStringLiteral("1239"));
        // The taps have returned, the answer has not come: it comes through the event loop.
        QVERIFY(panel->entry().isChecking());
        tapDigits(panel->keypad(), QStringLiteral("12"));
        tap(panel->keypad()->deleteKey());
        QCOMPARE(panel->dots()->filled(), 4);
        QTRY_VERIFY(!panel->entry().isChecking());
        QCOMPARE(panel->entry().digits(), QString());
        QCOMPARE(panel->titleLabel()->text(), kFailed);
    }

    // On a desktop the keyboard's digit row, the number pad, Backspace and Delete type on the
    // keypad; letters and other keys are ignored; nothing typed is logged.
    void theKeyboardTypesOnTheKeypad()
    {
        storeLock(2, QStringLiteral("4821"));
        LockOnWindow lock(*ui, 2);
        AuthPanelCode *panel = lock.codePanel();
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);

        typeKeys(ui->window, {Qt::Key_4, Qt::Key_A, Qt::Key_Space, Qt::Key_Z, Qt::Key_8, Qt::Key_Escape});
        QCOMPARE(panel->dots()->filled(), 2);
        typeKeys(ui->window, {Qt::Key_Backspace});
        QCOMPARE(panel->dots()->filled(), 1);
        typeKeys(ui->window, {Qt::Key_Delete});
        QCOMPARE(panel->dots()->filled(), 0);
        typeKeys(ui->window, {Qt::Key_Backspace}); // on an empty entry: nothing
        QCOMPARE(panel->dots()->filled(), 0);

        typeKeys(ui->window, {Qt::Key_4, Qt::Key_8});
        typeKeys(ui->window, {Qt::Key_2, Qt::Key_1}, Qt::KeypadModifier);
        QTRY_COMPARE(lock.results, QList<bool>{true});
        qInstallMessageHandler(previous);
        for (const QString &message : g_messages) {
            QVERIFY2(!message.contains(QStringLiteral("4821")) && !message.contains(getSecurityCode()),
                     qPrintable(message));
        }
    }

    // Android has no keyboard for the keypad, an iPhone neither.
    void noKeyboardWhereTheSystemHasNone_data()
    {
        QTest::addColumn<int>("os");
        QTest::newRow("android") << int(OsKind::Android);
        QTest::newRow("iphone") << int(OsKind::IOS);
    }
    void noKeyboardWhereTheSystemHasNone()
    {
        QFETCH(int, os);
        useSystem(OsKind(os));
        storeLock(2, QStringLiteral("1234"));
        LockOnWindow lock(*ui, 2);
        AuthPanelCode *panel = lock.codePanel();
        QTest::keyClick(panel->keypad(), Qt::Key_1);
        QTest::keyClick(panel->keypad(), Qt::Key_2);
        QCOMPARE(panel->dots()->filled(), 0);
        tapDigits(panel->keypad(), QStringLiteral("12"));
        QCOMPARE(panel->dots()->filled(), 2);
    }

    // Each digit and delete gives the click vibration where the device vibrates and the
    // switch is on, delete on an empty entry too.
    void keysVibrate()
    {
        useSystem(OsKind::Android);
        LocalConfigs::setVibrateOn(true);
        auto haptics = std::make_unique<FakeHaptics>();
        FakeHaptics *felt = haptics.get();
        Haptics::setInstance(std::move(haptics));
        storeLock(2);
        LockOnWindow lock(*ui, 2);
        AuthKeypad *keypad = lock.codePanel()->keypad();
        tap(keypad->deleteKey());
        tapDigits(keypad, QStringLiteral("7"));
        tap(keypad->deleteKey());
        QCOMPARE(felt->performed, (QList<HapticKind>{HapticKind::LightImpact, HapticKind::LightImpact,
                                                     HapticKind::LightImpact}));
        QCOMPARE(lock.codePanel()->dots()->filled(), 0);
    }

    // Type 2: no biometric check, the extra key is the help key that opens the error sheet,
    // and the place of the link stays empty.
    void thePinOnlyPanelOffersTheErrorSheet()
    {
        useSystem(OsKind::IOS);
        FakeBiometrics *biometrics = useBiometrics();
        storeLock(2);
        LockOnWindow lock(*ui, 2);
        QTest::qWait(AuthPanelCode::kAutoCheckDelayMs + 150);
        QCOMPARE(biometrics->canCheckCalls, 0);
        QVERIFY(!lock.codePanel()->failedLink());

        tap(lock.codePanel()->keypad()->extraKey());
        QVERIFY(lock.sheet());
        auto *sheet = lock.page->findChild<LocalAuthErrorSheet *>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // Inside the lock: over the panel, and the keypad takes no keys while it is open.
        QVERIFY(lock.page->isAncestorOf(sheet));
        QCOMPARE(biometrics->canCheckCalls, 0);
    }

    // Type 3 on a phone: the check starts by itself once, 200 ms after the panel shows, and
    // again on the extra key; a cancel toasts at the bottom, 30 up, and leaves the keypad in
    // use; the PIN still unlocks.
    void pinAndBiometrics()
    {
        useSystem(OsKind::IOS);
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::failed());
        storeLock(3, QStringLiteral("1234"));
        QElapsedTimer clock;
        clock.start();
        LockOnWindow lock(*ui, 3);
        QVERIFY(biometrics->reasons.isEmpty());
        QTRY_COMPARE(biometrics->reasons.size(), 1);
        // Not before the delay (a coarse timer may fire up to a twentieth early).
        QVERIFY(clock.elapsed() >= AuthPanelCode::kAutoCheckDelayMs * 19 / 20);
        QCOMPARE(lock.results, QList<bool>{false});
        QCOMPARE(ui->env.toasts().texts(), QStringList{kBioFailed});
        QCOMPARE(ui->env.toasts().toasts().first().position, ToastPosition(ToastGravity::Bottom, 30));

        // Hidden and shown again (a rebuild of the shell): no second automatic check.
        lock.page->hide();
        lock.page->show();
        QTest::qWait(AuthPanelCode::kAutoCheckDelayMs + 150);
        QCOMPARE(biometrics->reasons.size(), 1);

        tap(lock.codePanel()->keypad()->extraKey());
        QTRY_COMPARE(biometrics->reasons.size(), 2);
        QCOMPARE(lock.results, (QList<bool>{false, false}));

        tapDigits(lock.codePanel()->keypad(), QStringLiteral("1234"));
        QTRY_COMPARE(lock.results, (QList<bool>{false, false, true}));
    }

    // Type 3: a biometric pass and a matching PIN under way at the same time unlock once; after
    // a pass the keys do nothing.
    void aPassAndAMatchingPinUnlockOnce_data()
    {
        QTest::addColumn<bool>("pinFirst");
        QTest::newRow("the pin answers first") << true;
        QTest::newRow("biometrics answer first") << false;
    }
    void aPassAndAMatchingPinUnlockOnce()
    {
        QFETCH(bool, pinFirst);
        useSystem(OsKind::IOS);
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::passed());
        biometrics->answerDelayMs = pinFirst ? 1500 : 100;
        storeLock(3, QStringLiteral("1234"));
        LockOnWindow lock(*ui, 3);
        QTRY_COMPARE(biometrics->reasons.size(), 1); // the check is up
        tapDigits(lock.codePanel()->keypad(), QStringLiteral("1234"));
        QTRY_COMPARE(lock.results, QList<bool>{true});
        QTest::qWait(pinFirst ? 1700 : 400); // the other answer comes and goes
        QCOMPARE(lock.results, QList<bool>{true});
        tapDigits(lock.codePanel()->keypad(), QStringLiteral("1"));
        tap(lock.codePanel()->keypad()->extraKey());
        QTest::qWait(200);
        QCOMPARE(biometrics->reasons.size(), 1);
        QCOMPARE(lock.results, QList<bool>{true});
    }

    void theBottomLinkOpensTheErrorSheet()
    {
        useSystem(OsKind::IOS);
        useBiometrics(BiometricResult::failed());
        storeLock(3);
        LockOnWindow lock(*ui, 3);
        tap(lock.codePanel()->failedLink());
        QVERIFY(lock.page->findChild<LocalAuthErrorSheet *>());
    }

    void aPassedCheckReportsSuccess_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("biometrics") << 1;
        QTest::newRow("pin and biometrics") << 3;
    }
    void aPassedCheckReportsSuccess()
    {
        QFETCH(int, type);
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::passed());
        storeLock(type);
        LockOnWindow lock(*ui, type);
        QTRY_COMPARE(lock.results, QList<bool>{true});
        QCOMPARE(biometrics->reasons, QStringList{QStringLiteral("请验证你的指纹或者面部")});
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }

    // Type 1: the check starts by itself once; "重新验证" runs it again; a failure toasts at the
    // top, 75 down; a device that cannot check reports false with the service's own message.
    void theBiometricPanel()
    {
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::failed());
        storeLock(1);
        LockOnWindow lock(*ui, 1);
        QTRY_COMPARE(lock.results, QList<bool>{false});
        QCOMPARE(biometrics->reasons.size(), 1);
        QCOMPARE(ui->env.toasts().texts(), QStringList{kBioFailed});
        QCOMPARE(ui->env.toasts().toasts().first().position, ToastPosition(ToastGravity::Top, 75));

        ui->env.toasts().clear();
        biometrics->canCheck = BiometricResult::failed();
        tap(lock.bioPanel()->retryButton());
        QTRY_COMPARE(lock.results, (QList<bool>{false, false}));
        QCOMPARE(ui->env.toasts().texts(),
                 QStringList{QStringLiteral("没有权限，请授权允许Pennora开启 面容 ID 或者 Touch ID")});
        QCOMPARE(biometrics->reasons.size(), 1);

        biometrics->canCheck = BiometricResult::passed();
        biometrics->answer = BiometricResult::passed();
        tap(lock.bioPanel()->retryButton());
        QTRY_COMPARE(lock.results, (QList<bool>{false, false, true}));

        tap(lock.bioPanel()->failedButton());
        QVERIFY(lock.page->findChild<LocalAuthErrorSheet *>());
    }

    // On a desktop no check is possible: the panel reports false after the service's toast.
    void theBiometricPanelOnADesktop()
    {
        FakeBiometrics *biometrics = useBiometrics();
        LockOnWindow lock(*ui, 1);
        QTRY_COMPARE(lock.results, QList<bool>{false});
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("此设备不支持指纹/面部识别")});
        QCOMPARE(biometrics->canCheckCalls, 0);
    }

    // A check under way is not started a second time by a quick second tap.
    void aRunningCheckIsNotStartedAgain()
    {
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::failed());
        biometrics->answerDelayMs = 300;
        storeLock(1);
        LockOnWindow lock(*ui, 1);
        QTRY_COMPARE(biometrics->reasons.size(), 1);
        tap(lock.bioPanel()->retryButton());
        tap(lock.bioPanel()->retryButton());
        QTRY_COMPARE(lock.results, QList<bool>{false});
        QTest::qWait(100);
        QCOMPARE(biometrics->reasons.size(), 1);
    }

    // Delayed steps do nothing once their panel is gone: neither the automatic check nor a
    // biometric answer that comes late.
    void delayedStepsOfAPanelThatIsGone_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("beforeTheCheck"); // gone before the 200 ms, else while the check runs
        QTest::newRow("biometrics, before") << 1 << true;
        QTest::newRow("biometrics, during") << 1 << false;
        QTest::newRow("pin and biometrics, before") << 3 << true;
        QTest::newRow("pin and biometrics, during") << 3 << false;
    }
    void delayedStepsOfAPanelThatIsGone()
    {
        QFETCH(int, type);
        QFETCH(bool, beforeTheCheck);
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::failed());
        biometrics->answerDelayMs = 200;
        storeLock(type);
        QList<bool> results;
        auto *page = new LocalAuthPage(type, [&results](bool success) { results << success; });
        ui->navigator()->setLockLayer(page);
        if (!beforeTheCheck)
            QTRY_COMPARE(biometrics->reasons.size(), 1);
        ui->navigator()->setLockLayer(nullptr); // the shell dropped the page
        delete page;
        QTest::qWait(AuthPanelCode::kAutoCheckDelayMs + 300);
        QCOMPARE(biometrics->reasons.size(), beforeTheCheck ? 0 : 1);
        QVERIFY(results.isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }

    // The error sheet: its texts and buttons; "关闭" only closes it.
    void theErrorSheetCloses()
    {
        storeLock(2);
        LockOnWindow lock(*ui, 2);
        tap(lock.codePanel()->keypad()->extraKey());
        auto *sheet = lock.page->findChild<LocalAuthErrorSheet *>();
        QVERIFY(sheet);
        QCOMPARE(child<QLabel>(sheet, "localAuthErrorGuide")->text(),
                 QStringLiteral("如果无法进行安全验证，将不能进入Pennora，可选择退出登录，然后重新登录，同时，安全验证将被重置"));
        QCOMPARE(sheet->logoutButton()->findChild<QLabel *>()->text(), QStringLiteral("退出登录"));
        QCOMPARE(sheet->closeButton()->findChild<QLabel *>()->text(), QStringLiteral("关闭"));

        // The keypad takes no keys while the sheet lies over it.
        typeKeys(ui->window, {Qt::Key_1});
        QCOMPARE(lock.codePanel()->dots()->filled(), 0);

        tap(sheet->closeButton());
        QTRY_VERIFY(!lock.page->findChild<LocalAuthErrorSheet *>());
        QCOMPARE(getSecurityProtectType(), 2);
        QVERIFY(lock.results.isEmpty());
        // Back on the keypad.
        QTRY_VERIFY(lock.codePanel()->keypad()->hasFocus());
        typeKeys(ui->window, {Qt::Key_1});
        QCOMPARE(lock.codePanel()->dots()->filled(), 1);
    }

    // "退出登录" switches the lock off and waits for that, then logs the user out, closes the
    // sheet once and reports false, so the shell reads the lock type again.
    void theErrorSheetLogsOut_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("nobody logged in") << false;
    }
    void theErrorSheetLogsOut()
    {
        QFETCH(bool, loggedIn);
        installLocalLockSwitchOff();
        if (loggedIn)
            logIn();
        storeLock(2);
        LockOnWindow lock(*ui, 2);
        tap(lock.codePanel()->keypad()->extraKey());
        auto *sheet = lock.page->findChild<LocalAuthErrorSheet *>();
        QVERIFY(sheet);
        QSignalSpy closed(lock.page->navigator()->topModal(), &Route::closed);
        lock.results.clear();
        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);

        tap(sheet->logoutButton());
        tap(sheet->logoutButton()); // a second tap while it works does nothing
        QCOMPARE(lock.results, QList<bool>{false});
        QCOMPARE(closed.count(), 1);
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(getSecurityCode().isEmpty());
        if (loggedIn) {
            QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(-1));
            QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
            QVERIFY(finished.count() == 1 || finished.wait());
        }
        QVERIFY(!AccountManager::instance().isLogin());
        QCOMPARE(getSecurityProtectType(), -1);
        QCOMPARE(closed.count(), 1);
    }

    // Wrong PINs cost time: after the fourth each one makes the next try wait, shown as a
    // countdown in the title while the digit keys do nothing; the wait outlives the panel (a
    // restart), and a right PIN afterwards unlocks and ends the count.
    void wrongPinsMakeTheNextTryWait()
    {
        Clock::setNowMs(1700000000000LL);
        storeLock(2, QStringLiteral("1234"));
        auto lock = std::make_unique<LockOnWindow>(*ui, 2);
        AuthPanelCode *panel = lock->codePanel();
        for (int i = 0; i < 4; ++i) {
            tapDigits(panel->keypad(), QStringLiteral("9999"));
            QTRY_VERIFY(!panel->entry().isChecking());
            QCOMPARE(panel->titleLabel()->text(), kFailed);
        }
        tapDigits(panel->keypad(), QStringLiteral("9999"));
        QTRY_COMPARE(panel->titleLabel()->text(), QStringLiteral("错误次数过多，请 30 秒后重试"));
        QCOMPARE(titleColor(panel), ThemeManager::current().errorColor);
        tapDigits(panel->keypad(), QStringLiteral("12"));
        QCOMPARE(panel->dots()->filled(), 0); // the keys wait too
        Clock::advanceMs(10000);
        QTRY_COMPARE(panel->titleLabel()->text(), QStringLiteral("错误次数过多，请 20 秒后重试"));

        // A new start finds the wait where it was.
        lock.reset();
        lock = std::make_unique<LockOnWindow>(*ui, 2);
        panel = lock->codePanel();
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("错误次数过多，请 20 秒后重试"));
        tapDigits(panel->keypad(), QStringLiteral("1234"));
        QTest::qWait(50);
        QVERIFY(lock->results.isEmpty());

        Clock::advanceMs(20000);
        QTRY_COMPARE(panel->titleLabel()->text(), kTitle);
        // The sixth wrong PIN waits a minute.
        tapDigits(panel->keypad(), QStringLiteral("9999"));
        QTRY_COMPARE(panel->titleLabel()->text(), QStringLiteral("错误次数过多，请 1 分 0 秒后重试"));
        Clock::advanceMs(60000);
        QTRY_COMPARE(panel->titleLabel()->text(), kFailed);
        tapDigits(panel->keypad(), QStringLiteral("1234"));
        QTRY_COMPARE(lock->results, QList<bool>{true});
        // The count ended with it: the next wrong PIN costs nothing.
        lock.reset();
        lock = std::make_unique<LockOnWindow>(*ui, 2);
        tapDigits(lock->codePanel()->keypad(), QStringLiteral("9999"));
        QTRY_COMPARE(lock->codePanel()->titleLabel()->text(), kFailed);
    }

    // Where no keyring answers, the lock lives in the settings file, and the page says so.
    void thePageSaysWhereTheLockIsWeaker_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<int>("type");
        QTest::newRow("keyring, pin") << true << 2;
        QTest::newRow("no keyring, pin") << false << 2;
        QTest::newRow("no keyring, pin and biometrics") << false << 3;
        QTest::newRow("no keyring, no lock") << false << -1;
    }
    void thePageSaysWhereTheLockIsWeaker()
    {
        QFETCH(bool, keyring);
        QFETCH(int, type);
        ui->env.credentials().setProtected(keyring);
        QCoro::waitFor(loadLocalLock());
        LockOnWindow lock(*ui, type);
        const bool weaker = !keyring && type != -1;
        QCOMPARE(lock.page->weakerNote() != nullptr, weaker);
        if (weaker) {
            auto *note = qobject_cast<QLabel *>(lock.page->weakerNote());
            QVERIFY(note && note->isVisible());
            QCOMPARE(note->text(), QStringLiteral("系统钥匙串不可用：锁屏设置保存在普通设置文件中，保护较弱"));
            QVERIFY(note->geometry().bottom() < lock.codePanel()->keypad()->mapTo(lock.page, QPoint()).y());
        }
    }
};

QTEST_MAIN(TstAuthPanels)
#include "tst_auth_panels.moc"
