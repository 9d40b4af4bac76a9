/*
 * Derives a complete look from a colour scheme. The id selects the scheme, the platform supplies
 * the font family and the desktop switch, and buildThemeData turns these into one value without
 * keeping any state. The text styles are filled in early because the app bar styles are copies of
 * one of them; the remaining colours come from the scheme, the text colours or a few fixed values.
 */
#include "ui/theme/theme_builder.h"

#include "core/utils/device_utils.h"
#include "ui/theme/font_configs.h"

ThemeData ThemeBuilder::getThemeData(int schemeId)
{
    const PNColorScheme scheme = schemeId == -1 ? PNColorScheme::darkScheme() : PNColorScheme::lightScheme();
    return buildThemeData(scheme, schemeId, DeviceUtils::isPCDevice(), platformFontFamily());
}

QString ThemeBuilder::platformFontFamily()
{
#ifdef Q_OS_WIN
    return QStringLiteral("MiSans");
#else
    return QString();
#endif
}

ThemeData ThemeBuilder::buildThemeData(const PNColorScheme &scheme, int schemeId, bool isPCDevice,
                                       const QString &fontFamily)
{
    const bool dark = scheme.dark;
    // This tests the id and not the scheme, because both can vary separately: id 0 takes the
    // secondary-coloured buttons below, while id 5 also gets the light scheme from getThemeData
    // but takes the primary-coloured buttons of the else branch.
    const bool lightTheme = schemeId == 0;
    const QColor main = FontConfigs::getTextColorMain(dark);
    const QColor subtitle = FontConfigs::getTextColorSubtitle(dark);
    const QColor caption = FontConfigs::getTextColorCaption(dark);
    // fromRgba reads the value as alpha, red, green, blue, so the leading FF makes this red
    // opaque. With fromRgb the alpha byte would be ignored.
    const QColor errorRed = QColor::fromRgba(0xFFFF5252);

    ThemeData t;
    t.scheme = scheme;
    t.dark = dark;
    t.fontFamily = fontFamily;

    // Puts the same family on every style built here. The weight is 400 unless given, so a bold
    // style has to ask for it, as the toolbar style does with withWeight.
    auto style = [&](const QColor &color, qreal size, int weight = 400) {
        return TextStyle{color, size, weight, fontFamily};
    };
    t.textTheme.titleLarge = style(main, 16);
    t.textTheme.titleMedium = style(main, 15);
    t.textTheme.titleSmall = style(subtitle, 15, 400);
    t.textTheme.bodyLarge = style(main, 15);
    t.textTheme.bodyMedium = style(main, 15);
    t.textTheme.bodySmall = style(caption, 12);

    t.inputLabelColor = caption;
    t.inputContentPadding = 12;
    // Black with alpha 0x1F, which is 31 of 255 or about 12 percent. It does not depend on the
    // scheme, so both looks share it.
    t.inputBorderColor = QColor::fromRgba(0x1F000000);
    t.inputErrorBorderColor = errorRed;
    t.inputBorderTopRadius = 4;

    t.chipBackground = scheme.surface;
    t.chipDisabled = withOpacity(caption, 0.6);
    t.chipSelected = scheme.primary;
    t.chipSecondarySelected = scheme.primary;
    t.chipPadding = QMargins(4, 2, 4, 2);
    t.chipLabelStyle = style(main, 14);
    t.chipSecondaryLabelStyle = style(main, 12);
    t.chipPressElevation = 2;

    t.appBarBackground = scheme.primary;
    t.appBarIconColor = scheme.onPrimary;
    // Copies titleLarge, so its size of 16 and its family carry over and only colour and weight
    // change. textTheme must be filled in before this point.
    t.appBarToolbarTextStyle = t.textTheme.titleLarge.withColor(scheme.onPrimary).withWeight(700);
    t.appBarTitleTextStyle = t.textTheme.titleLarge.withColor(scheme.onPrimary);

    if (lightTheme) {
        t.elevatedButtonBackground = scheme.secondary;
        t.elevatedButtonForeground = scheme.onSecondary;
        t.textButtonForeground = scheme.secondary;
        t.outlinedButtonForeground = scheme.secondary;
        t.outlinedButtonBorder = withOpacity(scheme.onSurface, 0.12);
    } else {
        // The toolkit's defaults for the scheme, with the outline in the primary colour.
        t.elevatedButtonBackground = scheme.primary;
        t.elevatedButtonForeground = scheme.onPrimary;
        t.textButtonForeground = scheme.primary;
        t.outlinedButtonForeground = scheme.primary;
        t.outlinedButtonBorder = withOpacity(scheme.primary, 0.54);
    }

    t.listTilePadding = QMargins(16, 0, 16, 0);
    t.timePickerHourMinuteColor = withOpacity(scheme.secondary, 0.5);
    t.timePickerDialHandColor = withOpacity(scheme.secondary, 0.5);

    t.cursorColor = scheme.secondary;
    t.selectionColor = withOpacity(scheme.secondary, 0.5);
    t.selectionHandleColor = scheme.secondary;

    t.cupertinoPrimaryColor = scheme.secondary;
    t.cupertinoTextPrimaryColor = errorRed;
    t.pickerTextStyle = style(main, 20);

    t.primaryColor = scheme.primary;
    // A scheme may leave primaryVariant unset; an invalid colour falls back to the primary one, so
    // the field does not pass that gap on.
    t.primaryColorLight = scheme.primaryVariant.isValid() ? scheme.primaryVariant : scheme.primary;
    // Dark dialogs use a fixed opaque grey in place of the scheme's surface, so a change of the
    // dark surface colour reaches cards but not dialogs.
    t.dialogBackgroundColor = dark ? QColor::fromRgba(0xFF212121) : scheme.surface;
    t.cardColor = scheme.surface;
    t.canvasColor = scheme.background;
    t.scaffoldBackgroundColor = scheme.background;
    t.dividerColor = FontConfigs::getDividerColor(dark);
    t.unselectedWidgetColor = withOpacity(caption, 0.6);
    t.disabledColor = withOpacity(caption, 0.6);
    t.toggleableActiveColor = scheme.secondary;
    t.errorColor = errorRed;
    t.hintColor = caption;
    t.splashEnabled = !isPCDevice;
    return t;
}
