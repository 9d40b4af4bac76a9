/*
 * Gives access to the shared haptics service and lets it be replaced.
 */
#include "platform/haptics.h"

#include "platform/service_instance.h"

Haptics &Haptics::instance()
{
    return serviceInstance<Haptics, DesktopHaptics>();
}

void Haptics::setInstance(std::unique_ptr<Haptics> haptics)
{
    serviceSlot<Haptics>() = std::move(haptics);
}
