#pragma once

#include <QColor>
#include <QString>

// The two colour schemes the light and the dark look are built from.
struct PNColorScheme
{
    bool dark = false; // brightness
    QColor primary;
    QColor onPrimary;
    QColor secondary; // the accent
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor primaryVariant;
    QColor secondaryVariant;

    bool operator==(const PNColorScheme &) const = default;

    static PNColorScheme lightScheme();
    static PNColorScheme darkScheme();
};

// The accent swatch: shades 50, 100, 200 … 900 of the accent colour (shade 500).
namespace AccentSwatch {
inline constexpr QRgb value = 0xFF3792FA;
// The shade for 50, 100, 200, … 900; the accent itself for any other number.
QColor shade(int shade);
} // namespace AccentSwatch

// A colour with its alpha replaced, as opacity 0..1.
QColor withOpacity(const QColor &color, qreal opacity);

// A colour as a style-sheet value: rgba(r, g, b, a) with every part from 0 to 255.
QString cssRgba(const QColor &color);
