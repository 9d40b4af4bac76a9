#pragma once

#include <QColor>
#include <QList>

// The palettes of the category rows and pies: list position i takes palette[i % size], so a
// row and its slice share one colour.
const QList<QColor> &incomeStatColors();
const QList<QColor> &spendStatColors();
// The colour of a row of the kind (1 income, any other spending) at the position.
QColor statColorAt(int kind, int index);
