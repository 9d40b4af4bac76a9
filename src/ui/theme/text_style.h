#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A text style in logical pixels: colour, size, weight (100 … 900) and family (empty: the
// system font).
struct TextStyle
{
    QColor color;
    qreal size = 14;
    int weight = 400;
    QString family;

    bool operator==(const TextStyle &) const = default;

    TextStyle withColor(const QColor &c) const
    {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    TextStyle withSize(qreal v) const
    {
        TextStyle s = *this;
        s.size = v;
        return s;
    }
    TextStyle withWeight(int w) const
    {
        TextStyle s = *this;
        s.weight = w;
        return s;
    }

    // The style as a font, starting from the given one (the widget's font as a rule).
    QFont font(const QFont &base = QFont()) const;
    // The style as a style-sheet fragment: color, font-size, font-weight and family.
    QString css() const;
};

// The named text styles of a theme.
struct TextTheme
{
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;

    bool operator==(const TextTheme &) const = default;
};
