/*
 * Takes a new password and sends it with the account and code the page was built with, either to
 * reset a forgotten password or to bind the account to the current user. The button and a submit
 * from the field both enter _onNext, which validates and then picks _submitProfile or _bindAccount
 * by mode. Both lock the page through setLoading while they wait, close it on success and unlock
 * it on failure.
 */
#include "ui/account/set_pwd_page.h"

#include "core/account/account_manager.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/utils/digest.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_rules.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The card that holds the password field.
class FieldCard : public QWidget
{
public:
    // Adding the field to the layout makes the card its parent, so the card deletes it.
    explicit FieldCard(QWidget *field)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, rect(), buildCardBg());
    }
};
} // namespace

SetPwdPage::SetPwdPage(Mode mode, const QString &account, const QString &code, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_account(account), m_code(code),
      m_password(new AccountInputField({.label = S::common_password(),
                                        .hint = S::input_password_hint(),
                                        .obscure = true,
                                        .maxLength = LoginRules::kPasswordMaxLength,
                                        .validator = &LoginRules::passwordError})),
      m_next(new ProcessButton(S::common_next(), [this] { _onNext(); }))
{
    setObjectName(QStringLiteral("setPwdPage"));
    m_password->setObjectName(QStringLiteral("setPwdPassword"));
    m_next->setObjectName(QStringLiteral("setPwdNext"));
    connect(m_password, &AccountInputField::submitted, this, [this] { _onNext(); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(24);
    column->addWidget(new FieldCard(m_password));
    column->addWidget(m_next);
    column->addStretch(1);

    auto *appBar = AppTheme::buildAppBar(QStringLiteral("设置新密码"));
    appBar->setObjectName(QStringLiteral("setPwdAppBar"));
    buildAccountFormPage(this, appBar, content);
    // The password field takes the focus the page is given when it opens.
    setFocusProxy(m_password);
}

void SetPwdPage::setLoading(bool loading)
{
    // _onNext tests this flag because a submit from the password field does not pass through the
    // button.
    m_loading = loading;
    m_next->setLoading(loading);
}

QCoro::Task<> SetPwdPage::_onNext()
{
    // The running request is tested first, so a repeated submit neither validates again nor sends
    // a second request.
    if (m_loading || !m_password->validate())
        co_return;
    if (m_mode == Mode::Reset)
        co_await _submitProfile();
    else if (m_mode == Mode::Bind)
        co_await _bindAccount();
}

QCoro::Task<> SetPwdPage::_submitProfile()
{
    // resetPassword gets the result of encodePwd and not the typed text. Trimming comes first,
    // since a space at either end would otherwise give another digest.
    const QString digest = encodePwd(m_password->text().trimmed());
    setLoading(true);
    // Taken before the wait: if the page is deleted meanwhile, the guard is null and the coroutine
    // ends without touching a member.
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::resetPassword(m_account, digest, m_code);
    if (!guard)
        co_return;
    if (result.isSuccess()) {
        // This page closes first, then the event makes the verification page beneath it close too.
        // No member is used after closeRoute, since the page may be on its way out.
        closeRoute(this);
        eventBus().sendEvent(QString::fromLatin1(Events::accountSetpwdSuccess));
        co_return;
    }
    // Only a failed reset gets here; the typed password stays in the field for another try.
    setLoading(false);
}

QCoro::Task<> SetPwdPage::_bindAccount()
{
    setLoading(true);
    const QString password = m_password->text().trimmed();
    QPointer guard(this);
    const APIResult result =
        co_await AccountAPI::bindAccount(AccountManager::instance().userId(), m_account, m_code, password);
    if (!guard)
        co_return;
    // The pointer is null if the reply holds no such data, and the optional may be empty even on
    // success, so both are tested before the user is read.
    const auto *user = result.dataAs<std::optional<User>>();
    if (result.isSuccess() && user && user->has_value()) {
        // The binding counts as done only when the account manager has stored the new user. This
        // wait can outlast the page as well, so the guard is tested again.
        const bool stored = co_await AccountManager::instance().updateInfo(*user);
        if (!guard)
            co_return;
        if (stored) {
            closeRoute(this);
            co_return;
        }
    }
    // Reached when the request failed, no user came back or it was not stored; the page stays open
    // and can be submitted again.
    setLoading(false);
}
