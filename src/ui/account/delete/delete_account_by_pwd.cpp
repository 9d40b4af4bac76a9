/*
 * Shows a password form and sends the deletion request. Each edit runs check(), which keeps
 * m_canSend, the button's enabled state and its fade in step. The button and the field's submit
 * signal both lead to _delete(), which tests the flags itself and holds the loading state until
 * the server answers.
 */
#include "ui/account/delete/delete_account_by_pwd.h"

#include "core/account/account_manager.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/utils/digest.h"
#include "ui/account/delete/account_deletion.h"
#include "ui/account/login_rules.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

// Both widgets are made without a parent; the column layout below hands them to body.
DeleteAccountByPwd::DeleteAccountByPwd(QWidget *parent)
    : QWidget(parent), m_password(new AccountInputField({.label = S::input_password(),
                                                         .obscure = true,
                                                         .maxLength = LoginRules::kPasswordMaxLength})),
      m_confirm(new ProcessButton(S::cancel_account_confirm(), [this] { _delete(); },
                                  {.bgColor = ThemeManager::current().scheme.error}))
{
    setObjectName(QStringLiteral("deleteAccountByPwd"));
    m_password->setObjectName(QStringLiteral("deletePassword"));
    m_confirm->setObjectName(QStringLiteral("deleteConfirm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::cancel_account_title()));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(m_password);
    auto *hint = new StyledLabel(S::cancel_account_by_password(), [] {
        return ThemeManager::current().textTheme.bodySmall.withSize(12).withColor(ThemeManager::current().hintColor);
    });
    hint->setObjectName(QStringLiteral("deletePasswordHint"));
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 4, 4, 0);
    column->addWidget(hint);
    column->addSpacing(16);
    column->addWidget(m_confirm);
    column->addStretch(1);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);

    // The form's button is never drawn disabled by itself: a disabled one is shown faded.
    auto *fade = new QGraphicsOpacityEffect(m_confirm);
    // check() acts only on a change, so the starting state is set by hand: m_canSend is false, the
    // button is disabled, and a new effect is enabled, which draws it faded.
    fade->setOpacity(0.4);
    m_confirm->setGraphicsEffect(fade);
    m_confirm->setEnabled(false);
    connect(m_password->lineEdit(), &QLineEdit::textChanged, this, [this] { check(); });
    // This path bypasses the button, so disabling the button does not stop it; the m_canSend test
    // in _delete does.
    connect(m_password, &AccountInputField::submitted, this, [this] { _delete(); });
}

void DeleteAccountByPwd::check()
{
    const bool sendable = AccountDeletion::isPasswordSendable(m_password->text());
    // Going from four characters to five changes nothing; going from three to four, or back,
    // passes on.
    if (sendable == m_canSend)
        return;
    m_canSend = sendable;
    m_confirm->setEnabled(sendable);
    // The effect works the other way round from the button: switched on it fades, switched off it
    // draws the button at full strength.
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_confirm->graphicsEffect()))
        fade->setEnabled(!sendable);
}

QCoro::Task<> DeleteAccountByPwd::_delete()
{
    if (m_loading || !m_canSend)
        co_return;
    m_loading = true;
    m_confirm->setLoading(true);
    QPointer guard(this);
    // Trimmed just as the length check trims. The arguments are built before the coroutine
    // suspends, so typing during the request does not alter what is sent.
    const APIResult result = co_await AccountAPI::deleteAccount(AccountManager::instance().userId(),
                                                                encodePwd(m_password->text().trimmed()));
    if (result.isSuccess()) {
        // The session ends whether or not the page still exists; the guard protects only what
        // touches the page.
        AccountDeletion::finishDeletion();
        if (guard)
            closeRoute(this);
        co_return;
    }
    if (!guard)
        co_return;
    m_loading = false;
    m_confirm->setLoading(false);
}

void DeleteAccountByPwd::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().cardColor);
}
