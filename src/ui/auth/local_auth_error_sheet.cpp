/*
 * Builds the column of picture, explanation and two buttons, and runs the logout as a coroutine
 * started by the first button. That coroutine waits until lock type -1 is stored, then logs the
 * account out, closes the sheet's route and calls onLockOff last. The close button only closes the
 * route and leaves lock and account as they are.
 */
#include "ui/auth/local_auth_error_sheet.h"

#include "core/account/account_manager.h"
#include "core/auth/local_auth.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

LocalAuthErrorSheet::LocalAuthErrorSheet(std::function<void()> onLockOff, QWidget *parent)
    : QWidget(parent), m_onLockOff(std::move(onLockOff)),
      m_logout(new ProcessButton(S::logout(), [this] { _logout(); })),
      m_close(new PNSecondaryButton({.text = S::common_close(), .onPressed = [this] { closeRoute(this); }}))
{
    setObjectName(QStringLiteral("localAuthErrorSheet"));
    m_logout->setObjectName(QStringLiteral("localAuthErrorLogout"));
    m_close->setObjectName(QStringLiteral("localAuthErrorClose"));
    m_close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_close->setMinimumButtonSize(QSize(0, 36));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(SvgPicture::asset(QStringLiteral("assets/guide/error.svg"), QSize(120, 120)), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);
    auto *guide = new QLabel(S::auth_failed_guide());
    guide->setObjectName(QStringLiteral("localAuthErrorGuide"));
    guide->setTextFormat(Qt::PlainText);
    guide->setWordWrap(true);
    applyTextStyle(guide, [] { return ThemeManager::current().textTheme.bodyMedium; });
    column->addWidget(guide);
    column->addSpacing(24);
    column->addWidget(m_logout);
    column->addSpacing(8);
    column->addWidget(m_close);
}

QCoro::Task<> LocalAuthErrorSheet::_logout()
{
    if (m_working)
        co_return;
    // Stays set once the run has begun, as the run ends by closing the sheet; one sheet serves one
    // logout.
    m_working = true;
    m_logout->setLoading(true);
    // The sheet can be deleted while the store is awaited, so no member may be touched after the
    // wait until this is checked.
    QPointer guard(this);
    co_await saveSecurityType(-1);
    if (!guard)
        co_return;
    AccountManager::instance().onLogout();
    // Copied to a local so that the call after closeRoute does not depend on a member of a sheet
    // that is being closed.
    const std::function<void()> onLockOff = m_onLockOff;
    closeRoute(this);
    if (onLockOff)
        onLockOff();
}
