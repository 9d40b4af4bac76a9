/*
 * Lays out a title and a grid of tappable day cells, marks the selected day and fits the shape of
 * the cells to the window. The constructor builds the cells once; after that only their ratio
 * changes. Show and resize events both lead to updateRatio, which takes the ratio from
 * cellAspectRatio and hands it to the grid when it differs. A tap passes the day to the callback
 * and leaves the marking as it was.
 */
#include "ui/widget/choose_date_sheet.h"

#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kInset = 16;
constexpr qreal kCellRadius = 8;
} // namespace

ChooseDateSheet::ChooseDateSheet(std::function<void(int)> onChoose, const QString &title,
                                 std::optional<int> selectedDay, int days, QWidget *parent)
    : QWidget(parent), m_onChoose(std::move(onChoose)), m_selected(selectedDay), m_days(qMax(0, days))
{
    setObjectName(QStringLiteral("chooseDateSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(12);
    auto *titleLabel = new StyledLabel(
        title, [] { return ThemeManager::current().textTheme.bodyMedium.withSize(18).withWeight(600); });
    titleLabel->setObjectName(QStringLiteral("chooseDateTitle"));
    column->addWidget(titleLabel);

    m_grid = new PNGridView({.columns = kColumns, .aspectRatio = 1, .mainAxisSpacing = kSpacing,
                             .crossAxisSpacing = kSpacing});
    m_grid->setObjectName(QStringLiteral("chooseDateGrid"));
    // Cells are added in day order, so day n sits at index n - 1, which dayCell relies on. A
    // negative number of days was raised to 0 above and gives an empty grid.
    for (int day = 1; day <= m_days; ++day)
        m_cells << buildDay(day);
    m_grid->setCells(m_cells);
    column->addWidget(m_grid);
    column->addStretch(1);
}

double ChooseDateSheet::cellAspectRatio(const QSizeF &window)
{
    // A square window counts as portrait.
    const bool landscape = window.width() > window.height();
    switch (Responsive::windowClass(window.width())) {
    case WindowClass::Desktop:
        return landscape ? 1.8 : 1.4;
    case WindowClass::Tablet:
        return landscape ? 2.8 : 1.4;
    case WindowClass::Phone:
        break;
    }
    return 1.0;
}

QWidget *ChooseDateSheet::dayCell(int day) const
{
    return day >= 1 && day <= m_cells.size() ? m_cells.at(day - 1) : nullptr;
}

bool ChooseDateSheet::isDayMarked(int day) const
{
    // The range test leaves day 31 unmarked in a sheet of 30 days, and without a selection the
    // expression stops before reading the value.
    return m_selected && *m_selected == day && day >= 1 && day <= m_days;
}

QWidget *ChooseDateSheet::buildDay(int day)
{
    const bool marked = isDayMarked(day);
    auto *cell = new PNInkWell;
    cell->setObjectName(QStringLiteral("chooseDateDay"));
    cell->setAccessibleName(QString::number(day));
    if (marked)
        cell->setSurface([] { return ThemeManager::current().scheme.secondary; }, CornerRadii::all(kCellRadius));
    auto *stack = new QGridLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    // The theme is read each time the style is asked for, whereas marked is fixed when the cell is
    // built.
    auto *label = new StyledLabel(QString::number(day), [marked] {
        const ThemeData &t = ThemeManager::current();
        return marked ? t.textTheme.bodyMedium.withColor(t.scheme.onSecondary) : t.textTheme.bodyMedium;
    });
    label->setAlignment(Qt::AlignCenter);
    // The label covers part of the cell, so it lets the mouse through and a press on the digits
    // reaches the cell.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(label, 0, 0, Qt::AlignCenter);
    cell->setOnTap([this, day] {
        if (m_onChoose) {
            const auto onChoose = m_onChoose; // the callback may close the sheet
            onChoose(day);
        }
    });
    return cell;
}

void ChooseDateSheet::updateRatio()
{
    const double ratio = cellAspectRatio(Responsive::windowSize(this));
    GridShape shape = m_grid->shape();
    // The ratios come from a few fixed constants, so an exact comparison is enough. Returning here
    // also ends the cycle in which a new shape changes the layout, resizes the sheet and calls
    // this method again.
    if (shape.aspectRatio == ratio)
        return;
    shape.aspectRatio = ratio;
    m_grid->setShape(shape);
    updateGeometry();
}

void ChooseDateSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateRatio();
}

// The window may differ from the one at the last resize, so the ratio is worked out again when the
// sheet appears.
void ChooseDateSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateRatio();
}
