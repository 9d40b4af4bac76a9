/*
 * Slides a content widget sideways over a strip of action buttons at the row's right end.
 * m_offset, from minus the pane width to 0, is the state that drags, animations and resizes change
 * and that layoutChildren turns into geometry. Mouse input is read through an event filter on the
 * content and its descendants, so the row sees presses and moves that go to its children. Pane
 * buttons and context menu entries both end in runAction.
 */
#include "ui/widget/pn_slidable_row.h"

#include "ui/widget/pn_buttons.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace {
constexpr int kDragThreshold = 8;
} // namespace

PNSlidableRow::PNSlidableRow(QWidget *content, QList<SlideAction> actions, qreal extentRatio, QWidget *parent)
    : QWidget(parent), m_content(content), m_actions(std::move(actions)), m_extentRatio(extentRatio)
{
    for (int i = 0; i < m_actions.size(); ++i) {
        auto *button = new PNButtonBase(this);
        const QColor color = m_actions[i].color;
        button->setSurface([color] { return color; }, 0);
        button->setVeilColor([] { return QColor(Qt::white); });
        button->addLabel(m_actions[i].label, [] {
            TextStyle style;
            style.color = Qt::white;
            return style;
        });
        button->setOnPressed([this, i] { runAction(i); });
        m_buttons << button;
    }
    m_content->setParent(this);
    // The content has to lie above the buttons, which were created first, to cover them until it
    // slides away.
    m_content->raise();
    watch(m_content);
    setSizePolicy(m_content->sizePolicy());
}

// Mouse events go to the deepest child first, so the whole tree needs the filter; children added
// later come in through ChildAdded.
void PNSlidableRow::watch(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

QSize PNSlidableRow::sizeHint() const
{
    return m_content->sizeHint();
}

QSize PNSlidableRow::minimumSizeHint() const
{
    return m_content->minimumSizeHint();
}

int PNSlidableRow::paneWidth() const
{
    return qRound(width() * m_extentRatio);
}

void PNSlidableRow::layoutChildren()
{
    m_content->setGeometry(m_offset, 0, width(), height());
    const int pane = paneWidth();
    const int count = int(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        // Both edges are computed from the whole pane, so rounding leaves no gap: a pane of 100
        // with 3 buttons is cut at 33 and 66, giving widths of 33, 33 and 34.
        const int x0 = width() - pane + pane * i / count;
        const int x1 = width() - pane + pane * (i + 1) / count;
        m_buttons[i]->setGeometry(x0, 0, x1 - x0, height());
        // A closed row shows nothing of its pane, also not past a rounded corner.
        m_buttons[i]->setVisible(m_offset < 0);
    }
}

void PNSlidableRow::resizeEvent(QResizeEvent *)
{
    // The pane width depends on the row's width, so an open row moves to the new full offset; a
    // half-dragged one snaps there too.
    if (m_offset < 0)
        m_offset = -paneWidth();
    layoutChildren();
}

void PNSlidableRow::setOffset(int offset)
{
    m_offset = qBound(-paneWidth(), offset, 0);
    layoutChildren();
}

void PNSlidableRow::animateTo(int offset)
{
    // Two running animations would both write the offset.
    if (m_animation)
        m_animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_offset);
    animation->setEndValue(offset);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toInt()); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    setOffset(offset); // the end state holds at once; the animation only shows the way there
}

void PNSlidableRow::open()
{
    if (!m_actions.isEmpty())
        animateTo(-paneWidth());
}

void PNSlidableRow::close()
{
    animateTo(0);
}

void PNSlidableRow::runAction(int index)
{
    // The copy keeps the callback alive should it delete this row, and the call comes last because
    // no member may be touched after that.
    const auto onTap = m_actions.value(index).onTap;
    close();
    if (onTap)
        onTap();
}

QMenu *PNSlidableRow::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < m_actions.size(); ++i)
        menu->addAction(m_actions[i].label, this, [this, i] { runAction(i); });
    return menu;
}

void PNSlidableRow::contextMenuEvent(QContextMenuEvent *event)
{
    // The base class ignores the event, so it goes on to the parent widget.
    if (m_actions.isEmpty())
        return QWidget::contextMenuEvent(event);
    buildMenu()->popup(event->globalPos()); // a popup, no nested event loop
    event->accept();
}

bool PNSlidableRow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            watch(child);
        break;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && !m_actions.isEmpty()) {
            m_pressed = true;
            m_dragging = false;
            // Global positions, because the content moves with the drag and local ones would shift
            // along with it.
            m_pressPos = e->globalPosition().toPoint();
            m_pressOffset = m_offset;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_pressed)
            break;
        const QPoint delta = e->globalPosition().toPoint() - m_pressPos;
        // A move of (12, 5) starts a drag; (8, 0) is still a tap and (12, 20) counts as vertical.
        // Once started, the drag lasts until the release.
        if (!m_dragging && qAbs(delta.x()) > kDragThreshold && qAbs(delta.x()) > qAbs(delta.y()))
            m_dragging = true;
        if (m_dragging) {
            setOffset(m_pressOffset + delta.x());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_pressed) {
            m_pressed = false;
            if (m_dragging) {
                m_dragging = false;
                // With a pane of 160, an offset of -81 opens the row and -80 closes it.
                if (m_offset < -paneWidth() / 2)
                    open();
                else
                    close();
                return true; // a drag is no tap
            }
            if (isOpen() && watched != this) {
                close(); // a tap on an open row closes its pane
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
