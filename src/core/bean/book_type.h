#pragma once

#include "core/bean/ibean.h"

// One of the book types offered when a book is created.
class BookType : public IBean
{
public:
    std::optional<int> type;
    std::optional<QString> name;
    std::optional<QString> desc; // one line shown when a book is created

    // None for a map without "type".
    static std::optional<BookType> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override { return type ? QVariant(*type) : QVariant(); }
};
