#pragma once

#include "ui/auth/lock_rules.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <functional>

class AuthKeypad;
class AuthTextButton;
class PinDots;
class StyledLabel;

// The unlock panel of the PIN lock, at the foot of the page: the lock picture, the title
// ("请输入安全密码来解锁", or "密码错误，请重新输入" in the error colour from the first wrong PIN
// on), a filled mark for each digit typed, the keypad and, with biometrics, the link "无法验证?".
// The stored PIN is read once, when the panel is made. The fourth digit starts the check on
// a thread of the pool; until it answers, the keys do nothing. A match reports true; a
// mismatch empties the entry. Each check counts (recordPinCheck): after too many wrong PINs the
// title counts down the wait ("错误次数过多，请 28 秒后重试", in the error colour) and the digit
// keys do nothing until it is over, also after a restart. With biometrics (lock type 3) the check of the face or finger
// starts by itself once, 200 ms after the panel is first shown, and again on the extra key;
// its messages show at the bottom, 30 up, and a failure leaves the keypad in use. Without
// biometrics the extra key opens the error sheet. The window's keyboard types on the keypad
// where the system has one. No key typed is logged.
class AuthPanelCode : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAutoCheckDelayMs = 200;
    static constexpr int kBioToastOffset = 30;

    AuthPanelCode(bool withBio, std::function<void(bool)> onResult, QWidget *parent = nullptr);

    bool withBio() const { return m_withBio; }
    const PinUnlockEntry &entry() const { return m_entry; }
    StyledLabel *titleLabel() const { return m_title; }
    PinDots *dots() const { return m_dots; }
    AuthKeypad *keypad() const { return m_keypad; }
    // The underlined link under the keypad; null without biometrics.
    AuthTextButton *failedLink() const { return m_failedLink; }
    bool isBioChecking() const { return m_bioChecking; }
    // Whether a wait after wrong PINs holds the digit keys.
    bool isWaiting() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _onDigit(QChar digit);
    void _onDelete();
    QCoro::Task<> _checkCode();
    QCoro::Task<> _checkBio();
    void _openErrorSheet();
    void _report(bool success);
    void _refresh();

    bool m_withBio;
    std::function<void(bool)> m_onResult;
    PinUnlockEntry m_entry;
    QString m_stored;
    StyledLabel *m_title = nullptr;
    PinDots *m_dots = nullptr;
    AuthKeypad *m_keypad = nullptr;
    AuthTextButton *m_failedLink = nullptr;
    QTimer m_countdown; // redraws the title while a wait runs
    bool m_shownOnce = false;
    bool m_bioChecking = false;
    bool m_reportedSuccess = false;
};
