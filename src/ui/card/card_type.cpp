/*
 * Turns a card type number into a fixed Chinese label; kAll gets none, so callers name it
 * themselves.
 */
#include "ui/card/card_type.h"

QString CardType::name(int type)
{
    switch (type) {
    case kDebit:
        return QStringLiteral("储蓄卡");
    case kCredit:
        return QStringLiteral("信用卡");
    case kPassbook:
        return QStringLiteral("银行存折");
    case kSecurities:
        return QStringLiteral("证券账户");
    default:
        return QString();
    }
}
