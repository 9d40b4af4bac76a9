#pragma once

#include "core/mvp/mvp.h"
#include "core/mvp/notifier.h"
#include "ui/theme/theme_data.h"

#include <QString>

// The device-wide theme setting: the light id, the dark id, or nothing (follow the system).
class ThemeHelper
{
public:
    static constexpr const char *kSettingKey = "app_theme_id";
    static constexpr const char *kLightId = "light";
    static constexpr const char *kDarkId = "dark";

    // The stored id, or a null text when none is stored.
    static QString getThemeId();
    // Stores the id; a null or empty id removes the setting.
    static void setTheme(const QString &id);
    // (light-mode look, dark-mode look): the dark id gives (dark, dark), the light id
    // (light, light), anything else (light, dark). Ids are compared exactly.
    static Pair<ThemeData, ThemeData> getTheme(const QString &id);
};

// The program's current theme id, seeded from the stored one on first use. The settings
// page sets it after ThemeHelper::setTheme; the theme manager follows it.
StringValueNotifier &themeProvider();
