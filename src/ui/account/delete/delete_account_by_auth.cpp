/*
 * Runs the deletion for social logins. The button starts the authorisation that fits the user's
 * login kind, the service answers through a SocialLogin signal, and a usable answer becomes one
 * deletion request. Apple takes another path: its credential is awaited directly and no signal is
 * involved. Both paths share the loading flag, which is raised when a deletion request starts and
 * lowered when it is refused, so a second request is turned away meanwhile. The signals are
 * connected in onStateStarted and dropped in onStateEnded.
 */
#include "ui/account/delete/delete_account_by_auth.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/account/delete/account_deletion.h"
#include "ui/account/login_rules.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kQQName = QStringLiteral("QQ");

QString setting(const char *value)
{
    return QString::fromUtf8(value);
}

OsKind os()
{
    return DeviceInfo::instance().os();
}

// No user and a user without a platform both give kind 0.
int loginKind()
{
    const std::optional<User> &user = AccountManager::instance().user();
    return user ? user->platform.value_or(0) : 0;
}

QString accountLabel()
{
    const std::optional<User> &user = AccountManager::instance().user();
    return user ? user->getAccount() : QString();
}
} // namespace

DeleteAccountByAuth::DeleteAccountByAuth(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deleteAccountByAuth"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::cancel_account_title()));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // Without a login the page has neither text nor button: m_confirm stays null, which is why
    // setLoading tests it.
    if (AccountManager::instance().isLogin()) {
        const QString label = accountLabel();
        m_tips = QStringList{S::cancel_account_auth_tips_1(), label, S::cancel_account_auth_tips_2(), label,
                             S::cancel_account_auth_tips_3()}
                     .join(QLatin1Char(' '));
        auto *tips = new StyledLabel(m_tips, [] {
            return ThemeManager::current().textTheme.bodyMedium.withSize(14).withColor(
                ThemeManager::current().hintColor);
        });
        tips->setObjectName(QStringLiteral("deleteAuthTips"));
        tips->setWordWrap(true);
        column->addWidget(tips);
        column->addSpacing(16);
        m_confirm = new ProcessButton(S::cancel_account_auth_confirm(), [this] { _startAuth(); },
                                      {.bgColor = ThemeManager::current().scheme.error});
        m_confirm->setObjectName(QStringLiteral("deleteAuthConfirm"));
        column->addWidget(m_confirm);
    }
    column->addStretch(1);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
}

DeleteAccountByAuth::~DeleteAccountByAuth() = default;

void DeleteAccountByAuth::onStateStarted()
{
    SocialLogin &social = SocialLogin::instance();
    social.registerWeibo(setting(BuildSettings::weiboAppKey), {}, setting(BuildSettings::weiboUniversalLink),
                         setting(BuildSettings::weiboRedirectUrl));
    social.registerWeChat(Configs::getWeChatAppID(), setting(BuildSettings::weChatUniversalLink));
    social.setQQPermissionGranted(true);
    social.registerQQ(setting(BuildSettings::qqAppId));
    // The connections are kept so that onStateEnded can drop them while the page still exists.
    // With this as the context, Qt also drops them when the page is destroyed.
    m_subscriptions << connect(&social, &SocialLogin::weiboAuthResponse, this,
                               [this](const WeiboAuthResponse &response) { _onWeibo(response); });
    m_subscriptions << connect(&social, &SocialLogin::weChatAuthResponse, this,
                               [this](const WeChatAuthResponse &response) { _onWeChat(response); });
    m_subscriptions << connect(&social, &SocialLogin::qqLoginResponse, this,
                               [this](const QQLoginResponse &response) { _onQQ(response); });
    askWeChatInstalled();
}

void DeleteAccountByAuth::onStateEnded()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_subscriptions))
        disconnect(connection);
    // An emptied list lets a later start connect afresh without old handles piling up.
    m_subscriptions.clear();
}

QCoro::Task<> DeleteAccountByAuth::askWeChatInstalled()
{
    // The page may be destroyed while the question is open, and the QPointer then turns null.
    // Until the answer arrives m_weChatInstalled is false, so an early press on iOS gets the toast
    // about missing WeChat.
    QPointer guard(this);
    const bool installed = co_await SocialLogin::instance().isWeChatInstalled();
    if (guard)
        m_weChatInstalled = installed;
}

void DeleteAccountByAuth::setLoading(bool loading)
{
    m_loading = loading;
    if (m_confirm)
        m_confirm->setLoading(loading);
}

void DeleteAccountByAuth::_startAuth()
{
    // The flag covers the deletion request, not the authorisation before it, so it is still false
    // while the service's own screen is open.
    if (m_loading)
        return;
    SocialLogin &social = SocialLogin::instance();
    switch (loginKind()) {
    case LoginRules::kKindWeChat:
        // The system is checked before the installed flag, so the toast about missing WeChat can
        // appear only on iOS. The answer to the request comes back in _onWeChat.
        if (os() != OsKind::IOS)
            toast(AccountDeletion::onlyIosText(accountLabel()));
        else if (!m_weChatInstalled)
            toast(S::auth_error_no_wechat());
        else
            social.requestWeChatAuth(QStringLiteral("snsapi_userinfo"), QStringLiteral("auth"));
        break;
    case LoginRules::kKindApple:
        if (os() != OsKind::IOS)
            toast(AccountDeletion::onlyIosText(QStringLiteral("AppleID")));
        else
            _deleteApple();
        break;
    case LoginRules::kKindWeibo:
        social.requestWeiboAuth(setting(BuildSettings::weiboAppKey), {}, setting(BuildSettings::weiboRedirectUrl));
        break;
    case LoginRules::kKindQQ: {
        if (os() == OsKind::Android) {
            toast(S::not_support());
            break;
        }
        // The return value tells only whether the request got under way; the outcome of the login
        // itself comes later, in _onQQ.
        const QQLoginStart start = social.requestQQLogin(QStringLiteral("get_simple_userinfo"));
        if (!start.started) {
            qWarning().noquote() << "========= QQ authorisation failed to start:" << start.error;
            toast(AccountDeletion::authFailedText(kQQName, start.error));
        }
        break;
    }
    // A kind without a case above starts nothing and shows nothing.
    default:
        break;
    }
}

void DeleteAccountByAuth::_onWeChat(const WeChatAuthResponse &response)
{
    // The code is the proof sent to the server, so an answer without one counts as failed even
    // when errCode is 0.
    if (response.errCode != 0 || response.code.isEmpty()) {
        toast(AccountDeletion::authFailedText(S::platform_wechat()));
        return;
    }
    // WeChat's answer supplies no user id here: the id goes out empty and the code takes the place
    // of the access token.
    _deleteThird(AccountAPI::PT_WECHAT, QString(), response.code);
}

void DeleteAccountByAuth::_onWeibo(const WeiboAuthResponse &response)
{
    // Tested before the general failure below, which would otherwise show its own text for a
    // cancelled authorisation.
    if (response.errCode == WeiboAuthResponse::kCancelled) {
        toast(S::auth_weibo_cancel());
        return;
    }
    if (response.errCode != WeiboAuthResponse::kSuccess) {
        toast(AccountDeletion::authFailedText(S::platform_weibo()));
        return;
    }
    _deleteThird(AccountAPI::PT_WEIBO, response.userId, response.accessToken);
}

void DeleteAccountByAuth::_onQQ(const QQLoginResponse &response)
{
    // The lifetime is in seconds, the creation time and the present in milliseconds. The result is
    // worked out before ret is looked at because the log line reports both.
    const bool expired = LoginRules::isQQTokenExpired(response.expiresInSec, response.createAtMs, Clock::nowMs());
    // Only whether it worked and whether the token lives: the token and the open id stay out of the log.
    qDebug().noquote() << "========= QQ authorisation: success" << (response.ret == 0) << "expired" << expired;
    if (response.ret != 0 || expired) {
        toast(AccountDeletion::authFailedText(kQQName));
        return;
    }
    _deleteThird(AccountAPI::PT_QQ, response.openId, response.accessToken);
}

// The strings are taken by value, so the coroutine keeps its own copies across the co_await; the
// response they came from may be gone by then. A QCoro task starts running when called, so the
// handlers can drop the returned task.
QCoro::Task<> DeleteAccountByAuth::_deleteThird(int platform, QString platformUserId, QString accessToken)
{
    if (m_loading)
        co_return;
    // Raised before the first suspension, so a second answer arriving during the request stops at
    // the check above.
    setLoading(true);
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::deleteThirdAccount(platform, platformUserId, accessToken);
    if (result.isSuccess()) {
        // Comes before the guard check: the account no longer exists on the server, so the session
        // here has to end even when the page was closed during the request.
        AccountDeletion::finishDeletion();
        if (guard)
            closeRoute(this);
        co_return;
    }
    // Only a refusal releases the button, for another try. After a success it stays loading while
    // the page closes.
    if (guard)
        setLoading(false);
}

QCoro::Task<> DeleteAccountByAuth::_deleteApple()
{
    if (LoginRules::appleLoginNeedsUpgrade(os(), DeviceInfo::instance().systemVersion())) {
        toast(S::apple_id_must_above_ios13());
        co_return;
    }
    QPointer guard(this);
    const QStringList scopes{QStringLiteral("fullName")};
    const std::optional<AppleIdCredential> credential = co_await SocialLogin::instance().requestAppleIdCredential(scopes);
    // The loading flag is read after the credential arrives, so when two Apple requests overlap,
    // the later one to return stops here if the first is already deleting. A missing credential
    // ends the attempt without a toast.
    if (!guard || !credential || m_loading)
        co_return;
    setLoading(true);
    const AppleIdFields fields{credential->userIdentifier, credential->authorizationCode, credential->identityToken,
                               credential->givenName};
    const APIResult result = co_await AccountAPI::deleteAppleAccount(fields);
    if (result.isSuccess()) {
        AccountDeletion::finishDeletion();
        if (guard)
            closeRoute(this);
        co_return;
    }
    if (guard)
        setLoading(false);
}

void DeleteAccountByAuth::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().cardColor);
}
