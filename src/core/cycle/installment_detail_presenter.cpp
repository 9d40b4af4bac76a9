/*
 * Shows the bills of an installment plan, from the device first and then from the server when
 * needed. Server bills take a detour through the table: they are saved, read back and filtered
 * before they reach the view. Every result passes through emitBills, which also keeps the set of
 * shown ids that onBillChanged tests.
 */
#include "core/cycle/installment_detail_presenter.h"

#include "core/db/bill_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"

#include <QDebug>
#include <QPointer>

namespace {
QString userIdOrEmpty()
{
    // Replaces a null id with an empty but non-null string, so the query and the server call get
    // empty text.
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

std::optional<QList<Bill>> readPack(qint64 packId)
{
    DbError error;
    QList<Bill> bills = BillDao().listByPackId(userIdOrEmpty(), packId, &error);
    if (error.isSet()) {
        qWarning().noquote() << "======= installment bills read failed:" << error.message();
        return std::nullopt;
    }
    return bills;
}
} // namespace

InstallmentDetailPresenterImpl::InstallmentDetailPresenterImpl(InstallmentDetailView *view, QObject *parent)
    : QObject(parent), IPresenter<InstallmentDetailView>(view)
{}

QString InstallmentDetailPresenterImpl::_refreshKey(qint64 packId)
{
    return ThrottleKeys::installmentBills(packId);
}

void InstallmentDetailPresenterImpl::emitBills(std::optional<QList<Bill>> bills)
{
    // Without a list the page keeps its bills, so the id set must stay as well; clearing it would
    // make onBillChanged ignore bills still on screen.
    if (bills) {
        m_shownIds.clear();
        for (const Bill &bill : *bills) {
            if (bill.id)
                m_shownIds.insert(*bill.id);
        }
    }
    if (InstallmentDetailView *v = view())
        v->onGetBillList(std::move(bills));
}

std::optional<QList<Bill>> InstallmentDetailPresenterImpl::showLocal(qint64 packId)
{
    std::optional<QList<Bill>> bills = readPack(packId);
    emitBills(bills);
    return bills;
}

QCoro::Task<> InstallmentDetailPresenterImpl::refreshBillList(Installment installment, bool onlyLocal)
{
    const quint64 generation = ++m_generation;
    const qint64 packId = installment.packId.value_or(-1);
    if (onlyLocal) {
        showLocal(packId);
        co_return;
    }
    if (!m_localLoaded) {
        const std::optional<QList<Bill>> local = showLocal(packId);
        // Set even when the read failed or found nothing, so the next full refresh goes straight
        // to the server.
        m_localLoaded = true;
        if (local && !local->isEmpty() && !isExpired(_refreshKey(packId), ThrottleIntervals::installmentBills))
            co_return;
    }
    co_await _loadFromAPI(packId, generation);
}

QCoro::Task<> InstallmentDetailPresenterImpl::_loadFromAPI(qint64 packId, quint64 generation)
{
    QPointer<InstallmentDetailPresenterImpl> guard(this);
    const APIResult result = co_await BillAPI::listByPack(userIdOrEmpty(), packId, 0, BillAPI::PackKind::Installment);
    if (!guard)
        co_return;
    // Tested only after the guard, because m_generation belongs to the presenter.
    if (generation != m_generation) {
        emitBills(std::nullopt);
        co_return;
    }
    const auto *bills = result.isSuccess() ? result.dataAs<QList<Bill>>() : nullptr;
    if (!bills) {
        emitBills(std::nullopt);
        co_return;
    }
    DbError error;
    // A failed save returns before recordExpire, so unsaved bills never renew the throttle stamp.
    if (!BillDao().saveAll(*bills, &error)) {
        qWarning().noquote() << "======= installment bills store failed:" << error.message();
        emitBills(std::nullopt);
        co_return;
    }
    recordExpire(_refreshKey(packId));
    QSet<qint64> named;
    for (const Bill &bill : *bills) {
        if (bill.id)
            named.insert(*bill.id);
    }
    std::optional<QList<Bill>> stored = readPack(packId);
    // Keeps the order of the table read. If the server names 11 and 12 and the table gives 12, 11,
    // 10, the view gets 12, 11.
    if (stored)
        stored->removeIf([&named](const Bill &bill) { return !bill.id || !named.contains(*bill.id); });
    emitBills(std::move(stored));
}

// The local path has no co_await and QCoro tasks start at once, so the bills have been read again
// before this returns. The new generation also makes a server load still in flight end without a
// list.
bool InstallmentDetailPresenterImpl::onBillChanged(const Installment &installment, const Bill &bill)
{
    if (!bill.id || !m_shownIds.contains(*bill.id))
        return false;
    (void)refreshBillList(installment, true);
    return true;
}
