#pragma once

#include "ui/theme/color_scheme.h"
#include "ui/theme/text_style.h"

#include <QMargins>

// Everything a look consists of: the scheme it was built from, the text styles and the
// colours and switches of the individual controls.
struct ThemeData
{
    PNColorScheme scheme;
    bool dark = false;
    QString fontFamily; // empty: the system font
    TextTheme textTheme;

    // Theme colours.
    QColor primaryColor;
    QColor primaryColorLight;
    QColor dialogBackgroundColor;
    QColor cardColor;
    QColor canvasColor;
    QColor scaffoldBackgroundColor;
    QColor dividerColor;
    QColor unselectedWidgetColor;
    QColor disabledColor;
    QColor toggleableActiveColor;
    QColor errorColor;
    QColor hintColor;
    // Ink splashes on taps; off on desktop computers.
    bool splashEnabled = true;

    // Input fields.
    QColor inputLabelColor;
    int inputContentPadding = 12;
    QColor inputBorderColor;
    QColor inputErrorBorderColor;
    int inputBorderTopRadius = 4;

    // Chips.
    QColor chipBackground;
    QColor chipDisabled;
    QColor chipSelected;
    QColor chipSecondarySelected;
    QMargins chipPadding;
    TextStyle chipLabelStyle;
    TextStyle chipSecondaryLabelStyle;
    int chipPressElevation = 2;

    // App bar.
    QColor appBarBackground;
    QColor appBarIconColor;
    TextStyle appBarToolbarTextStyle;
    TextStyle appBarTitleTextStyle;

    // Buttons: raised, text and outlined.
    QColor elevatedButtonBackground;
    QColor elevatedButtonForeground;
    QColor textButtonForeground;
    QColor outlinedButtonForeground;
    QColor outlinedButtonBorder;

    // List tiles.
    QMargins listTilePadding;
    // Time picker.
    QColor timePickerHourMinuteColor;
    QColor timePickerDialHandColor;

    // Text selection.
    QColor cursorColor;
    QColor selectionColor;
    QColor selectionHandleColor;

    // Wheel pickers and the other iOS-style controls.
    QColor cupertinoPrimaryColor;
    QColor cupertinoTextPrimaryColor;
    TextStyle pickerTextStyle;

    bool operator==(const ThemeData &) const = default;
};
