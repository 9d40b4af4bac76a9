#pragma once

#include "base/json_in.h"
#include "controllers/books.h"

#include <QJsonArray>
#include <QJsonObject>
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
// The "types" (else "type") member of the filter: the types joined by ","; -1 among them, or
// none, for every type. Bad input for a part that is no number.
void addTypes(Query &query, const JsonIn &flts);
// A reply of bills with its more-pages flag ("hasmore" 1 or 0).
QJsonObject listReply(const QJsonArray &bills, bool hasMore = false);
// One page of the query's bills (page index from 0, pageSize a page), newest first and, within
// one second, the highest id first: a fixed order, so pages neither repeat nor skip a bill
// while the rows stay as they are. Bad input for a negative index.
QJsonObject page(ApiCall &call, const Query &query, qint64 pageIndex, int pageSize);
} // namespace BillQueries
