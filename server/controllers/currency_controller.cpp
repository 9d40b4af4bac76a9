// currency/listv2: the currency list with the rates shipped in data/currencies.json.

#include "controllers/catalogue.h"
#include "controllers/controllers.h"
#include "controllers/static_urls.h"

#include <QJsonArray>

ApiReply CurrencyController::list(ApiCall &call)
{
    const QJsonObject &data = Catalogue::currencies();
    const qint64 priceTime = data.value(QStringLiteral("pricetime")).toInteger();
    QJsonArray list;
    for (const QJsonValue &value : data.value(QStringLiteral("list")).toArray()) {
        QJsonObject currency = value.toObject();
        // Every price is in the same unit (the price of one yuan is 1), so a rate is a quotient.
        // The devices keep the user's choice of currencies themselves; type 1 marks a
        // currency they offer in their lists.
        currency.insert(QStringLiteral("iscommon"), 0);
        currency.insert(QStringLiteral("type"), 1);
        currency.insert(QStringLiteral("pricetime"), priceTime);
        // The flag of the currency's country or region, where one is drawn.
        const QString flag = StaticUrls::flagPath(currency.value(QStringLiteral("symbol")).toString());
        currency.insert(QStringLiteral("logo"),
                        flag.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(StaticUrls::expand(call, flag)));
        list.append(currency);
    }
    return ApiReply::ok({{QStringLiteral("list"), list}});
}
