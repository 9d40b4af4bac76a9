/*
 * Draws a row of equal boxes with one round mark in the middle of each, filled for the first
 * m_filled positions and open for the rest. A Look gives the sizes and colours, and setFilled
 * moves the border between the two kinds and asks for a repaint. Only the number of digits reaches
 * this widget.
 */
#include "ui/auth/pin_dots.h"

#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The circle of a round line icon takes 20 of its 24 units.
constexpr qreal kGlyphShare = 20.0 / 24.0;

// Converts an icon size to the circle drawn for it, centred in the box: size 20 gives a diameter
// of about 16.7, size 16 about 13.3.
QRectF glyphRect(const QRectF &box, int iconSize)
{
    const qreal d = iconSize * kGlyphShare;
    return QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
}

void paintCheckCircle(QPainter &p, const QRectF &circle, const QColor &color)
{
    QPainterPath shape;
    shape.addEllipse(circle);
    // The check is cut out of the filled circle.
    const qreal u = circle.width() / 20.0;
    // The points below are in twentieths of the circle's width, so the mark scales with it.
    const QPointF o = circle.topLeft();
    QPainterPath check;
    check.moveTo(o + QPointF(5.2 * u, 10.4 * u));
    check.lineTo(o + QPointF(8.6 * u, 13.8 * u));
    check.lineTo(o + QPointF(15.0 * u, 7.2 * u));
    // The open line is first widened into an outline 2.2 units thick, because the subtraction
    // works on areas.
    QPainterPathStroker stroker;
    stroker.setWidth(2.2 * u);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    p.fillPath(shape.subtracted(stroker.createStroke(check)), color);
}
} // namespace

PinDots::Look PinDots::unlockLook()
{
    // The colours are functions called at each paint, so a repaint after a theme change picks up
    // the new ones.
    return {QSize(36, 20), 20, true, 20, [] { return ThemeManager::current().scheme.secondary; },
            [] {
                QColor c = ThemeManager::current().hintColor;
                c.setAlpha(77);
                return c;
            }};
}

PinDots::Look PinDots::setterLook()
{
    return {QSize(24, 24), 16, false, 16, [] { return ThemeManager::current().scheme.secondary; },
            [] { return QColor(0x9E, 0x9E, 0x9E); }};
}

PinDots::PinDots(Look look, int length, QWidget *parent) : QWidget(parent), m_look(std::move(look)), m_length(length)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The dots only display: mouse events go to what lies around them, and keyboard focus stays
    // with the widget that takes the digits.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PinDots::setFilled(int filled)
{
    // With four positions, 7 becomes 4 and -1 becomes 0. A count that stays the same after this
    // causes no repaint.
    filled = qBound(0, filled, m_length);
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
}

QSize PinDots::sizeHint() const
{
    // The boxes touch, so any gap between marks comes from the box width: four boxes of 36 × 20
    // make 144 × 20.
    return QSize(m_look.box.width() * m_length, m_look.box.height());
}

void PinDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QSize all = sizeHint();
    // Centres the row if the widget is given another size than its hint.
    const QPointF origin((width() - all.width()) / 2.0, (height() - all.height()) / 2.0);
    for (int i = 0; i < m_length; ++i) {
        const QRectF box(origin + QPointF(i * m_look.box.width(), 0), QSizeF(m_look.box));
        if (i < m_filled) {
            const QRectF circle = glyphRect(box, m_look.filledSize);
            if (m_look.checkMarks) {
                paintCheckCircle(p, circle, m_look.filledColor());
            } else {
                p.setBrush(m_look.filledColor());
                p.drawEllipse(circle);
            }
        } else {
            p.setBrush(m_look.openColor());
            p.drawEllipse(glyphRect(box, m_look.openSize));
        }
    }
}
