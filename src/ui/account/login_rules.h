#pragma once

#include "platform/device_info.h"

#include <QString>

// The rules the login, registration and password pages share: login kinds, what counts as an
// e-mail address, the checks of the account and password fields, the purposes of verification
// codes, and the gates of the social logins.
namespace LoginRules {
// Login kinds: how the user logged in, stored in "login_platform".
inline constexpr int kKindPhone = 2;
inline constexpr int kKindWeibo = 3;
inline constexpr int kKindQQ = 5;
inline constexpr int kKindEmail = 6;
inline constexpr int kKindWeChat = 7;
inline constexpr int kKindApple = 10;

// A password login counts as an e-mail login when the account contains "@" anywhere.
int passwordLoginKind(const QString &account);

// The bind modes' test: the first "@" stands after the first character.
bool isEmailAddress(const QString &account);

// Password fields take at most this many characters; a trimmed password needs at least kMin.
inline constexpr int kPasswordMaxLength = 20;
inline constexpr int kPasswordMinLength = 6;

// The error text of a field, or a null text when the field is valid.
QString accountError(const QString &text);  // "账号不能为空" for an empty or blank text
QString codeError(const QString &text);     // "验证码不能为空" for an empty or blank text
QString passwordError(const QString &text); // too short after trimming, or too long
QString nicknameError(const QString &text); // the nickname hint for an empty or blank text

// The modes of the verification-code page.
enum class VerifyMode { Register = 0, FindPassword = 1, BindPhone = 2, BindEmail = 3 };
// "t" of the code request: 1 register, 2 find password, 3 either binding.
int verifyCodePurpose(VerifyMode mode);

// A QQ login token has expired when at least its lifetime has passed since its creation.
bool isQQTokenExpired(qint64 expiresInSec, qint64 createAtMs, qint64 nowMs);

// The number before the first "." of a system version (the whole text when it has none);
// 0 when it cannot be read.
int majorSystemVersion(const QString &version);
// Sign in with Apple needs iOS 13 or later; other systems are not checked.
bool appleLoginNeedsUpgrade(OsKind os, const QString &systemVersion);

// What a failed social login shows: its message, else the name of the way followed by
// " 登录失败，请稍后重试".
QString thirdLoginFailedMessage(const QString &message, const QString &name);
} // namespace LoginRules
