#include "core/cycle/installment_list_presenter.h"

#include "core/db/installment_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/api/installment_api.h"

#include <QDebug>
#include <QPointer>

namespace {
// The logged-in user's id, or the empty text (the rows of nobody), never a null text.
QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}
} // namespace

InstallmentListPresenterImpl::InstallmentListPresenterImpl(InstallmentListView *view, QObject *parent)
    : QObject(parent), IPresenter<InstallmentListView>(view), m_sortFilter(readSortSetting())
{}

SortFilter InstallmentListPresenterImpl::readSortSetting()
{
    const QString text = KV::getUserString(kSortKey);
    if (text.isEmpty())
        return SortFilter(SortCreateTime, false);
    return SortFilter::parse(text).value_or(SortFilter(SortCreateTime, false));
}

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
    default:
        return QStringLiteral("createtime");
    }
}

std::optional<QList<Installment>> InstallmentListPresenterImpl::loadFromDB() const
{
    ListOptions options;
    options.orderCols = {OrderByCol{sortColumn(m_sortFilter.sortBy), m_sortFilter.asc}};
    DbError error;
    QList<Installment> plans = InstallmentDao().listAll({QStringLiteral("userid")}, {userIdOrEmpty()}, options, &error);
    if (error.isSet()) {
        qWarning().noquote() << "======= installments read failed:" << error.message();
        return std::nullopt;
    }
    return plans;
}

void InstallmentListPresenterImpl::emitList(std::optional<QList<Installment>> list)
{
    if (InstallmentListView *v = view())
        v->onGetList(std::move(list));
}

QCoro::Task<> InstallmentListPresenterImpl::loadList()
{
    const quint64 generation = ++m_generation;
    if (!m_localLoaded) {
        const std::optional<QList<Installment>> local = loadFromDB();
        const bool hasRows = local && !local->isEmpty();
        emitList(local);
        m_localLoaded = true;
        if (hasRows && !isExpired(ThrottleKeys::installmentList, ThrottleIntervals::installmentList))
            co_return;
    }
    co_await loadFromAPI(generation);
}

QCoro::Task<> InstallmentListPresenterImpl::loadFromAPI(quint64 generation)
{
    QPointer<InstallmentListPresenterImpl> guard(this);
    const SortFilter sort = m_sortFilter;
    const APIResult result = co_await InstallmentAPI::list(userIdOrEmpty(), sort);
    if (!guard)
        co_return;
    if (generation != m_generation) {
        // Overtaken by a newer load: only the spinner stops.
        emitList(std::nullopt);
        co_return;
    }
    const auto *plans = result.isSuccess() ? result.dataAs<QList<Installment>>() : nullptr;
    if (!plans) {
        emitList(std::nullopt);
        co_return;
    }
    DbError error;
    if (InstallmentDao().replaceAll({}, {}, *plans, true, &error))
        recordExpire(ThrottleKeys::installmentList);
    else
        qWarning().noquote() << "======= installments store failed:" << error.message();
    emitList(*plans);
}

void InstallmentListPresenterImpl::sort(int code, bool asc)
{
    ++m_generation;
    m_sortFilter = SortFilter(code, asc);
    emitList(loadFromDB());
    KV::saveUserString(kSortKey, m_sortFilter.getValue());
}

void InstallmentListPresenterImpl::refreshLocal()
{
    ++m_generation;
    m_localLoaded = false;
}
