#pragma once

#include "ui/theme/text_style.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;
class QPropertyAnimation;
class QWidget;

// The shapes, borders and styles that cards, rows, dialogs and fields are drawn with, so
// one corner radius, one divider width and one hint style run through the program. Each
// builder is a pure function of its arguments and the current look.

struct CornerRadii
{
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;

    static CornerRadii all(qreal r) { return {r, r, r, r}; }
    bool isSquare() const { return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0; }
    bool operator==(const CornerRadii &) const = default;
};

// The outline of a rectangle with the given corners.
QPainterPath roundedPath(const QRectF &rect, const CornerRadii &radii);

struct BorderSide
{
    QColor color;
    qreal width = 1;
    bool operator==(const BorderSide &) const = default;
};

// A rounded-rectangle shape, outlined when it has a side.
struct ShapeBorder
{
    CornerRadii radii;
    std::optional<BorderSide> side;
    bool operator==(const ShapeBorder &) const = default;
};

// A filled box: a colour or a gradient, with its corners.
struct BoxDecoration
{
    CornerRadii radii;
    QBrush fill;
};

void paintShape(QPainter &painter, const QRectF &rect, const ShapeBorder &shape, const QBrush &fill);
void paintBox(QPainter &painter, const QRectF &rect, const BoxDecoration &box);

struct RoundCornerOptions
{
    bool onlyTop = false;
    bool onlyBottom = false;
    bool onlyLeft = false;
    bool onlyRight = false;
    qreal size = 8;
};
// Rounds the top corners when onlyTop, else the bottom ones when onlyBottom, else the left
// ones when onlyLeft, else the right ones when onlyRight, else all four.
CornerRadii buildRoundCorner(const RoundCornerOptions &options = {});

struct CardBgOptions
{
    QColor bgColor; // invalid: the theme's card colour
    qreal cornerSize = 8;
    std::optional<QGradient> gradient; // wins over bgColor
    bool onlyBottom = false;
    bool onlyTop = false;
    bool supportRound = true; // false: square corners whatever else is asked
};
BoxDecoration buildCardBg(const CardBgOptions &options = {});
BoxDecoration buildCardBgRoundTop();
BoxDecoration buildCardBgRoundBottom();

// Option rows, dialog buttons and the text-input dialog (corner 12).
ShapeBorder buildOptionBg(qreal corner = 8);
ShapeBorder buildOptionBgTop(std::optional<BorderSide> side = std::nullopt);
ShapeBorder buildOptionBgBottom(std::optional<BorderSide> side = std::nullopt);
// The application dialogs: every corner 12.
ShapeBorder buildDialogBg();
// A border side in the theme's divider colour.
BorderSide buildDivider(qreal width = 0.5);

// The theme's small body style, or that style with another colour and/or size.
TextStyle buildHintTextStyle(const QColor &color = QColor(), std::optional<qreal> fontS = std::nullopt);
// Bold amounts: weight 700, size 16 unless given.
TextStyle buildMoneyBoldText(const QColor &color = QColor(), std::optional<qreal> textSize = std::nullopt);

// Borders of text fields: an outline with corners 8 (account forms) or an underline.
struct InputBorder
{
    QColor color;
    qreal width = 1;
    qreal radius = 8;
    bool underline = false;
    bool operator==(const InputBorder &) const = default;
};
// The error colour when isError; else the accent at 0.6 when isFocus; else the hint colour
// in the dark look and the divider colour in the light look.
InputBorder buildAccountInputBorder(bool isError = false, bool isFocus = false);
InputBorder buildPlainInputBorder(bool isError = false, bool isFocus = false);

struct InputDecoration
{
    QString label;
    QString hint;
    qreal hintSize = 12;
    InputBorder enabledBorder;
    InputBorder focusedBorder;
    InputBorder errorBorder;
    InputBorder focusedErrorBorder;

    // A style sheet for a QLineEdit: the enabled border, the focused border on focus and
    // the error borders while the field's property pnError is true.
    QString styleSheet() const;
};
// The decoration of the login and registration fields.
InputDecoration buildAccountInputDecoration(const QString &label, const QString &hint);

namespace AnimationUtils {
// Slides the panel in from one full height above its place, easing in and out. The
// caller sets the duration and starts it; the animation belongs to the panel.
QPropertyAnimation *buildDropDownPanelAnim(QWidget *panel);
} // namespace AnimationUtils
