// budget/*: the budgets of a book for a month or a year, with what the period's spending used of
// them, and the period's bills.

#include "controllers/budgets.h"
#include "controllers/controllers.h"

ApiReply BudgetController::list(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    const Budgets::Period period =
        Budgets::periodOf(call, call.requireObject(QStringLiteral("flts")), Budgets::bookRange(call, book));
    return ApiReply::ok(Budgets::stat(call, book, period));
}

ApiReply BudgetController::submit(ApiCall &call)
{
    const Books::Access book = Books::require(call, call.requireInt(QStringLiteral("bookid")));
    const Budgets::Period period =
        Budgets::periodOf(call, call.requireObject(QStringLiteral("flts")), Budgets::bookRange(call, book));
    Budgets::replace(call, book, period, call.requireArray(QStringLiteral("changelist")));
    return ApiReply::ok(Budgets::stat(call, book, period));
}
