#include "core/cycle/repeat_task_list_presenter.h"

#include "core/db/repeat_task_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/api/repeat_task_api.h"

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

RepeatTaskListPresenterImpl::RepeatTaskListPresenterImpl(RepeatTaskListView *view, QObject *parent)
    : QObject(parent), IPresenter<RepeatTaskListView>(view), m_sortFilter(readSortSetting())
{}

SortFilter RepeatTaskListPresenterImpl::readSortSetting()
{
    const QString text = KV::getUserString(kSortKey);
    if (text.isEmpty())
        return SortFilter(SortCreateTime, false);
    return SortFilter::parse(text).value_or(SortFilter(SortCreateTime, false));
}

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
    return SortFilter(chosenCode, chosenCode == current.sortBy ? !current.asc : current.asc);
}

std::optional<QList<RepeatTask>> RepeatTaskListPresenterImpl::readLocal() const
{
    ListOptions options;
    options.orderCols = {OrderByCol{sortColumn(m_sortFilter.sortBy), m_sortFilter.asc}};
    DbError error;
    QList<RepeatTask> tasks = RepeatTaskDao().listAll({QStringLiteral("userid")}, {userIdOrEmpty()}, options, &error);
    if (error.isSet()) {
        qWarning().noquote() << "======= repeat tasks read failed:" << error.message();
        return std::nullopt;
    }
    return tasks;
}

void RepeatTaskListPresenterImpl::emitList(std::optional<QList<RepeatTask>> list)
{
    if (RepeatTaskListView *v = view())
        v->onGetList(std::move(list));
}

QCoro::Task<> RepeatTaskListPresenterImpl::startRefresh()
{
    const quint64 generation = ++m_generation;
    if (!m_localLoaded) {
        const std::optional<QList<RepeatTask>> local = readLocal();
        const bool hasRows = local && !local->isEmpty();
        emitList(local);
        m_localLoaded = true;
        if (hasRows && !isExpired(ThrottleKeys::repeatTaskList, ThrottleIntervals::repeatTaskList))
            co_return;
    }
    co_await loadFromAPI(generation);
}

QCoro::Task<> RepeatTaskListPresenterImpl::loadFromAPI(quint64 generation)
{
    QPointer<RepeatTaskListPresenterImpl> guard(this);
    const SortFilter sort = m_sortFilter;
    const APIResult result = co_await RepeatTaskAPI::list(userIdOrEmpty(), sort);
    if (!guard)
        co_return;
    if (generation != m_generation) {
        // Overtaken by a newer load: only the spinner stops.
        emitList(std::nullopt);
        co_return;
    }
    const auto *tasks = result.isSuccess() ? result.dataAs<QList<RepeatTask>>() : nullptr;
    if (!tasks) {
        emitList(std::nullopt);
        co_return;
    }
    DbError error;
    if (RepeatTaskDao().replaceAll({}, {}, *tasks, true, &error))
        recordExpire(ThrottleKeys::repeatTaskList);
    else
        qWarning().noquote() << "======= repeat tasks store failed:" << error.message();
    emitList(*tasks);
}

void RepeatTaskListPresenterImpl::sort(int code, bool asc)
{
    ++m_generation;
    m_sortFilter = SortFilter(code, asc);
    emitList(readLocal());
    KV::saveUserString(kSortKey, m_sortFilter.getValue());
}

void RepeatTaskListPresenterImpl::refreshLocal()
{
    ++m_generation;
    m_localLoaded = false;
}
