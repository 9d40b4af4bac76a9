#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

// A column of rows that the user puts in order by dragging them by their handles. Each row
// gets a handle (three lines, 24 × 24) at its right end, 12 from the edge and centred
// vertically; the handles can be hidden. While a row is dragged it follows the pointer and the
// other rows make room where it would land; on release the list moves the row there and
// emits reordered(oldIndex, newIndex), where newIndex is the place before the row is taken out
// (a move down reports one more than the row's final place). A drop where the row was reports
// nothing. Near the top or bottom edge of the scroll area that holds the list, a drag scrolls it.
class PNReorderableList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHandleSize = 24;
    static constexpr int kHandleInset = 12;

    explicit PNReorderableList(QWidget *parent = nullptr);

    // Replaces the rows; the list takes them over (the old ones are deleted).
    void setRows(const QList<QWidget *> &rows);
    // The rows in their current order.
    QList<QWidget *> rows() const;
    int count() const { return int(m_slots.size()); }
    // The handle of the row at the index, or null.
    QWidget *handleAt(int index) const;

    void setHandlesVisible(bool visible);
    bool handlesVisible() const { return m_handlesVisible; }
    // Space around the rows and between two of them.
    void setMargins(const QMargins &margins);
    void setSpacing(int spacing);

    bool isDragging() const { return m_dragIndex >= 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void reordered(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot
    {
        QWidget *frame; // holds the row and its handle
        QWidget *row;
        QWidget *handle;
    };

    int rowHeight(const Slot &slot, int width) const;
    void layoutRows();
    // Where the dragged row would land among the other rows (0 … count − 1).
    int dropTarget() const;
    void startDrag(int index, const QPoint &at);
    void moveDrag(const QPoint &at);
    void endDrag();
    void autoScroll(const QPoint &at);

    QList<Slot> m_slots;
    QMargins m_margins;
    int m_spacing = 0;
    bool m_handlesVisible = true;
    int m_dragIndex = -1;
    int m_dragY = 0;
    int m_grabOffset = 0;
};
