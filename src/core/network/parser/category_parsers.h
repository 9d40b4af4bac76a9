/*
 * Binds record types to the shared parsers: the RecordParser classes read the data object itself
 * and report an error when it is missing, the RecordListParser ones read its "list".
 */
#pragma once

#include "core/bean/category.h"
#include "core/bean/category_icon.h"
#include "core/bean/currency.h"
#include "core/bean/delete_category_check_result.h"
#include "core/network/parser/abs_parser.h"

class CategoryParser : public RecordParser<Category>
{
};

class DeleteCategoryCheckResultParser : public RecordParser<DeleteCategoryCheckResult>
{
};

class CateListParser : public RecordListParser<Category>
{
};

class CateIconListParser : public RecordListParser<CategoryIcon>
{
};

class CurrencyListParser : public RecordListParser<Currency>
{
};
