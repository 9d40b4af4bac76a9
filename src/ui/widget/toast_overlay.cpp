/*
 * Paints one message box over the parent widget and removes it when a deadline on Clock has
 * passed. showToast() stores the message, covers the parent and starts the timer, which leads to
 * checkExpiry() and from there to hideToast(). The box and its line breaks are computed from the
 * current text and size at each call, so nothing cached can go stale.
 */
#include "ui/widget/toast_overlay.h"

#include "core/utils/clock.h"
#include "ui/base/decorations.h"

#include <QPainter>

namespace {
constexpr int kPadding = 12;
constexpr int kFontSize = 14;
constexpr int kEdgeMargin = 48; // from the window's top or bottom edge when asked for without a distance

QFont toastFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(kFontSize);
    return font;
}
} // namespace

ToastOverlay::ToastOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastOverlay::checkExpiry);
    hide();
}

ToastOverlay::~ToastOverlay()
{
    // A different sink may have been installed since, and that one must stay.
    if (Toasts::sink() == this)
        Toasts::setSink(nullptr);
}

void ToastOverlay::showToast(const QString &text, ToastKind kind, int durationMs, ToastPosition position)
{
    m_text = text;
    m_kind = kind;
    m_position = position;
    m_showing = true;
    m_deadline = Clock::monotonicMs() + qMax(0, durationMs);
    // Taken again for each toast, so a parent resized since the last one is covered.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    update();
    schedule();
}

void ToastOverlay::dismissToast(const QString &text)
{
    if (m_showing && m_text == text)
        hideToast();
}

void ToastOverlay::schedule()
{
    const qint64 left = m_deadline - Clock::monotonicMs();
    // Capped at 24 hours to fit the timer's int: with 30 hours left it fires after 24, and
    // checkExpiry() schedules the other 6.
    m_timer.start(int(qBound<qint64>(0, left, qint64(24) * 3600 * 1000)));
}

void ToastOverlay::checkExpiry()
{
    if (!m_showing)
        return;
    if (Clock::monotonicMs() < m_deadline) {
        schedule();
        return;
    }
    hideToast();
}

void ToastOverlay::hideToast()
{
    m_showing = false;
    m_text.clear();
    m_timer.stop();
    hide();
}

int ToastOverlay::textFlags() const
{
    // Between words where the text has room for them; a word longer than the line (an address,
    // a long number) breaks anywhere rather than grow past the window.
    const QFontMetrics fm(toastFont(font()));
    const int maxTextWidth = qMax(40, int(width() * 0.8) - 2 * kPadding);
    const int words = Qt::AlignCenter | Qt::TextWordWrap;
    // Word wrapping never splits a word, so a box wider than allowed reveals one that is too long.
    if (fm.boundingRect(QRect(0, 0, maxTextWidth, 10000), words, m_text).width() <= maxTextWidth)
        return words;
    return Qt::AlignCenter | Qt::TextWrapAnywhere;
}

QRect ToastOverlay::toastRect() const
{
    const QFontMetrics fm(toastFont(font()));
    const int maxTextWidth = qMax(40, int(width() * 0.8) - 2 * kPadding);
    const QRect textBox = fm.boundingRect(QRect(0, 0, maxTextWidth, 10000), textFlags(), m_text);
    const QSize box(textBox.width() + 2 * kPadding, textBox.height() + 2 * kPadding);
    // The centre is also the limit for both edges: at height 600 and box height 40 it is 280, so
    // an offset of 48 gives 48 or 512, and one of 400 gives 280 either way.
    int top = (height() - box.height()) / 2;
    const int edge = m_position.edgeOffset >= 0 ? m_position.edgeOffset : kEdgeMargin;
    if (m_position.gravity == ToastGravity::Top)
        top = qMin(edge, top);
    else if (m_position.gravity == ToastGravity::Bottom)
        top = qMax(height() - edge - box.height(), top);
    return QRect(QPoint((width() - box.width()) / 2, top), box);
}

void ToastOverlay::paintEvent(QPaintEvent *)
{
    if (!m_showing)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = toastRect();
    const bool error = m_kind == ToastKind::Error;
    const QColor background = error ? QColor(Qt::red) : QColor(0, 0, 0, 222); // black at 87 %
    paintShape(p, box, buildOptionBg(error ? 16 : 12), background);
    p.setPen(Qt::white);
    p.setFont(toastFont(font()));
    // Taking the padding off again leaves the measured text size, so the lines break as they were
    // measured.
    p.drawText(box.adjusted(kPadding, kPadding, -kPadding, -kPadding), textFlags(), m_text);
}
