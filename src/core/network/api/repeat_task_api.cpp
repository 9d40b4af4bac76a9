/*
 * Sends the calls of one controller as chained requests that end in post(). The calls differ in
 * the action name, in the parameter that carries the input (flts, v or did) and in the parser
 * given for the reply. No function here is a coroutine itself: each returns the task from post(),
 * so its arguments are read before it returns.
 */
#include "core/network/api/repeat_task_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/installment_parsers.h"

namespace {
const QString kCtrl = QStringLiteral("repeat_task");
} // namespace

QCoro::Task<APIResult> RepeatTaskAPI::list(const QString &uid, const SortFilter &sort)
{
    return ApiParams::request(kCtrl, QStringLiteral("list"))
        .userId(uid)
        .pageIndex(0)
        .param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&sort}))
        .dataParser(std::make_shared<RepeatTaskListParser>())
        .post();
}

QCoro::Task<APIResult> RepeatTaskAPI::submit(const QString &uid, const RepeatTask &task)
{
    return ApiParams::request(kCtrl, QStringLiteral("submit"))
        .userId(uid)
        .value(task.toJson().toJsonText())
        .dataParser(std::make_shared<RepeatTaskSubmitParser>())
        .post();
}

QCoro::Task<APIResult> RepeatTaskAPI::toggle(const QString &uid, qint64 taskId)
{
    // Only the id goes out, not the wanted state, so a caller learns the new state from the reply,
    // which goes through the same parser as a submit's.
    return ApiParams::request(kCtrl, QStringLiteral("toggle"))
        .userId(uid)
        .dataId(taskId)
        .dataParser(std::make_shared<RepeatTaskSubmitParser>())
        .post();
}

QCoro::Task<APIResult> RepeatTaskAPI::deleteById(const QString &uid, qint64 taskId)
{
    return ApiParams::request(kCtrl, QStringLiteral("delete"))
        .userId(uid)
        .dataId(taskId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
