#pragma once

#include "core/bean/card.h"
#include "core/db/base_dao.h"

// Bank cards of the card notebook (table user_card).
class CardDao : public BaseDao<Card>
{
public:
    QString getTableName() const override { return QStringLiteral("user_card"); }

    // Stores each card's position in the list (0 for the first) as its sort, in one bulk save.
    bool reOrder(QList<Card> cards, DbError *error = nullptr) const;
};
