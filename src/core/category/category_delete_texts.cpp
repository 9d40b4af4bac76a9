/*
 * Builds the two sentences of the delete check from the bill counts, the target book and the
 * receiving category. Both functions test their cases from the most specific to the general one
 * and return at the first match, so the order of the ifs is part of the rule.
 */
#include "core/category/category_delete_texts.h"

#include "core/i18n/s.h"

QString CategoryDeleteTexts::getCountMsg(const DeleteCategoryCheckResult &result)
{
    const QString blank = QStringLiteral(" ");
    if (result.count >= 1 && result.other >= 1)
        return S::category_delete_count_prefix() + blank + QString::number(result.count) + blank +
               S::category_delete_my_count_suffix() + QString::number(result.other) + blank +
               S::category_delete_other_count_suffix();
    if (result.count < 1 && result.other >= 1)
        return S::category_delete_count_prefix() + blank + QString::number(result.other) + blank +
               S::category_delete_other_count_suffix();
    // Reached with no bills of other members, so a category without bills also ends here and shows
    // 0.
    return S::category_delete_count_prefix() + blank + QString::number(result.count) + blank +
           S::category_delete_count_suffix();
}

QString CategoryDeleteTexts::getOptionMsg(const DeleteCategoryCheckResult &result, const QString &name,
                                          bool moveToNewBook, const std::optional<QString> &newCategoryName)
{
    const QString blank = QStringLiteral(" ");
    // The two book cases come before the look at newCategoryName: once other members have bills
    // and the target is another book, a chosen category is not named in the text.
    if (result.count >= 1 && result.other >= 1 && moveToNewBook)
        return S::category_delete_option_both_prefix() + blank + name + blank + S::category_delete_option_both_suffix();
    if (result.count < 1 && result.other >= 1 && moveToNewBook)
        return S::category_delete_option_only_other_prefix();
    // From here on either nobody else has bills in the category or the bills stay in their book.
    if (!newCategoryName)
        return S::category_delete_option_only_my_prefix() + blank + name + blank +
               S::category_delete_option_only_my_suffix();
    return S::category_delete_option_with_category_prefix() + blank + name + blank +
           S::category_delete_option_with_category_suffix() + blank + *newCategoryName + blank +
           S::category_delete_option_with_category_suffix2();
}
