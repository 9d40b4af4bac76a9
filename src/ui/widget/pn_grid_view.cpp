/*
 * Places widgets in a grid of equal cells and reports the height a given width needs. GridShape
 * does the arithmetic; PNGridView applies its rectangles whenever the shape, the cells or its own
 * size change. Height follows from width, so updateGeometry() tells parent layouts to ask again.
 * Cells are held by QPointer, so one deleted elsewhere is skipped.
 */
#include "ui/widget/pn_grid_view.h"

#include <QResizeEvent>

#include <cmath>

QSizeF GridShape::cellSize(int width) const
{
    const int cols = qMax(1, columns);
    // With a width of 360, 3 columns, side paddings of 12 and gaps of 6: 360 - 24 - 12 = 324, so
    // cells are 108 wide, and 72 high at a ratio of 1.5.
    const double inner = width - padding.left() - padding.right() - double(crossAxisSpacing) * (cols - 1);
    const double cellWidth = qMax(0.0, inner / cols);
    const double ratio = aspectRatio > 0 ? aspectRatio : 1.0;
    return QSizeF(cellWidth, cellWidth / ratio);
}

QRect GridShape::cellRect(int index, int width) const
{
    const int cols = qMax(1, columns);
    const QSizeF cell = cellSize(width);
    const int row = index / cols;
    const int column = index % cols;
    const double left = padding.left() + column * (cell.width() + crossAxisSpacing);
    const double top = padding.top() + row * (cell.height() + mainAxisSpacing);
    // Both edges are rounded, so neighbouring cells keep their gap exactly.
    const int x0 = int(std::lround(left));
    const int y0 = int(std::lround(top));
    const int x1 = int(std::lround(left + cell.width()));
    const int y1 = int(std::lround(top + cell.height()));
    // QRect's corner points are inclusive, hence the - 1: edges at 126 and 234 give a width of
    // 108, and equal edges a width of 0.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

int GridShape::heightFor(int count, int width) const
{
    const int cols = qMax(1, columns);
    // Rounds up to whole rows: 7 cells in 3 columns give (7 + 2) / 3 = 3. No cells give 0 rows,
    // and the height is the padding alone.
    const int rows = count <= 0 ? 0 : (count + cols - 1) / cols;
    const double cellHeight = cellSize(width).height();
    const double height = rows * cellHeight + qMax(0, rows - 1) * double(mainAxisSpacing);
    return padding.top() + int(std::ceil(height)) + padding.bottom();
}

PNGridView::PNGridView(GridShape shape, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag parent layouts would not ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PNGridView::setShape(const GridShape &shape)
{
    m_shape = shape;
    placeCells();
    updateGeometry();
}

void PNGridView::setCells(const QList<QWidget *> &cells)
{
    for (const QPointer<QWidget> &old : std::as_const(m_cells)) {
        // Dropped cells are hidden, not deleted, and remain children of the grid.
        if (old && !cells.contains(old.data()))
            old->hide();
    }
    m_cells.clear();
    for (QWidget *cell : cells) {
        if (!cell)
            continue;
        // setParent() hides the widget; placeCells() shows it again.
        if (cell->parentWidget() != this)
            cell->setParent(this);
        m_cells << cell;
    }
    placeCells();
    updateGeometry();
}

QList<QWidget *> PNGridView::cells() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &cell : m_cells) {
        if (cell)
            out << cell.data();
    }
    return out;
}

int PNGridView::heightForWidth(int width) const
{
    return m_shape.heightFor(count(), width);
}

QSize PNGridView::sizeHint() const
{
    const int w = width() > 0 ? width() : 360;
    return QSize(w, heightForWidth(w));
}

QSize PNGridView::minimumSizeHint() const
{
    return QSize(0, 0);
}

void PNGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
    // Only a new width changes the height needed, so the height a parent then sets does not start
    // another round.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void PNGridView::placeCells()
{
    int index = 0;
    for (const QPointer<QWidget> &cell : std::as_const(m_cells)) {
        if (!cell)
            continue;
        // The index counts live cells only, so those after a deleted one move up at the next
        // placement.
        cell->setGeometry(m_shape.cellRect(index++, width()));
        cell->show();
    }
}
