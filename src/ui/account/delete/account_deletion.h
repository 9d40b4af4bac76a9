#pragma once

#include <QString>

// What the deletion pages share: the password check, the toasts of failed authorisations and
// the end of an accepted deletion.
namespace AccountDeletion {
// A password may be sent once its trimmed text has at least this many characters.
inline constexpr int kMinPasswordLength = 4;
bool isPasswordSendable(const QString &text);

// "<name> 授权失败，请稍后重试", or the message when one is given.
QString authFailedText(const QString &name, const QString &message = QString());
// "目前仅iOS设备支持 <label> 登录".
QString onlyIosText(const QString &label);

// After the server accepted the deletion: the remembered login account is forgotten and the
// session ends on the device (the local lock goes off, "account.change" false follows).
void finishDeletion();
} // namespace AccountDeletion
