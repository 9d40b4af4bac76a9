/*
 * Collects a nickname, a password and an avatar address and sends them, with the account and code
 * the page was built with, as one registration. The button and a submit from the password field
 * both lead to _submitProfile, which checks the fields, locks the page through setLoading and
 * waits for the server. A reply whose login data the session accepts closes the page. A success
 * without an accepted login goes through backToLogin instead, and a failed reply unlocks the page
 * for another try with the fields as they were.
 */
#include "ui/account/register_info_page.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/network/api/account_api.h"
#include "core/network/parser/account_parsers.h"
#include "core/utils/toast.h"
#include "ui/account/account_widgets.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/login_page.h"
#include "ui/account/login_rules.h"
#include "ui/base/base.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QVBoxLayout>

namespace {
constexpr int kNicknameMaxLength = 32;
} // namespace

RegisterInfoPage::RegisterInfoPage(const QString &account, const QString &code, QWidget *parent)
    : QWidget(parent), m_account(account), m_code(code),
      m_nickname(new AccountInputField({.label = S::nickname(),
                                        .hint = S::nickname_input_hint(),
                                        .maxLength = kNicknameMaxLength,
                                        .validator = &LoginRules::nicknameError})),
      m_password(new AccountInputField({.label = S::common_password(),
                                        .hint = S::input_password_hint(),
                                        .obscure = true,
                                        .maxLength = LoginRules::kPasswordMaxLength,
                                        .validator = &LoginRules::passwordError})),
      m_done(new ProcessButton(S::register_done(), [this] { _submitProfile(); }))
{
    setObjectName(QStringLiteral("registerInfoPage"));
    m_nickname->setObjectName(QStringLiteral("registerNickname"));
    m_password->setObjectName(QStringLiteral("registerPassword"));
    m_done->setObjectName(QStringLiteral("registerDone"));
    // Submitting the nickname only moves on to the password; submitting the password does the same
    // as the button.
    connect(m_nickname, &AccountInputField::submitted, this, [this] { m_password->focusField(); });
    connect(m_password, &AccountInputField::submitted, this, [this] { _submitProfile(); });

    // The avatar view reports its random picture at once, and every new one after.
    m_avatarWidget = new AvatarChangeWidget({.onChange = [this](const QString &address) { m_avatar = address; }});

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(m_avatarWidget, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_nickname);
    column->addWidget(m_password);
    column->addSpacing(8);
    column->addWidget(m_done);
    column->addStretch(1);

    auto *appBar = new PNAppBar({.leadingIcon = PNIcons::close(), .title = S::register_set_info()});
    appBar->setObjectName(QStringLiteral("registerInfoAppBar"));
    buildAccountFormPage(this, appBar, content);
    // The nickname field takes the focus the page is given when it opens.
    setFocusProxy(m_nickname);
}

void RegisterInfoPage::setLoading(bool loading)
{
    // The flag and the button change together. The button's own state does not cover a submit from
    // the password field, so _submitProfile tests the flag.
    m_loading = loading;
    m_done->setLoading(loading);
}

QCoro::Task<> RegisterInfoPage::_submitProfile()
{
    // The flag is tested first, so a second submit during a running request ends here without
    // validating the fields again.
    if (m_loading || !validateFields({m_nickname, m_password}))
        co_return;
    RegisterProfile profile;
    // Outer spaces are dropped, so " Ann " registers as "Ann". The password is trimmed too, as
    // SetPwdPage does, so the same typed text gives the same password on both pages.
    profile.name = m_nickname->text().trimmed();
    profile.password = m_password->text().trimmed();
    profile.code = m_code;
    profile.account = m_account;
    profile.avatar = m_avatar;
    setLoading(true);

    // The page can be deleted while the coroutine waits. The QPointer then turns null, which is
    // the sign that no member may be touched.
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::registerAccount(profile);
    if (!guard)
        co_return; // closed meanwhile: the reply changes nothing
    if (!result.isSuccess()) {
        setLoading(false);
        co_return;
    }
    const LoginData *data = result.dataAs<LoginData>();
    AccountManager &session = AccountManager::instance();
    // Without login data in the reply, data is null and onPreLogin is not called. The account is
    // registered all the same, so this case ends at the login page and not in a retry. A missing
    // token is passed on as an empty string.
    const bool accepted = data && session.onPreLogin(data->user, data->token.value_or(QString()));
    if (accepted)
        co_await session.afterLogin(); // "account.change": the login and verification pages close
    KV::saveSysString(LoginCompletion::kLoginAccountKey, m_account);
    KV::saveSysInt(LoginCompletion::kLoginPlatformKey, LoginRules::passwordLoginKind(m_account));
    if (!guard)
        co_return;
    if (accepted)
        closeRoute(this);
    else
        backToLogin();
}

void RegisterInfoPage::backToLogin()
{
    Navigator *navigator = Navigator::of(this);
    const QList<Route *> routes = navigator ? navigator->routes() : QList<Route *>();
    qsizetype login = -1;
    // The search runs from the top down, so the login page nearest to this one is found. With
    // routes home, login, verify, info it tests 3 and 2 and stops at 1. Without a navigator the
    // list is empty and login stays -1.
    for (qsizetype i = routes.size() - 1; i >= 0; --i) {
        if (qobject_cast<LoginPage *>(routes.at(i)->widget())) {
            login = i;
            break;
        }
    }
    if (login < 0) {
        closeRoute(this);
    } else {
        // The cast relies on the qobject_cast above having matched this very index.
        static_cast<LoginPage *>(routes.at(login)->widget())->setAccount(m_account);
        // Everything above the login page closes, topmost first: in the example 3, then 2. The
        // list is a copy taken before, so the indexes hold while routes close.
        for (qsizetype i = routes.size() - 1; i > login; --i)
            routes.at(i)->close();
    }
    toast(QStringLiteral("请先登录"));
}
