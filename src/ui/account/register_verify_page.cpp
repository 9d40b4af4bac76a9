/*
 * Asks the server to send a code to an account and then hands account and code to whatever the
 * mode calls for. _getVerifyCode keeps the check value and the account it belongs to, and redraw
 * shows the Next button by that value. _startRegister goes on only if the account is still the
 * same, then opens the next page or binds through _bindAccount. The flags m_requesting and
 * m_binding each keep a second call of their kind from starting while one runs. Events about the
 * account can also close the page from outside.
 */
#include "ui/account/register_verify_page.h"

#include "core/account/account_manager.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/utils/toast.h"
#include "ui/account/account_widgets.h"
#include "ui/account/register_info_page.h"
#include "ui/account/set_pwd_page.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kWrongCode = QStringLiteral("验证码错误");

// The switch has no default, so a compiler can warn when a mode is added without a label. The
// return after it covers a value outside the enumerators.
QString accountLabel(LoginRules::VerifyMode mode)
{
    switch (mode) {
    case LoginRules::VerifyMode::Register:
    case LoginRules::VerifyMode::BindEmail:
        return S::email();
    case LoginRules::VerifyMode::BindPhone:
        return S::phone();
    case LoginRules::VerifyMode::FindPassword:
        return S::login_phone_or_email();
    }
    return S::email();
}
} // namespace

RegisterVerifyPage::RegisterVerifyPage(Mode mode, const QString &initialAccount, QWidget *parent)
    : QWidget(parent), m_mode(mode),
      m_account(new AccountInputField({.label = accountLabel(mode), .validator = &LoginRules::accountError})),
      m_code(new AccountInputField(
          {.label = QStringLiteral("验证码"), .keyboard = KeyboardType::Number, .validator = &LoginRules::codeError})),
      m_codeTrailing(new QStackedWidget), m_getCode(nullptr), m_indicator(new PNActivityIndicator(20)),
      m_next(new ProcessButton(S::common_next(), [this] { _startRegister(); })), m_cannotGet(nullptr)
{
    setObjectName(QStringLiteral("registerVerifyPage"));
    m_account->setObjectName(QStringLiteral("verifyAccount"));
    m_code->setObjectName(QStringLiteral("verifyCode"));
    m_next->setObjectName(QStringLiteral("verifyNext"));
    m_account->setText(initialAccount);
    connect(m_account, &AccountInputField::submitted, this, [this] { m_code->focusField(); });
    connect(m_code, &AccountInputField::submitted, this, [this] { _startRegister(); });

    auto *getCode = new PNTextLinkButton(S::login_get_verify_code(), [this] { _getVerifyCode(); });
    getCode->setObjectName(QStringLiteral("verifyGetCode"));
    m_getCode = getCode;
    m_indicator->setObjectName(QStringLiteral("verifyRequesting"));
    // A stacked widget stretches its page to its own size. The box takes that stretch and keeps
    // the indicator centred at its own size.
    auto *indicatorBox = new QWidget;
    auto *indicatorRow = new QHBoxLayout(indicatorBox);
    indicatorRow->setContentsMargins(0, 0, 0, 0);
    indicatorRow->addWidget(m_indicator, 0, Qt::AlignCenter);
    m_codeTrailing->addWidget(m_getCode);
    m_codeTrailing->addWidget(indicatorBox);
    m_codeTrailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The stack is fixed to the size of the link, so the code field does not shift when the
    // spinner takes the link's place.
    m_codeTrailing->setFixedSize(m_getCode->sizeHint());
    m_code->setTrailing(m_codeTrailing);

    auto *cannotGet = new PNTextLinkButton(
        S::login_cannot_get_verify_code(), [this] { showCannotGetCodeDialog(); }, true);
    cannotGet->setObjectName(QStringLiteral("verifyCannotGetCode"));
    m_cannotGet = cannotGet;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    if (mode == Mode::Register) {
        column->addWidget(new WelcomeGreeting);
        column->addSpacing(16);
    }
    column->addWidget(m_account);
    column->addWidget(m_code);
    column->addWidget(m_cannotGet, 0, Qt::AlignRight);
    column->addWidget(m_next);
    column->addStretch(1);

    auto *appBar = AppTheme::buildAppBar(title());
    appBar->setObjectName(QStringLiteral("verifyAppBar"));
    buildAccountFormPage(this, appBar, content);
    // The account field takes the focus the page is given when it opens.
    setFocusProxy(m_account);
    // Sets the opening state from the members: the link is shown, and Next is hidden because there
    // is no check value yet.
    redraw();
}

QString RegisterVerifyPage::title() const
{
    switch (m_mode) {
    case Mode::Register:
        return S::register_account();
    case Mode::FindPassword:
        return S::find_password();
    case Mode::BindPhone:
        return S::bind_phone();
    case Mode::BindEmail:
        return S::bind_email();
    }
    return S::register_account();
}

BaseState::EventMap RegisterVerifyPage::initEventBus()
{
    // A change that leaves a user logged in closes the page; one that leaves nobody logged in
    // keeps it open.
    EventMap events{{QString::fromLatin1(Events::accountChange), [this](const QVariant &) {
                         if (AccountManager::instance().isLogin())
                             closeRoute(this);
                     }}};
    // SetPwdPage sends this event after a successful reset, once it has closed its own route. This
    // page lies under it and closes in turn, so the user does not land on a code that has been
    // used.
    if (m_mode == Mode::FindPassword)
        events.push_back(
            {QString::fromLatin1(Events::accountSetpwdSuccess), [this](const QVariant &) { closeRoute(this); }});
    return events;
}

void RegisterVerifyPage::redraw()
{
    // The indexes follow the order of addWidget in the constructor: 0 is the link, 1 the box with
    // the spinner.
    m_codeTrailing->setCurrentIndex(m_requesting ? 1 : 0);
    // Hiding Next does not stop a submit from the code field, so _startRegister tests the check
    // value again.
    m_next->setVisible(m_checkValue.has_value());
}

void RegisterVerifyPage::showCannotGetCodeDialog()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    showDialogReact(this, S::common_tips(), S::login_cannot_get_verify_code_weixin(), {.withCancel = false});
}

QCoro::Task<> RegisterVerifyPage::_getVerifyCode()
{
    const QString account = m_account->text().trimmed();
    if (account.isEmpty()) {
        toast(QStringLiteral("请输入账号"));
        co_return;
    }
    if (m_requesting)
        co_return;
    // The old code is dropped before the kind of account is checked. A refused account therefore
    // also hides Next, even if an earlier code had come.
    m_requesting = true;
    m_checkValue.reset();
    m_codeAccount.clear();

    const bool email = LoginRules::isEmailAddress(account);
    // Only the binding modes insist on one kind. An e-mail address in BindPhone is refused, while
    // whatever is not one goes on to the server; Register and FindPassword let both kinds through.
    if ((m_mode == Mode::BindEmail && !email) || (m_mode == Mode::BindPhone && email)) {
        toast(m_mode == Mode::BindEmail ? S::email_is_wrong() : S::phone_is_wrong());
        // This exit has to undo the flag itself, or no later request could start.
        m_requesting = false;
        redraw();
        co_return;
    }
    redraw();

    QPointer guard(this);
    const APIResult result = co_await AccountAPI::getVerifyCode(account, LoginRules::verifyCodePurpose(m_mode));
    if (!guard)
        co_return;
    // The pointer is null if the reply holds no such data, and the optional may be empty even on
    // success. In both cases no check value is kept and Next stays hidden.
    const auto *check = result.dataAs<std::optional<QString>>();
    if (result.isSuccess() && check && check->has_value()) {
        m_checkValue = **check;
        // The account stored is the one the request was made for, not the text now in the field,
        // which may have been edited during the wait.
        m_codeAccount = account;
    }
    m_requesting = false;
    redraw();
}

QCoro::Task<> RegisterVerifyPage::_startRegister()
{
    if (m_binding || !validateFields({m_account, m_code}))
        co_return;
    const QString account = m_account->text().trimmed();
    const QString code = m_code->text().trimmed();
    // The server alone checks the code. Here only: a code was sent, and to this account.
    if (!m_checkValue || account != m_codeAccount) {
        // One message covers both cases: no code was issued yet, or it was asked for account A and
        // the field now says B.
        toast(kWrongCode);
        co_return;
    }
    // For recovery and registration nothing has gone to the server yet. The account and code
    // travel with the next page, which sends them with its own request.
    switch (m_mode) {
    case Mode::FindPassword:
        gotoPage(this, new SetPwdPage(SetPwdPage::Mode::Reset, account, code));
        co_return;
    case Mode::Register:
        gotoPage(this, new RegisterInfoPage(account, code));
        co_return;
    case Mode::BindPhone:
    case Mode::BindEmail:
        break;
    }
    const std::optional<User> &user = AccountManager::instance().user();
    // An address or number that is present but empty counts as missing, and either one is enough.
    // A user with a phone number and no e-mail address binds directly.
    const bool hasLogin =
        user && (!user->email.value_or(QString()).isEmpty() || !user->phone.value_or(QString()).isEmpty());
    if (hasLogin) {
        co_await _bindAccount(account, code);
        co_return;
    }
    // A user known only through a social login chooses a password with the binding.
    Navigator *navigator = Navigator::of(this);
    // The navigator is looked up before the page closes, while the page is still in it. From here
    // on only locals are used, since closing may end the page. Closing before the push puts the
    // new page in this one's place, so leaving it does not lead back here.
    closeRoute(this);
    if (navigator)
        navigator->push(new SetPwdPage(SetPwdPage::Mode::Bind, account, code));
}

// The strings are taken by value, so the coroutine holds its own copies across its waits.
QCoro::Task<> RegisterVerifyPage::_bindAccount(QString account, QString code)
{
    m_binding = true;
    m_next->setLoading(true);
    QPointer guard(this);
    // The password is empty because only users who already have a phone number or an e-mail
    // address come this way; the others choose one on SetPwdPage.
    const APIResult result =
        co_await AccountAPI::bindAccount(AccountManager::instance().userId(), account, code, QString());
    if (!guard)
        co_return;
    const auto *user = result.dataAs<std::optional<User>>();
    if (result.isSuccess() && user && user->has_value()) {
        // user points into result, which lives until the coroutine ends, so it stays valid over
        // this second wait. The page may close during it, hence the second test of the guard.
        const bool stored = co_await AccountManager::instance().updateInfo(*user);
        if (!guard)
            co_return;
        if (stored) {
            closeRoute(this);
            co_return;
        }
    }
    // A failed request, a reply without a user and a user that was not stored all end here, with
    // the page open and ready for another try.
    m_binding = false;
    m_next->setLoading(false);
}
