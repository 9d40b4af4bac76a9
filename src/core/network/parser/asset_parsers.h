#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "core/bean/bill.h"
#include "core/bean/card.h"
#include "core/network/parser/abs_parser.h"

class AssetListParser : public RecordListParser<Asset>
{
};

class AssetTypeWrapperListParser : public RecordListParser<AssetTypeWrapper>
{
};

class BankListParser : public RecordListParser<Bank>
{
};

class CardParser : public RecordParser<Card>
{
};

class CardListParser : public RecordListParser<Card>
{
};

// What the account form gets back when it saves an account.
struct SubmitAssetWrapper
{
    std::optional<Asset> asset;   // the saved account
    std::optional<Bill> bindBill; // the bill the server made with it, if any
};

// "asset" as Asset; "bill" when present as Bill.
class SubmitAssetParser : public AbsParser<SubmitAssetWrapper>
{
public:
    SubmitAssetWrapper parseFromJson(const QJsonObject &data, ReadError *error) const override;
};
