/*
 * Gathers the account changes of one operation in memory and writes them in one go. get() loads an
 * account once and hands out a pointer into the map, the caller changes it and marks it with
 * touch() or add(), and write() stores the marked ones; announceAfterCommit() comes last. A
 * failure is remembered and makes write() refuse.
 */
#include "core/asset/account_changes.h"

#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/decimal.h"

#include <QDebug>

AccountChanges::AccountChanges(DbError *error, QString logTag) : m_error(error), m_logTag(std::move(logTag)) {}

Asset *AccountChanges::get(qint64 id)
{
    if (id <= 0)
        return nullptr;
    auto it = m_accounts.find(id);
    if (it == m_accounts.end()) {
        DbError local;
        std::optional<Asset> asset = AssetDao().findById(id, &local);
        if (local) {
            local.passTo(m_error);
            m_failed = true;
            asset.reset();
        }
        // A missing row is cached as well, so a second request for the id does not query again.
        it = m_accounts.emplace(id, std::move(asset)).first;
    }
    return it->second ? &*it->second : nullptr;
}

void AccountChanges::add(Asset *asset, double amount)
{
    if (!asset)
        return;
    const double balance = Decimal::add(asset->money.value_or(0.0), amount);
    asset->money = balance == 0 ? 0.0 : balance;
    touch(asset);
}

void AccountChanges::touch(const Asset *asset, bool announce)
{
    // Null is accepted for a missing account. The id must have been loaded through get(): write()
    // looks it up with at(), which throws for an unknown one.
    if (!asset || !asset->assetId)
        return;
    const qint64 id = *asset->assetId;
    if (!m_order.contains(id))
        m_order << id;
    if (announce)
        m_announced.insert(id);
}

void AccountChanges::fail(const QString &message)
{
    qWarning().noquote() << QStringLiteral("======= %1 %2").arg(m_logTag, message);
    if (m_error)
        m_error->set(message);
    m_failed = true;
}

bool AccountChanges::write()
{
    if (m_failed)
        return false;
    const AssetDao dao;
    for (const qint64 id : std::as_const(m_order)) {
        const JsonMap row = m_accounts.at(id)->toDbJson();
        JsonMap values;
        // Just these three columns are written; other fields changed in memory are not stored.
        for (const QString &key : {QStringLiteral("money"), QStringLiteral("loan"), QStringLiteral("lastpaytime")})
            values.insert(key, row.value(key));
        DbError local;
        if (!dao.updateFields(id, values, &local)) {
            fail(local ? local.message() : QStringLiteral("account %1 was not written").arg(id));
            return false;
        }
    }
    return true;
}

void AccountChanges::announceAfterCommit(bool refreshLocal) const
{
    QList<Asset> accounts;
    for (const qint64 id : m_order) {
        if (m_announced.contains(id))
            accounts << *m_accounts.at(id);
    }
    // The accounts are copied into the callback, so it does not depend on this object still
    // existing.
    TableAccess::runAfterCommit([accounts, refreshLocal] {
        for (const Asset &asset : accounts)
            eventBus().sendEvent(QLatin1String(Events::assetDetailChangeSingle), QVariant::fromValue(asset));
        if (refreshLocal)
            eventBus().sendEvent(QLatin1String(Events::assetRefreshLocal));
    });
}
