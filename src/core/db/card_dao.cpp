#include "core/db/card_dao.h"

bool CardDao::reOrder(QList<Card> cards, DbError *error) const
{
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards[i].sort = int(i);
    return saveAll(cards, error);
}
