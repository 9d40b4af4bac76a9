#pragma once

#include "core/bean/category.h"
#include "core/bean/import_pack.h"
#include "core/network/parser/abs_parser.h"

// "pack" as ImportPack.
class ImportPackParser : public AbsParser<std::optional<ImportPack>>
{
public:
    std::optional<ImportPack> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

// The categories a confirmed import created (empty when none came).
struct ImportResult
{
    QList<Category> cates;
};

// "cates" when present, each element as Category; elements that hold no category are dropped.
class ImportResultParser : public AbsParser<ImportResult>
{
public:
    ImportResult parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

class ImportPackListParser : public RecordListParser<ImportPack>
{
};

class ImportPlatformListParser : public RecordListParser<ImportPlatform>
{
};
