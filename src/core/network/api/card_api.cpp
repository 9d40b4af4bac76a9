/*
 * Lists, saves, deletes and reorders the user's cards through one controller. Each method builds
 * its own request and returns the posted task, with no state kept between calls.
 */
#include "core/network/api/card_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/asset_parsers.h"

namespace {
const QString kCtrl = QStringLiteral("usercard");
} // namespace

QCoro::Task<APIResult> CardAPI::list(const QString &uid)
{
    return ApiParams::request(kCtrl, QStringLiteral("mycards"))
        .userId(uid)
        .dataParser(std::make_shared<CardListParser>())
        .post();
}

QCoro::Task<APIResult> CardAPI::submit(const QString &uid, const Card &card)
{
    // The card is sent as one JSON text in the value.
    return ApiParams::request(kCtrl, QStringLiteral("submit"))
        .userId(uid)
        .value(card.toJson().toJsonText())
        .dataParser(std::make_shared<CardParser>())
        .post();
}

QCoro::Task<APIResult> CardAPI::deleteById(const QString &uid, qint64 cardId)
{
    // The reply is read as a card, unlike reorder, which uses EmptyParser.
    return ApiParams::request(kCtrl, QStringLiteral("delete"))
        .userId(uid)
        .dataId(cardId)
        .dataParser(std::make_shared<CardParser>())
        .post();
}

QCoro::Task<APIResult> CardAPI::reorder(const QString &uid, const QList<qint64> &ids)
{
    // The position of each id carries the order, so the list must be passed already sorted.
    return ApiParams::request(kCtrl, QStringLiteral("reorder"))
        .userId(uid)
        .value(ApiParams::idArray(ids))
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
