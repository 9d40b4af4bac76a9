#include "core/auth/local_auth.h"

#include "core/account/account_manager.h"
#include "core/auth/pin_digest.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/utils/toast.h"
#include "platform/biometrics.h"
#include "platform/device_info.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {
// Starts the work on a thread of the global pool; the future answers on whichever thread awaits
// it. Not a coroutine: the work and its captures are never temporaries of a co_await.
template <typename T> QFuture<T> runInPool(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}
} // namespace

int getSecurityProtectType()
{
    const qint64 type = KV::getUserInt(LocalAuthKeys::securityProtect, -1).value_or(-1);
    if (type != -1)
        return int(type);
    return KV::getUserBool(LocalAuthKeys::isBioAuthOpen) ? 1 : -1;
}

QCoro::Task<void> saveSecurityType(int type, std::optional<QString> code)
{
    switch (type) {
    case 1:
        if (isSecurityBioSupported())
            KV::saveUserInt(LocalAuthKeys::securityProtect, 1);
        break;
    case 2:
    case 3: {
        if (!code || code->isEmpty()) {
            KV::saveUserInt(LocalAuthKeys::securityProtect, type);
            break;
        }
        const QString uid = AccountManager::instance().userId();
        const QString pin = *code;
        QFuture<QString> derived = runInPool<QString>([pin] { return PinDigest::make(pin); });
        const QString stored = co_await derived;
        const AccountManager &account = AccountManager::instance();
        if (account.userId() != uid || account.isLoggingOut()) {
            qWarning() << "=========the user left while a lock PIN was set: not stored";
            co_return;
        }
        KV::saveUserInt(LocalAuthKeys::securityProtect, type);
        KV::saveUserString(LocalAuthKeys::securityPinCode, stored);
        break;
    }
    case -1:
        KV::saveUserInt(LocalAuthKeys::securityProtect, -1);
        KV::removeUser(LocalAuthKeys::securityPinCode);
        KV::removeUser(LocalAuthKeys::isBioAuthOpen);
        break;
    default:
        break;
    }
    co_return;
}

bool isSecurityBioSupported()
{
    return AccountManager::instance().isLogin() && DeviceInfo::instance().os() == OsKind::IOS;
}

bool enable_bio_auth()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::Android || os == OsKind::IOS;
}

QString getSecurityCode()
{
    return KV::getUserString(LocalAuthKeys::securityPinCode);
}

bool checkSecurityCode(const QString &stored, const QString &entered)
{
    return !stored.isEmpty() && PinDigest::verify(stored, entered);
}

QCoro::Task<bool> checkSecurityCodeInBackground(QString stored, QString entered)
{
    if (stored.isEmpty())
        co_return false;
    QFuture<bool> checked = runInPool<bool>([stored, entered] { return checkSecurityCode(stored, entered); });
    const bool match = co_await checked;
    co_return match;
}

QCoro::Task<int> showBioAuth(ToastPosition toastPosition)
{
    if (!enable_bio_auth()) {
        toast(S::bio_disabled(), kToastDefaultMs, toastPosition);
        co_return 0;
    }
    Biometrics &biometrics = Biometrics::instance();
    BiometricResult result = co_await biometrics.canCheckBiometrics();
    if (result.outcome == BiometricResult::Outcome::Failed) {
        toast(S::bio_verify_no_permission(), kToastDefaultMs, toastPosition);
        co_return 0;
    }
    if (result.outcome == BiometricResult::Outcome::Passed)
        result = co_await biometrics.authenticate(S::bio_verify_tips());
    switch (result.outcome) {
    case BiometricResult::Outcome::Passed:
        co_return 1;
    case BiometricResult::Outcome::Failed:
        co_return -1;
    case BiometricResult::Outcome::Error:
        break;
    }
    qWarning().noquote() << "=========biometric check error:" << result.error;
    toast(QStringLiteral("Auth error."), kToastDefaultMs, toastPosition);
    co_return -1;
}

void installLocalLockSwitchOff()
{
    AccountManager::setLocalLockSwitchOff([] { saveSecurityType(-1); });
}
