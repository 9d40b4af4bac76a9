/*
 * Reads two counters from a JSON object through one reader, taking 0 for a counter without a
 * value; the reader's finish gives the result or the error.
 */
#include "core/bean/delete_category_check_result.h"

std::optional<DeleteCategoryCheckResult> DeleteCategoryCheckResult::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "DeleteCategoryCheckResult");
    DeleteCategoryCheckResult result;
    result.count = r.int64(QStringLiteral("count")).value_or(0);
    result.other = r.int64(QStringLiteral("other")).value_or(0);
    return r.finish(std::move(result), error);
}
