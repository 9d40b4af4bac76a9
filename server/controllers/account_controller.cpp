// account/*: registration, login by e-mail or phone number with a password, verification codes,
// password reset, binding and unbinding a phone number or an e-mail address, token renewal,
// logout, the list of logins and the deletion of a user account.

#include "base/database.h"
#include "base/ids.h"
#include "base/passwords.h"
#include "base/sessions.h"
#include "base/verify_codes.h"
#include "controllers/books.h"
#include "controllers/controllers.h"
#include "controllers/static_urls.h"
#include "controllers/users.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QMessageAuthenticationCode>

namespace {
Users::Account requireAccount(const QString &text)
{
    const std::optional<Users::Account> account = Users::parseAccount(text);
    if (!account)
        throw ApiError::badInput(QStringLiteral("请输入正确的手机号或邮箱"));
    return *account;
}

QString requirePasswordDigest(const QString &digest)
{
    if (!Passwords::isClientDigest(digest))
        throw ApiError::badInput(QStringLiteral("密码格式错误"));
    if (Passwords::isEmptyPassword(digest))
        throw ApiError::badInput(QStringLiteral("密码不能为空"));
    return digest;
}

// The key of a device that logged in to the user with the password of that hash: it shows at
// a later login that the device is the user's own (a new password ends the keys of the old one).
// Empty without a device id.
QByteArray deviceKey(ApiCall &call, const QString &userId, const QByteArray &deviceId, const QString &passwordHash)
{
    const QByteArray &secret = call.context().deviceKeySecret();
    if (secret.isEmpty() || deviceId.isEmpty())
        return QByteArray();
    return QMessageAuthenticationCode::hash(userId.toUtf8() + '\n' + deviceId + '\n' + passwordHash.toUtf8(), secret,
                                            QCryptographicHash::Sha256)
        .toHex();
}

bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char(a[i] ^ b[i]);
    return diff == 0;
}

// The reply of every way in: the user, a new session token, the user's server settings, and the
// key of the device for its later logins ("devkey").
ApiReply loginReply(ApiCall &call, const QJsonObject &userRow)
{
    const QString userId = userRow.value(QStringLiteral("id")).toString();
    const QString token = Sessions::start(call, userId);
    QJsonObject data{{QStringLiteral("user"), Users::toJson(call, userRow)},
                     {QStringLiteral("token"), token},
                     {QStringLiteral("userconfigs"), Users::configs(call.db(), userId)}};
    const QByteArray key =
        deviceKey(call, userId, call.header("devid"), userRow.value(QStringLiteral("pwd")).toString());
    if (!key.isEmpty())
        data.insert(QStringLiteral("devkey"), QString::fromLatin1(key));
    return ApiReply::ok(data);
}

constexpr int kPlatformWeChat = 7;

GuessLimits::Key addressKey(const ApiCall &call)
{
    return {QStringLiteral("address:") + call.clientAddress(), &GuessLimits::kAddress};
}

// What a login's failure counts toward and what may hold it back. Every failure counts for the
// account (against spraying and guesses from many addresses) and for the client address. A
// device that logged in to this account before (its device id with the key it got then) is held
// back only by its own count; so is an address that failed at no other account, while the
// account's failures stay below a ceiling. A stranger who knows the account's e-mail so keeps
// only their own tries waiting, not the owner's.
QList<GuessLimits::Key> loginKeys(ApiCall &call, const QString &account, const std::optional<QJsonObject> &user)
{
    const QString accountKey = QStringLiteral("password:") + account;
    GuessLimits::Key address = addressKey(call);
    const QByteArray deviceId = call.header("devid");
    const QByteArray shown = call.header("Devkey");
    if (user && !deviceId.isEmpty() && !shown.isEmpty()) {
        const QByteArray expected = deviceKey(call, user->value(QStringLiteral("id")).toString(), deviceId,
                                              user->value(QStringLiteral("pwd")).toString());
        if (!expected.isEmpty() && sameSecret(expected, shown)) {
            address.blocks = false;
            return {{accountKey, &GuessLimits::kAccount, false},
                    {accountKey + QStringLiteral("\ndevice:") + QString::fromLatin1(deviceId.toHex()),
                     &GuessLimits::kOwnCount},
                    address};
        }
    }
    // The address's failures at this account (all of them: a right password does not forget
    // these), and its own count there, which holds its tries back.
    const GuessLimits &limits = call.context().guessLimits();
    const QString here = accountKey + QStringLiteral("\nfailed from:") + call.clientAddress();
    const QString own = accountKey + QStringLiteral("\naddress:") + call.clientAddress();
    const GuessLimits::Key counted{here, &GuessLimits::kOwnCount, false};
    const int elsewhere = limits.failures(address.name) - limits.failures(here);
    if (elsewhere <= 0 && limits.failures(accountKey) < GuessLimits::kAccountCeiling.freeTries)
        return {{accountKey, &GuessLimits::kAccountCeiling}, {own, &GuessLimits::kOwnCount}, counted, address};
    return {{accountKey, &GuessLimits::kAccount}, counted, address};
}

// Everything a user keeps here goes, the user row last (its sessions, settings, accounts, cards,
// tokens and stored objects follow it). Books the user owns end as book/delete ends them: their
// bills stay as deletion marks, so the other members' devices drop them at their next sync; the
// user's bills in books of others become such marks too.
void deleteUserData(ApiCall &call, const QString &userId)
{
    Database &db = call.db();
    const QList<QJsonObject> owned = db.rows(
        QStringLiteral("SELECT bookid FROM books WHERE userid=? AND bookid<>?"), {userId, Books::kDefaultBookId});
    for (const QJsonObject &row : owned) {
        const qint64 bookid = row.value(QStringLiteral("bookid")).toInteger();
        db.exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE bookid=?"), {call.nowMs(), bookid});
        for (const char *table : {"categories", "budgets", "budget_periods", "book_members", "invite_codes", "books"})
            db.exec(QStringLiteral("DELETE FROM %1 WHERE bookid=?").arg(QLatin1String(table)), {bookid});
    }
    db.exec(QStringLiteral("DELETE FROM bills WHERE userid=? AND bookid=?"), {userId, Books::kDefaultBookId});
    db.exec(QStringLiteral("UPDATE bills SET deleted=1, changed_ms=? WHERE userid=? AND deleted=0"),
            {call.nowMs(), userId});
    for (const char *table : {"categories", "budgets", "budget_periods"})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE userid=? AND bookid=?").arg(QLatin1String(table)),
                {userId, Books::kDefaultBookId});
    db.exec(QStringLiteral("DELETE FROM users WHERE id=?"), {userId});
}

QString defaultName(const Users::Account &account)
{
    if (account.platform == Users::kPlatformEmail)
        return account.value.section(u'@', 0, 0).left(30);
    return QStringLiteral("用户") + account.value.right(4);
}
} // namespace

ApiReply AccountController::login(ApiCall &call)
{
    const Users::Account account = requireAccount(call.requireText(QStringLiteral("v")));
    const QString digest = call.requireText(QStringLiteral("pwd"));
    // Failures count for the account, known or not, and for the client's address.
    const std::optional<QJsonObject> user = Users::findByAccount(call.db(), account);
    GuessLimits::Try attempt = call.beginGuess(loginKeys(call, account.value, user));
    // An unknown account costs the same hash as a known one.
    static const QString unknown = Passwords::hash(QStringLiteral("0"), call.context().options().passwordIterations);
    const QString stored = user ? user->value(QStringLiteral("pwd")).toString() : unknown;
    const bool right = call.outsideTransaction([&] { return Passwords::verify(digest, stored); });
    if (!right || !user)
        return ApiReply::error(ErrorCode::kBadInput, QStringLiteral("账号或密码错误"));
    // The user as stored now: the login goes on only when the password checked is still theirs.
    const std::optional<QJsonObject> now = Users::find(call.db(), user->value(QStringLiteral("id")).toString());
    if (!now || now->value(QStringLiteral("pwd")).toString() != stored)
        return ApiReply::error(ErrorCode::kBadInput, QStringLiteral("账号或密码错误"));
    attempt.succeeded();
    return loginReply(call, *now);
}

ApiReply AccountController::registerAccount(ApiCall &call)
{
    const JsonIn form = call.requireObject(QStringLiteral("v"));
    const Users::Account account = requireAccount(form.text(QStringLiteral("account"), QString()));
    const QString digest = requirePasswordDigest(form.text(QStringLiteral("pwd"), QString()));
    const QString code = form.text(QStringLiteral("code"), QString()).trimmed();
    if (code.isEmpty())
        throw ApiError::badInput(QStringLiteral("请输入验证码"));
    QString name = form.text(QStringLiteral("name"), QString()).trimmed();
    name = name.isEmpty() ? defaultName(account) : Users::checkedName(name);
    const QString avatar = StaticUrls::ourPathOrText(form.text(QStringLiteral("avatar"), QString()));
    if (Users::findByAccount(call.db(), account))
        throw ApiError::conflict(QStringLiteral("该账号已注册，请直接登录"));

    // The hash is worked out only for the right code, outside the transaction; the code is
    // then used up together with the new user.
    QString hash;
    if (VerifyCodes::matches(call, account.value, VerifyCodes::Register, code)) {
        hash = call.outsideTransaction(
            [&] { return Passwords::hash(digest, call.context().options().passwordIterations); });
        if (Users::findByAccount(call.db(), account))
            throw ApiError::conflict(QStringLiteral("该账号已注册，请直接登录"));
    }
    const VerifyCodes::Check check = VerifyCodes::use(call, account.value, VerifyCodes::Register, code);
    if (check != VerifyCodes::Check::Ok)
        return ApiReply::error(ErrorCode::kBadInput, VerifyCodes::message(check));

    if (hash.isEmpty()) // the code was used up by this call, so it matched above
        throw ApiError::internal();
    const QString userId = Users::create(call, account, name, avatar, hash);
    qInfo().noquote() << "account: registered user" << userId;
    return loginReply(call, *Users::find(call.db(), userId));
}

ApiReply AccountController::getVerifyCode(ApiCall &call)
{
    const Users::Account account = requireAccount(call.requireText(QStringLiteral("v")));
    const qint64 purpose = call.requireInt(QStringLiteral("t"));
    if (!VerifyCodes::isPurpose(purpose))
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    // The answer tells whether the address is registered: lookups from one client address that
    // find a registered one are counted, so running a list of addresses through is slowed down
    // (one that finds none issues a code, at most one a minute for the address).
    GuessLimits::Try lookup =
        call.beginGuess({{QStringLiteral("lookup:") + call.clientAddress(), &GuessLimits::kLookups}});
    const bool known = Users::findByAccount(call.db(), account).has_value();
    if (!known)
        lookup.succeeded();
    if (purpose == VerifyCodes::ResetPassword && !known)
        throw ApiError::notFound(QStringLiteral("该账号未注册"));
    if (purpose != VerifyCodes::ResetPassword && known)
        throw ApiError::conflict(purpose == VerifyCodes::Register ? QStringLiteral("该账号已注册，请直接登录")
                                                                  : QStringLiteral("该账号已被其他用户使用"));
    VerifyCodes::issue(call, account.value, int(purpose));
    // The check value tells nothing about the code: only this server checks codes.
    return ApiReply::ok({{QStringLiteral("v"), Ids::randomHex(16)}});
}

ApiReply AccountController::setPassword(ApiCall &call)
{
    const Users::Account account = requireAccount(call.requireText(QStringLiteral("account")));
    const QString code = call.requireText(QStringLiteral("code"));
    const QString digest = requirePasswordDigest(call.requireText(QStringLiteral("pwd")));
    if (!Users::findByAccount(call.db(), account))
        throw ApiError::notFound(QStringLiteral("该账号未注册"));
    QString hash;
    if (VerifyCodes::matches(call, account.value, VerifyCodes::ResetPassword, code))
        hash = call.outsideTransaction(
            [&] { return Passwords::hash(digest, call.context().options().passwordIterations); });
    const std::optional<QJsonObject> user = Users::findByAccount(call.db(), account);
    if (!user)
        throw ApiError::notFound(QStringLiteral("该账号未注册"));
    const VerifyCodes::Check check = VerifyCodes::use(call, account.value, VerifyCodes::ResetPassword, code);
    if (check != VerifyCodes::Check::Ok)
        return ApiReply::error(ErrorCode::kBadInput, VerifyCodes::message(check));
    if (hash.isEmpty())
        throw ApiError::internal();
    const QString userId = user->value(QStringLiteral("id")).toString();
    call.db().exec(QStringLiteral("UPDATE users SET pwd=? WHERE id=?"), {hash, userId});
    // A new password ends every login made with the old one.
    Sessions::endAll(call.db(), userId);
    return ApiReply::ok();
}

ApiReply AccountController::bindAccount(ApiCall &call)
{
    const Users::Account account = requireAccount(call.requireText(QStringLiteral("account")));
    const QString code = call.requireText(QStringLiteral("code"));
    const QString digest = call.requireText(QStringLiteral("pwd"));
    if (!Passwords::isClientDigest(digest))
        throw ApiError::badInput(QStringLiteral("密码格式错误"));
    const std::optional<QJsonObject> user = Users::find(call.db(), call.userId());
    if (!user)
        throw ApiError::loginInvalid();
    const bool byEmail = account.platform == Users::kPlatformEmail;
    const QString column = byEmail ? QStringLiteral("email") : QStringLiteral("phone");
    if (!user->value(column).toString().isEmpty())
        throw ApiError::conflict(byEmail ? QStringLiteral("你已绑定邮箱") : QStringLiteral("你已绑定手机号"));
    if (Users::findByAccount(call.db(), account))
        throw ApiError::conflict(QStringLiteral("该账号已被其他用户使用"));
    // A binding confirmed by code alone carries the digest of the empty text: it is never taken
    // as a password. A user without a password chooses one with the binding; a user who has
    // one keeps it (a binding does not change a password).
    const bool hasPassword = !user->value(QStringLiteral("pwd")).toString().isEmpty();
    if (!hasPassword && Passwords::isEmptyPassword(digest))
        throw ApiError::badInput(QStringLiteral("请设置登录密码"));
    QString hash;
    if (!hasPassword && VerifyCodes::matches(call, account.value, VerifyCodes::Bind, code)) {
        hash = call.outsideTransaction(
            [&] { return Passwords::hash(digest, call.context().options().passwordIterations); });
        const std::optional<QJsonObject> now = Users::find(call.db(), call.userId());
        if (!now || !now->value(column).toString().isEmpty() ||
            !now->value(QStringLiteral("pwd")).toString().isEmpty() || Users::findByAccount(call.db(), account))
            throw ApiError::conflict(QStringLiteral("账号信息已变更，请重试"));
    }

    const VerifyCodes::Check check = VerifyCodes::use(call, account.value, VerifyCodes::Bind, code);
    if (check != VerifyCodes::Check::Ok)
        return ApiReply::error(ErrorCode::kBadInput, VerifyCodes::message(check));

    // The column name comes from the two above, never from the request.
    call.db().exec(QStringLiteral("UPDATE users SET %1=? WHERE id=?").arg(column), {account.value, call.userId()});
    if (!hasPassword) {
        if (hash.isEmpty())
            throw ApiError::internal();
        call.db().exec(QStringLiteral("UPDATE users SET pwd=? WHERE id=?"), {hash, call.userId()});
    }
    qInfo().noquote() << "account: user" << call.userId() << "bound a" << column;
    return ApiReply::ok({{QStringLiteral("user"), Users::toJson(call, *Users::find(call.db(), call.userId()))}});
}

ApiReply AccountController::refreshToken(ApiCall &call)
{
    const QString userId = call.requireText(QStringLiteral("uid"));
    // Only the session's own token renews it: the user id and the device id stand in the
    // program's plain settings, where anyone who reads the file finds them.
    const std::optional<Sessions::Session> session =
        Sessions::findForRenewal(call.db(), call.header("utoken"), call.nowSec());
    if (!session)
        throw ApiError::loginInvalid();
    if (session->userId != userId)
        throw ApiError::forbidden();
    return ApiReply::ok({{QStringLiteral("v"), Sessions::renew(call.db(), session->id, call.nowSec())}});
}

ApiReply AccountController::logout(ApiCall &call)
{
    Sessions::end(call.db(), call.sessionId());
    return ApiReply::ok();
}

ApiReply AccountController::loginRecords(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT id, created, devid, devname FROM sessions WHERE userid=? "
                                       "ORDER BY lastused DESC"),
                        {call.userId()})) {
        const qint64 id = row.value(QStringLiteral("id")).toInteger();
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("time"), row.value(QStringLiteral("created"))},
                                {QStringLiteral("deviceid"), row.value(QStringLiteral("devid"))},
                                {QStringLiteral("name"), row.value(QStringLiteral("devname"))},
                                {QStringLiteral("iscurrent"), id == call.sessionId() ? 1 : 0}});
    }
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply AccountController::removeLogin(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM sessions WHERE id=? AND userid=?"), {id, call.userId()}))
        throw ApiError::notFound(QStringLiteral("该登录记录不存在"));
    Sessions::end(call.db(), id);
    return ApiReply::ok();
}

ApiReply AccountController::unbind(ApiCall &call)
{
    const qint64 platform = call.requireInt(QStringLiteral("pt"));
    QString column;
    QString none;
    switch (platform) {
    case Users::kPlatformPhone:
        column = QStringLiteral("phone");
        none = QStringLiteral("你还没有绑定手机号");
        break;
    case Users::kPlatformEmail:
        column = QStringLiteral("email");
        none = QStringLiteral("你还没有绑定邮箱");
        break;
    case kPlatformWeChat:
        column = QStringLiteral("weixinid");
        none = QStringLiteral("你还没有绑定微信");
        break;
    default:
        throw ApiError::badInput(QStringLiteral("参数 pt 无效"));
    }
    const std::optional<QJsonObject> user = Users::find(call.db(), call.userId());
    if (!user)
        throw ApiError::loginInvalid();
    // The way the account was registered with is how it logs in: it stays.
    if (user->value(QStringLiteral("platform")).toInteger() == platform)
        throw ApiError::badInput(QStringLiteral("不能解绑注册账号所用的登录方式"));
    if (user->value(column).toString().isEmpty())
        throw ApiError::badInput(none);
    // The column name comes from the switch above, never from the request.
    call.db().exec(QStringLiteral("UPDATE users SET %1=NULL WHERE id=?").arg(column), {call.userId()});
    qInfo().noquote() << "account: user" << call.userId() << "unbound a" << column;
    return ApiReply::ok({{QStringLiteral("user"), Users::toJson(call, *Users::find(call.db(), call.userId()))}});
}

ApiReply AccountController::cancelAccount(ApiCall &call)
{
    const QString digest = call.requireText(QStringLiteral("pwd"));
    if (!Passwords::isClientDigest(digest))
        throw ApiError::badInput(QStringLiteral("密码格式错误"));
    const std::optional<QJsonObject> user = Users::find(call.db(), call.userId());
    if (!user)
        throw ApiError::loginInvalid();
    const QString stored = user->value(QStringLiteral("pwd")).toString();
    if (stored.isEmpty())
        throw ApiError::badInput(QStringLiteral("该账号没有登录密码，无法通过密码注销"));
    GuessLimits::Try attempt =
        call.beginGuess({{QStringLiteral("password:user:") + call.userId(), &GuessLimits::kAccount}, addressKey(call)});
    if (!call.outsideTransaction([&] { return Passwords::verify(digest, stored); }))
        throw ApiError::badInput(QStringLiteral("密码错误"));
    const std::optional<QJsonObject> now = Users::find(call.db(), call.userId());
    if (!now || now->value(QStringLiteral("pwd")).toString() != stored)
        throw ApiError::badInput(QStringLiteral("密码错误"));
    attempt.succeeded();
    deleteUserData(call, call.userId());
    qInfo().noquote() << "account: user" << call.userId() << "deleted";
    return ApiReply::ok();
}

namespace {
ApiReply refuseAuthorisation()
{
    throw ApiError::badInput(QStringLiteral("本地服务器无法验证第三方授权"));
}
} // namespace

ApiReply AccountController::bindWeChat(ApiCall &)
{
    return refuseAuthorisation();
}

ApiReply AccountController::cancelThirdAccount(ApiCall &)
{
    return refuseAuthorisation();
}

ApiReply AccountController::cancelAppleAccount(ApiCall &)
{
    return refuseAuthorisation();
}
