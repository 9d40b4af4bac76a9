#pragma once

#include "core/bean/json_map.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// The profile the registration form sends. The password is kept as typed: only its digest
// leaves the device.
struct RegisterProfile
{
    QString name;
    QString password;
    QString code;
    QString account;
    std::optional<QString> avatar; // null when the avatar view reported none

    // {"name", "gender", "pwd", "code", "account", "avatar"}, all texts: the trimmed name,
    // gender "1", the digest of the trimmed password, the code, the account, the avatar.
    JsonMap toJson() const;
};

// What Sign in with Apple hands over, sent to log in with it or to delete its account. A value
// Apple did not hand over is none, and goes as JSON null.
struct AppleIdFields
{
    std::optional<QString> userIdentifier;
    std::optional<QString> authorizationCode;
    std::optional<QString> identityToken;
    std::optional<QString> givenName;

    // {"userIdentifier", "authorizationCode", "identityToken", "givenName"} in this order.
    JsonMap toJson() const;
};

// Calls of the "account" controller: logins, registration, verification codes, password
// reset, bindings, account deletion, login records and the renewal of the session token.
// Every "pwd" on the wire is the digest (encodePwd) of the trimmed password, never the
// password itself.
class AccountAPI
{
public:
    // "pt" codes of the sign-in platforms.
    static constexpr int PT_PHONE = 2;
    static constexpr int PT_WEIBO = 3;
    static constexpr int PT_QQ = 5;
    static constexpr int PT_EMAIL = 6;
    static constexpr int PT_WECHAT = 7;

    // "t" of getVerifyCode: what the code is for.
    static constexpr int CODE_REGISTER = 1;
    static constexpr int CODE_RESET_PASSWORD = 2;
    static constexpr int CODE_BIND = 3; // a phone number or an e-mail address

    // account/login with the account (phone number or e-mail address) and the password as
    // typed; data LoginData. The key this device got at its last login to (or registration of)
    // the account goes along ("Devkey"), so that the server counts its tries apart from others'
    // (a stranger's wrong passwords do not keep it out); the key of the reply is kept for the
    // next login, in the credential store.
    static QCoro::Task<APIResult> login(const QString &account, const QString &password);
    // The name the device key of the account is kept under in the credential store.
    static QString deviceKeyName(const QString &account);
    // account/register; data LoginData (its device key is kept like a login's).
    static QCoro::Task<APIResult> registerAccount(const RegisterProfile &profile);
    // account/getverifycode; data the server's check value of the code (std::optional<QString>).
    static QCoro::Task<APIResult> getVerifyCode(const QString &account, int purpose);
    // account/setpwd with the digest of the new password.
    static QCoro::Task<APIResult> resetPassword(const QString &account, const QString &passwordDigest,
                                                const QString &code);
    // account/bindaccount with the password as typed (empty when the binding is confirmed by
    // code alone); data the updated User.
    static QCoro::Task<APIResult> bindAccount(const QString &uid, const QString &account, const QString &code,
                                              const QString &password);
    // account/bind: a login through QQ or Weibo; data LoginData.
    static QCoro::Task<APIResult> bind(int platform, const QString &platformUserId, const QString &accessToken);
    // account/loginwx with the WeChat authorisation code; data LoginData.
    static QCoro::Task<APIResult> loginByWX(const QString &code);
    // account/bindwx; data the updated User.
    static QCoro::Task<APIResult> bindWX(const QString &uid, const QString &code);
    // account/loginapple; data LoginData.
    static QCoro::Task<APIResult> loginApple(const AppleIdFields &fields);
    // account/unbind of a phone, an e-mail address or WeChat; data the updated User.
    static QCoro::Task<APIResult> unbind(const QString &uid, int platform);
    // account/logout.
    static QCoro::Task<APIResult> logout(const QString &uid);
    // account/cancelaccount with the digest of the password.
    static QCoro::Task<APIResult> deleteAccount(const QString &uid, const QString &passwordDigest);
    // account/cancelappleaccount.
    static QCoro::Task<APIResult> deleteAppleAccount(const AppleIdFields &fields);
    // account/cancelthirdaccount.
    static QCoro::Task<APIResult> deleteThirdAccount(int platform, const QString &platformUserId,
                                                     const QString &accessToken);
    // account/loginrecords2; data QList<LoginRecord>.
    static QCoro::Task<APIResult> getLoginRecords(const QString &uid);
    // account/removelogin of one login record, with its device id.
    static QCoro::Task<APIResult> removeLoginRecord(const QString &uid, qint64 recordId, const QString &deviceId);
    // account/refreshtoken: a new session token for the user ("" when nobody is logged in);
    // the result's data is the token (std::optional<QString>, data "v").
    static QCoro::Task<APIResult> refreshToken(const QString &uid);
};
