#include "core/widgetkit/widget_kit.h"

#include "platform/device_info.h"

QCoro::Task<> refreshWidgetKit()
{
    if (DeviceInfo::instance().os() != OsKind::IOS)
        co_return;
    // The gadget's document is built from the local tables together with the month lists.
    co_return;
}
