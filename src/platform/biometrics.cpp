#include "platform/biometrics.h"

#include "platform/service_instance.h"

Biometrics &Biometrics::instance()
{
    return serviceInstance<Biometrics, DesktopBiometrics>();
}

void Biometrics::setInstance(std::unique_ptr<Biometrics> biometrics)
{
    serviceSlot<Biometrics>() = std::move(biometrics);
}

QCoro::Task<BiometricResult> DesktopBiometrics::canCheckBiometrics()
{
    co_return BiometricResult::failed();
}

QCoro::Task<BiometricResult> DesktopBiometrics::authenticate(QString)
{
    co_return BiometricResult::failure(QStringLiteral("biometric checks are not supported on this system"));
}
