/*
 * Draws two animated progress indicators, one of fading spokes and one of a turning arc, driven by
 * a timer that runs only while the widget is shown. An AnimatedIndicator creates a VisibleTicker,
 * which follows the widget's show and hide events. On each tick it calls advance() and then
 * update(), so the next paint uses the step or angle just stored.
 */
#include "ui/widget/activity_indicator.h"

#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QTimerEvent>

void paintActivitySpokes(QPainter &p, const QPointF &centre, qreal outer, int step, const QColor &color)
{
    // With outer 11 a spoke runs from radius 6 to 11 and is 2.5 wide; the width does not drop
    // below 1.5 in small boxes.
    const qreal inner = outer * 6.0 / 11.0;
    const qreal width = qMax<qreal>(1.5, outer * 2.5 / 11.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    for (int i = 0; i < kActivitySpokes; ++i) {
        // How many steps ago spoke i was the current one. Adding kActivitySpokes keeps the
        // remainder from going negative: step 2 and i 5 give (2 - 5 + 12) % 12 = 9.
        const int age = (step - i + kActivitySpokes) % kActivitySpokes;
        QColor c = color;
        // The opacity falls evenly from the colour's own alpha at age 0 to 30% of it at age 11.
        c.setAlphaF(float(color.alphaF() * (1.0 - 0.7 * age / (kActivitySpokes - 1))));
        p.save();
        p.rotate(360.0 * i / kActivitySpokes);
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
    p.restore();
}

VisibleTicker::VisibleTicker(QWidget *widget, int intervalMs, std::function<void()> step)
    : QObject(widget), m_widget(widget), m_intervalMs(intervalMs), m_step(std::move(step))
{
    m_widget->installEventFilter(this);
    // A widget already visible sends no new Show event, so its timer has to start here.
    if (m_widget->isVisible())
        m_timer.start(m_intervalMs, this);
}

bool VisibleTicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Show)
            m_timer.start(m_intervalMs, this);
        else if (event->type() == QEvent::Hide)
            m_timer.stop();
    }
    return QObject::eventFilter(watched, event);
}

void VisibleTicker::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    m_step();
    m_widget->update();
}

AnimatedIndicator::AnimatedIndicator(int size, int intervalMs, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The ticker is the widget's child and is deleted with it. advance() is pure virtual at this
    // point, but it is first called from a timer event, when the derived constructor has finished.
    new VisibleTicker(this, intervalMs, [this] { advance(); });
}

PNActivityIndicator::PNActivityIndicator(int size, std::function<QColor()> color, QWidget *parent)
    : AnimatedIndicator(size, 1000 / kActivitySpokes, parent), m_color(std::move(color))
{}

void PNActivityIndicator::paintEvent(QPaintEvent *)
{
    const QColor color = m_color ? m_color() : ThemeManager::current().textTheme.bodyMedium.color;
    QPainter p(this);
    paintActivitySpokes(p, QRectF(rect()).center(), qMin(width(), height()) * 0.5 * 0.95, m_step, color);
}

void PNActivityIndicator::advance()
{
    m_step = (m_step + 1) % kActivitySpokes;
}

PNCircularProgressIndicator::PNCircularProgressIndicator(int size, qreal strokeWidth, std::function<QColor()> color,
                                                         QWidget *parent)
    : AnimatedIndicator(size, 30, parent), m_stroke(strokeWidth), m_color(std::move(color))
{}

void PNCircularProgressIndicator::paintEvent(QPaintEvent *)
{
    const QColor color = m_color ? m_color() : ThemeManager::current().scheme.secondary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, m_stroke, Qt::SolidLine, Qt::FlatCap));
    // Half the pen lies outside the arc's path, so the box shrinks by that and one pixel more: a
    // stroke of 4 gives an inset of 3.
    const qreal inset = m_stroke / 2 + 1;
    // A three-quarter arc that turns; the angles of drawArc are in 1/16 degree.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void PNCircularProgressIndicator::advance()
{
    // Twelve degrees every 30 ms make a turn in 30 ticks, about 0.9 s. Painting negates the angle
    // because positive angles in drawArc run counter-clockwise.
    m_angle = (m_angle + 12) % 360;
}
