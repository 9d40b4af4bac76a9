#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

// What WeChat answers to an authorisation request: an error code (0 success) and, on success,
// the authorisation code.
struct WeChatAuthResponse
{
    int errCode = -1;
    QString code;
};

// What QQ answers to a login request: a result code (0 success), the user's open id, the access
// token, the token's lifetime in seconds and its creation time in milliseconds.
struct QQLoginResponse
{
    int ret = -1;
    QString openId;
    QString accessToken;
    qint64 expiresInSec = 0;
    qint64 createAtMs = 0;
};

// What Weibo answers to an authorisation request: an error code (0 success, -1 cancelled), the
// Weibo user id and the access token.
struct WeiboAuthResponse
{
    static constexpr int kSuccess = 0;
    static constexpr int kCancelled = -1;
    int errCode = -2;
    QString userId;
    QString accessToken;
};

// The Apple ID credential of Sign in with Apple; a value the service did not hand over is none.
struct AppleIdCredential
{
    std::optional<QString> userIdentifier;
    std::optional<QString> authorizationCode;
    std::optional<QString> identityToken;
    std::optional<QString> givenName;
};

// The outcome of starting a QQ login: started, or the service's error text (may be empty).
struct QQLoginStart
{
    bool started = false;
    QString error;
};

// The social login services of the system: WeChat, QQ, Weibo and Sign in with Apple. Each is
// registered with the program's ids before use; its answers come back as signals on the UI
// thread. What the services do inside is theirs.
class SocialLogin : public QObject
{
    Q_OBJECT
public:
    ~SocialLogin() override = default;

    // Whether a login through these services can complete on this system at all; where none
    // can, the pages offer none.
    virtual bool canComplete() const = 0;

    // WeChat: the application id and the universal link.
    virtual void registerWeChat(const QString &appId, const QString &universalLink) = 0;
    virtual QCoro::Task<bool> isWeChatInstalled() = 0;
    // Asks WeChat for an authorisation; the answer comes as weChatAuthResponse.
    virtual void requestWeChatAuth(const QString &scope, const QString &state) = 0;

    // QQ: the user's grant of the service's permission, then the application id.
    virtual void setQQPermissionGranted(bool granted) = 0;
    virtual void registerQQ(const QString &appId) = 0;
    // Asks QQ for a login; the answer comes as qqLoginResponse when it could start.
    virtual QQLoginStart requestQQLogin(const QString &scope) = 0;

    // Weibo: the application key, the scopes, the universal link and the redirect address.
    virtual void registerWeibo(const QString &appKey, const QStringList &scopes, const QString &universalLink,
                               const QString &redirectUrl) = 0;
    // Asks Weibo for an authorisation; the answer comes as weiboAuthResponse.
    virtual void requestWeiboAuth(const QString &appKey, const QStringList &scopes, const QString &redirectUrl) = 0;

    // Asks for an Apple ID credential with the scopes ("fullName"); none when the request failed
    // or the user cancelled it.
    virtual QCoro::Task<std::optional<AppleIdCredential>> requestAppleIdCredential(const QStringList &scopes) = 0;

    // The program's services: the desktop's unless a test installed others.
    static SocialLogin &instance();
    // Pass nullptr to return to the desktop services.
    static void setInstance(std::unique_ptr<SocialLogin> socialLogin);

Q_SIGNALS:
    void weChatAuthResponse(const WeChatAuthResponse &response);
    void qqLoginResponse(const QQLoginResponse &response);
    void weiboAuthResponse(const WeiboAuthResponse &response);
};

// Desktops have none of the services: nothing is installed, and every request fails at once
// (WeChat and Weibo answer with an error, QQ does not start, Apple gives no credential).
class DesktopSocialLogin : public SocialLogin
{
    Q_OBJECT
public:
    static constexpr int kUnsupported = -99;

    bool canComplete() const override { return false; }

    void registerWeChat(const QString &appId, const QString &universalLink) override;
    QCoro::Task<bool> isWeChatInstalled() override;
    void requestWeChatAuth(const QString &scope, const QString &state) override;
    void setQQPermissionGranted(bool granted) override;
    void registerQQ(const QString &appId) override;
    QQLoginStart requestQQLogin(const QString &scope) override;
    void registerWeibo(const QString &appKey, const QStringList &scopes, const QString &universalLink,
                       const QString &redirectUrl) override;
    void requestWeiboAuth(const QString &appKey, const QStringList &scopes, const QString &redirectUrl) override;
    QCoro::Task<std::optional<AppleIdCredential>> requestAppleIdCredential(const QStringList &scopes) override;
};

// A scripted stand-in for tests: records every call and answers as told. The answers to
// requests are sent by the test with the emit… helpers (or at once when autoAnswer holds one).
class FakeSocialLogin : public SocialLogin
{
    Q_OBJECT
public:
    // Every call, in order, as "name(arguments)".
    QStringList calls;

    bool weChatInstalled = true;
    bool completes = true;

    bool canComplete() const override { return completes; }
    QQLoginStart qqStart{true, QString()};
    std::optional<AppleIdCredential> appleCredential;

    void registerWeChat(const QString &appId, const QString &universalLink) override
    {
        calls << QStringLiteral("registerWeChat(%1,%2)").arg(appId, universalLink);
    }
    QCoro::Task<bool> isWeChatInstalled() override
    {
        calls << QStringLiteral("isWeChatInstalled()");
        co_return weChatInstalled;
    }
    void requestWeChatAuth(const QString &scope, const QString &state) override
    {
        calls << QStringLiteral("requestWeChatAuth(%1,%2)").arg(scope, state);
    }
    void setQQPermissionGranted(bool granted) override
    {
        calls << QStringLiteral("setQQPermissionGranted(%1)").arg(granted ? 1 : 0);
    }
    void registerQQ(const QString &appId) override { calls << QStringLiteral("registerQQ(%1)").arg(appId); }
    QQLoginStart requestQQLogin(const QString &scope) override
    {
        calls << QStringLiteral("requestQQLogin(%1)").arg(scope);
        return qqStart;
    }
    void registerWeibo(const QString &appKey, const QStringList &scopes, const QString &universalLink,
                       const QString &redirectUrl) override
    {
        calls << QStringLiteral("registerWeibo(%1,[%2],%3,%4)")
                     .arg(appKey, scopes.join(QLatin1Char(',')), universalLink, redirectUrl);
    }
    void requestWeiboAuth(const QString &appKey, const QStringList &scopes, const QString &redirectUrl) override
    {
        calls << QStringLiteral("requestWeiboAuth(%1,[%2],%3)").arg(appKey, scopes.join(QLatin1Char(',')), redirectUrl);
    }
    QCoro::Task<std::optional<AppleIdCredential>> requestAppleIdCredential(const QStringList &scopes) override
    {
        calls << QStringLiteral("requestAppleIdCredential(%1)").arg(scopes.join(QLatin1Char(',')));
        co_return appleCredential;
    }

    // The names of the calls made so far, without their arguments.
    QStringList callNames() const;
    // Whether any call of the name was made.
    bool called(const QString &name) const { return callNames().contains(name); }
};
