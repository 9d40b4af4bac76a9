/*
 * Turns a text style into a QFont or a style-sheet fragment, with fractional sizes rounded to
 * whole pixels in both.
 */
#include "ui/theme/text_style.h"

QFont TextStyle::font(const QFont &base) const
{
    QFont f = base;
    // QFont refuses pixel sizes below 1: 0.3 would round to 0, so it becomes 1.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    if (!family.isEmpty())
        f.setFamilies({family});
    return f;
}

QString TextStyle::css() const
{
    QString out = QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                      .arg(color.name(QColor::HexArgb))
                      .arg(qRound(size))
                      .arg(weight);
    if (!family.isEmpty())
        out += QStringLiteral(" font-family: \"%1\";").arg(family);
    return out;
}
