#pragma once

#include "core/bean/user.h"
#include "core/network/api_result.h"
#include "ui/base/base_state.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class AccountInputField;
class ProcessButton;
class QHBoxLayout;
class QLabel;
class SocialLoginButton;
struct QQLoginResponse;
struct WeChatAuthResponse;
struct WeiboAuthResponse;

// Where a user who is not logged in starts a session: the account and password form, the
// links to registration and password recovery, and the social logins the system offers. Every
// way ends in the login completion (the session, the user's first data, "account.change"),
// on which the page closes itself.
class LoginPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    AccountInputField *accountField() const { return m_account; }
    AccountInputField *passwordField() const { return m_password; }
    ProcessButton *loginButton() const { return m_loginButton; }
    bool isLoading() const { return m_loading; }
    bool isWeChatOffered() const { return m_weChatEnabled; }
    bool isQQOffered() const { return m_qqEnabled; }
    // The social-login buttons shown, in order (their object names say the way).
    QList<SocialLoginButton *> socialButtons() const;
    // The quiet line that stands where the social logins would be when none can complete here
    // (login_by_third_hint_for_pc); hidden where they are offered.
    QLabel *desktopHint() const { return m_desktopHint; }
    // "当前服务器：…" under the server link once another server than the build's is chosen.
    QLabel *serverInUse() const { return m_serverInUse; }

    // Puts the account into the account field (a registration that did not log in comes back
    // with its account).
    void setAccount(const QString &account);

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void onStateEnded() override;

private:
    void buildSocialButtons();
    void showServerInUse();
    bool validateForm();

    QCoro::Task<> _gotoLogin();
    void _onLoginError();
    void _openVerifyPage(int mode);

    // Social logins.
    bool _beforeLoginByThird();
    void _loginByWeiXin();
    QCoro::Task<> _listenWxAuth(WeChatAuthResponse response);
    void _loginByQQ();
    QCoro::Task<> _listenQQLogin(QQLoginResponse response);
    void _loginByWeiBo();
    QCoro::Task<> _listenAuthWeibo(WeiboAuthResponse response);
    QCoro::Task<> _loginByApple();
    // Runs the completion with the server's answer to a social login and records the login;
    // false when the answer carries no login or the completion failed.
    static QCoro::Task<bool> completeThirdLogin(APIResult result, int kind);
    void _onThirdLoginFailed(const QString &message, const QString &name);
    QCoro::Task<> _handleWeixinInstalled();

    AccountInputField *m_account;
    AccountInputField *m_password;
    ProcessButton *m_loginButton;
    QWidget *m_thirdCaption = nullptr;
    QWidget *m_socialRow;
    QHBoxLayout *m_socialButtons;
    QLabel *m_desktopHint = nullptr;
    QLabel *m_serverInUse = nullptr;
    bool m_loading = false;
    bool m_weChatEnabled = false;
    bool m_qqEnabled = false;
    QList<QMetaObject::Connection> m_subscriptions;
};
