/*
 * Answers calls to a native host in two ways: the desktop channel reports that no host exists, and
 * the scripted one looks up a canned answer by method name. The scripted channel also stores the
 * program's handler, through which deliver() plays calls from the host.
 */
#include "platform/host_channel.h"

#include "platform/service_instance.h"

HostChannel &HostChannel::instance()
{
    return serviceInstance<HostChannel, DesktopHostChannel>();
}

void HostChannel::setInstance(std::unique_ptr<HostChannel> channel)
{
    serviceSlot<HostChannel>() = std::move(channel);
}

QCoro::Task<HostCallResult> DesktopHostChannel::invokeMethod(QString method, QVariant)
{
    co_return HostCallResult::missing(QStringLiteral("no native host on this system: ") + method);
}

bool DesktopHostChannel::setMethodCallHandler(MethodCallHandler, QString *error)
{
    if (error)
        *error = QStringLiteral("no native host on this system");
    return false;
}

QCoro::Task<HostCallResult> FakeHostChannel::invokeMethod(QString method, QVariant arguments)
{
    m_calls.append(method);
    // Appended in step with m_calls, because lastArgument uses an index found in one list to read
    // the other.
    m_arguments.append(arguments);
    const auto it = m_answers.constFind(method);
    if (it == m_answers.constEnd())
        co_return HostCallResult::missing(QStringLiteral("no answer for ") + method);
    co_return *it;
}

bool FakeHostChannel::setMethodCallHandler(MethodCallHandler handler, QString *error)
{
    // A refusal returns before the assignment, so a handler installed earlier stays in place.
    if (m_refuseHandlers) {
        if (error)
            *error = QStringLiteral("the host refused the handler");
        return false;
    }
    m_handler = std::move(handler);
    return true;
}

bool FakeHostChannel::deliver(const QString &method, const QVariant &argument)
{
    // Calling an empty std::function would throw, so a missing handler is reported instead.
    if (!m_handler)
        return false;
    m_handler(method, argument);
    return true;
}

QVariant FakeHostChannel::lastArgument(const QString &method) const
{
    const qsizetype index = m_calls.lastIndexOf(method);
    return index < 0 ? QVariant() : m_arguments.at(index);
}
