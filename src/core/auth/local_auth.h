#pragma once

#include "core/utils/toast.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The local lock: a four-digit PIN, the system's biometric check, or both, kept per user in
// the settings store. The lock type is -1 (none), 1 (biometrics), 2 (PIN) or 3 (PIN and
// biometrics). The PIN is kept only as a salted, slow digest (PinDigest), never as entered.
namespace LocalAuthKeys {
inline const QString securityProtect = QStringLiteral("securityProtect");
inline const QString securityPinCode = QStringLiteral("securityPinCode");
// The switch of older versions: on, with no type stored, it reads as the biometric lock.
inline const QString isBioAuthOpen = QStringLiteral("isBioAuthOpen");
} // namespace LocalAuthKeys

// The logged-in user's lock type: the stored type when it is not -1; otherwise 1 when the older
// biometric switch is on; otherwise -1.
int getSecurityProtectType();

// Stores a lock type. 1 only when biometrics are supported (the stored PIN stays); 2 and 3
// with the digest of code when one is given (without one the stored PIN stays); -1 switches
// the lock off and removes the PIN and the older switch; any other type changes nothing.
// The slow digest of a code is worked out off the UI thread; the type and the digest are then
// written together, for the user who was logged in when the call began (nothing is written
// when that user is logging out or another user is logged in by then). Every other type is written before the first
// suspension, so a caller that does not await still finds it stored.
QCoro::Task<void> saveSecurityType(int type, std::optional<QString> code = std::nullopt);

// The biometric lock is offered to a logged-in user on iOS only.
bool isSecurityBioSupported();
// Biometric checks exist on Android and iOS.
bool enable_bio_auth();

// The stored form of the PIN; empty when none is stored.
QString getSecurityCode();
// Whether the entered digits match the stored form; false for an empty stored form. The
// digest is slow on purpose (about 0.1 to 0.2 s): pages use the background form below.
bool checkSecurityCode(const QString &stored, const QString &entered);
// checkSecurityCode worked out on a thread of the pool, so the window keeps drawing; the
// answer comes back on the caller's thread.
QCoro::Task<bool> checkSecurityCodeInBackground(QString stored, QString entered);

// Where showBioAuth shows its messages unless the caller asks otherwise: the top centre of the
// window, 75 down.
inline constexpr int kBioAuthToastOffset = 75;

// One biometric check: 1 passed, -1 failed, cancelled or an error of the service, 0 when no
// check is possible here. Shows its own toasts, at toastPosition, where no check was possible
// or the service failed.
QCoro::Task<int> showBioAuth(ToastPosition toastPosition = ToastPosition(ToastGravity::Top, kBioAuthToastOffset));

// Makes a logout switch the lock of the user who leaves off (start-up installs it).
void installLocalLockSwitchOff();
