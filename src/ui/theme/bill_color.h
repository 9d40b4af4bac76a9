#pragma once

#include <QColor>

// The colour of an amount of a bill of the given type in the current look. The money-colour
// switch of the user's configuration decides whether spending is red and income green (on)
// or the other way round (off). darkShade asks for the darker shade of the same hue.
QColor getBillColor(int billType, bool darkShade = false);

// The same rule with every input given: otherColor is used for the types without a colour
// of their own (transfers, repayments, debt collection).
QColor billColorFor(int billType, bool moneyColorFlag, bool darkShade, const QColor &otherColor);
