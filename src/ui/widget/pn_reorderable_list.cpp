/*
 * Stacks row widgets in a column and lets the user reorder them by dragging a handle. Each row
 * shares a frame with its handle, and layoutRows() places all of them by hand. The list filters
 * the handles' mouse events: a press records the slot and grab point, moves shift its frame and
 * open a gap at the landing place, and the release ends the drag. The slot order changes only on
 * release, so positions computed during a drag refer to the old order.
 */
#include "ui/widget/pn_reorderable_list.h"

#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"

#include <QAbstractScrollArea>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// While dragging within this many pixels of the viewport's top or bottom, each move event scrolls
// by the step below.
constexpr int kScrollEdge = 32;
constexpr int kScrollStep = 16;

// The handle: the three-line icon in the hint colour, with a grabbing hand for the pointer.
class DragHandleView : public QWidget
{
public:
    explicit DragHandleView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pnDragHandle"));
        setFixedSize(PNReorderableList::kHandleSize, PNReorderableList::kHandleSize);
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("拖拽排序"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(
            0, 0, tintedPixmap(PNIcons::dragHandle(), size(), devicePixelRatioF(), ThemeManager::current().hintColor));
    }
};
} // namespace

PNReorderableList::PNReorderableList(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void PNReorderableList::setRows(const QList<QWidget *> &rows)
{
    // A running drag is dropped, since its index refers to the slots about to go.
    m_dragIndex = -1;
    // Later: the rows may be replaced from a handler of their own handle's events.
    for (const Slot &slot : std::as_const(m_slots)) {
        slot.frame->hide();
        // Deletes the frame with its children, so a row not passed in again goes with it. A row
        // that is passed in again survives, because the loop below moves it to a new frame before
        // the deferred deletion runs.
        slot.frame->deleteLater();
    }
    m_slots.clear();
    for (QWidget *row : rows) {
        auto *frame = new QWidget(this);
        row->setParent(frame);
        auto *handle = new DragHandleView(frame);
        handle->setVisible(m_handlesVisible);
        handle->installEventFilter(this);
        // Needed because setParent() hides a widget.
        row->show();
        frame->show();
        m_slots.append({frame, row, handle});
    }
    updateGeometry();
    // Done directly because the list's own size may stay the same, and then no resize event would
    // place the new rows.
    layoutRows();
}

QList<QWidget *> PNReorderableList::rows() const
{
    QList<QWidget *> out;
    for (const Slot &slot : m_slots)
        out.append(slot.row);
    return out;
}

QWidget *PNReorderableList::handleAt(int index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots[index].handle : nullptr;
}

void PNReorderableList::setHandlesVisible(bool visible)
{
    m_handlesVisible = visible;
    for (const Slot &slot : std::as_const(m_slots))
        slot.handle->setVisible(visible);
}

void PNReorderableList::setMargins(const QMargins &margins)
{
    m_margins = margins;
    updateGeometry();
    layoutRows();
}

void PNReorderableList::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
    layoutRows();
}

int PNReorderableList::rowHeight(const Slot &slot, int width) const
{
    return slot.row->hasHeightForWidth() ? slot.row->heightForWidth(width) : slot.row->sizeHint().height();
}

int PNReorderableList::heightForWidth(int width) const
{
    const int inner = width - m_margins.left() - m_margins.right();
    int height = m_margins.top() + m_margins.bottom();
    for (const Slot &slot : m_slots)
        height += rowHeight(slot, inner);
    // One gap fewer than rows: three rows of 50 with spacing 4 and margins of 8 above and below
    // need 16 + 150 + 8 = 174. Without the check an empty list would lose one spacing.
    if (!m_slots.isEmpty())
        height += m_spacing * int(m_slots.size() - 1);
    return height;
}

QSize PNReorderableList::sizeHint() const
{
    // Measures at 200 or more, so that a list not yet laid out does not ask for the height of rows
    // wrapped into a sliver.
    const int width = qMax(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

QSize PNReorderableList::minimumSizeHint() const
{
    return QSize(0, heightForWidth(qMax(width(), 200)));
}

void PNReorderableList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void PNReorderableList::layoutRows()
{
    const int inner = width() - m_margins.left() - m_margins.right();
    const int target = isDragging() ? dropTarget() : -1;
    int y = m_margins.top();
    // Counts only the rows that are not dragged, the same numbering dropTarget() uses.
    int placed = 0;
    for (int i = 0; i < m_slots.size(); ++i) {
        const Slot &slot = m_slots[i];
        const int h = rowHeight(slot, inner);
        // The dragged frame follows the pointer and takes no place in the column. With rows A, B
        // and C of 50, no spacing or margins, and A dragged to target 1, B goes to 0 and C to 100,
        // leaving the gap at 50.
        if (i == m_dragIndex) {
            slot.frame->setGeometry(m_margins.left(), m_dragY, inner, h);
        } else {
            // The other rows leave a gap where the dragged one would land.
            if (placed == target)
                y += rowHeight(m_slots[m_dragIndex], inner) + m_spacing;
            slot.frame->setGeometry(m_margins.left(), y, inner, h);
            y += h + m_spacing;
            ++placed;
        }
        slot.row->setGeometry(0, 0, inner, h);
        slot.handle->move(inner - kHandleInset - kHandleSize, (h - kHandleSize) / 2);
        // The handle overlaps the row, which has the full width, so it must stay on top to be seen
        // and grabbed.
        slot.handle->raise();
    }
}

// Returns the index the dragged row would have after the move. With three rows of 50, no spacing
// or margins, and the first dragged to y 60, its middle is at 85: past the second row's 75 but not
// the third's 125, so the target is 1.
int PNReorderableList::dropTarget() const
{
    if (!isDragging())
        return -1;
    // The rows' places before the drag: the dragged row lands past every other row whose
    // middle its own middle has passed.
    const int inner = width() - m_margins.left() - m_margins.right();
    const int centre = m_dragY + rowHeight(m_slots[m_dragIndex], inner) / 2;
    int y = m_margins.top();
    int target = 0;
    for (int i = 0; i < m_slots.size(); ++i) {
        const int h = rowHeight(m_slots[i], inner);
        if (i != m_dragIndex && y + h / 2 < centre)
            ++target;
        // The dragged row's height counts too. The sums thus ignore the gap layoutRows() opens,
        // which would otherwise shift the target back and forth.
        y += h + m_spacing;
    }
    return target;
}

bool PNReorderableList::eventFilter(QObject *watched, QEvent *event)
{
    const auto index = [&]() -> int {
        for (int i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].handle == watched)
                return i;
        }
        return -1;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int i = index();
        if (mouse->button() != Qt::LeftButton || i < 0)
            break;
        // Converted to the list's coordinates because the handle moves along with the frame, so
        // positions relative to it would shift during the drag.
        startDrag(i, static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint()));
        return true;
    }
    case QEvent::MouseMove:
        // Qt keeps sending moves to the pressed handle until the release, even when the pointer
        // has left it.
        if (isDragging()) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            moveDrag(static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (isDragging() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            endDrag();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PNReorderableList::startDrag(int index, const QPoint &at)
{
    const Slot &slot = m_slots[index];
    m_dragIndex = index;
    m_dragY = slot.frame->y();
    // Keeps the frame from jumping to the pointer: grabbed 20 below its top, it stays 20 above the
    // pointer.
    m_grabOffset = at.y() - slot.frame->y();
    slot.frame->raise();
    auto *shadow = new QGraphicsDropShadowEffect(slot.frame);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    slot.frame->setGraphicsEffect(shadow);
    slot.handle->setCursor(Qt::ClosedHandCursor);
}

void PNReorderableList::moveDrag(const QPoint &at)
{
    // For a row of 50 in a list of 300 the top is kept between -25 and 275.
    const int h = m_slots[m_dragIndex].frame->height();
    // Half the row may leave the list, so that it can pass the middle of the first or last row.
    m_dragY = qBound(-h / 2, at.y() - m_grabOffset, height() - h / 2);
    layoutRows();
    autoScroll(at);
}

// Scrolls only the nearest enclosing scroll area. The scroll bar limits the value to its range, so
// the ends need no check.
void PNReorderableList::autoScroll(const QPoint &at)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (!area)
            continue;
        const int y = mapTo(area->viewport(), at).y();
        QScrollBar *bar = area->verticalScrollBar();
        if (y < kScrollEdge)
            bar->setValue(bar->value() - kScrollStep);
        else if (y > area->viewport()->height() - kScrollEdge)
            bar->setValue(bar->value() + kScrollStep);
        return;
    }
}

void PNReorderableList::endDrag()
{
    const int from = m_dragIndex;
    // Has to be read before m_dragIndex is reset, as there is no target without a drag.
    const int to = dropTarget();
    // A copy, because the move below rearranges the list.
    const Slot slot = m_slots[from];
    // Removing the effect also deletes the shadow, which the frame owns.
    slot.frame->setGraphicsEffect(nullptr);
    slot.handle->setCursor(Qt::OpenHandCursor);
    m_dragIndex = -1;
    if (to != from)
        m_slots.move(from, to);
    layoutRows();
    // The second argument counts positions with the row still in its old place. With A, B, C and
    // D, dropping A after C gives 0 and 3, while dropping D at the front gives 3 and 0. Sent last,
    // when the drag is over and the rows are placed, so that a handler may replace the rows.
    if (to != from)
        Q_EMIT reordered(from, to > from ? to + 1 : to);
}
