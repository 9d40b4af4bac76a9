#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// The answer of one call to the native host.
struct HostCallResult
{
    bool ok = false;
    QVariant value; // the host's answer when ok
    QString error;  // why the call failed, when it did
    // The call failed because nobody answers the method (no host, or a host without a handler
    // for it), not because the host reported an error of its platform.
    bool notImplemented = false;

    static HostCallResult success(QVariant value = QVariant()) { return {true, std::move(value), QString(), false}; }
    // The host ran the method and reported an error of its platform.
    static HostCallResult failure(QString error) { return {false, QVariant(), std::move(error), false}; }
    // Nobody answers the method.
    static HostCallResult missing(QString error) { return {false, QVariant(), std::move(error), true}; }
};

// The named channel between the program and the native host of the phone and tablet builds.
// The program calls methods on the host; the host calls into the program through one handler.
// Answers and arguments are plain values: texts, numbers, lists and maps.
class HostChannel
{
public:
    static constexpr char kChannelName[] = "com.dalvimo.pennora/pennora";

    // Receives a call from the host: the method name and its argument.
    using MethodCallHandler = std::function<void(const QString &method, const QVariant &argument)>;

    virtual ~HostChannel() = default;

    virtual QCoro::Task<HostCallResult> invokeMethod(QString method, QVariant arguments = QVariant()) = 0;
    // Replaces the handler of calls from the host. False, with the reason in *error, when the
    // channel cannot take one.
    virtual bool setMethodCallHandler(MethodCallHandler handler, QString *error = nullptr) = 0;

    // The program's channel: the desktop's unless a test installed another.
    static HostChannel &instance();
    // Pass nullptr to return to the desktop channel.
    static void setInstance(std::unique_ptr<HostChannel> channel);
};

// Desktops have no native host: every call fails and nobody calls in.
class DesktopHostChannel : public HostChannel
{
public:
    QCoro::Task<HostCallResult> invokeMethod(QString method, QVariant arguments = QVariant()) override;
    bool setMethodCallHandler(MethodCallHandler handler, QString *error = nullptr) override;
};

// A host that tests play: canned answers per method (a missing method for any other), a record of
// every call with its argument, and calls into the program on demand.
class FakeHostChannel : public HostChannel
{
public:
    QCoro::Task<HostCallResult> invokeMethod(QString method, QVariant arguments = QVariant()) override;
    bool setMethodCallHandler(MethodCallHandler handler, QString *error = nullptr) override;

    void answer(const QString &method, HostCallResult result) { m_answers.insert(method, std::move(result)); }
    // Makes installing a handler fail.
    void refuseHandlers(bool refuse) { m_refuseHandlers = refuse; }
    // The methods called, in order.
    const QStringList &calls() const { return m_calls; }
    // The argument of each call, in the order of calls().
    const QVariantList &callArguments() const { return m_arguments; }
    // The argument of the last call of the method; an invalid value when it was not called.
    QVariant lastArgument(const QString &method) const;
    bool hasHandler() const { return bool(m_handler); }
    // Calls into the program as the host would; false when no handler is installed.
    bool deliver(const QString &method, const QVariant &argument = QVariant());

private:
    QHash<QString, HostCallResult> m_answers;
    QStringList m_calls;
    QVariantList m_arguments;
    MethodCallHandler m_handler;
    bool m_refuseHandlers = false;
};
