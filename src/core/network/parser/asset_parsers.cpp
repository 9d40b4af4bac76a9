/*
 * Reads the saved account and its bill through one JsonReader; a read error in either leaves both
 * out.
 */
#include "core/network/parser/asset_parsers.h"

SubmitAssetWrapper SubmitAssetParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    JsonReader reader(data, "SubmitAsset");
    SubmitAssetWrapper out;
    out.asset = reader.record<Asset>(QStringLiteral("asset"));
    out.bindBill = reader.record<Bill>(QStringLiteral("bill"));
    if (!reader.report(error))
        return {};
    return out;
}
