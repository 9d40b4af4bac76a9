#pragma once

#include "core/bean/delete_category_check_result.h"

#include <QString>

#include <optional>

// The lines of the category delete check page.
namespace CategoryDeleteTexts {
// How many bills use the category: the user's and other members' ("此分类下已经有 3 条你的账单，
// 2 条他人的账单"), only other members', or the user's alone.
QString getCountMsg(const DeleteCategoryCheckResult &result);
// What the delete will do with the bills of the category named name: only the user's move to
// another book, nothing can move (only other members' bills and another book), a receiving
// category is still to be chosen (newCategoryName none), or all move to the chosen one.
QString getOptionMsg(const DeleteCategoryCheckResult &result, const QString &name, bool moveToNewBook,
                     const std::optional<QString> &newCategoryName);
} // namespace CategoryDeleteTexts
