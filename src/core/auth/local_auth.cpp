#include "core/auth/local_auth.h"

#include "core/account/account_manager.h"
#include "core/auth/pin_digest.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/utils/toast.h"
#include "platform/biometrics.h"
#include "platform/device_info.h"

#include <QDebug>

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
    case 3:
        KV::saveUserInt(LocalAuthKeys::securityProtect, type);
        if (code && !code->isEmpty())
            KV::saveUserString(LocalAuthKeys::securityPinCode, PinDigest::make(*code));
        break;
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

QCoro::Task<int> showBioAuth()
{
    if (!enable_bio_auth()) {
        toast(S::bio_disabled());
        co_return 0;
    }
    Biometrics &biometrics = Biometrics::instance();
    BiometricResult result = co_await biometrics.canCheckBiometrics();
    if (result.outcome == BiometricResult::Outcome::Failed) {
        toast(S::bio_verify_no_permission());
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
    toast(QStringLiteral("Auth error."));
    co_return -1;
}

void installLocalLockSwitchOff()
{
    AccountManager::setLocalLockSwitchOff([] { saveSecurityType(-1); });
}
