/*
 * Stores a call's outcome and derives its paging flag.
 */
#include "core/network/api_result.h"

APIResult::APIResult(std::any data, int ec, std::optional<QJsonObject> json)
    : ec(ec), json(std::move(json)), data(std::move(data))
{
    // The parameter of the same name was moved from above, so the member must be read.
    if (this->json) {
        const QJsonValue more = this->json->value(QStringLiteral("hasmore"));
        hasMore = more.isDouble() && more.toDouble() == 1;
    }
}
