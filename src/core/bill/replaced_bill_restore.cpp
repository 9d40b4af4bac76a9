/*
 * Lists the kept versions of replaced bills, shows what stands in their place and puts a chosen
 * one back. restore() is the one that changes bills: it reads the kept version and the standing
 * bill, writes the result and removes the kept version in one transaction. Only after that do the
 * event and the sync go out, so listeners find the stored state.
 */
#include "core/bill/replaced_bill_restore.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/replaced_bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"

#include <QDebug>

#include <algorithm>

namespace ReplacedBills {

QList<ReplacedBill> list(const QString &userId, DbError *error)
{
    QList<ReplacedBill> versions = ReplacedBillDao().listRecent(userId, Clock::nowSeconds(), error);
    // The kept bill carries its category as the sync kept it, often without: it is read again.
    QList<Bill> bills;
    for (const ReplacedBill &version : std::as_const(versions))
        bills << version.bill;
    // A failure here costs only the fresh categories: the error stays local and the versions are
    // returned as they were read.
    DbError local;
    if (BillDao().attachCategories(bills, &local)) {
        // Bills and versions are matched by position, so the list above has to be filled in the
        // order of the versions. A version whose category is not found keeps its own.
        for (qsizetype i = 0; i < versions.size() && i < bills.size(); ++i) {
            if (bills[i].category)
                versions[i].bill.category = bills[i].category;
        }
    }
    return versions;
}

std::optional<Bill> standing(qint64 billId, DbError *error)
{
    std::optional<Bill> bill = BillDao().findById(billId, true, error);
    // A deleted bill can still have its row, marked by its status, so finding a row is not enough.
    if (!bill || bill->status == Bill::STATUS_DELETED)
        return std::nullopt;
    return bill;
}

QString accountOf(const Bill &bill)
{
    const QString text = bill.descinfo.value_or(QString()).trimmed();
    if (!text.isEmpty())
        return text;
    // An id of 0 or below means no account. One that is no longer stored gives an empty name as
    // well.
    const qint64 assetId = bill.assetid.value_or(-1);
    if (assetId <= 0)
        return QString();
    const std::optional<Asset> asset = AssetDao().findById(QVariant(assetId));
    return asset ? asset->name.value_or(QString()) : QString();
}

std::optional<Bill> restore(qint64 billId, DbError *error)
{
    const ReplacedBillDao replacedDao;
    const BillDao billDao;
    // Both are set inside the transaction and read after it, for the result and the choice of
    // event.
    std::optional<Bill> written;
    bool added = false;
    const bool stored = TableAccess::runInTransaction(
        [&] {
            DbError local;
            const std::optional<ReplacedBill> kept = replacedDao.findById(billId, &local);
            if (local.passTo(error) || !kept)
                return false;
            const std::optional<Bill> current = billDao.findById(billId, false, &local);
            if (local.passTo(error))
                return false;
            Bill bill = kept->bill;
            const qint64 now = Clock::nowSeconds();
            added = !current || current->status == Bill::STATUS_DELETED;
            if (added) {
                bill.id = generateId();
                bill.createtime = now;
            }
            // Later than the version it replaces, also where this device's clock runs behind.
            bill.updatetime = added ? now : std::max(now, current->updatetime.value_or(0) + 1);
            bill.status = Bill::STATUS_PENDING;
            // Returning false gives up both steps, so a bill is not written while its kept version
            // remains, nor the reverse.
            if (!billDao.insertOrReplace(bill, error) || !replacedDao.deleteById(billId, error))
                return false;
            written = bill;
            return true;
        },
        error);
    if (!stored || !written) {
        qWarning().noquote() << "replaced bill not restored:" << billId << (error ? error->message() : QString());
        return std::nullopt;
    }
    eventBus().sendEvent(QLatin1String(added ? Events::billAdd : Events::billEdit), QVariant::fromValue(*written));
    [[maybe_unused]] auto sync = DataSyncer::instance().startSync();
    return written;
}

} // namespace ReplacedBills
