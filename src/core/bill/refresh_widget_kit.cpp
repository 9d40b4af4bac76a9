#include "core/bill/refresh_widget_kit.h"

#include "platform/host_channel.h"

#include <QDebug>

QCoro::Task<void> refreshWidgetKit()
{
    const HostCallResult result = co_await HostChannel::instance().invokeMethod(QStringLiteral("refreshWidgetKit"));
    if (!result.ok && !result.notImplemented)
        qWarning().noquote() << QStringLiteral("refreshWidgetKit Failed:") + result.error;
}
