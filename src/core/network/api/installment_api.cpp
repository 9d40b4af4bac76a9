#include "core/network/api/installment_api.h"

#include "core/network/common_request.h"
#include "core/network/parser/installment_parsers.h"

namespace {
CommonRequest installmentRequest(const QString &act)
{
    CommonRequest request;
    request.path(QStringLiteral("installment"), act);
    return request;
}
} // namespace

QCoro::Task<APIResult> InstallmentAPI::list(const QString &uid, const SortFilter &sort)
{
    return installmentRequest(QStringLiteral("list"))
        .userId(uid)
        .param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&sort}))
        .dataParser(std::make_shared<InstallmentListParser>())
        .post();
}

QCoro::Task<APIResult> InstallmentAPI::submit(const QString &uid, const Installment &plan)
{
    return installmentRequest(QStringLiteral("submit"))
        .userId(uid)
        .value(plan.toJson().toJsonText())
        .dataParser(std::make_shared<InstallmentSubmitParser>())
        .post();
}

QCoro::Task<APIResult> InstallmentAPI::deleteById(const QString &uid, qint64 planId)
{
    return installmentRequest(QStringLiteral("delete"))
        .userId(uid)
        .dataId(planId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
