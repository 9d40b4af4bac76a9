/*
 * Paints a surface in layers (fill, divider lines, veil) and turns clicks and keys into one tap
 * action. Whether an action is set decides the cursor, the focus, the veil and whether presses are
 * taken. A press sets a flag, which the release clears before the action runs.
 */
#include "ui/widget/pn_ink_well.h"

#include "ui/theme/theme_manager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PNInkWell::PNInkWell(QWidget *parent) : QWidget(parent)
{
    // Makes Qt repaint when the pointer enters or leaves; the veil depends on it, since
    // underMouse() is read only while painting.
    setAttribute(Qt::WA_Hover);
}

void PNInkWell::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void PNInkWell::tap()
{
    if (m_onTap) {
        const auto onTap = m_onTap; // the action may replace or delete this
        onTap();
    }
}

void PNInkWell::setSurface(std::function<QColor()> color, CornerRadii radii)
{
    m_surface = std::move(color);
    // Replaces only the corners of the shape, so a call after setSurfaceShape() overrides that
    // shape's radii, even with the default ones.
    m_shape.radii = radii;
    update();
}

void PNInkWell::setDividers(qreal top, qreal bottom)
{
    m_topDivider = top;
    m_bottomDivider = bottom;
    update();
}

void PNInkWell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_surface)
        paintShape(p, rect(), m_shape, m_surface());
    const QColor divider = ThemeManager::current().dividerColor;
    if (m_topDivider > 0)
        p.fillRect(QRectF(0, 0, width(), m_topDivider), divider);
    if (m_bottomDivider > 0)
        p.fillRect(QRectF(0, height() - m_bottomDivider, width(), m_bottomDivider), divider);
    if (m_onTap && (m_pressed || underMouse() || hasFocus())) {
        const QColor veil =
            isDarkTheme() ? QColor(255, 255, 255, m_pressed ? 36 : 16) : QColor(0, 0, 0, m_pressed ? 24 : 10);
        paintShape(p, rect(), m_shape, veil);
    }
}

void PNInkWell::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores the press, which lets it travel on to the parent widget.
    if (!m_onTap || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
    event->accept();
}

void PNInkWell::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    event->accept();
    // Comes last because the action may delete this widget. A release outside the surface cancels
    // the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void PNInkWell::keyPressEvent(QKeyEvent *event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}
