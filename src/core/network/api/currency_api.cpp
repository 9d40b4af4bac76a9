/*
 * Fetches the currency list with one request that carries the user id and has its reply parsed
 * into a list.
 */
#include "core/network/api/currency_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/category_parsers.h"

QCoro::Task<APIResult> CurrencyAPI::list(const QString &uid)
{
    return ApiParams::request(QStringLiteral("currency"), QStringLiteral("listv2"))
        .userId(uid)
        .dataParser(std::make_shared<CurrencyListParser>())
        .post();
}
