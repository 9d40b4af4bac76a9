/*
 * Holds the fixed colours of the light and dark schemes and the accent's shades, with two helpers
 * for alpha and style sheets. Each scheme function returns a fresh value, so changing a result
 * affects no other holder.
 */
#include "ui/theme/color_scheme.h"

PNColorScheme PNColorScheme::lightScheme()
{
    PNColorScheme s;
    s.dark = false;
    s.primary = QColor::fromRgba(0xFFFFFFFF);
    // fromRgba() reads the top byte as alpha: 0xDD is 221 of 255, a black of about 87 percent that
    // lets the ground show through.
    s.onPrimary = QColor::fromRgba(0xDD000000);
    s.secondary = QColor::fromRgba(0xFF3792FA);
    s.onSecondary = QColor::fromRgba(0xFFFFFFFF);
    s.error = QColor::fromRgba(0xFFFF5252);
    s.onError = QColor::fromRgba(0xFFFFFFFF);
    s.background = QColor::fromRgba(0xFFF5F5F5);
    s.onBackground = QColor::fromRgba(0xDD000000);
    s.surface = QColor::fromRgba(0xFFFFFFFF);
    s.onSurface = QColor::fromRgba(0xDD000000);
    s.primaryVariant = QColor::fromRgba(0xFFFFFFFF);
    s.secondaryVariant = QColor::fromRgba(0xFF0D47A1);
    return s;
}

PNColorScheme PNColorScheme::darkScheme()
{
    PNColorScheme s;
    s.dark = true;
    s.primary = QColor::fromRgba(0xFF3792FA);
    s.onPrimary = QColor::fromRgba(0xFFFFFFFF);
    s.secondary = QColor::fromRgba(0xFF3792FA);
    s.onSecondary = QColor::fromRgba(0xFFFFFFFF);
    s.error = QColor::fromRgba(0xFFFF5252);
    s.onError = QColor::fromRgba(0xFF000000);
    s.background = QColor::fromRgba(0xFF000000);
    s.onBackground = QColor::fromRgba(0xFFFFFFFF);
    s.surface = QColor::fromRgba(0xFF121212);
    s.onSurface = QColor::fromRgba(0xFFFFFFFF);
    s.primaryVariant = QColor::fromRgba(0xFFFFFFFF);
    s.secondaryVariant = QColor::fromRgba(0xFF0D47A1);
    return s;
}

// Shade 500 has no case of its own; it reaches the default, which returns the accent, as does a
// number in between such as 450.
QColor AccentSwatch::shade(int shade)
{
    switch (shade) {
    case 50:
        return QColor::fromRgba(0xFFE3F2FD);
    case 100:
        return QColor::fromRgba(0xFFBBDEFB);
    case 200:
        return QColor::fromRgba(0xFF90CAF9);
    case 300:
        return QColor::fromRgba(0xFF64B5F6);
    case 400:
        return QColor::fromRgba(0xFF42A5F5);
    case 600:
        return QColor::fromRgba(0xFF1E88E5);
    case 700:
        return QColor::fromRgba(0xFF1976D2);
    case 800:
        return QColor::fromRgba(0xFF1565C0);
    case 900:
        return QColor::fromRgba(0xFF0D47A1);
    default:
        return QColor::fromRgba(value);
    }
}

// The old alpha is replaced, not multiplied: a half-transparent colour given 0.4 ends at 0.4.
// Values outside 0 to 1 are clamped, so 1.5 gives full opacity.
QColor withOpacity(const QColor &color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

// For example, 0x803792FA becomes "rgba(55, 146, 250, 128)", with alpha on the 255 scale.
QString cssRgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
