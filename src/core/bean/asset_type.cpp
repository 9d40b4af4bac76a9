/*
 * Converts the account-type catalogue between JSON and its records, where a list row,
 * AssetTypeWrapper, nests the AssetType it offers.
 */
#include "core/bean/asset_type.h"

std::optional<AssetType> AssetType::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "AssetType");
    AssetType t;
    t.icon = r.text(QStringLiteral("icon"));
    t.name = r.text(QStringLiteral("name"));
    t.type = r.int32(QStringLiteral("type"));
    t.stype = r.int32(QStringLiteral("stype"));
    t.c = r.text(QStringLiteral("c"));
    return r.finish(std::move(t), error);
}

JsonMap AssetType::toJson() const
{
    JsonMap m;
    // Fields without a value are inserted as null, so the map has the same keys for every entry.
    m.insert(QStringLiteral("icon"), icon);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("stype"), stype);
    m.insert(QStringLiteral("c"), c);
    return m;
}

std::optional<AssetTypeWrapper> AssetTypeWrapper::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "AssetTypeWrapper");
    AssetTypeWrapper w;
    w.name = r.text(QStringLiteral("name"));
    // None is a normal result: it marks the row as a heading.
    w.type = r.record<AssetType>(QStringLiteral("type"));
    return r.finish(std::move(w), error);
}

JsonMap AssetTypeWrapper::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("name"), name);
    // The flag asks for text here, although this is the plain JSON form.
    m.insert(QStringLiteral("type"), convert_to_json(type, true));
    return m;
}
