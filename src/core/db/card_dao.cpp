/*
 * Lists, replaces and renumbers a user's cards; the sort that reOrder writes is the first key
 * listByUser orders by.
 */
#include "core/db/card_dao.h"

QList<Card> CardDao::listByUser(const QString &userId, DbError *error) const
{
    ListOptions options;
    options.orderCols = {{QStringLiteral("sort"), true}, {QStringLiteral("createtime"), false}};
    return listAll({QStringLiteral("userid")}, {userId}, options, error);
}

bool CardDao::replaceUserCards(const QString &userId, const QList<Card> &cards, DbError *error) const
{
    return replaceAll({QStringLiteral("userid")}, {userId}, cards, true, error);
}

bool CardDao::reOrder(QList<Card> cards, DbError *error) const
{
    // The list is the method's own copy, so the caller's cards keep their old sort.
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards[i].sort = int(i);
    return saveAll(cards, error);
}
