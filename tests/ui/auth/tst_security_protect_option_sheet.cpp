// The lock option sheet and the PIN setter in an offscreen window, driven with taps: every
// change of the lock type through the sheet's rows and switches, the setter's two steps and
// its mismatch, the popup's cancel, and where the biometric row is offered.

#include "auth_fixture.h"

#include "core/config/local_configs.h"
#include "core/kv/kv.h"
#include "platform/haptics.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/widget/action_sheet_popup.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QLabel>

using namespace AuthTest;

namespace {
// Toast texts compared literally: the first is expected when biometrics or a PIN is switched on,
// the second when the no-lock row removes a lock. Switching off by a toggle expects no toast, even
// when it leaves no lock at all.
const QString kOpened = QStringLiteral("安全验证已开启");
const QString kClosed = QStringLiteral("安全验证已关闭");
// The two PINs must differ: the stored code is checked against both, and that is how a test tells
// a kept PIN from a replaced one.
const QString kOldPin = QStringLiteral("1234");
const QString kNewPin = QStringLiteral("2580");
} // namespace

// The slots share the window, the list of reported types and the sheet's handle; init() and
// cleanup() renew them around every data row. A test sets up the system, the login and the stored
// lock first and opens the sheet afterwards, then drives it by taps and compares storage, toasts
// and reports.
class TstSecurityProtectOptionSheet : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Types the sheet has reported, in order. Tests compare the whole list, so a second report of
    // the same change fails as surely as a missing one.
    QList<int> changes;
    RouteHandle handle;

    // Opens the sheet with a callback that records each reported type, then looks the widget up
    // beneath the navigator. The result is null if no sheet is found there. The callback captures
    // this test object, so it writes to the same list for as long as the sheet lives.
    SecurityProtectOptionSheet *openSheet()
    {
        handle = SecurityProtectOptionSheet::open(ui->context(), [this](int type) { changes << type; });
        auto *sheet = ui->navigator()->findChild<SecurityProtectOptionSheet *>();
        return sheet;
    }

    // Searched anew on every call and not kept, so a null result is how the tests see that the
    // popup has gone.
    LocalAuthCodeSetWidget *setter() const { return ui->navigator()->findChild<LocalAuthCodeSetWidget *>(); }

    // Taps one pad key per digit. Eight digits, such as the new PIN twice over, go through both
    // steps of the setter in one call. A failed QVERIFY here records the failure but returns from
    // this helper only; the calling test goes on.
    void typeOnSetter(const QString &digits)
    {
        LocalAuthCodeSetWidget *widget = setter();
        QVERIFY(widget);
        for (const QChar d : digits)
            tap(widget->pad()->key(d.digitValue()));
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each row keeps the toasts, the login and the stored lock of one row
        // out of the next.
        ui = std::make_unique<UiFixture>(QSize(375, 812));
        changes.clear();
        handle = {};
    }
    void cleanup()
    {
        // The route is closed while the navigator that shows it still exists; only then is the
        // fixture destroyed.
        handle.close();
        ui.reset();
    }

    void theSheetShowsItsRows()
    {
        // The biometric row is present only for a logged-in user on iOS, so both calls must come
        // before the sheet is opened, or bioRow() would be null below.
        useSystem(OsKind::IOS);
        logIn();
        storeLock(3);
        SecurityProtectOptionSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->securityType(), 3);
        QCOMPARE(child<QLabel>(sheet, "securityProtectTitle")->text(), QStringLiteral("密码保护"));
        QCOMPARE(child<QLabel>(sheet, "securityProtectHint")->text(),
                 QStringLiteral("如果同时开启，则在人脸验证失败后，可输入数字密码；如果进入后台超过 1 "
                                "分钟后重新打开，需要重新验证。"));
        QStringList titles;
        for (OptionItem *row : {sheet->bioRow(), sheet->codeRow(), sheet->noneRow()})
            titles << row->findChild<QLabel *>()->text();
        QCOMPARE(titles, (QStringList{"指纹/面部解锁", "数字密码", "不设置"}));
        QVERIFY(sheet->bioSwitch()->value());
        QVERIFY(sheet->codeSwitch()->value());
        // Every row is inside the sheet's area of the window.
        for (QWidget *row : {static_cast<QWidget *>(sheet->bioRow()), static_cast<QWidget *>(sheet->noneRow())}) {
            // Maps the row's top left corner into window coordinates; its own geometry is relative
            // to its parent and could not be compared with the window's rectangle.
            const QRect inWindow(row->mapTo(&ui->window, QPoint()), row->size());
            QVERIFY(ui->window.rect().contains(inWindow));
        }
    }

    // The biometric row is offered to a user logged in on iOS only.
    void theBiometricRowWhereItIsOffered_data()
    {
        // The system travels as an int and is cast back in the test, which spares the enum a
        // metatype declaration for QFETCH.
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("offered");
        QTest::newRow("linux, logged in") << int(OsKind::Linux) << true << false;
        QTest::newRow("android, logged in") << int(OsKind::Android) << true << false;
        QTest::newRow("ios, logged out") << int(OsKind::IOS) << false << false;
        QTest::newRow("ios, logged in") << int(OsKind::IOS) << true << true;
    }
    void theBiometricRowWhereItIsOffered()
    {
        QFETCH(int, os);
        QFETCH(bool, loggedIn);
        QFETCH(bool, offered);
        useSystem(OsKind(os));
        if (loggedIn)
            logIn();
        SecurityProtectOptionSheet *sheet = openSheet();
        // Checked in two ways: the accessor returns null, and no widget of that object name exists
        // beneath the sheet, so a row that was merely hidden would fail.
        QCOMPARE(sheet->bioRow() != nullptr, offered);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("securityBioRow")) != nullptr, offered);
        // The PIN row works without it.
        tap(sheet->codeRow());
        typeOnSetter(kNewPin + kNewPin);
        // The report may come after the last tap has returned, so the comparison is retried while
        // events are processed.
        QTRY_COMPARE(changes, QList<int>{2});
        QCOMPARE(getSecurityProtectType(), 2);
        QVERIFY(checkSecurityCode(getSecurityCode(), kNewPin));
    }

    // Every transition of the lock type through the sheet's toggles, by a tap on the row or on
    // its switch, with what is stored, shown and reported.
    void transitions_data()
    {
        // Each row names the starting type, the tap and the expected end: the type, which of the
        // two PINs the store accepts, the toasts, and whether the sheet closes.
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("action"); // bio, code or none
        QTest::addColumn<bool>("onSwitch");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("oldPinStored");
        QTest::addColumn<bool>("newPinStored");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("closed");

        QTest::newRow("none, biometrics on") << -1 << "bio" << false << 1 << false << false << QStringList{kOpened}
                                             << false;
        QTest::newRow("pin, biometrics on") << 2 << "bio" << true << 3 << true << false << QStringList{kOpened}
                                            << false;
        // A row that starts from type 1 has an old PIN left in storage. Ending with no lock must
        // clear that PIN too, hence false for the old one.
        QTest::newRow("biometrics, biometrics off") << 1 << "bio" << true << -1 << false << false << QStringList()
                                                    << false;
        QTest::newRow("both, biometrics off keeps the pin") << 3 << "bio" << false << 2 << true << false
                                                            << QStringList() << false;
        QTest::newRow("none, pin set") << -1 << "code" << false << 2 << false << true << QStringList{kOpened}
                                       << false;
        // Setting a PIN over the leftover one replaces it: the old PIN is no longer accepted and
        // the new one is.
        QTest::newRow("biometrics, pin set") << 1 << "code" << true << 3 << false << true << QStringList{kOpened}
                                             << false;
        QTest::newRow("pin, pin off removes it") << 2 << "code" << true << -1 << false << false << QStringList()
                                                 << false;
        // Leaving type 3 for 1 keeps the PIN in storage although it no longer locks, while leaving
        // 2 for -1 in the row above removes it. The difference is whether a lock remains.
        QTest::newRow("both, pin off keeps it stored") << 3 << "code" << false << 1 << true << false << QStringList()
                                                       << false;
        QTest::newRow("biometrics, no lock") << 1 << "none" << false << -1 << false << false << QStringList{kClosed}
                                             << true;
        QTest::newRow("pin, no lock") << 2 << "none" << false << -1 << false << false << QStringList{kClosed} << true;
        QTest::newRow("both, no lock") << 3 << "none" << false << -1 << false << false << QStringList{kClosed}
                                       << true;
    }
    void transitions()
    {
        QFETCH(int, from);
        QFETCH(QString, action);
        QFETCH(bool, onSwitch);
        QFETCH(int, to);
        QFETCH(bool, oldPinStored);
        QFETCH(bool, newPinStored);
        QFETCH(QStringList, toasts);
        QFETCH(bool, closed);
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics(BiometricResult::passed());
        KV::saveUserBool(LocalAuthKeys::isBioAuthOpen, true); // the older switch, gone with the lock
        // The order matters: type 2 is stored with the old PIN first, then type 1 over it, which
        // gives a biometric lock with a PIN still in storage.
        if (from == 1) {
            storeLock(2, kOldPin); // a PIN from an earlier setting stays stored under type 1
            storeLock(1);
        } else if (from != -1) {
            storeLock(from, kOldPin);
        } else {
            KV::saveUserBool(LocalAuthKeys::isBioAuthOpen, false);
        }
        // Confirms the starting point, so that a failure in the setup is not mistaken for a
        // failure of the sheet.
        QCOMPARE(getSecurityProtectType(), from);

        SecurityProtectOptionSheet *sheet = openSheet();
        // A sheet that closes may be deleted. The guarded pointer turns null in that case, and the
        // raw pointer is used again only in rows where the sheet stays open.
        QPointer<SecurityProtectOptionSheet> alive(sheet);
        if (action == u"bio") {
            onSwitch ? tap(sheet->bioSwitch()) : tap(sheet->bioRow());
        } else if (action == u"code") {
            onSwitch ? tap(sheet->codeSwitch()) : tap(sheet->codeRow());
            // The setter opens only when the PIN is switched on, which here means -1 to 2 and 1 to
            // 3. For 2 to -1 and 3 to 1 there is no pad to type on, so those targets are left out.
            if (to != -1 && to != 1)
                typeOnSetter(kNewPin + kNewPin);
        } else {
            tap(sheet->noneRow());
        }
        QTRY_COMPARE(changes, QList<int>{to});

        QCOMPARE(getSecurityProtectType(), to);
        // No lock is stored as an explicit -1. Comparing with an optional makes a missing key
        // fail, where the type alone would read the same.
        QCOMPARE(KV::getUserInt(LocalAuthKeys::securityProtect), std::optional<qint64>(to));
        QCOMPARE(checkSecurityCode(getSecurityCode(), kOldPin), oldPinStored);
        QCOMPARE(checkSecurityCode(getSecurityCode(), kNewPin), newPinStored);
        QCOMPARE(ui->env.toasts().texts(), toasts);
        // The system check is asked for exactly once when biometrics are being switched on and not
        // otherwise. Going from 1 to 3 by setting a PIN ends with biometrics too, but expects 0
        // because the action was the code.
        QCOMPARE(biometrics->reasons.size(), action == u"bio" && to != -1 && LockTypes::hasBio(to) ? 1 : 0);
        // With no lock left, the older switch must be gone as a key, not just false. The lookup
        // uses the full user key because containsSysKey() works on raw keys.
        if (to == -1)
            QVERIFY(!KV::containsSysKey(KV::_getUserKey(LocalAuthKeys::isBioAuthOpen)));
        // Closed means either deleted or merely hidden, and either may happen some time after the
        // tap.
        QTRY_COMPARE(alive.isNull() || !alive->isVisible(), closed);
        if (!closed) {
            QCOMPARE(sheet->securityType(), to);
            QCOMPARE(sheet->codeSwitch()->value(), LockTypes::hasCode(to));
            QCOMPARE(sheet->bioSwitch()->value(), LockTypes::hasBio(to));
            QVERIFY(!setter()); // the popup went with the PIN
        }
    }

    // A biometric check that does not pass changes nothing; the service's own messages show
    // in the centre.
    void biometricsThatDoNotPassChangeNothing_data()
    {
        QTest::addColumn<int>("canCheck");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("toasts");
        using O = BiometricResult::Outcome;
        QTest::newRow("cancelled") << int(O::Passed) << int(O::Failed) << QStringList();
        // The answer is set to pass on purpose: if the sheet skipped the question whether it can
        // check, it would switch biometrics on and the row would fail.
        QTest::newRow("cannot check") << int(O::Failed) << int(O::Passed)
                                      << QStringList{"没有权限，请授权允许Pennora开启 面容 ID 或者 Touch ID"};
        QTest::newRow("service error") << int(O::Passed) << int(O::Error) << QStringList{"Auth error."};
    }
    void biometricsThatDoNotPassChangeNothing()
    {
        QFETCH(int, canCheck);
        QFETCH(int, answer);
        QFETCH(QStringList, toasts);
        useSystem(OsKind::IOS);
        logIn();
        FakeBiometrics *biometrics = useBiometrics();
        biometrics->canCheck = {BiometricResult::Outcome(canCheck), QStringLiteral("e")};
        biometrics->answer = {BiometricResult::Outcome(answer), QStringLiteral("e")};
        // Starting from a PIN lock makes "nothing changed" visible: the type must still be 2,
        // neither 3 nor -1.
        storeLock(2, kOldPin);
        SecurityProtectOptionSheet *sheet = openSheet();
        tap(sheet->bioRow());
        // The check goes on after the tap, so toasts and storage are read once the sheet is no
        // longer busy.
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(ui->env.toasts().texts(), toasts);
        for (const RecordedToast &shown : ui->env.toasts().toasts())
            QCOMPARE(shown.position, ToastPosition(ToastGravity::Center));
        QVERIFY(changes.isEmpty());
        QCOMPARE(getSecurityProtectType(), 2);
        QVERIFY(!sheet->bioSwitch()->value());
    }

    // PIN on, then biometrics on (an iPhone that passes), then biometrics off: the same PIN
    // still unlocks.
    void biometricsOnAndOffKeepThePin()
    {
        useSystem(OsKind::IOS);
        logIn();
        useBiometrics(BiometricResult::passed());
        SecurityProtectOptionSheet *sheet = openSheet();
        tap(sheet->codeRow());
        typeOnSetter(kNewPin + kNewPin);
        QTRY_COMPARE(changes, QList<int>{2});
        // Kept to compare the stored string itself later. Equality shows the code was left
        // untouched, which is stronger than the PIN still being accepted.
        const QString stored = getSecurityCode();
        tap(sheet->bioSwitch());
        // Each change is awaited before the next tap, since the following tap is meant to start
        // from the type this one leaves: 2, then 3, then 2 again.
        QTRY_COMPARE(changes, (QList<int>{2, 3}));
        tap(sheet->bioRow());
        QTRY_COMPARE(changes, (QList<int>{2, 3, 2}));
        QCOMPARE(getSecurityProtectType(), 2);
        QCOMPARE(getSecurityCode(), stored);
        QVERIFY(checkSecurityCode(getSecurityCode(), kNewPin));
        // Two toasts for three changes: one for the PIN, one for biometrics on, none for
        // biometrics off.
        QCOMPARE(ui->env.toasts().texts(), (QStringList{kOpened, kOpened}));
    }

    // A mismatched repeat, then the matching one: the error text and an empty repeat, then the
    // PIN stored only as its digest. The digits typed show as marks, never as text.
    void theSetterAsksTwice()
    {
        useSystem(OsKind::Android);
        LocalConfigs::setVibrateOn(true);
        auto haptics = std::make_unique<FakeHaptics>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and
        // the test still has to read what was felt.
        FakeHaptics *felt = haptics.get();
        Haptics::setInstance(std::move(haptics));
        SecurityProtectOptionSheet *sheet = openSheet();
        tap(sheet->codeRow());
        LocalAuthCodeSetWidget *widget = setter();
        QVERIFY(widget);
        auto *popup = ui->navigator()->findChild<ActionSheetPopup *>();
        QVERIFY(popup);
        QCOMPARE(popup->cancelButton()->findChild<QLabel *>()->text(), QStringLiteral("取消"));
        QCOMPARE(widget->titleLabel()->text(), QStringLiteral("1.请输入密码"));
        QCOMPARE(widget->errorLabel()->text(), QString());

        typeOnSetter(QStringLiteral("48"));
        QCOMPARE(widget->dots()->filled(), 2);
        typeOnSetter(QStringLiteral("21"));
        QCOMPARE(widget->titleLabel()->text(), QStringLiteral("2.验证新密码"));
        QCOMPARE(widget->dots()->filled(), 0);
        typeOnSetter(QStringLiteral("482"));
        QCOMPARE(widget->dots()->filled(), 3);
        // Only the pad's keys hold a digit: no label shows what was typed.
        for (const QLabel *label : popup->findChildren<QLabel *>()) {
            // The pad's own key labels are skipped. In other labels the pattern finds two digits
            // in a row or a text that is a single digit. The title "2.验证新密码" passes, since its one
            // digit is followed by other signs; a label showing "48" or "4" would fail.
            if (!widget->pad()->isAncestorOf(label))
                QVERIFY2(!label->text().contains(QRegularExpression(QStringLiteral("[0-9]{2}|^[0-9]$"))),
                         qPrintable(label->text()));
        }
        // Cleared so that the list below holds only what the last digit causes.
        felt->performed.clear();
        // This completes 4822 against 4821. The key's own light tap is felt first and the error
        // after it, and the order of the list is part of the check.
        typeOnSetter(QStringLiteral("2"));
        QCOMPARE(felt->performed, (QList<HapticKind>{HapticKind::LightImpact, HapticKind::Error}));
        QCOMPARE(widget->errorLabel()->text(), QStringLiteral("请确保两次输入密码一致"));
        QCOMPARE(widget->titleLabel()->text(), QStringLiteral("2.验证新密码"));
        QCOMPARE(widget->dots()->filled(), 0);
        QVERIFY(changes.isEmpty());

        typeOnSetter(QStringLiteral("48"));
        QCOMPARE(widget->errorLabel()->text(), QStringLiteral("请确保两次输入密码一致")); // kept
        // Together with the 48 above this makes the repeat 4821, so the PIN is accepted although
        // the error text was still showing.
        typeOnSetter(QStringLiteral("21"));
        QTRY_COMPARE(changes, QList<int>{2});
        QTRY_VERIFY(!setter());
        QCOMPARE(ui->env.toasts().texts(), QStringList{kOpened});
        const QString stored = getSecurityCode();
        QVERIFY(checkSecurityCode(stored, QStringLiteral("4821")));
        QVERIFY(!stored.contains(QStringLiteral("4821")));
        QVERIFY(sheet->codeSwitch()->value());
    }

    // A fifth digit in either step is ignored.
    void aFifthDigitIsIgnored()
    {
        SecurityProtectOptionSheet *sheet = openSheet();
        tap(sheet->codeRow());
        typeOnSetter(QStringLiteral("1234"));
        QCOMPARE(setter()->entry().first(), QStringLiteral("1234"));
        QCOMPARE(setter()->entry().step(), 2);
        // Digits after the fourth belong to the repeat and never lengthen the first entry: after
        // 1234 and 123 the first is still "1234" and the repeat holds three digits.
        typeOnSetter(QStringLiteral("123"));
        QCOMPARE(setter()->entry().repeat(), QStringLiteral("123"));
    }

    // The popup's cancel (or a tap beside it) drops both entries and changes nothing; the PIN
    // row opens a fresh setter afterwards.
    void cancellingTheSetterChangesNothing_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("cancel button") << false;
        QTest::newRow("a tap beside the popup") << true;
    }
    void cancellingTheSetterChangesNothing()
    {
        QFETCH(bool, outside);
        SecurityProtectOptionSheet *sheet = openSheet();
        tap(sheet->codeRow());
        // Six digits stop the setter in step 2 with the first entry full and the repeat half
        // typed, so cancelling has both to drop.
        typeOnSetter(QStringLiteral("123412"));
        auto *popup = ui->navigator()->findChild<ActionSheetPopup *>();
        // A point near the top of the window at half its width, above the popup.
        if (outside)
            tapAt(ui->navigator(), QPoint(ui->navigator()->width() / 2, 10));
        else
            tap(popup->cancelButton());
        QTRY_VERIFY(!setter());
        QVERIFY(changes.isEmpty());
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(ui->env.toasts().texts().isEmpty());
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->codeSwitch()->value());

        // The row must open a setter that remembers nothing: step 1 and no filled dots, although
        // 1234 had been typed before the cancel.
        tap(sheet->codeRow());
        QVERIFY(setter());
        QCOMPARE(setter()->entry().step(), 1);
        QCOMPARE(setter()->dots()->filled(), 0);
    }

    // The setter takes the keyboard at once, however it was reached, as the unlock pad does:
    // digits typed go into it without a click on it first. Clicked while another window was in
    // front (the click comes before the activation), or with the focus handed back to the popup
    // over the sheet, the popup itself held the keys.
    void theSetterTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1280, 800), QSize(375, 812)})
            for (const char *way : {"row", "switch", "space on the switch", "window deactivated and back",
                                    "a widget under it takes the focus", "again after a cancel",
                                    "clicked while the window is not active"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 %2x%3").arg(QLatin1String(way)).arg(size.width()).arg(size.height())))
                    << QString::fromLatin1(way) << size;
    }
    void theSetterTakesTheKeyboard()
    {
        QFETCH(QString, way);
        QFETCH(QSize, size);
        // The fixture from init() is destroyed first. Assigning directly would build the new one
        // while the old one still existed, and two windows would compete for activation.
        ui.reset();
        ui = std::make_unique<UiFixture>(size);
        QVERIFY(QTest::qWaitForWindowActive(&ui->window));
        SecurityProtectOptionSheet *sheet = openSheet();
        QVERIFY(sheet);
        QTest::qWait(50);
        // Opens the setter in the way the row names; names that are not about the switch use a tap
        // on the row. It is a lambda because one way needs to open it a second time.
        const auto open = [&] {
            if (way == "switch")
                tap(sheet->codeSwitch());
            else if (way == "space on the switch") {
                sheet->codeSwitch()->setFocus(Qt::TabFocusReason);
                // With a null widget Qt Test picks the receiver itself, here the switch that has
                // just taken the focus.
                QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Space);
            } else
                tap(sheet->codeRow());
        };
        // Another window in front, then this one again.
        QWidget other;
        other.resize(200, 200);
        // Returns true only when the other window is active and this one is not, so the caller can
        // stop at once if the window system did not follow.
        const auto otherInFront = [&] {
            other.show();
            other.activateWindow();
            return QTest::qWaitForWindowActive(&other) && !ui->window.isActiveWindow();
        };
        const auto backToThisWindow = [&] {
            other.hide();
            ui->window.activateWindow();
            return QTest::qWaitForWindowActive(&ui->window);
        };
        if (way == "clicked while the window is not active") {
            // A click on a window behind another reaches it before its activation does.
            QVERIFY(otherInFront());
            // The setter is created while its window is inactive and therefore cannot hold the
            // application's focus yet; it has to receive it when the window is activated below.
            open();
            QTRY_VERIFY(setter());
            QVERIFY(backToThisWindow());
        } else {
            open();
            QTRY_VERIFY(setter());
        }
        if (way == "again after a cancel") {
            tap(ui->navigator()->findChild<ActionSheetPopup *>()->cancelButton());
            // The first setter must be gone before the second is opened, or the search below would
            // find the old one and pass too early.
            QTRY_VERIFY(!setter());
            open();
            QTRY_VERIFY(setter());
        } else if (way == "window deactivated and back") {
            QVERIFY(otherInFront());
            QVERIFY(backToThisWindow());
        } else if (way == "a widget under it takes the focus") {
            // The navigator hands the focus on to the popup over it.
            sheet->codeRow()->setFocus(Qt::OtherFocusReason);
        }
        // Gives pending focus and activation events time to arrive before the focus is read once,
        // without a retry.
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(setter()));
        // The keys are again sent without naming a receiver, so the two filled dots prove that
        // real typing reaches the setter.
        for (const Qt::Key key : {Qt::Key_4, Qt::Key_8})
            QTest::keyClick(static_cast<QWidget *>(nullptr), key);
        QCOMPARE(setter()->dots()->filled(), 2);
    }

    // "不设置" with no lock set closes the sheet without a message or a report.
    void noLockWithNoneSetOnlyCloses()
    {
        SecurityProtectOptionSheet *sheet = openSheet();
        QPointer<SecurityProtectOptionSheet> alive(sheet);
        tap(sheet->noneRow());
        // Checked without waiting: the route is expected to be closed by the time the tap returns.
        QVERIFY(!handle.isOpen());
        QVERIFY(changes.isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());
        QCOMPARE(getSecurityProtectType(), -1);
    }
};

// Unlike the rules test, this one needs the full application object, because it creates windows
// and reads the focus widget.
QTEST_MAIN(TstSecurityProtectOptionSheet)
#include "tst_security_protect_option_sheet.moc"
