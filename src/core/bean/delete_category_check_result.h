#pragma once

#include "core/bean/ibean.h"

// The server's answer to the category delete check: how many bills use the category
// ("count") and how many use others that would go with it ("other").
class DeleteCategoryCheckResult
{
public:
    qint64 count = 0;
    qint64 other = 0;

    static std::optional<DeleteCategoryCheckResult> fromJson(const QJsonObject &map, ReadError *error = nullptr);
};
