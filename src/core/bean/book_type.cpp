/*
 * Reads and writes a book type; a map without "type" is turned away before a reader exists, so
 * error stays untouched, and otherwise finish settles the result.
 */
#include "core/bean/book_type.h"

std::optional<BookType> BookType::fromJson(const QJsonObject &map, ReadError *error)
{
    if (!map.contains(QLatin1String("type")))
        return std::nullopt;
    JsonReader r(map, "BookType");
    BookType t;
    t.type = r.int32(QStringLiteral("type"));
    t.name = r.text(QStringLiteral("name"));
    t.desc = r.text(QStringLiteral("desc"));
    return r.finish(std::move(t), error);
}

JsonMap BookType::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("desc"), desc);
    return m;
}
