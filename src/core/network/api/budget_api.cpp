/*
 * Reads and saves the budgets of a book's period. Both calls start from budgetRequest, which sets
 * the user, the book and the date filter, then add their own parameters and read the reply with
 * the same parser.
 */
#include "core/network/api/budget_api.h"

#include "core/bean/filter/date_filter.h"
#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/stat_parsers.h"

namespace {
CommonRequest budgetRequest(const QString &act, const QString &uid, qint64 bookId, const DateFilter &date)
{
    CommonRequest request = ApiParams::request(QStringLiteral("budget"), act);
    // The period travels as a filter list holding just this date filter.
    request.userId(uid).bookId(bookId).param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&date}));
    return request;
}
} // namespace

QCoro::Task<APIResult> BudgetAPI::list(const QString &uid, qint64 bookId, const DateFilter &date,
                                       const std::optional<QString> &range)
{
    return budgetRequest(QStringLiteral("list"), uid, bookId, date)
        .param(QStringLiteral("range"), range)
        .dataParser(std::make_shared<BudgetStatParser>())
        .post();
}

QCoro::Task<APIResult> BudgetAPI::submit(const QString &uid, qint64 bookId, const DateFilter &date,
                                         const std::optional<QString> &range, const QList<UserBudget> &budgets)
{
    CommonRequest request = budgetRequest(QStringLiteral("submitv2"), uid, bookId, date);
    request.param(QStringLiteral("changelist"), ApiParams::recordArray(budgets));
    // Presence is tested first because an optional without a value must not be dereferenced. An
    // empty text is dropped here, though list sends it.
    if (range && !range->isEmpty())
        request.param(QStringLiteral("range"), *range);
    return request.dataParser(std::make_shared<BudgetStatParser>()).post();
}
