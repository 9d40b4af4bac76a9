/*
 * Signs the user in by password or through WeChat, QQ, Weibo or Apple. A password login runs in
 * one coroutine; WeChat, QQ and Weibo are only requested here and go on in the _listen handlers
 * when SocialLogin signals an answer. The paths meet in LoginCompletion, where _onPreLogin has to
 * agree before _onLoginSuccess runs. The page does not close itself after a login: it waits for
 * the account change event. Service signals are connected in onStateStarted and dropped in
 * onStateEnded, and coroutines check a QPointer after waiting, since the page can be gone by then.
 */
#include "ui/account/login_page.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/config/configs.h"
#include "core/config/server_address.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/network/api/account_api.h"
#include "core/network/parser/account_parsers.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_rules.h"
#include "ui/account/register_verify_page.h"
#include "ui/account/server_address_sheet.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kWeChatName = QStringLiteral("微信");
const QString kQQName = QStringLiteral("QQ");
const QString kWeiboName = QStringLiteral("微博");
const QString kAppleFailed = QStringLiteral("登录失败，请稍后重试");

OsKind os()
{
    return DeviceInfo::instance().os();
}

QString setting(const char *value)
{
    return QString::fromUtf8(value);
}

// The caption between two short lines above the social buttons.
QWidget *thirdLoginCaption()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A widget can sit in a layout only once, so each call makes a new line.
    auto line = [] {
        auto *divider = new QWidget;
        divider->setFixedSize(40, 1);
        // A plain QWidget leaves its background unpainted; with this on, Qt fills it with the
        // palette's Window colour set below.
        divider->setAutoFillBackground(true);
        onThemeChanged(divider, [divider] {
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, ThemeManager::current().dividerColor);
            divider->setPalette(palette);
        });
        return divider;
    };
    auto *caption = new QLabel(S::login_by_third());
    caption->setObjectName(QStringLiteral("loginByThirdCaption"));
    caption->setTextFormat(Qt::PlainText);
    applyTextStyle(caption, [] { return ThemeManager::current().textTheme.bodySmall; });
    layout->addStretch();
    layout->addWidget(line(), 0, Qt::AlignVCenter);
    layout->addWidget(caption);
    layout->addWidget(line(), 0, Qt::AlignVCenter);
    layout->addStretch();
    return row;
}
} // namespace

// m_socialButtons is built on m_socialRow, so the row has to be initialised first. The order of
// declaration in the class decides that, not the order written here.
LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent),
      m_account(new AccountInputField(
          {.label = S::account(), .hint = S::login_phone_or_email(), .validator = &LoginRules::accountError})),
      m_password(new AccountInputField({.label = S::common_password(),
                                        .hint = S::account_pwd_hint(),
                                        .obscure = true,
                                        .maxLength = LoginRules::kPasswordMaxLength,
                                        .validator = &LoginRules::passwordError})),
      m_loginButton(new ProcessButton(S::login_start(), [this] { _gotoLogin(); })), m_socialRow(new QWidget),
      m_socialButtons(new QHBoxLayout(m_socialRow))
{
    setObjectName(QStringLiteral("loginPage"));
    m_account->setObjectName(QStringLiteral("loginAccount"));
    m_password->setObjectName(QStringLiteral("loginPassword"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    // Submitting the account moves on to the password, and submitting the password starts the
    // login, so the form can be completed from the keyboard.
    connect(m_account, &AccountInputField::submitted, this, [this] { m_password->focusField(); });
    connect(m_password, &AccountInputField::submitted, this, [this] { _gotoLogin(); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new WelcomeGreeting);
    column->addSpacing(16);
    column->addWidget(m_account);
    column->addWidget(m_password);
    column->addSpacing(8);
    column->addWidget(m_loginButton);

    auto *links = new QHBoxLayout;
    // The number is the mode of _openVerifyPage: 1 finds a password, 0 registers.
    auto *forget = new PNTextLinkButton(S::login_forget_pwd(), [this] { _openVerifyPage(1); });
    forget->setObjectName(QStringLiteral("loginForgetPassword"));
    auto *registerLink = new PNTextLinkButton(S::register_account(), [this] { _openVerifyPage(0); });
    registerLink->setObjectName(QStringLiteral("loginRegister"));
    links->addWidget(forget);
    links->addStretch();
    links->addWidget(registerLink);
    column->addLayout(links);
    column->addStretch(1);

    column->addSpacing(24);
    // The caption, the row and the hint below are all created here; buildSocialButtons decides
    // which of them show.
    m_thirdCaption = thirdLoginCaption();
    column->addWidget(m_thirdCaption);
    m_socialRow->setObjectName(QStringLiteral("loginSocialRow"));
    m_socialButtons->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_socialRow);
    // Where no social login can complete: how a phone's account reaches this computer, in place
    // of the row.
    m_desktopHint = new QLabel(S::login_by_third_hint_for_pc());
    m_desktopHint->setObjectName(QStringLiteral("loginThirdHintForPc"));
    m_desktopHint->setTextFormat(Qt::PlainText);
    m_desktopHint->setWordWrap(true);
    m_desktopHint->setAlignment(Qt::AlignHCenter);
    m_desktopHint->hide();
    applyTextStyle(m_desktopHint, [] { return buildHintTextStyle(); });
    column->addWidget(m_desktopHint);
    // Where the calls go: the build's server unless the household runs its own.
    auto *server = new PNTextLinkButton(QStringLiteral("服务器"), [this] {
        auto *sheet = new ServerAddressSheet;
        // The address is what one comes to change: it takes the keys at once.
        const RouteHandle shown = showSheet(this, sheet, {.compatForPC = true, .isFullHeight = true});
        if (shown.isOpen())
            sheet->addressField()->setFocus(Qt::OtherFocusReason);
        // The address may have been changed in the sheet, so the line naming the server is
        // refreshed once the sheet closes.
        if (Route *route = shown.route())
            connect(route, &Route::closed, this, [this] { showServerInUse(); });
    });
    server->setObjectName(QStringLiteral("loginServer"));
    column->addSpacing(8);
    column->addWidget(server, 0, Qt::AlignHCenter);
    // Another server than the build's: which one the login goes to.
    m_serverInUse = new QLabel;
    m_serverInUse->setObjectName(QStringLiteral("loginServerInUse"));
    m_serverInUse->setTextFormat(Qt::PlainText);
    m_serverInUse->setWordWrap(true);
    m_serverInUse->setAlignment(Qt::AlignHCenter);
    applyTextStyle(m_serverInUse, [] { return buildHintTextStyle(); });
    column->addWidget(m_serverInUse);
    // The label starts out empty, so a server chosen earlier has to be filled in now.
    showServerInUse();

    auto *appBar = new PNAppBar({.leadingIcon = PNIcons::close(), .title = S::login()});
    appBar->setObjectName(QStringLiteral("loginAppBar"));
    buildAccountFormPage(this, appBar, content);
    // Comes last because it looks up the register link with findChild, which finds it only once
    // the content belongs to the page.
    buildSocialButtons();
}

LoginPage::~LoginPage() = default;

void LoginPage::showServerInUse()
{
    const bool other = !ServerAddress::isBuiltIn();
    // For the build's own server the text is cleared as well as hidden, so no old address stays in
    // the label.
    m_serverInUse->setText(other ? QStringLiteral("当前服务器：") + ServerAddress::current() : QString());
    m_serverInUse->setVisible(other);
}

QList<SocialLoginButton *> LoginPage::socialButtons() const
{
    QList<SocialLoginButton *> buttons;
    // The layout also holds stretches. Their widget() is null, the cast of null is null, and so
    // they are skipped.
    for (int i = 0; i < m_socialButtons->count(); ++i)
        if (auto *button = qobject_cast<SocialLoginButton *>(m_socialButtons->itemAt(i)->widget()))
            buttons << button;
    return buttons;
}

void LoginPage::setAccount(const QString &account)
{
    m_account->setText(account);
}

BaseState::EventMap LoginPage::initEventBus()
{
    return {{QString::fromLatin1(Events::accountChange), [this](const QVariant &) {
                 // The event also comes when a session ends; the page closes only if a user is
                 // signed in at that moment.
                 if (AccountManager::instance().isLogin())
                     closeRoute(this);
             }}};
}

void LoginPage::onStateStarted()
{
    // Offers the account remembered under the same key that AccountDeletion::finishDeletion
    // removes.
    m_account->setText(KV::getSysString(LoginCompletion::kLoginAccountKey));

    SocialLogin &social = SocialLogin::instance();
    social.registerWeibo(setting(BuildSettings::weiboAppKey), {}, setting(BuildSettings::weiboUniversalLink),
                         setting(BuildSettings::weiboRedirectUrl));
    m_subscriptions << connect(&social, &SocialLogin::weiboAuthResponse, this,
                               [this](const WeiboAuthResponse &response) { _listenAuthWeibo(response); });

    social.registerWeChat(Configs::getWeChatAppID(), setting(BuildSettings::weChatUniversalLink));
    m_subscriptions << connect(&social, &SocialLogin::weChatAuthResponse, this,
                               [this](const WeChatAuthResponse &response) { _listenWxAuth(response); });

    // On phones this waits for an answer and may rebuild the row later; the lines below do not
    // wait for it.
    _handleWeixinInstalled();

    const bool qq = os() != OsKind::Android;
    // Each rebuild replaces the buttons, so it is done only when the offer really changes.
    if (qq != m_qqEnabled) {
        m_qqEnabled = qq;
        buildSocialButtons();
    }

    social.setQQPermissionGranted(true);
    social.registerQQ(setting(BuildSettings::qqAppId));
    m_subscriptions << connect(&social, &SocialLogin::qqLoginResponse, this,
                               [this](const QQLoginResponse &response) { _listenQQLogin(response); });
}

void LoginPage::onStateEnded()
{
    // Once these are cut, a late answer from a service no longer starts a login on this page.
    for (const QMetaObject::Connection &connection : std::as_const(m_subscriptions))
        disconnect(connection);
    m_subscriptions.clear();
}

QCoro::Task<> LoginPage::_handleWeixinInstalled()
{
    // Only phones are asked whether WeChat is installed. Elsewhere it counts as available at once,
    // and whether a button appears is left to canComplete().
    if (os() == OsKind::IOS || os() == OsKind::Android) {
        QPointer guard(this);
        const bool installed = co_await SocialLogin::instance().isWeChatInstalled();
        if (!guard)
            co_return;
        if (installed != m_weChatEnabled) {
            m_weChatEnabled = installed;
            buildSocialButtons();
        }
        co_return;
    }
    if (!m_weChatEnabled) {
        m_weChatEnabled = true;
        buildSocialButtons();
    }
}

void LoginPage::buildSocialButtons()
{
    // takeAt hands over the layout item but not the widget in it, so both are disposed of.
    // deleteLater lets a button finish an event it is still handling; socialButtons() reads the
    // layout and no longer sees it.
    while (QLayoutItem *item = m_socialButtons->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    struct Way
    {
        bool offered;
        const char *asset;
        const char *name;
        std::function<void()> start;
    };
    // The order here is the order in the row. Weibo has no condition of its own; the others depend
    // on the system or on the flags set in onStateStarted.
    const QList<Way> ways = {
        {os() == OsKind::IOS || os() == OsKind::MacOS, "assets/icons/ic_login_apple.png", "loginApple",
         [this] { _loginByApple(); }},
        {m_weChatEnabled, "assets/icons/ic_login_weixin.png", "loginWeChat", [this] { _loginByWeiXin(); }},
        {m_qqEnabled, "assets/icons/ic_login_qq.png", "loginQQ", [this] { _loginByQQ(); }},
        {true, "assets/icons/ic_login_weibo.png", "loginWeibo", [this] { _loginByWeiBo(); }},
    };
    // Where no social login can complete (desktops), the page offers none and says how to come
    // in with an account of the phone instead.
    const bool completes = SocialLogin::instance().canComplete();
    m_thirdCaption->setVisible(completes);
    m_socialRow->setVisible(completes);
    m_desktopHint->setVisible(!completes);
    // One stretch in front and one after each button spread the row evenly: three buttons stand
    // between four stretches.
    m_socialButtons->addStretch();
    for (const Way &way : ways) {
        if (!way.offered || !completes)
            continue;
        auto *button = new SocialLoginButton(QString::fromLatin1(way.asset));
        button->setObjectName(QString::fromLatin1(way.name));
        // The connection stores its own copy of the function, so it outlives this local list.
        connect(button, &QAbstractButton::clicked, this, way.start);
        m_socialButtons->addWidget(button);
        m_socialButtons->addStretch();
    }
    // Made after the page, the buttons would come last on Tab: they follow the links above them.
    QWidget *before = findChild<QWidget *>(QStringLiteral("loginRegister"));
    // Each button is placed after the one before it, starting from the register link, so Tab
    // follows the row. Stretches have no widget and are passed over; if the link is not found, the
    // order stays as it is.
    for (int i = 0; before && i < m_socialButtons->count(); ++i) {
        if (QWidget *button = m_socialButtons->itemAt(i)->widget()) {
            QWidget::setTabOrder(before, button);
            before = button;
        }
    }
}

bool LoginPage::validateForm()
{
    const bool valid = validateFields({m_account, m_password});
    // The account comes first in the form, so it gets the focus whenever it is wrong, even if the
    // password is wrong too.
    if (m_account->hasError())
        m_account->focusField();
    return valid;
}

void LoginPage::_openVerifyPage(int mode)
{
    // Finding a password carries over the account already typed; registering starts without it.
    if (mode == 1)
        gotoPage(this, new RegisterVerifyPage(LoginRules::VerifyMode::FindPassword, m_account->text().trimmed()));
    else
        gotoPage(this, new RegisterVerifyPage(LoginRules::VerifyMode::Register));
}

QCoro::Task<> LoginPage::_gotoLogin()
{
    // A login under way takes no second start, from the button or from the password field.
    if (m_loading || !validateForm())
        co_return;
    // Raised before the first co_await, so a second press during the request is turned away above.
    m_loading = true;
    m_loginButton->setLoading(true);

    const QString account = m_account->text().trimmed();
    const QString password = m_password->text().trimmed();
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::login(account, password);
    if (!guard)
        co_return; // the page was closed meanwhile: its reply changes nothing
    const LoginData *data = result.dataAs<LoginData>();
    // A successful reply without login data counts as a failure and releases the button below.
    if (result.isSuccess() && data) {
        const bool in = co_await LoginCompletion::_onPreLogin(data->user, data->token.value_or(QString()));
        // Tested before the guard: a login that has passed the pre-login step is completed even if
        // the page was closed meanwhile. Nothing in this branch uses the page, only the local
        // account and result.
        if (in) {
            LoginCompletion::_onLoginSuccess(LoginRules::passwordLoginKind(account),
                                             result.json.value_or(QJsonObject()), account);
            co_return; // the page closes on "account.change"; the loading flag stays
        }
        if (!guard)
            co_return;
    }
    // Reached when the server refuses and when the pre-login step says no; both make the button
    // usable again.
    _onLoginError();
}

void LoginPage::_onLoginError()
{
    m_loading = false;
    m_loginButton->setLoading(false);
}

// Asked before WeChat, QQ and Weibo start. On a computer it explains the way in through a phone
// and returns false, and the caller then stops without a request. The Apple start does not ask
// here.
bool LoginPage::_beforeLoginByThird()
{
    if (!DeviceUtils::isPCDevice())
        return true;
    showDialogReact(this, S::common_tips(), S::login_by_third_hint_for_pc(),
                    {.confirmText = S::common_i_see(), .withCancel = false});
    return false;
}

// Returns true only when the user is signed in; a refused reply, missing data and a refused
// pre-login step all give false, and the caller chooses the message. The result is taken by value
// so that it lives as long as the coroutine. No member is used, so it can finish after the page
// has gone.
QCoro::Task<bool> LoginPage::completeThirdLogin(APIResult result, int kind)
{
    const LoginData *data = result.dataAs<LoginData>();
    if (!result.isSuccess() || !data)
        co_return false;
    // A reply without a token passes an empty string on.
    const bool in = co_await LoginCompletion::_onPreLogin(data->user, data->token.value_or(QString()));
    if (in)
        LoginCompletion::_onLoginSuccess(kind, result.json.value_or(QJsonObject()));
    co_return in;
}

void LoginPage::_onThirdLoginFailed(const QString &message, const QString &name)
{
    toast(LoginRules::thirdLoginFailedMessage(message, name));
}

void LoginPage::_loginByWeiXin()
{
    if (!_beforeLoginByThird())
        return;
    SocialLogin::instance().requestWeChatAuth(QStringLiteral("snsapi_userinfo"), QStringLiteral("auth"));
}

// The response is a copy, because the signal's argument may no longer exist once the coroutine has
// been suspended.
QCoro::Task<> LoginPage::_listenWxAuth(WeChatAuthResponse response)
{
    // A refused or cancelled authorisation ends quietly, without a toast, unlike in the QQ and
    // Weibo handlers.
    if (response.errCode != 0 || response.code.isEmpty())
        co_return;
    // The dialog's callback and this coroutine can each outlast the other, so they share the flag
    // through a shared_ptr. The callback clears it, and the coroutine then leaves the dialog
    // alone.
    auto dialogShown = std::make_shared<bool>(true);
    const RouteHandle dialog = showLoadingDialog(this, true, [dialogShown] { *dialogShown = false; });
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::loginByWX(response.code);
    // Done before the guard check, so the dialog does not stay open when the page has gone.
    if (*dialogShown)
        dialog.close();
    if (!guard)
        co_return;
    // The guard is read after the inner co_await has finished, so it reflects the page as it is
    // then. Success returns at once; a failure with the page gone shows nothing.
    if (co_await completeThirdLogin(result, LoginRules::kKindWeChat) || !guard)
        co_return;
    _onThirdLoginFailed(QString(), kWeChatName);
}

void LoginPage::_loginByQQ()
{
    if (!_beforeLoginByThird())
        return;
    const QQLoginStart start = SocialLogin::instance().requestQQLogin(QStringLiteral("get_simple_userinfo"));
    // Only a request that could not start is reported here; the outcome of a started one comes to
    // _listenQQLogin.
    if (!start.started)
        _onThirdLoginFailed(start.error, kQQName);
}

QCoro::Task<> LoginPage::_listenQQLogin(QQLoginResponse response)
{
    // Expiry is checked only when ret is 0. An expired token is turned away here, before any
    // request to the server.
    if (response.ret != 0 || LoginRules::isQQTokenExpired(response.expiresInSec, response.createAtMs, Clock::nowMs())) {
        _onThirdLoginFailed(QString(), kQQName);
        co_return;
    }
    QPointer guard(this);
    // QQ and Weibo sign in through bind, and its reply is read as login data just as a login reply
    // is.
    const APIResult result = co_await AccountAPI::bind(AccountAPI::PT_QQ, response.openId, response.accessToken);
    if (!guard)
        co_return;
    if (co_await completeThirdLogin(result, LoginRules::kKindQQ) || !guard)
        co_return;
    _onThirdLoginFailed(QString(), kQQName);
}

void LoginPage::_loginByWeiBo()
{
    if (!_beforeLoginByThird())
        return;
    SocialLogin::instance().requestWeiboAuth(setting(BuildSettings::weiboAppKey), {},
                                             setting(BuildSettings::weiboRedirectUrl));
}

QCoro::Task<> LoginPage::_listenAuthWeibo(WeiboAuthResponse response)
{
    // A cancelled login gets its own text, so it has to be caught before the general failure
    // check.
    if (response.errCode == WeiboAuthResponse::kCancelled) {
        toast(QStringLiteral("微博登录取消"));
        co_return;
    }
    if (response.errCode != WeiboAuthResponse::kSuccess) {
        _onThirdLoginFailed(QString(), kWeiboName);
        co_return;
    }
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::bind(AccountAPI::PT_WEIBO, response.userId, response.accessToken);
    if (!guard)
        co_return;
    if (co_await completeThirdLogin(result, LoginRules::kKindWeibo) || !guard)
        co_return;
    _onThirdLoginFailed(QString(), kWeiboName);
}

QCoro::Task<> LoginPage::_loginByApple()
{
    if (LoginRules::appleLoginNeedsUpgrade(os(), DeviceInfo::instance().systemVersion())) {
        toast(S::apple_id_must_above_ios13());
        co_return;
    }
    QPointer guard(this);
    const QStringList scopes{QStringLiteral("fullName")};
    // Apple's answer is the result of this call and not a signal, so nothing about it is kept in
    // m_subscriptions.
    const std::optional<AppleIdCredential> credential =
        co_await SocialLogin::instance().requestAppleIdCredential(scopes);
    if (!guard)
        co_return;
    // The page is known to exist at this point. A missing credential is reported, whereas the
    // deletion page ends silently in the same case.
    if (!credential) {
        toast(kAppleFailed);
        co_return;
    }
    const AppleIdFields fields{credential->userIdentifier, credential->authorizationCode, credential->identityToken,
                               credential->givenName};
    // The loading dialog opens only once the credential is there, so it covers the server request
    // and not the time the user spends with Apple's own prompt.
    auto dialogShown = std::make_shared<bool>(true);
    const RouteHandle dialog = showLoadingDialog(this, true, [dialogShown] { *dialogShown = false; });
    const APIResult result = co_await AccountAPI::loginApple(fields);
    if (*dialogShown)
        dialog.close();
    if (!guard)
        co_return;
    if (co_await completeThirdLogin(result, LoginRules::kKindApple) || !guard)
        co_return;
    // Covers a refusal by the server as well as one by the pre-login step; the user sees the same
    // text for both.
    toast(kAppleFailed);
}
