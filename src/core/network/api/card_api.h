#pragma once

#include "core/bean/card.h"
#include "core/network/api_result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// Calls of the "usercard" controller: the user's bank cards.
class CardAPI
{
public:
    // usercard/mycards; data QList<Card>.
    static QCoro::Task<APIResult> list(const QString &uid);
    // usercard/submit; data the saved card (std::optional<Card>).
    static QCoro::Task<APIResult> submit(const QString &uid, const Card &card);
    // usercard/delete; data std::optional<Card>.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 cardId);
    // usercard/reorder with the card ids in their new order.
    static QCoro::Task<APIResult> reorder(const QString &uid, const QList<qint64> &ids);
};
