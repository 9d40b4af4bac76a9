/*
 * Lists, saves and deletes installment plans through one controller. Each method posts a single
 * request and returns its task.
 */
#include "core/network/api/installment_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/installment_parsers.h"

namespace {
const QString kCtrl = QStringLiteral("installment");
} // namespace

QCoro::Task<APIResult> InstallmentAPI::list(const QString &uid, const SortFilter &sort)
{
    // The sort order travels in "flts", the parameter that the budget calls use for their date
    // filter.
    return ApiParams::request(kCtrl, QStringLiteral("list"))
        .userId(uid)
        .param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&sort}))
        .dataParser(std::make_shared<InstallmentListParser>())
        .post();
}

QCoro::Task<APIResult> InstallmentAPI::submit(const QString &uid, const Installment &plan)
{
    // The plan goes as one JSON text, and a parser of its own reads the reply because it holds
    // more than the plan.
    return ApiParams::request(kCtrl, QStringLiteral("submit"))
        .userId(uid)
        .value(plan.toJson().toJsonText())
        .dataParser(std::make_shared<InstallmentSubmitParser>())
        .post();
}

QCoro::Task<APIResult> InstallmentAPI::deleteById(const QString &uid, qint64 planId)
{
    return ApiParams::request(kCtrl, QStringLiteral("delete"))
        .userId(uid)
        .dataId(planId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
