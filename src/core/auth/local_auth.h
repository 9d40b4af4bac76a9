#pragma once

#include "core/utils/toast.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The local lock: a four-digit PIN, the system's biometric check, or both, kept per user. The
// lock type is -1 (none), 1 (biometrics), 2 (PIN) or 3 (PIN and biometrics). The PIN is kept
// only as a salted, slow digest (PinDigest), never as entered.
//
// The lock's record (type, PIN digest, wrong tries) lives in the protected credential store, so
// that no edit of the settings file switches the lock off and no digest there can be searched
// for the PIN. The settings keep a copy of the type only, read until the record of a user who
// just logged in has been loaded. Where no protected store answers, the whole record is kept in
// the settings as older versions did (isLocalLockProtected() is false, and the lock page says
// so); a record found there while a protected store answers moves into it.
namespace LocalAuthKeys {
inline const QString securityProtect = QStringLiteral("securityProtect");
inline const QString securityPinCode = QStringLiteral("securityPinCode");
// The switch of older versions: on, with no type stored, it reads as the biometric lock.
inline const QString isBioAuthOpen = QStringLiteral("isBioAuthOpen");
// Where no protected store answers: wrong PINs since the last right one, and the time (ms
// since the epoch) before which no PIN is checked.
inline const QString securityWrongTries = QStringLiteral("securityWrongTries");
inline const QString securityRetryAt = QStringLiteral("securityRetryAt");
// The credential store's key of a user's record: this, "_" and the user's id (the bare key
// while nobody is logged in).
inline const QString credentialKey = QStringLiteral("local_lock");
} // namespace LocalAuthKeys

// Reads the lock's record of the logged-in user from the credential store (moving one found in
// the settings there). Start-up awaits it before the lock is first read; the shell runs it again
// after each login and logout.
QCoro::Task<void> loadLocalLock();
// Whether the lock's record lives in a protected store (false: in the settings file, where
// anyone who can edit the file switches the lock off).
bool isLocalLockProtected();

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

// Wrong PINs cost time: the first kFreeWrongTries are free, then each wrong PIN makes the next
// check wait, 30 s after the fifth, twice as long after each further one, at most 15 minutes.
// The count and the time survive a restart; a right PIN or a new PIN clears them.
inline constexpr int kFreeWrongTries = 4;
inline constexpr qint64 kFirstRetryDelayMs = 30 * 1000;
inline constexpr qint64 kLongestRetryDelayMs = 15 * 60 * 1000;
qint64 pinRetryDelayMs(int wrongTries);
// The wrong PINs typed since the last right one, and the time (ms since the epoch) before which
// no PIN is checked, 0 when none. A time further ahead than the longest wait (the clock was set
// back) counts as the longest wait from now.
int pinWrongTries();
qint64 pinRetryAtMs();
// Counts a checked PIN of the logged-in user's lock: a wrong one adds a try and sets the time
// of the next, a right one clears both. Stored before the first suspension.
QCoro::Task<void> recordPinCheck(bool match);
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
