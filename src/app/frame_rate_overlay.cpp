/*
 * Counts the window's update requests in an event filter, turns the count into a rate on a timer,
 * and paints the number. The same filter keeps the overlay in its corner and on top.
 */
#include "app/frame_rate_overlay.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kSampleMs = 1000;
constexpr QSize kSize(72, 22);
constexpr int kMargin = 8;
} // namespace

FrameRateOverlay::FrameRateOverlay(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("frameRateOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(kSize);
    window->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &FrameRateOverlay::sample);
    m_timer.start(kSampleMs);
    m_since.start();
    place();
    show();
}

bool FrameRateOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::UpdateRequest)
            ++m_frames;
        else if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
            place();
    }
    return QWidget::eventFilter(watched, event);
}

void FrameRateOverlay::place()
{
    // In a window 1200 wide, x is 1200 - 72 - 8 = 1120. A child added later is stacked above this
    // one, so raise() is repeated.
    move(m_window->width() - width() - kMargin, kMargin);
    raise();
}

void FrameRateOverlay::sample()
{
    // The timer can fire late, so the measured time is used: 60 frames in 1016 ms give 59. The
    // minimum of 1 prevents a division by zero.
    const qint64 elapsed = qMax<qint64>(1, m_since.restart());
    m_fps = int(m_frames * 1000 / elapsed);
    m_frames = 0;
    update();
}

void FrameRateOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x99));
    p.drawRoundedRect(rect(), 4, 4);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 fps").arg(m_fps));
}
