/*
 * Unlocks by PIN, with the biometric check running beside it where that is enabled. Digits from
 * the keypad go into m_entry, whose fourth digit starts _checkCode(); _checkBio() runs
 * independently, and both end in _report(), which lets one success through. The title and the dots
 * are never changed piecemeal: _refresh() derives them from the entry and the stored retry time.
 * Both checks are coroutines that can outlast the panel, so they test a QPointer after waiting.
 */
#include "ui/auth/auth_panel_code.h"

#include "core/auth/local_auth.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/auth/auth_keypad.h"
#include "ui/auth/auth_text_button.h"
#include "ui/auth/local_auth_error_sheet.h"
#include "ui/auth/pin_dots.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kLinkHeight = 32;
constexpr int kCountdownStepMs = 1000;

// A scroll area that shows what lies under it: the lock page draws the background.
QScrollArea *clearScrollArea(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    // The area and its viewport each paint their own background, so both have to be turned off.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    return area;
}
} // namespace

AuthPanelCode::AuthPanelCode(bool withBio, std::function<void(bool)> onResult, QWidget *parent)
    : QWidget(parent), m_withBio(withBio), m_onResult(std::move(onResult)), m_stored(getSecurityCode())
{
    setObjectName(QStringLiteral("authPanelCode"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(SvgPicture::asset(QStringLiteral("assets/icons/ic_security.svg"), QSize(56, 56)), 0,
                      Qt::AlignHCenter);
    column->addSpacing(50);

    // This style function is evaluated again by restyle(), which is how the colour follows the
    // entry and the wait. A changed error state therefore needs _refresh(), not just a new text.
    m_title = new StyledLabel(S::security_code_title(), [this] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withSize(14).withColor(m_entry.hasError() || isWaiting()
                                                                 ? t.errorColor
                                                                 : t.textTheme.bodyMedium.color);
    });
    m_title->setObjectName(QStringLiteral("authCodeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(24);

    m_dots = new PinDots(PinDots::unlockLook(), PinUnlockEntry::kLength);
    m_dots->setObjectName(QStringLiteral("authCodeDots"));
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    // The extra key's picture and its action below depend on the same flag, so change them
    // together.
    AuthKeyButton *extra = m_withBio
                               ? AuthKeyButton::picture(PNIcons::asset(QStringLiteral("assets/icons/ic_face_id.png")))
                               : AuthKeyButton::help();
    m_keypad = new AuthKeypad(extra, {.onDigit = [this](QChar d) { _onDigit(d); },
                                      .onDelete = [this] { _onDelete(); },
                                      .onExtra =
                                          [this] {
                                              if (m_withBio)
                                                  _checkBio();
                                              else
                                                  _openErrorSheet();
                                          }});
    column->addWidget(m_keypad, 0, Qt::AlignHCenter);
    column->addSpacing(DeviceUtils::isPCDevice() ? 50 : 2);

    // With biometrics the extra key is taken by the face or finger check, so the error sheet gets
    // this link instead.
    if (m_withBio) {
        m_failedLink = new AuthTextButton(S::auth_failed(), [this] {
            vibrate_click();
            _openErrorSheet();
        }, true);
        m_failedLink->setObjectName(QStringLiteral("authCodeFailedLink"));
        m_failedLink->setFixedHeight(kLinkHeight);
        column->addWidget(m_failedLink, 0, Qt::AlignHCenter);
    } else {
        column->addSpacing(kLinkHeight); // the place of the link stays empty
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(clearScrollArea(content));
    // The page's focus goes to the keypad, which takes the keyboard.
    setFocusProxy(m_keypad);

    m_countdown.setInterval(kCountdownStepMs);
    connect(&m_countdown, &QTimer::timeout, this, [this] { _refresh(); });
    _refresh(); // a wait left from before shows at once
}

// pinRetryAtMs() gives a moment on the clock, with 0 meaning that there is no wait. Nothing is
// cached here, so the answer is current at each call.
bool AuthPanelCode::isWaiting() const
{
    return pinRetryAtMs() > 0;
}

void AuthPanelCode::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is taken at each show, while the automatic check further down is tied to the first
    // one.
    if (DeviceUtils::isSupportRawKeyboard())
        m_keypad->setFocus(Qt::OtherFocusReason);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_withBio)
        return;
    QTimer::singleShot(kAutoCheckDelayMs, this, [this] {
        if (isVisible())
            _checkBio();
    });
}

// Adds one digit, redraws, and starts the check when the entry is complete. The redraw comes first
// so that the last dot is filled while the check runs.
void AuthPanelCode::_onDigit(QChar digit)
{
    if (m_entry.isChecking() || m_entry.isUnlocked() || m_reportedSuccess || isWaiting())
        return; // the keys wait for the check, or for the time after wrong PINs
    vibrate_click();
    const PinUnlockEntry::Typed typed = m_entry.type(digit);
    _refresh();
    if (typed == PinUnlockEntry::Typed::Complete)
        _checkCode();
}

// Unlike _onDigit() this does not look at the wait, so Delete still gives its click then, though
// the dots are redrawn only if something was removed.
void AuthPanelCode::_onDelete()
{
    if (m_entry.isChecking() || m_entry.isUnlocked() || m_reportedSuccess)
        return;
    vibrate_click();
    if (m_entry.removeLast())
        _refresh();
}

QCoro::Task<> AuthPanelCode::_checkCode()
{
    // The coroutine's frame is separate from the widget, so after the wait no member may be
    // touched until this guard has been tested.
    QPointer guard(this);
    const bool match = co_await checkSecurityCodeInBackground(m_stored, m_entry.digits());
    if (!guard)
        co_return;
    // The entry takes the answer and the attempt is recorded before _refresh(), which reads both:
    // a wrong PIN that brings on a wait then shows the countdown at once rather than the plain
    // error.
    m_entry.answer(match);
    // Counted at once; the credential store is written meanwhile.
    recordPinCheck(match);
    _refresh();
    if (match)
        _report(true);
}

QCoro::Task<> AuthPanelCode::_checkBio()
{
    // Keeps a second check from starting beside a running one, whether it comes from the timer or
    // the extra key, and starts none after a success.
    if (m_bioChecking || m_entry.isUnlocked() || m_reportedSuccess)
        co_return;
    m_bioChecking = true;
    const ToastPosition position(ToastGravity::Bottom, kBioToastOffset);
    QPointer guard(this);
    const int result = co_await showBioAuth(position);
    if (!guard)
        co_return;
    m_bioChecking = false;
    if (m_entry.isUnlocked() || m_reportedSuccess)
        co_return; // the PIN was quicker
    if (result == -1)
        toast(S::bio_verify_failed(), kToastDefaultMs, position);
    // Anything other than 1 is reported as a failure, which leaves the panel ready for a PIN or
    // another check.
    _report(result == 1);
}

void AuthPanelCode::_openErrorSheet()
{
    // The sheet may call back after the panel is gone, so it gets a guarded pointer.
    QPointer guard(this);
    const RouteHandle sheet = showSheet(this, new LocalAuthErrorSheet([guard] {
                                            if (guard)
                                                guard->_report(false);
                                        }));
    // The handle may hold no route, in which case there is no closing to wait for.
    if (Route *route = sheet.route()) {
        // Back to the keypad once the sheet has gone.
        connect(route, &Route::closed, this, [this] {
            if (isVisible() && DeviceUtils::isSupportRawKeyboard())
                m_keypad->setFocus(Qt::OtherFocusReason);
        });
    }
}

void AuthPanelCode::_report(bool success)
{
    // A biometric pass and a matching PIN may both be under way: the page hears of one success.
    if (m_reportedSuccess)
        return;
    // Stays false after a failure, so several failures can be reported and a success may still
    // follow. It is set before the callback runs, so a report made from inside the callback is
    // already stopped.
    m_reportedSuccess = success;
    if (m_onResult)
        m_onResult(success);
}

// Brings title, colour, dots and countdown timer into line with the current state. It runs after
// changes to the entry and on each tick of the countdown, so calling it once too often does no
// harm.
void AuthPanelCode::_refresh()
{
    // An unlocked entry counts as having no wait, so no countdown appears over a success.
    const qint64 retryAt = m_entry.isUnlocked() ? 0 : pinRetryAtMs();
    if (retryAt > 0) {
        // "错误次数过多，请 1 分 5 秒后重试": the counts joined to their words with blanks.
        const qint64 seconds = (retryAt - Clock::nowMs() + 999) / 1000;
        QString text = S::security_code_retry_prefix() + u' ';
        if (seconds >= 60)
            text += QString::number(seconds / 60) + u' ' + S::security_code_retry_minutes_suffix() + u' ';
        text += QString::number(seconds % 60) + u' ' + S::security_code_retry_seconds_suffix() +
                S::security_code_retry_suffix();
        m_title->setText(text);
        // Calling start() on a running QTimer begins its interval again, so a redraw between ticks
        // would otherwise push the next tick back.
        if (!m_countdown.isActive())
            m_countdown.start();
    } else {
        // The tick that finds the wait over lands here, so the timer ends itself and the title
        // returns to the error or the prompt.
        m_countdown.stop();
        m_title->setText(m_entry.hasError() ? S::security_code_verify_failed() : S::security_code_title());
    }
    m_title->restyle();
    m_dots->setFilled(int(m_entry.digits().size()));
}
