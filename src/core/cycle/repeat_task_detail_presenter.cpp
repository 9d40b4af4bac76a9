/*
 * Shows the bills booked for a repeat task, from the device first and from the server when the
 * device has none or the pack's stamp has expired. Server answers are saved, then the matching
 * rows are read back and shown, so the view gets the table's version of each bill. The generation
 * number ties an answer to the refresh that asked for it, and m_page says which server page to
 * request.
 */
#include "core/cycle/repeat_task_detail_presenter.h"

#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"

#include <QDebug>
#include <QPointer>

namespace {
QString userIdOrEmpty()
{
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

// A task without a pack id is looked up under -1, for the table, the server and the throttle key
// alike.
qint64 packIdOf(const RepeatTask &task)
{
    return task.packId.value_or(-1);
}

// None means the read failed, an empty list that the pack has no stored bills; emitBills treats
// the two differently.
std::optional<QList<Bill>> readPack(qint64 packId)
{
    DbError error;
    QList<Bill> bills = BillDao().listByPackId(userIdOrEmpty(), packId, &error);
    if (error.isSet()) {
        qWarning().noquote() << "======= repeat task bills read failed:" << error.message();
        return std::nullopt;
    }
    return bills;
}
} // namespace

RepeatTaskDetailPresenterImpl::RepeatTaskDetailPresenterImpl(RepeatTaskDetailView *view, QObject *parent)
    : QObject(parent), IPresenter<RepeatTaskDetailView>(view)
{}

QString RepeatTaskDetailPresenterImpl::refreshKey(qint64 packId)
{
    return ThrottleKeys::installmentBills(packId);
}

void RepeatTaskDetailPresenterImpl::emitBills(std::optional<QList<Bill>> bills, bool fromServer)
{
    // An empty list clears the shown ids, while none leaves them, matching the bills that stay on
    // the page.
    if (bills) {
        m_shownIds.clear();
        for (const Bill &bill : *bills) {
            if (bill.id)
                m_shownIds.insert(*bill.id);
        }
    }
    if (RepeatTaskDetailView *v = view())
        v->onGetBillList(std::move(bills), fromServer);
}

std::optional<QList<Bill>> RepeatTaskDetailPresenterImpl::showLocal(qint64 packId)
{
    std::optional<QList<Bill>> bills = readPack(packId);
    emitBills(bills, false);
    return bills;
}

QCoro::Task<> RepeatTaskDetailPresenterImpl::refreshBillList(RepeatTask task, bool onlyLocal)
{
    const quint64 generation = ++m_generation;
    const qint64 packId = packIdOf(task);
    if (onlyLocal) {
        showLocal(packId);
        co_return;
    }
    // loadFromAPI moves m_page on after a usable answer, so a later refresh must go back to page 0
    // or it would ask for the following page.
    if (m_localLoaded) {
        m_page = 0;
    } else {
        const std::optional<QList<Bill>> local = showLocal(packId);
        m_localLoaded = true;
        // With 3 stored bills and a fresh stamp the load ends here; with no bills, a failed read
        // or an expired stamp it goes on to the server.
        if (local && !local->isEmpty() && !isExpired(refreshKey(packId), ThrottleIntervals::installmentBills))
            co_return;
    }
    co_await loadFromAPI(packId, generation);
}

QCoro::Task<> RepeatTaskDetailPresenterImpl::loadFromAPI(qint64 packId, quint64 generation)
{
    // The page may close during the call. The guard is tested before m_generation or m_page is
    // touched, as both go away with the presenter.
    QPointer<RepeatTaskDetailPresenterImpl> guard(this);
    const QString userId = userIdOrEmpty();
    const APIResult result = co_await BillAPI::listByPack(userId, packId, m_page, BillAPI::PackKind::RepeatTask);
    if (!guard)
        co_return;
    // Comes before the page counter moves, so a late answer cannot shift the page of the newer
    // load. The view is still called, without a list, so that this load ends for it too.
    if (generation != m_generation) {
        emitBills(std::nullopt, true);
        co_return;
    }
    const auto *bills = result.isSuccess() ? result.dataAs<QList<Bill>>() : nullptr;
    if (!bills) {
        emitBills(std::nullopt, true);
        co_return;
    }
    ++m_page;
    DbError error;
    // On failure the stamp is not renewed and the shown bills stay.
    if (!BillDao().saveAll(*bills, &error)) {
        qWarning().noquote() << "======= repeat task bills store failed:" << error.message();
        emitBills(std::nullopt, true);
        co_return;
    }
    recordExpire(refreshKey(packId));
    // The stored rows of the bills the server named, newest first.
    QSet<qint64> named;
    for (const Bill &bill : *bills) {
        if (bill.id)
            named.insert(*bill.id);
    }
    std::optional<QList<Bill>> stored = readPack(packId);
    if (stored) {
        // Drops stored bills of the pack that this answer did not name: with 1, 2 and 3 stored and
        // 2 and 3 named, 1 is left out of the view but stays in the table.
        stored->removeIf([&named](const Bill &bill) { return !bill.id || !named.contains(*bill.id); });
    }
    emitBills(std::move(stored), true);
}

// A bill without an id, or one not last shown, causes no read. Otherwise the local refresh
// finishes before this returns, since it never suspends, and it overtakes any server load still
// waiting.
bool RepeatTaskDetailPresenterImpl::onBillChanged(const RepeatTask &task, const Bill &bill)
{
    if (!bill.id || !m_shownIds.contains(*bill.id))
        return false;
    (void)refreshBillList(task, true);
    return true;
}
