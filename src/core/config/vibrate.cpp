/*
 * Each function asks first whether the device can vibrate; the click and error functions read the
 * user's switch only after that, so without support it is not loaded.
 */
#include "core/config/vibrate.h"

#include "core/config/local_configs.h"
#include "core/utils/device_utils.h"
#include "platform/haptics.h"

void vibrate_click()
{
    if (DeviceUtils::supportVibrate() && LocalConfigs::isVibrateOn())
        Haptics::instance().perform(HapticKind::LightImpact);
}

void vibrate()
{
    if (DeviceUtils::supportVibrate())
        Haptics::instance().perform(HapticKind::MediumImpact);
}

void vibrate_error()
{
    if (DeviceUtils::supportVibrate() && LocalConfigs::isVibrateOn())
        Haptics::instance().perform(HapticKind::Error);
}
