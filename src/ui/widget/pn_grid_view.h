#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

// How a grid of equal cells is laid out: a fixed number of columns, cells with a width to
// height ratio, the gaps between rows (mainAxisSpacing) and between columns
// (crossAxisSpacing), and padding around the whole grid.
struct GridShape
{
    int columns = 2;
    double aspectRatio = 1.0;
    int mainAxisSpacing = 0;
    int crossAxisSpacing = 0;
    QMargins padding;

    // The size of one cell for the grid's width: the width left after the padding and the
    // column gaps, shared by the columns; the height from the ratio. Fractions of a pixel are
    // kept so that the cells of a row end exactly at the padding.
    QSizeF cellSize(int width) const;
    // Where cell index lies for the grid's width (row by row, left to right).
    QRect cellRect(int index, int width) const;
    // The grid's height for count cells at the width: padding, rows and the gaps between them.
    int heightFor(int count, int width) const;
};

// A grid of equal cells laid out by a GridShape: each cell view gets the rectangle of its
// index, whatever its own size hint. The view asks for the height its cells need at its
// width, so a scroll area or a sheet around it grows with the number of cells.
class PNGridView : public QWidget
{
    Q_OBJECT
public:
    explicit PNGridView(GridShape shape = {}, QWidget *parent = nullptr);

    const GridShape &shape() const { return m_shape; }
    void setShape(const GridShape &shape);

    // Shows the views as the cells, in order. Views shown before and not among the new ones
    // are hidden and handed back to their owner: the grid deletes none of them.
    void setCells(const QList<QWidget *> &cells);
    QList<QWidget *> cells() const;
    int count() const { return int(cells().size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCells();

    GridShape m_shape;
    QList<QPointer<QWidget>> m_cells;
};
