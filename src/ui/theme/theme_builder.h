#pragma once

#include "ui/theme/theme_data.h"

// Builds the looks from the colour schemes.
class ThemeBuilder
{
public:
    // -1 the dark scheme, 0 the light scheme (any other id: the light scheme).
    static ThemeData getThemeData(int schemeId);
    // The family set on every text style: "MiSans" on Windows, the system font elsewhere.
    static QString platformFontFamily();

    static ThemeData buildThemeData(const PNColorScheme &scheme, int schemeId, bool isPCDevice,
                                    const QString &fontFamily);
};
