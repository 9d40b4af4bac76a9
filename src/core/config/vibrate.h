#pragma once

// Haptic feedback through the system's haptic device: a light impact on clicks and the error
// pattern, both only while the user's vibration switch is on, and a plain impact whatever the
// switch. Desktops have no haptic device, so on them these do nothing.
void vibrate_click();
void vibrate();
void vibrate_error();
