#include "platform/biometrics.h"

#include "platform/service_instance.h"

#include <QCoroTimer>

#include <chrono>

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

QCoro::Task<BiometricResult> FakeBiometrics::authenticate(QString reason)
{
    reasons.append(reason);
    const BiometricResult result = answer; // the answer when asked, whatever a test sets later
    if (answerDelayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(answerDelayMs));
    co_return result;
}
