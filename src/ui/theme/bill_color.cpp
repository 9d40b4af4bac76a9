#include "ui/theme/bill_color.h"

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

QColor billColorFor(int billType, bool moneyColorFlag, bool darkShade, const QColor &otherColor)
{
    const QColor &red = darkShade ? kRedDark : kRed;
    const QColor &green = darkShade ? kGreenDark : kGreen;
    switch (billType) {
    case 0:  // spending
    case 7:  // lending
    case 10: // interest expense
        return moneyColorFlag ? red : green;
    case 1:  // income
    case 6:  // borrowing
    case 11: // interest income
        return moneyColorFlag ? green : red;
    case 5: // reimbursement
        return darkShade ? kBlueDark : kBlue;
    case 20: // refund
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
