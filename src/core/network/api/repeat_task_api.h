#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/repeat_task.h"
#include "core/network/api_result.h"

#include <QString>

#include <QCoroTask>

// Calls of the "repeat_task" controller. The server makes a task's bills: a save, and
// switching a task on or off, return the stored task with the bills it generated.
class RepeatTaskAPI
{
public:
    // repeat_task/list (always page 0) in the order of the sort filter; data QList<RepeatTask>.
    static QCoro::Task<APIResult> list(const QString &uid, const SortFilter &sort);
    // repeat_task/submit; data RepeatTaskSubmitBean.
    static QCoro::Task<APIResult> submit(const QString &uid, const RepeatTask &task);
    // repeat_task/toggle: switches the task on or off; data RepeatTaskSubmitBean.
    static QCoro::Task<APIResult> toggle(const QString &uid, qint64 taskId);
    // repeat_task/delete.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 taskId);
};
