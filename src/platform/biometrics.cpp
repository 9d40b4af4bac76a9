/*
 * Supplies the biometric service through a replaceable slot, with a desktop version that refuses
 * and a fake whose answers can be delayed. A delayed check waits on a timer in its own coroutine
 * frame and lists it in a shared list, through which the fake can end the wait early.
 */
#include "platform/biometrics.h"

#include "platform/service_instance.h"

#include <QCoroTimer>
#include <QTimer>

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
    if (answerDelayMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(answerDelayMs);
        // The coroutine's own share of the list: the fake may be destroyed during the wait, so no
        // member may be touched after it.
        const std::shared_ptr<QList<QTimer *>> waiting = m_waiting;
        waiting->append(&timer);
        co_await timer;
        waiting->removeOne(&timer);
    }
    co_return result;
}

void FakeBiometrics::answerWaitingChecks()
{
    // Restarting with 0 fires from the event loop, not here, so no check removes its timer while
    // this loop walks the list.
    for (QTimer *timer : std::as_const(*m_waiting))
        timer->start(0);
}

FakeBiometrics::~FakeBiometrics()
{
    answerWaitingChecks();
}
