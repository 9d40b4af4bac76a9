#pragma once

#include "core/bean/ibean.h"

// One entry of the server's currency list. All prices are in one common unit: the rate from
// currency A to currency B is A's price divided by B's; a price of 0 or below means no rate.
class Currency : public IBean
{
public:
    std::optional<QString> symbol; // ISO 4217 code, the key
    std::optional<QString> name;
    std::optional<QString> sign;
    // 1 put in the frequently used list by the user, -1 taken out; anything else: no choice.
    std::optional<int> iscommon;
    std::optional<int> type;
    double baseprice = 0.0;
    std::optional<qint64> pricetime;
    std::optional<QString> logo;

    // None for an empty map. "baseprice" may be a number or a text holding one.
    static std::optional<Currency> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // Also the table row.
    JsonMap toJson() const override;
    QVariant getId() const override { return symbol ? QVariant(*symbol) : QVariant(); }

    void setSelected(bool selected) { iscommon = selected ? 1 : -1; }

    // For logs.
    QString toString() const { return toJson().toJsonText(); }
};
