#pragma once

#include <QColor>
#include <QHash>
#include <QList>

// The palettes of the category rows and pies: list position i takes palette[i % size], so a
// row and its slice share one colour.
const QList<QColor> &incomeStatColors();
const QList<QColor> &spendStatColors();
// The colour of a row of the kind (1 income, any other spending) at the position.
QColor statColorAt(int kind, int index);

// The palette positions a page was opened with, by category id: the rows of the statistics
// that led to it, so one category keeps its colour from page to page.
using StatColorPositions = QHash<qint64, int>;
// The palette position of each row, given by its category id (-1: none): a category the opener
// coloured keeps its position; the others take the positions after the largest given one, in
// order. Without given positions that is 0, 1, 2, ….
QList<int> statColorPositions(const QList<qint64> &ids, const StatColorPositions &given);
