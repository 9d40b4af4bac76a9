/*
 * Chooses the unit from the unrounded size, so 999.6 stays in the last branch and is formatted as
 * the whole number 1000.
 */
#include "core/money/short_money.h"

#include "core/money/money_formatter.h"

#include <cmath>

QString shortMoneyText(double magnitude, int decimals)
{
    const double m = std::fabs(magnitude);
    if (m >= 10000)
        return formatMoney(m / 10000, {.decimals = decimals, .keepInt = true}) + u'w';
    if (m >= 1000)
        return formatMoney(m / 1000, {.decimals = decimals, .keepInt = true}) + u'k';
    return formatMoney(std::round(m), {.decimals = 0});
}
