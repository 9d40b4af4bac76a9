#pragma once

#include <QString>

class ApiCall;

// Verification codes for registration, password reset and binding. A code is printed on the
// console and written to the log (there is no mail or SMS here), is valid 10 minutes, dies after
// five wrong tries, and one address gets at most one new code a minute (the server's option
// codeResendMs). Only its digest is kept.
namespace VerifyCodes {
enum Purpose { Register = 1, ResetPassword = 2, Bind = 3 };

inline constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
inline constexpr int kMaxTries = 5;

bool isPurpose(qint64 value);

// Makes a new code for the address and purpose, ending its earlier ones; a second code for the
// address within the resend interval throws ApiError (too many).
void issue(ApiCall &call, const QString &account, int purpose);

enum class Check { Ok, Wrong, Dead };
// Whether the code is the live code of the address and purpose; nothing is counted or used up.
bool matches(ApiCall &call, const QString &account, int purpose, const QString &code);
// Uses up the code when it is right; a wrong code counts a try. The try is stored even when
// the call then fails, so the caller answers a wrong code with a returned error, not a throw.
Check use(ApiCall &call, const QString &account, int purpose, const QString &code);
// The message for a check that failed.
QString message(Check check);
} // namespace VerifyCodes
