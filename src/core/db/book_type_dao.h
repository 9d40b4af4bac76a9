#pragma once

#include "core/bean/book_type.h"
#include "core/db/base_dao.h"

// The book types offered when a book is created (table book_type).
class BookTypeDao : public BaseDao<BookType>
{
public:
    QString getTableName() const override { return QStringLiteral("book_type"); }
    QString getPKName() const override { return QStringLiteral("type"); }
};
