/*
 * Runs the biometric check for the lock page and reports its outcome through one callback. The
 * first show and the retry button both lead to _check(), which waits for the answer as a
 * coroutine, while the other button leads to the error sheet. Since the panel may be destroyed
 * during either wait, code that resumes later looks at a QPointer before touching a member.
 */
#include "ui/auth/auth_panel_bio.h"

#include "core/auth/local_auth.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/auth/auth_text_button.h"
#include "ui/auth/local_auth_error_sheet.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AuthPanelBio::AuthPanelBio(std::function<void(bool)> onResult, QWidget *parent)
    : QWidget(parent), m_onResult(std::move(onResult)), m_retry(new AuthTextButton(S::auth_bio_retry(), [this] {
          _check();
      })),
      m_failed(new AuthTextButton(S::auth_failed(), [this] { _openErrorSheet(); }))
{
    setObjectName(QStringLiteral("authPanelBio"));
    m_retry->setObjectName(QStringLiteral("authBioRetry"));
    m_failed->setObjectName(QStringLiteral("authBioFailed"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    auto *tips = new QLabel(S::auth_failed_tips());
    tips->setObjectName(QStringLiteral("authBioTips"));
    tips->setTextFormat(Qt::PlainText);
    tips->setAlignment(Qt::AlignCenter);
    tips->setWordWrap(true);
    applyTextStyle(tips, [] { return ThemeManager::current().textTheme.bodyMedium.withSize(14); });
    column->addWidget(tips);
    column->addSpacing(24);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_failed, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void AuthPanelBio::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // With the panel as the timer's context, the call is dropped if the panel is destroyed first.
    // A panel hidden at that moment skips the check, and later shows do not schedule another.
    QTimer::singleShot(kAutoCheckDelayMs, this, [this] {
        if (isVisible())
            _check();
    });
}

QCoro::Task<> AuthPanelBio::_check()
{
    if (m_checking)
        co_return;
    // Set before the first suspension, so a tap on retry during the check returns at the test
    // above.
    m_checking = true;
    const ToastPosition position(ToastGravity::Top, kBioAuthToastOffset);
    QPointer guard(this);
    const int result = co_await showBioAuth(position);
    if (!guard)
        co_return;
    m_checking = false;
    // A result of -1 brings the message, 1 counts as passed, and other values are reported as
    // false without a message.
    if (result == -1)
        toast(S::bio_verify_failed(), kToastDefaultMs, position);
    if (m_onResult)
        m_onResult(result == 1);
}

void AuthPanelBio::_openErrorSheet()
{
    // The sheet keeps its callback independently of the panel, so the callback holds a guarded
    // pointer instead of a bare one.
    QPointer guard(this);
    showSheet(this, new LocalAuthErrorSheet([guard] {
                  if (guard && guard->m_onResult)
                      guard->m_onResult(false);
              }));
}
