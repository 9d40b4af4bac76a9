/*
 * Picks the colour of a bill amount from its type. billColorFor() depends on its arguments alone,
 * while getBillColor() supplies the user's switch and the theme's body text colour as the
 * fallback.
 */
#include "ui/theme/bill_color.h"

#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "ui/theme/theme_manager.h"

namespace {
const QColor kRed = QColor::fromRgba(0xFFEB595E);
const QColor kRedDark = QColor::fromRgba(0xFF99393D);
const QColor kGreen = QColor::fromRgba(0xFF25B87A);
const QColor kGreenDark = QColor::fromRgba(0xFF1A8256);
const QColor kBlue = QColor::fromRgba(0xFF3792FA);
const QColor kBlueDark = QColor::fromRgba(0xFF2B71C2);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kGreyDark = QColor::fromRgba(0xFF757575);
} // namespace

// Spending and income types always take opposite colours: with the flag on, SPEND is red and
// INCOME green; off, they swap. BAOXIAO and REFUND ignore the flag, and only the fallback ignores
// darkShade, as it is returned unchanged.
QColor billColorFor(int billType, bool moneyColorFlag, bool darkShade, const QColor &otherColor)
{
    const QColor &red = darkShade ? kRedDark : kRed;
    const QColor &green = darkShade ? kGreenDark : kGreen;
    switch (billType) {
    case Bill::SPEND:
    case Bill::DEBT_LEND:
    case Bill::INTEREST_EXPENSE:
        return moneyColorFlag ? red : green;
    case Bill::INCOME:
    case Bill::DEBT_BORROW:
    case Bill::INTEREST_INCOME:
        return moneyColorFlag ? green : red;
    case Bill::BAOXIAO:
        return darkShade ? kBlueDark : kBlue;
    case Bill::REFUND:
        return darkShade ? kGreyDark : kGrey;
    default:
        return otherColor;
    }
}

QColor getBillColor(int billType, bool darkShade)
{
    return billColorFor(billType, UserApiConfigs::getMoneyColorFlag(), darkShade,
                        ThemeManager::current().textTheme.bodyLarge.color);
}
