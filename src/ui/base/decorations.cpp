/*
 * Turns corner radii, borders and theme colours into painter paths, brushes, text styles and
 * QLineEdit style sheets. Theme colours and fonts are read from ThemeManager::current() at the
 * moment of the call, so a value kept across a change of theme still holds the old look and has to
 * be built again. Shapes end in roundedPath(): paintBox() passes its box to paintShape() without a
 * side, and paintShape() fills the path and strokes it when there is a side. Field borders go from
 * inputBorderColor() through InputBorder to the CSS text of borderCss().
 */
#include "ui/base/decorations.h"

#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QWidget>

// Runs clockwise from the end of the top-left corner. Each arc begins where the line before it
// stops and sweeps -90 degrees, which is clockwise in Qt's angles, so the outline stays in one
// piece.
QPainterPath roundedPath(const QRectF &rect, const CornerRadii &radii)
{
    QPainterPath path;
    if (radii.isSquare()) {
        path.addRect(rect);
        return path;
    }
    // A radius is held to half the shorter side so that neighbouring corners cannot overlap: in a
    // box of 100 by 10 a radius of 8 becomes 5.
    const qreal limit = qMin(rect.width(), rect.height()) / 2;
    const qreal tl = qMin(radii.topLeft, limit);
    const qreal tr = qMin(radii.topRight, limit);
    const qreal br = qMin(radii.bottomRight, limit);
    const qreal bl = qMin(radii.bottomLeft, limit);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0)
        path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void paintShape(QPainter &painter, const QRectF &rect, const ShapeBorder &shape, const QBrush &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the path moves in by half the width and the outline stays
    // inside rect: a width of 2 moves it in by 1 on each side. The radii are not reduced to match.
    if (shape.side && shape.side->width > 0) {
        const qreal inset = shape.side->width / 2;
        const QPainterPath path = roundedPath(rect.adjusted(inset, inset, -inset, -inset), shape.radii);
        painter.fillPath(path, fill);
        painter.strokePath(path, QPen(shape.side->color, shape.side->width));
    } else {
        painter.fillPath(roundedPath(rect, shape.radii), fill);
    }
    painter.restore();
}

void paintBox(QPainter &painter, const QRectF &rect, const BoxDecoration &box)
{
    paintShape(painter, rect, ShapeBorder{box.radii, std::nullopt}, box.fill);
}

CornerRadii buildRoundCorner(const RoundCornerOptions &o)
{
    const qreal r = o.size;
    if (o.onlyTop)
        return {r, r, 0, 0};
    if (o.onlyBottom)
        return {0, 0, r, r};
    // The values run top-left, top-right, bottom-right, bottom-left, so the left side is the first
    // and the last.
    if (o.onlyLeft)
        return {r, 0, 0, r};
    if (o.onlyRight)
        return {0, r, r, 0};
    return CornerRadii::all(r);
}

BoxDecoration buildCardBg(const CardBgOptions &o)
{
    BoxDecoration box;
    if (o.supportRound)
        box.radii = buildRoundCorner({.onlyTop = o.onlyTop, .onlyBottom = o.onlyBottom, .size = o.cornerSize});
    if (o.gradient)
        box.fill = QBrush(*o.gradient);
    else
        box.fill = QBrush(o.bgColor.isValid() ? o.bgColor : ThemeManager::current().cardColor);
    return box;
}

BoxDecoration buildCardBgRoundTop()
{
    return buildCardBg({.onlyTop = true});
}

BoxDecoration buildCardBgRoundBottom()
{
    return buildCardBg({.onlyBottom = true});
}

ShapeBorder buildOptionBg(qreal corner)
{
    return ShapeBorder{CornerRadii::all(corner), std::nullopt};
}

ShapeBorder buildOptionBgTop(std::optional<BorderSide> side)
{
    return ShapeBorder{buildRoundCorner({.onlyTop = true}), side};
}

ShapeBorder buildOptionBgBottom(std::optional<BorderSide> side)
{
    return ShapeBorder{buildRoundCorner({.onlyBottom = true}), side};
}

ShapeBorder buildDialogBg()
{
    return ShapeBorder{CornerRadii::all(12), std::nullopt};
}

BorderSide buildDivider(qreal width)
{
    return BorderSide{ThemeManager::current().dividerColor, width};
}

TextStyle buildHintTextStyle(const QColor &color, std::optional<qreal> fontS)
{
    TextStyle style = ThemeManager::current().textTheme.bodySmall;
    if (color.isValid())
        style.color = color;
    if (fontS)
        style.size = *fontS;
    return style;
}

TextStyle buildMoneyBoldText(const QColor &color, std::optional<qreal> textSize)
{
    // Starts from an empty style, not from the theme's body style: only the fallback colour and
    // the font family come from the theme.
    TextStyle style;
    style.color = color.isValid() ? color : ThemeManager::current().textTheme.bodyMedium.color;
    style.size = textSize.value_or(16);
    style.weight = 700;
    style.family = ThemeManager::current().fontFamily;
    return style;
}

namespace {
QColor inputBorderColor(bool isError, bool isFocus)
{
    const ThemeData &t = ThemeManager::current();
    if (isError)
        return t.errorColor;
    if (isFocus)
        return withOpacity(t.scheme.secondary, 0.6);
    return t.dark ? t.hintColor : t.dividerColor;
}

QString borderCss(const InputBorder &b)
{
    if (b.underline)
        return QStringLiteral("border: none; border-bottom: %1px solid %2; border-radius: 0;")
            .arg(b.width)
            .arg(cssRgba(b.color));
    return QStringLiteral("border: %1px solid %2; border-radius: %3px;")
        .arg(b.width)
        .arg(cssRgba(b.color))
        .arg(b.radius);
}
} // namespace

InputBorder buildAccountInputBorder(bool isError, bool isFocus)
{
    return InputBorder{inputBorderColor(isError, isFocus), 1, 8, false};
}

InputBorder buildPlainInputBorder(bool isError, bool isFocus)
{
    return InputBorder{inputBorderColor(isError, isFocus), 1, 0, true};
}

InputDecoration buildAccountInputDecoration(const QString &label, const QString &hint)
{
    InputDecoration d;
    d.label = label;
    d.hint = hint;
    d.hintSize = 12;
    d.enabledBorder = buildAccountInputBorder();
    d.focusedBorder = buildAccountInputBorder(false, true);
    d.errorBorder = buildAccountInputBorder(true);
    // An error outranks focus in inputBorderColor(), so this border comes out equal to
    // errorBorder.
    d.focusedErrorBorder = buildAccountInputBorder(true, true);
    return d;
}

QString InputDecoration::styleSheet() const
{
    // The rule with both the property and the focus state is the most specific and wins for a
    // focused field in error. Qt matches property selectors when it polishes the widget, so a
    // later change of pnError shows only after a repolish.
    return QStringLiteral("QLineEdit { %1 padding: 12px; background: transparent; }\n"
                          "QLineEdit:focus { %2 }\n"
                          "QLineEdit[pnError=\"true\"] { %3 }\n"
                          "QLineEdit[pnError=\"true\"]:focus { %4 }\n")
        .arg(borderCss(enabledBorder), borderCss(focusedBorder), borderCss(errorBorder), borderCss(focusedErrorBorder));
}

QPropertyAnimation *AnimationUtils::buildDropDownPanelAnim(QWidget *panel)
{
    // The panel's position and height are read now, so it must already lie at its final place with
    // its final size. A panel 200 high at y 50 slides from y -150 to 50.
    auto *animation = new QPropertyAnimation(panel, "pos", panel);
    const QPoint place = panel->pos();
    animation->setStartValue(QPoint(place.x(), place.y() - panel->height()));
    animation->setEndValue(place);
    // The standard ease-in-out: cubic Bézier (0.42, 0) (0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    animation->setEasingCurve(curve);
    return animation;
}
