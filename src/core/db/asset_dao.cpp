/*
 * Reads and stores accounts, joining credit cards with their installment plans and protecting the
 * last payment time kept on the device. The list reads that can return cards pass their result
 * through attachInstallments, except listBySType. Server lists go through replaceList, which
 * deletes and saves in one transaction, while a single account goes through saveFromServer. Failed
 * list reads return an empty list, so a caller must look at the error to tell failure from no
 * rows.
 */
#include "core/db/asset_dao.h"

#include "core/db/installment_dao.h"

#include <QDebug>

namespace {
const QString kLastPayTime = QStringLiteral("lastpaytime");

// A missing, null or non-integer value gives -1. Callers that test for a positive time therefore
// treat it like a time that was never set.
qint64 storedLastPayTime(const QJsonObject &row)
{
    const QJsonValue v = row.value(kLastPayTime);
    return v.isNull() || v.isUndefined() ? -1 : v.toInteger(-1);
}
} // namespace

QList<Asset> AssetDao::listAllAssets(const QString &userId, bool all, DbError *error) const
{
    ListOptions options;
    options.orderCols = {{QStringLiteral("type"), true}};
    DbError local;
    QList<Asset> assets =
        all ? listAll({QStringLiteral("userid"), QStringLiteral("status")}, {userId, 0}, options, &local)
            : listAll({QStringLiteral("userid"), QStringLiteral("type!"), QStringLiteral("status")},
                      {userId, TYPE_DEBT_LOAN, 0}, options, &local);
    // An error while reading the plans drops the whole list, so no card is returned with its
    // installments missing.
    if (local.passTo(error) || !attachInstallments(assets, error))
        return {};
    return assets;
}

QList<Asset> AssetDao::listAssetsByStatus(const QString &userId, int status, DbError *error) const
{
    ListOptions options;
    options.orderCols = {{QStringLiteral("type"), true}};
    DbError local;
    QList<Asset> assets =
        listAll({QStringLiteral("userid"), QStringLiteral("status")}, {userId, status}, options, &local);
    if (local.passTo(error) || !attachInstallments(assets, error))
        return {};
    return assets;
}

QList<Asset> AssetDao::listForSort(const QString &userId, int type, int stype, int status, DbError *error) const
{
    QStringList wheres{QStringLiteral("userid"), QStringLiteral("type"), QStringLiteral("status")};
    QVariantList args{userId, type, status};
    // The condition and its argument are added together because the two lists pair up by position.
    if (stype >= 0) {
        wheres << QStringLiteral("stype");
        args << stype;
    }
    ListOptions options;
    options.orderCols = {{QStringLiteral("sort"), true}, {QStringLiteral("createtime"), false}};
    DbError local;
    QList<Asset> assets = listAll(wheres, args, options, &local);
    if (local.passTo(error) || !attachInstallments(assets, error))
        return {};
    return assets;
}

// None means either no such account or a failed read, including a failed read of a card's
// installments; the error tells them apart.
std::optional<Asset> AssetDao::findById(const QVariant &key, DbError *error) const
{
    auto asset = BaseDao<Asset>::findById(key, error);
    if (!asset || asset->type != TYPE_CREDIT)
        return asset;
    DbError local;
    asset->installmentList = InstallmentDao().listByAsset(asset->userId.value_or(QString()), *asset->assetId, &local);
    if (local.passTo(error))
        return std::nullopt;
    return asset;
}

// Fills the cards in place with one query per card. It stops at the first error and leaves earlier
// cards filled, so callers discard the list when this returns false.
bool AssetDao::attachInstallments(QList<Asset> &assets, DbError *error) const
{
    const InstallmentDao installments;
    for (Asset &asset : assets) {
        if (asset.type != TYPE_CREDIT || !asset.assetId)
            continue;
        DbError local;
        asset.installmentList = installments.listByAsset(asset.userId.value_or(QString()), *asset.assetId, &local);
        if (local.passTo(error))
            return false;
    }
    return true;
}

QList<Asset> AssetDao::listDebtLoan(const QString &userId, bool isDebt, bool finished, DbError *error) const
{
    ListOptions options;
    options.orderCols = {{QStringLiteral("sort"), true}, {QStringLiteral("createtime"), false}};
    return listAll(
        {QStringLiteral("userid"), QStringLiteral("type"), QStringLiteral("stype"), QStringLiteral("status")},
        {userId, TYPE_DEBT_LOAN, isDebt ? STYPE_DEBT : STYPE_LOAN, finished ? 1 : 0}, options, error);
}

QList<Asset> AssetDao::listBySType(const QString &userId, int stype, DbError *error) const
{
    return listAll({QStringLiteral("userid"), QStringLiteral("stype")}, {userId, stype}, {}, error);
}

bool AssetDao::reOrder(QList<Asset> assets, DbError *error) const
{
    // The list is a copy, so the caller's accounts keep their old sort values.
    for (qsizetype i = 0; i < assets.size(); ++i)
        assets[i].sort = int(i);
    return saveAll(assets, error);
}

bool AssetDao::savePreviewList(const QString &userId, QList<Asset> assets, int status, DbError *error) const
{
    return replaceList({QStringLiteral("userid"), QStringLiteral("status")}, {userId, status}, std::move(assets),
                       error);
}

// The conditions match the rows listAllAssets reads without all, so stored debts, loans and
// accounts of other statuses are not deleted.
bool AssetDao::saveChooseList(const QString &userId, QList<Asset> assets, DbError *error) const
{
    return replaceList({QStringLiteral("userid"), QStringLiteral("status"), QStringLiteral("type!")},
                       {userId, 0, TYPE_DEBT_LOAN}, std::move(assets), error);
}

bool AssetDao::saveDebtLoanList(const QString &userId, int stype, int status, QList<Asset> assets,
                                DbError *error) const
{
    return replaceList({QStringLiteral("userid"), QStringLiteral("type"), QStringLiteral("stype"),
                        QStringLiteral("status")},
                       {userId, TYPE_DEBT_LOAN, stype, status}, std::move(assets), error);
}

// The list is taken by value because the stored payment times are written into it before saving.
// An empty list still deletes the matching rows and leaves nothing in their place.
bool AssetDao::replaceList(const QStringList &wheres, const QVariantList &whereArgs, QList<Asset> assets,
                           DbError *error) const
{
    return runInTransaction(
        [&] {
            // This must run before the deletion, which can remove the rows the times are read
            // from. A stored row always wins here, even when the incoming time is later or the
            // stored one is missing and reads as -1. A card not yet on the device keeps the
            // incoming time.
            for (Asset &asset : assets) {
                if (asset.type != TYPE_CREDIT)
                    continue;
                DbError local;
                const auto stored = findItemById(asset.getId(), &local);
                if (local.passTo(error))
                    return false;
                if (stored)
                    asset.lastPayTime = storedLastPayTime(*stored);
            }
            // A false return from any step reports the failure to runInTransaction, so deletion
            // and saving belong together.
            DbError local;
            const int deleted = deleteAll(wheres, whereArgs, true, &local);
            if (local.passTo(error))
                return false;
            qDebug().noquote() << QStringLiteral("=========删除Asset %1").arg(deleted);
            if (!saveAll(assets, error))
                return false;
            // The plans of all accounts are gathered and saved in one call; with none to save, the
            // step counts as successful.
            QList<Installment> installments;
            for (const Asset &asset : assets) {
                if (asset.installmentList)
                    installments += *asset.installmentList;
            }
            return installments.isEmpty() || InstallmentDao().saveAll(installments, error);
        },
        error);
}

bool AssetDao::saveFromServer(Asset asset, DbError *error) const
{
    DbError local;
    const auto stored = findItemById(asset.getId(), &local);
    if (local.passTo(error))
        return false;
    if (stored) {
        const qint64 storedTime = storedLastPayTime(*stored);
        // The later time is kept: stored 500 against incoming 300 saves 500, while incoming 700
        // stays 700. A missing incoming time counts as 0, so any positive stored one replaces it.
        if (storedTime > 0 && storedTime > asset.lastPayTime.value_or(0))
            asset.lastPayTime = storedTime;
    }
    return insertOrReplace(asset, error);
}

// Changes the values about to be written, using the row already stored. Unlike saveFromServer it
// does not compare times: stored 500 replaces even an incoming 700. Zero or a negative value means
// there is nothing to keep, and the incoming values stay untouched.
void AssetDao::beforeUpdate(const QJsonObject &storedRow, JsonMap &values) const
{
    const qint64 lastPayTime = storedLastPayTime(storedRow);
    if (lastPayTime <= 0)
        return;
    qDebug().noquote() << QStringLiteral("========== 更换 beforeUpdate lastPayTime=%1").arg(lastPayTime);
    values.insert(kLastPayTime, lastPayTime);
}
