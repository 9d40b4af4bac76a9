#pragma once

#include "core/bean/ibean.h"

// One entry of the server's account-type catalogue.
class AssetType : public IBean
{
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<int> type;  // the account type it creates
    std::optional<int> stype; // the sub-type it creates
    std::optional<QString> c; // colour, copied into the account

    static std::optional<AssetType> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override { return {}; }

    // Kinds that name a bank.
    bool needBank() const { return stype == 12 || stype == 21; }
};

// One row of the catalogue list: a heading (no type) or an entry with its type.
class AssetTypeWrapper : public IBean
{
public:
    std::optional<QString> name;
    std::optional<AssetType> type;

    static std::optional<AssetTypeWrapper> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "type" is the JSON text of the type (the text "null" for a heading) in both forms.
    JsonMap toJson() const override;
    // The catalogue has no usable key: a saved list is always inserted anew.
    QVariant getId() const override { return {}; }
};
