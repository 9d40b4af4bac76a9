#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class QTimer;

#include <memory>

// The outcome of one biometric check.
struct BiometricResult
{
    enum class Outcome {
        Passed,
        Failed, // the check ran and did not pass, or the user cancelled it
        Error   // the service reported an error
    };
    Outcome outcome = Outcome::Error;
    QString error; // the service's message for an error

    static BiometricResult passed() { return {Outcome::Passed, QString()}; }
    static BiometricResult failed() { return {Outcome::Failed, QString()}; }
    static BiometricResult failure(QString error) { return {Outcome::Error, std::move(error)}; }
};

// The system's biometric check (fingerprint or face).
class Biometrics
{
public:
    virtual ~Biometrics() = default;

    // Whether the device can check biometrics now. An error counts like an error of authenticate.
    virtual QCoro::Task<BiometricResult> canCheckBiometrics() = 0;
    // One check with the reason shown to the user: biometrics only (no fallback to the device's
    // own passcode), the system's error dialogs allowed, not kept across a move to the
    // background, marked as a sensitive transaction.
    virtual QCoro::Task<BiometricResult> authenticate(QString reason) = 0;

    // The program's service: the desktop's unless a test installed another.
    static Biometrics &instance();
    // Pass nullptr to return to the desktop service.
    static void setInstance(std::unique_ptr<Biometrics> biometrics);
};

// Desktops offer no biometric check.
class DesktopBiometrics : public Biometrics
{
public:
    QCoro::Task<BiometricResult> canCheckBiometrics() override;
    QCoro::Task<BiometricResult> authenticate(QString reason) override;
};

// Fixed answers for tests; counts the questions and records the reasons it was asked with.
// With a delay the answer to authenticate comes that much later, as a person takes time to
// look or to touch.
class FakeBiometrics : public Biometrics
{
public:
    BiometricResult canCheck = BiometricResult::passed();
    BiometricResult answer = BiometricResult::passed();
    int answerDelayMs = 0;
    int canCheckCalls = 0;
    QStringList reasons;

    QCoro::Task<BiometricResult> canCheckBiometrics() override
    {
        ++canCheckCalls;
        co_return canCheck;
    }
    QCoro::Task<BiometricResult> authenticate(QString reason) override;

    // Checks still waiting for their delayed answer.
    int waitingChecks() const { return int(m_waiting->size()); }
    // Gives every waiting check its answer at the next turn of the event loop: a test ends the
    // checks it left open before it ends (a check never answered keeps its callers waiting).
    // Also done when the fake goes away.
    void answerWaitingChecks();
    ~FakeBiometrics() override;

private:
    // The timers of the waiting checks; shared with the checks, which may outlive the fake.
    std::shared_ptr<QList<QTimer *>> m_waiting = std::make_shared<QList<QTimer *>>();
};
