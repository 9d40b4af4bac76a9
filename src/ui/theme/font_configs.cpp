/*
 * Supplies text, divider and overlay colours and the style adjustments for text spans. The colour
 * functions without an argument ask for the current look on each call, so a stored result does not
 * follow a theme change.
 */
#include "ui/theme/font_configs.h"

#include "platform/gui/system_appearance.h"
#include "ui/theme/theme_manager.h"

QColor FontConfigs::getTextColorMain(bool dark)
{
    return QColor::fromRgba(dark ? 0xFFE0E0E0 : 0xFF101214);
}

QColor FontConfigs::getTextColorSubtitle(bool dark)
{
    return QColor::fromRgba(dark ? 0xFF9E9E9E : 0xFF494F57);
}

QColor FontConfigs::getTextColorCaption(bool dark)
{
    return QColor::fromRgba(dark ? 0xFF616161 : 0xFF879099);
}

QColor FontConfigs::getDividerColor(bool dark)
{
    return QColor::fromRgba(dark ? 0xFF222222 : 0xFFEDF2F5);
}

QColor FontConfigs::getTextColorMain()
{
    return getTextColorMain(isDarkTheme());
}

QColor FontConfigs::getTextColorSubtitle()
{
    return getTextColorSubtitle(isDarkTheme());
}

QColor FontConfigs::getTextColorCaption()
{
    return getTextColorCaption(isDarkTheme());
}

QColor FontConfigs::getDividerColor()
{
    return getDividerColor(isDarkTheme());
}

// No value means "leave the weight alone"; 700 is returned only while the system asks for bold
// text.
std::optional<int> FontConfigs::getFontWeightForSpan()
{
    if (SystemAppearance::instance().boldText())
        return 700;
    return std::nullopt;
}

TextStyle FontConfigs::getTextStyleCaptionForSpan()
{
    // Works on a copy, so the bold weight does not get into the theme's own style.
    TextStyle style = ThemeManager::current().textTheme.bodySmall;
    if (const auto weight = getFontWeightForSpan())
        style.weight = *weight;
    return style;
}

QColor FontConfigs::getImageOverlay()
{
    // Black is laid over images slightly stronger in the dark look, 0.4 against 0.3.
    return withOpacity(Qt::black, isDarkTheme() ? 0.4 : 0.3);
}
