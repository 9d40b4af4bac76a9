#pragma once

#include "ui/theme/text_style.h"

#include <QColor>

#include <optional>

// Text colours of the two looks, and the text helpers that follow the system's bold-text
// setting. The versions without an argument use the current look.
class FontConfigs
{
public:
    static QColor getTextColorMain(bool dark);
    static QColor getTextColorSubtitle(bool dark);
    static QColor getTextColorCaption(bool dark);
    static QColor getDividerColor(bool dark);

    static QColor getTextColorMain();
    static QColor getTextColorSubtitle();
    static QColor getTextColorCaption();
    static QColor getDividerColor();

    // 700 while the system asks for bold text, otherwise none (the inherited weight).
    static std::optional<int> getFontWeightForSpan();
    // The small body style of the current look, bold while the system asks for bold text.
    static TextStyle getTextStyleCaptionForSpan();
    // The darkening layer that image tiles lay over their pictures.
    static QColor getImageOverlay();
};
