/*
 * Builds and posts the calls of the account controller. Most methods fill a request from ApiParams
 * with its fields and reply parser, then return the task of post() directly, which works because
 * post() keeps its own copy of the request. login() and registerAccount() are coroutines instead:
 * they must wait for the reply to store its device key, which login() sends back the next time the
 * same account signs in. Failures and server messages are handled in AbsRequest, so callers get a
 * finished APIResult.
 */
#include "core/network/api/account_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/account_parsers.h"
#include "core/network/parser/value_parsers.h"
#include "core/utils/digest.h"
#include "platform/credential_store.h"

namespace {
// First half of each url here, such as account/login, and part of what signs the request.
const QString kCtrl = QStringLiteral("account");
} // namespace

JsonMap RegisterProfile::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("name"), name.trimmed());
    map.insert(QStringLiteral("gender"), QStringLiteral("1"));
    // Trimmed before the digest, exactly as login() and bindAccount() do. If one place stopped
    // trimming, a password typed with a trailing space would give different digests and no longer
    // match.
    map.insert(QStringLiteral("pwd"), encodePwd(password.trimmed()));
    map.insert(QStringLiteral("code"), code);
    map.insert(QStringLiteral("account"), account);
    map.insert(QStringLiteral("avatar"), avatar);
    return map;
}

// loginApple() and deleteAppleAccount() both send this map as a single JSON text, so a renamed key
// changes both calls.
JsonMap AppleIdFields::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("userIdentifier"), userIdentifier);
    map.insert(QStringLiteral("authorizationCode"), authorizationCode);
    map.insert(QStringLiteral("identityToken"), identityToken);
    map.insert(QStringLiteral("givenName"), givenName);
    return map;
}

QString AccountAPI::deviceKeyName(const QString &account)
{
    return QStringLiteral("login-device-key:") + account.trimmed().toLower();
}

namespace {
// Keeps the device key a login or registration reply carries for the account's next login.
QCoro::Task<void> keepDeviceKey(const APIResult &result, QString account)
{
    // The account is taken by value because this coroutine may suspend while writing. The result
    // may be a reference, since the callers hold it until this task is done. A failed call, or a
    // reply with a missing or empty key, leaves the stored key as it was.
    const LoginData *data = result.ec == 200 ? result.dataAs<LoginData>() : nullptr;
    if (data && data->deviceKey && !data->deviceKey->isEmpty())
        co_await CredentialStore::instance().write(AccountAPI::deviceKeyName(account), *data->deviceKey);
}
} // namespace

QCoro::Task<APIResult> AccountAPI::login(const QString &account, const QString &password)
{
    // Copied before the first co_await: the caller's string may be gone once this coroutine has
    // suspended. The password needs no copy, as it is digested into the request before that point.
    const QString accountText = account;
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("login"));
    request.value(accountText)
        .param(QStringLiteral("pwd"), encodePwd(password.trimmed()))
        .dataParser(std::make_shared<LoginDataParser>());
    const std::optional<QString> key = co_await CredentialStore::instance().read(deviceKeyName(accountText));
    // On an account's first login here nothing is stored, and the request goes out without this
    // header.
    if (key && !key->isEmpty())
        request.header(QStringLiteral("Devkey"), *key);
    const APIResult result = co_await request.post();
    // Awaited before returning, so the key has been handled by the time the caller sees the result
    // and may log in again.
    co_await keepDeviceKey(result, accountText);
    co_return result;
}

QCoro::Task<APIResult> AccountAPI::registerAccount(const RegisterProfile &profile)
{
    // The only part of the profile needed after the wait; the rest is turned into JSON text before
    // the request is sent.
    const QString accountText = profile.account;
    const APIResult result = co_await ApiParams::request(kCtrl, QStringLiteral("register"))
                                 .value(profile.toJson().toJsonText())
                                 .dataParser(std::make_shared<LoginDataParser>())
                                 .post();
    co_await keepDeviceKey(result, accountText);
    co_return result;
}

QCoro::Task<APIResult> AccountAPI::getVerifyCode(const QString &account, int purpose)
{
    return ApiParams::request(kCtrl, QStringLiteral("getverifycode"))
        .value(account)
        .type(purpose)
        .dataParser(std::make_shared<StringValueParser>())
        .post();
}

// Takes a finished digest and sends it unchanged, so the caller must run encodePwd() first.
// bindAccount() digests for itself; giving it a digest would encode the password twice.
QCoro::Task<APIResult> AccountAPI::resetPassword(const QString &account, const QString &passwordDigest,
                                                 const QString &code)
{
    return ApiParams::request(kCtrl, QStringLiteral("setpwd"))
        .param(QStringLiteral("account"), account)
        .param(QStringLiteral("code"), code)
        .param(QStringLiteral("pwd"), passwordDigest)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::bindAccount(const QString &uid, const QString &account, const QString &code,
                                               const QString &password)
{
    return ApiParams::request(kCtrl, QStringLiteral("bindaccount"))
        .userId(uid)
        .param(QStringLiteral("account"), account)
        .param(QStringLiteral("code"), code)
        .param(QStringLiteral("pwd"), encodePwd(password.trimmed()))
        .dataParser(std::make_shared<UserParser>(QStringLiteral("user")))
        .post();
}

// The reply is read as login data, but no device key is kept: keys are stored under the typed
// account, which this call does not have. The same holds for loginByWX() and loginApple().
QCoro::Task<APIResult> AccountAPI::bind(int platform, const QString &platformUserId, const QString &accessToken)
{
    return ApiParams::request(kCtrl, QStringLiteral("bind"))
        .param(QStringLiteral("pt"), platform)
        .param(QStringLiteral("ptuid"), platformUserId)
        .param(QStringLiteral("access_token"), accessToken)
        .dataParser(std::make_shared<LoginDataParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::loginByWX(const QString &code)
{
    return ApiParams::request(kCtrl, QStringLiteral("loginwx"))
        .param(QStringLiteral("wxcode"), code)
        .dataParser(std::make_shared<LoginDataParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::bindWX(const QString &uid, const QString &code)
{
    return ApiParams::request(kCtrl, QStringLiteral("bindwx"))
        .userId(uid)
        .param(QStringLiteral("wxcode"), code)
        .dataParser(std::make_shared<UserParser>(QStringLiteral("user")))
        .post();
}

QCoro::Task<APIResult> AccountAPI::loginApple(const AppleIdFields &fields)
{
    return ApiParams::request(kCtrl, QStringLiteral("loginapple"))
        .value(fields.toJson().toJsonText())
        .dataParser(std::make_shared<LoginDataParser>())
        .post();
}

// The reply carries the user under "user", as with bindWX(); nothing here updates the local user,
// so that is left to the caller.
QCoro::Task<APIResult> AccountAPI::unbind(const QString &uid, int platform)
{
    return ApiParams::request(kCtrl, QStringLiteral("unbind"))
        .userId(uid)
        .param(QStringLiteral("pt"), platform)
        .dataParser(std::make_shared<UserParser>(QStringLiteral("user")))
        .post();
}

// Only tells the server. The local sign-in state is not touched here.
QCoro::Task<APIResult> AccountAPI::logout(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("logout"))
        .userId(uid)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

// Expects a digest, like resetPassword(), not the typed password.
QCoro::Task<APIResult> AccountAPI::deleteAccount(const QString &uid, const QString &passwordDigest)
{
    return ApiParams::request(kCtrl, QStringLiteral("cancelaccount"))
        .userId(uid)
        .param(QStringLiteral("pwd"), passwordDigest)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::deleteAppleAccount(const AppleIdFields &fields)
{
    return ApiParams::request(kCtrl, QStringLiteral("cancelappleaccount"))
        .value(fields.toJson().toJsonText())
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

// No user id is set here: the platform, its user id and the access token name the account. post()
// still adds "fr" while someone is signed in.
QCoro::Task<APIResult> AccountAPI::deleteThirdAccount(int platform, const QString &platformUserId,
                                                      const QString &accessToken)
{
    return ApiParams::request(kCtrl, QStringLiteral("cancelthirdaccount"))
        .param(QStringLiteral("pt"), platform)
        .param(QStringLiteral("ptuid"), platformUserId)
        .param(QStringLiteral("access_token"), accessToken)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::getLoginRecords(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("loginrecords2"))
        .userId(uid)
        .dataParser(std::make_shared<LoginRecordListParser>())
        .post();
}

QCoro::Task<APIResult> AccountAPI::removeLoginRecord(const QString &uid, qint64 recordId, const QString &deviceId)
{
    return ApiParams::request(kCtrl, QStringLiteral("removelogin"))
        .userId(uid)
        .dataId(recordId)
        .value(deviceId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

// The reply's text is returned, not stored. _buildHeader() reads CurrentUser::token(), so later
// calls use a new token only after the caller has put it there.
QCoro::Task<APIResult> AccountAPI::refreshToken(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("refreshtoken"))
        .userId(uid)
        .dataParser(std::make_shared<StringValueParser>())
        .post();
}
