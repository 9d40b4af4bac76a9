/*
 * Parsers for replies about books: a single book comes from "v", while books, book types and
 * members come from "list" through RecordListParser, which drops elements without a record.
 */
#pragma once

#include "core/bean/book.h"
#include "core/bean/book_member.h"
#include "core/bean/book_type.h"
#include "core/network/parser/abs_parser.h"

// "v" as Book; none when "v" is absent.
class BookParser : public AbsParser<std::optional<Book>>
{
public:
    std::optional<Book> parseFromJson(const QJsonObject &data, ReadError *error) const override;
};

class BookListParser : public RecordListParser<Book>
{
};

class BookTypeListParser : public RecordListParser<BookType>
{
};

class BookMemberListParser : public RecordListParser<BookMember>
{
};
