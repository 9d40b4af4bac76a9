#pragma once

#include <QString>

// The short form of an amount's size for places too narrow for the whole amount (a calendar
// day, a small ring): from 10,000 on in ten thousands ("12.5w"), from 1,000 on in thousands
// ("3.6k"), with up to `decimals` decimals (none shown where they are 0); below 1,000 the whole
// amount ("85"). No sign.
QString shortMoneyText(double magnitude, int decimals = 1);
