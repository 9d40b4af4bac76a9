/*
 * Supplies the shared social login slot, desktop services that turn down each request in the form
 * its caller waits for, and the fake's lookup of call names.
 */
#include "platform/social_login.h"

#include "platform/service_instance.h"

#include <QTimer>

SocialLogin &SocialLogin::instance()
{
    return serviceInstance<SocialLogin, DesktopSocialLogin>();
}

void SocialLogin::setInstance(std::unique_ptr<SocialLogin> socialLogin)
{
    serviceSlot<SocialLogin>() = std::move(socialLogin);
}

void DesktopSocialLogin::registerWeChat(const QString &, const QString &)
{}

QCoro::Task<bool> DesktopSocialLogin::isWeChatInstalled()
{
    co_return false;
}

void DesktopSocialLogin::requestWeChatAuth(const QString &, const QString &)
{
    // Answered from the event loop, as the service would: the caller is listening by then.
    QTimer::singleShot(0, this, [this] { Q_EMIT weChatAuthResponse(WeChatAuthResponse{kUnsupported, QString()}); });
}

void DesktopSocialLogin::setQQPermissionGranted(bool)
{}

void DesktopSocialLogin::registerQQ(const QString &)
{}

QQLoginStart DesktopSocialLogin::requestQQLogin(const QString &)
{
    // The refusal is in the return value; no qqLoginResponse follows.
    return QQLoginStart{false, QString()};
}

void DesktopSocialLogin::registerWeibo(const QString &, const QStringList &, const QString &, const QString &)
{}

void DesktopSocialLogin::requestWeiboAuth(const QString &, const QStringList &, const QString &)
{
    // Sent from the event loop for the same reason as the WeChat answer; with this object as
    // context, the timer's call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] { Q_EMIT weiboAuthResponse(WeiboAuthResponse{kUnsupported, {}, {}}); });
}

QCoro::Task<std::optional<AppleIdCredential>> DesktopSocialLogin::requestAppleIdCredential(const QStringList &)
{
    co_return std::nullopt;
}

QStringList FakeSocialLogin::callNames() const
{
    // Keeps the part before the first bracket: "registerQQ(42)" gives "registerQQ". Repeated calls
    // stay repeated and in order.
    QStringList names;
    for (const QString &call : calls)
        names << call.section(QLatin1Char('('), 0, 0);
    return names;
}
