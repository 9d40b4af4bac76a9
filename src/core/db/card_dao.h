#pragma once

#include "core/bean/card.h"
#include "core/db/base_dao.h"

// Bank cards of the card notebook (table user_card).
class CardDao : public BaseDao<Card>
{
public:
    QString getTableName() const override { return QStringLiteral("user_card"); }

    // The user's cards in the notebook's order: by sort, then newest first.
    QList<Card> listByUser(const QString &userId, DbError *error = nullptr) const;
    // Replaces the user's cards with the list in one transaction; on failure the stored
    // cards stay as they were.
    bool replaceUserCards(const QString &userId, const QList<Card> &cards, DbError *error = nullptr) const;
    // Stores each card's position in the list (0 for the first) as its sort, in one bulk save.
    bool reOrder(QList<Card> cards, DbError *error = nullptr) const;
};
