/*
 * Supplies the repeat-task parts of the list load that PlanListPresenterBase runs: the throttle
 * key and interval, the table read and write, and the server request. The base takes the class as
 * a template parameter and reaches these private static functions through the friend declaration.
 * The sort helpers stand apart: they map a code to a column and work out the order after a menu
 * choice.
 */
#include "core/cycle/repeat_task_list_presenter.h"

#include "core/db/repeat_task_dao.h"
#include "core/network/api/repeat_task_api.h"

RepeatTaskListPresenterImpl::RepeatTaskListPresenterImpl(RepeatTaskListView *view, QObject *parent)
    : QObject(parent), PlanListPresenterBase(view)
{}

QString RepeatTaskListPresenterImpl::sortColumn(int code)
{
    switch (code) {
    case SortStatus:
        return QStringLiteral("status");
    case SortCount:
        return QStringLiteral("count");
    case SortType:
        return QStringLiteral("type");
    default:
        return QStringLiteral("createtime");
    }
}

SortFilter RepeatTaskListPresenterImpl::nextSort(const SortFilter &current, int chosenCode)
{
    // With code 1 ascending, choosing 1 again gives 1 descending, while choosing 2 gives 2
    // ascending.
    return SortFilter(chosenCode, chosenCode == current.sortBy ? !current.asc : current.asc);
}

const QString &RepeatTaskListPresenterImpl::throttleKey()
{
    return ThrottleKeys::repeatTaskList;
}

qint64 RepeatTaskListPresenterImpl::throttleInterval()
{
    return ThrottleIntervals::repeatTaskList;
}

QList<RepeatTask> RepeatTaskListPresenterImpl::readTable(const QString &userId, const ListOptions &options,
                                                         DbError *error)
{
    // Column names and arguments pair up by position.
    return RepeatTaskDao().listAll({QStringLiteral("userid")}, {userId}, options, error);
}

bool RepeatTaskListPresenterImpl::storeTable(const QList<RepeatTask> &tasks, DbError *error)
{
    return RepeatTaskDao().replaceAll({}, {}, tasks, true, error);
}

QCoro::Task<APIResult> RepeatTaskListPresenterImpl::fetchList(const QString &userId, const SortFilter &sort)
{
    return RepeatTaskAPI::list(userId, sort);
}
