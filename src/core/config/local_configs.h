#pragma once

// Switches that stay on the device.
class LocalConfigs
{
public:
    // Haptic feedback on clicks and errors (user switch "isVibrateOpen", off by default).
    static bool isVibrateOn();
    static void setVibrateOn(bool on);

    static void resetForTests();
};
