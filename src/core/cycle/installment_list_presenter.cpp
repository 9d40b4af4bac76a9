/*
 * Supplies the table, server call, throttle and sort columns that PlanListPresenterBase needs to
 * load installment plans. The base decides when each is used; the functions here hold no state of
 * their own.
 */
#include "core/cycle/installment_list_presenter.h"

#include "core/db/installment_dao.h"
#include "core/network/api/installment_api.h"

InstallmentListPresenterImpl::InstallmentListPresenterImpl(InstallmentListView *view, QObject *parent)
    : QObject(parent), PlanListPresenterBase(view)
{}

QString InstallmentListPresenterImpl::sortColumn(int code)
{
    switch (code) {
    case SortStart:
        return QStringLiteral("starttime");
    case SortStatus:
        return QStringLiteral("status");
    case SortTotalMoney:
        return QStringLiteral("totalmoney");
    case SortMoney:
        return QStringLiteral("money");
    // Also serves SortCreateTime, and a stored setting may hold a code outside the enum.
    default:
        return QStringLiteral("createtime");
    }
}

const QString &InstallmentListPresenterImpl::throttleKey()
{
    return ThrottleKeys::installmentList;
}

qint64 InstallmentListPresenterImpl::throttleInterval()
{
    return ThrottleIntervals::installmentList;
}

QList<Installment> InstallmentListPresenterImpl::readTable(const QString &userId, const ListOptions &options,
                                                           DbError *error)
{
    return InstallmentDao().listAll({QStringLiteral("userid")}, {userId}, options, error);
}

bool InstallmentListPresenterImpl::storeTable(const QList<Installment> &plans, DbError *error)
{
    // The empty condition lists set no user limit, unlike readTable. On false the base does not
    // renew the throttle stamp.
    return InstallmentDao().replaceAll({}, {}, plans, true, error);
}

QCoro::Task<APIResult> InstallmentListPresenterImpl::fetchList(const QString &userId, const SortFilter &sort)
{
    // Passes the task on without awaiting it; the caller's co_await expression keeps the user id
    // alive meanwhile.
    return InstallmentAPI::list(userId, sort);
}
