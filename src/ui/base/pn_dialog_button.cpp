/*
 * Draws a push button entirely by hand on top of QAbstractButton, which supplies the click logic
 * and the pressed state. Every paint calls the two colour functions again, so a repaint is enough
 * to pick up new colours.
 */
#include "ui/base/pn_dialog_button.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"

#include <QKeyEvent>
#include <QPainter>

PNDialogButton::PNDialogButton(const QString &label, ColorFn surface, ColorFn textColor, QWidget *parent)
    : QAbstractButton(parent), m_surface(std::move(surface)), m_textColor(std::move(textColor))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaints on hover
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PNDialogButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 32 and 12 are the 16 and 6 insets paintEvent takes off both sides, so change them
    // together: a label 40 wide and 17 high asks for 72 by 29.
    return QSize(fm.horizontalAdvance(text()) + 32, fm.height() + 12);
}

void PNDialogButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor surface = m_surface ? m_surface() : QColor(Qt::transparent);
    paintShape(p, rect(), buildOptionBg(8), surface);
    if (isDown() || underMouse() || hasFocus()) {
        // Hover and press feedback: a light veil over the surface (no ink ripples on desktops).
        const QColor veil =
            isDarkTheme() ? QColor(255, 255, 255, isDown() ? 40 : 20) : QColor(0, 0, 0, isDown() ? 28 : 12);
        // Painted before the label, so the text is not tinted; focus alone also brings the veil,
        // at the weaker alpha.
        paintShape(p, rect(), buildOptionBg(8), veil);
    }
    p.setPen(m_textColor ? m_textColor() : ThemeManager::current().textTheme.bodyMedium.color);
    p.setFont(font());
    p.drawText(rect().adjusted(16, 6, -16, -6), Qt::AlignCenter, text());
}

void PNDialogButton::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding Enter clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
