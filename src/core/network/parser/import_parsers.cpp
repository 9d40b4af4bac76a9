/*
 * Reads the import replies: a pack under "pack", or the created categories under "cates".
 */
#include "core/network/parser/import_parsers.h"

std::optional<ImportPack> ImportPackParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    return readRecord<ImportPack>(data.value(QStringLiteral("pack")), error);
}

ImportResult ImportResultParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    std::optional<QList<Category>> cates = readRecordList<Category>(data.value(QStringLiteral("cates")), error);
    // None becomes an empty list, so only the error tells a failed read from an empty import.
    return ImportResult{cates.value_or(QList<Category>())};
}
