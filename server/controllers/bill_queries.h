#pragma once

#include "base/json_in.h"
#include "controllers/books.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ApiCall;

// The conditions of the calls that read bills by filter ("flts"): books, period.
namespace BillQueries {
// A condition on the bill table (alias "b") with its values.
struct Query
{
    QStringList parts;
    QVariantList values;

    void add(const QString &part, const QVariantList &partValues = {})
    {
        parts << part;
        values += partValues;
    }
    QString where() const { return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND ")); }
};

// The bills of the books: the user's own rows of the default book, every row of a shared book.
void addBooks(Query &query, const QList<Books::Access> &books, const QString &userId);
// The books of a filter's "books" member; without one every book the user may use. A book the
// user may not use refuses the call.
QList<Books::Access> booksOf(ApiCall &call, const JsonIn &flts);
// The call's "flts" object (empty when not sent); bad input when it is not an object.
JsonIn filtersOf(ApiCall &call);
// The date member of the filter, as a range on "time".
void addDate(ApiCall &call, Query &query, const JsonIn &flts);
} // namespace BillQueries
