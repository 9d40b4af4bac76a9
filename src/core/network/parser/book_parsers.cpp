/*
 * Reads the single book that the reply wraps in "v".
 */
#include "core/network/parser/book_parsers.h"

std::optional<Book> BookParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    return readRecord<Book>(data.value(QStringLiteral("v")), error);
}
