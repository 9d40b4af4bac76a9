#pragma once

#include "core/network/parser/abs_parser.h"

// "v" as text; none when "v" is absent or null. Token renewal, verification code, invitation
// code, upload token.
class StringValueParser : public AbsParser<std::optional<QString>>
{
public:
    std::optional<QString> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

// Each element of "list" as an integer (a JSON integer or a decimal text).
class IntListParser : public AbsListParser<qint64>
{
public:
    std::optional<qint64> parseItem(const QJsonValue &element, ReadError *error) const override;
};

// Each element of "list" as text (numbers in their decimal form); null elements are dropped.
class StringListParser : public AbsListParser<QString>
{
public:
    std::optional<QString> parseItem(const QJsonValue &element, ReadError *error) const override;
};
