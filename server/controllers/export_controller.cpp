// export/*: the pages of a book's bills that the device writes into its export file.

#include "controllers/bill_queries.h"
#include "controllers/books.h"
#include "controllers/controllers.h"

namespace {
using namespace BillQueries;
// The export asks page after page; a page holds this many bills.
constexpr int kExportPageSize = 200;

// The "assets" member of the filter: the bills with the account as their account or as either
// side of a transfer. An empty value (no account chosen) narrows nothing.
void addAsset(Query &query, const JsonIn &flts)
{
    const QString text = flts.text(QStringLiteral("assets"), QString()).trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 assetId = text.toLongLong(&ok);
    if (!ok)
        throw ApiError::badInput(QStringLiteral("参数 flts 的账户无效"));
    if (assetId <= 0)
        return;
    query.add(QStringLiteral("(b.assetid=? OR b.fromid=? OR b.targetid=?)"), {assetId, assetId, assetId});
}
} // namespace

ApiReply ExportController::fetchList(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    const Books::Access book = Books::require(call, call.intOr(QStringLiteral("bookid"), Books::kDefaultBookId));
    Query query;
    addBooks(query, {book}, call.userId());
    addDate(call, query, flts);
    addTypes(query, flts);
    addAsset(query, flts);
    return ApiReply::ok(page(call, query, call.intOr(QStringLiteral("page"), 0), kExportPageSize));
}
